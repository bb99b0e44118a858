/*
 * Draws a page heading: a child text item for the title and a painted accent rule below it. The
 * rule's place is derived from the title's height, so bounds and painting both go through
 * ruleRect().
 */
#include "info/pagetitle.h"

#include "artwork/artwork.h"
#include "info/infostyle.h"

#include <QBrush>
#include <QGraphicsSimpleTextItem>
#include <QPainter>

PageTitle::PageTitle(const QString &title, QGraphicsItem *parent) : DisplayObject(parent)
{
    setFlag(ItemHasNoContents, false);
    setAcceptedMouseButtons(Qt::NoButton);
    _title_txt = new QGraphicsSimpleTextItem(title, this);
    _title_txt->setFont(Artwork::font(30, QFont::ExtraBold));
    _title_txt->setBrush(Qt::white);
    _title_txt->setAcceptedMouseButtons(Qt::NoButton);
}

QString PageTitle::title() const
{
    return _title_txt->text();
}

QRectF PageTitle::ruleRect() const
{
    // A title 40 high puts the rule at y 50 to 54.
    return QRectF(0, _title_txt->boundingRect().height() + 10, 36, 4);
}

QRectF PageTitle::boundingRect() const
{
    // The union keeps the rule inside the repainted area even when the title is narrower than 36.
    return _title_txt->boundingRect().united(ruleRect());
}

void PageTitle::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(InfoStyle::ACCENT);
    painter->drawRoundedRect(ruleRect(), 2, 2);
}
