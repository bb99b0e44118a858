/*
 * Shows a page with nothing but its title: a child text item carries the title, and paint() adds
 * an accent rule placed from that child's geometry.
 */
#include "shell/pagehost.h"

#include "artwork/artwork.h"

#include <QBrush>
#include <QGraphicsSimpleTextItem>
#include <QPainter>

namespace {
constexpr qreal MARGIN = 44;
constexpr qreal TITLE_TOP = 40;
const QColor ACCENT(0xF2, 0xA9, 0x3B);
} // namespace

PageHost::PageHost(const QString &title, QGraphicsItem *parent) : DisplayObject(parent)
{
    // Qt skips paint() for an item that has this flag, and the rule would be missing.
    setFlag(ItemHasNoContents, false);
    _title_txt = new QGraphicsSimpleTextItem(title, this);
    _title_txt->setFont(Artwork::font(30, QFont::ExtraBold));
    _title_txt->setBrush(Qt::white);
    _title_txt->setPos(MARGIN, TITLE_TOP);
}

QString PageHost::title() const
{
    return _title_txt->text();
}

QRectF PageHost::boundingRect() const
{
    return QRectF(0, 0, WIDTH, HEIGHT);
}

void PageHost::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // Short accent rule under the title.
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ACCENT);
    // Measured from the title's real height, so the rule follows the font.
    const qreal y = _title_txt->y() + _title_txt->boundingRect().height() + 10;
    painter->drawRoundedRect(QRectF(MARGIN, y, 36, 4), 2, 2);
}
