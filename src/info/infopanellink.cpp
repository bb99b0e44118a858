/*
 * Shows one topic as a label whose colour, with an accent bar painted beside it, follows a single
 * tint between 0 and 1. select() moves the class-wide selection and starts one tween on the link
 * losing it and one on the link gaining it. The tweens drive the tint property, so setTint() is
 * where the label is recoloured and a repaint is scheduled. The label child ignores the mouse,
 * which leaves taps to the link itself.
 */
#include "info/infopanellink.h"

#include "artwork/artwork.h"
#include "content/htmlsanitizer.h"
#include "info/infostyle.h"
#include "platform/accessibleitem.h"
#include "platform/tween.h"

#include <QGraphicsTextItem>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>
#include <cmath>

namespace {
// Interpolates each channel linearly and drops alpha: red from 143 to 255 at t = 0.5 gives 199.
QColor mix(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t);
}
} // namespace

InfoPanelLink::InfoPanelLink(const QString &topic, const QString &contents, QGraphicsItem *parent)
    : TapButton(parent), _topic(topic), _contents(contents)
{
    setFlag(ItemHasNoContents, false);
    setAcceptedMouseButtons(Qt::LeftButton);

    _label_txt = new QGraphicsTextItem(this);
    _label_txt->setAcceptedMouseButtons(Qt::NoButton);
    _label_txt->setTextInteractionFlags(Qt::NoTextInteraction);
    _label_txt->setFlag(ItemIsFocusable, false);
    _label_txt->setFont(Artwork::font(17, QFont::DemiBold));
    QTextDocument *document = _label_txt->document();
    document->setDocumentMargin(0);
    document->setUndoRedoEnabled(false);
    document->setDefaultTextOption(QTextOption(Qt::AlignRight));
    // Font, margin and text must be in place before idealWidth() is read. An ideal width of 120.3
    // then gives a text width of 122, and one of 200 gives 170 and wraps.
    _label_txt->setHtml(HtmlSanitizer::sanitize(topic));
    // Short topics take their own width; long ones wrap inside the list's column.
    if (document->idealWidth() > MAX_WIDTH)
        _label_txt->setTextWidth(MAX_WIDTH);
    else
        _label_txt->setTextWidth(std::ceil(document->idealWidth()) + 1);
    // The tint is already 0; this call gives the label its muted colour.
    setTint(0);
    AccessibleItem::of(this)->setName(_label_txt->toPlainText());
}

InfoPanelLink::~InfoPanelLink()
{
    Tween::kill(this);
}

QString InfoPanelLink::labelText() const
{
    return _label_txt->toPlainText();
}

void InfoPanelLink::select()
{
    InfoPanelLink *previous = _selectedLink;
    // Selecting the selected link again must not fade it out first.
    if (previous && previous != this)
        previous->fadeTint(0);
    // isSelected() is true from here on, before the fade has run.
    _selectedLink = this;
    fadeTint(1);
}

void InfoPanelLink::fadeTint(qreal to)
{
    Tween::to(this, "tint", to, TINT_MS);
}

void InfoPanelLink::setTint(qreal tint)
{
    _tint = std::clamp(tint, 0.0, 1.0);
    _label_txt->setDefaultTextColor(mix(InfoStyle::MUTED, Qt::white, _tint));
    update();
}

QRectF InfoPanelLink::boundingRect() const
{
    const QRectF label = _label_txt->boundingRect();
    // The mark stands to the right of the label, so the list's right edge is the mark's.
    return QRectF(0, 0, label.width() + MARK_GAP + MARK_WIDTH, label.height());
}

void InfoPanelLink::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (_tint <= 0)
        return;
    const QRectF label = _label_txt->boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QColor accent = InfoStyle::ACCENT;
    accent.setAlphaF(_tint);
    painter->setBrush(accent);
    painter->drawRoundedRect(QRectF(label.width() + MARK_GAP, 3, MARK_WIDTH, label.height() - 6),
                             1.5, 1.5);
}
