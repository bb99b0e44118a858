/*
 * Sizes and paints a pill-shaped button whose width follows its label. The constructor measures
 * the label once, and boundingRect() and the painting both work from that stored width. Presses
 * come through the inherited tap handler, whose state change asks for a repaint in the other
 * colour.
 */
#include "catalogue/learnmorebutton.h"

#include "artwork/artwork.h"
#include "platform/accessibleitem.h"
#include "toolkit/taphandler.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal PADDING = 12;
constexpr qreal CHEVRON = 5;
constexpr qreal FONT_PX = 12;
} // namespace

LearnMoreButton::LearnMoreButton(const QString &label, QGraphicsItem *parent)
    : TapButton(parent), _label(label)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::PointingHandCursor);
    // Padding, label, a gap of 8, chevron, padding: a label 70 wide gives 12 + 70 + 8 + 5 + 12 =
    // 107. The font must stay the one paint() uses, or the text could run into the chevron.
    _width = PADDING + QFontMetricsF(Artwork::font(FONT_PX, QFont::Bold)).horizontalAdvance(label) +
             8 + CHEVRON + PADDING;
    connect(tapHandler(), &TapHandler::pressedChanged, this, [this] { update(); });
    AccessibleItem::of(this)->setName(label);
}

void LearnMoreButton::setTapGate(TapGate *gate)
{
    tapHandler()->setGate(gate);
}

QRectF LearnMoreButton::boundingRect() const
{
    return QRectF(0, 0, _width, HEIGHT);
}

void LearnMoreButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(isPressed() ? QColor(0xC7, 0x84, 0x1F) : QColor(0xF2, 0xA9, 0x3B));
    painter->drawRoundedRect(boundingRect(), HEIGHT / 2, HEIGHT / 2);
    painter->setFont(Artwork::font(FONT_PX, QFont::Bold));
    const QColor ink(0x1B, 0x23, 0x2C);
    painter->setPen(ink);
    painter->drawText(QRectF(PADDING, 0, _width - PADDING, HEIGHT),
                      Qt::AlignLeft | Qt::AlignVCenter, _label);
    QPen pen(ink, 1.75, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // With a width of 107 the chevron spans x from 90 to 95, and y from 10 to 20 around the middle
    // line.
    const qreal x = _width - PADDING - CHEVRON;
    const qreal y = HEIGHT / 2;
    painter->drawPolyline(
        QPolygonF({QPointF(x, y - CHEVRON), QPointF(x + CHEVRON, y), QPointF(x, y + CHEVRON)}));
}
