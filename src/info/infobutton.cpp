/*
 * Paints a pill-shaped button with an icon and a label in one line, on top of the tap handling of
 * TapButton. The pressed state is read only in paint(), so the handler's pressedChanged has to ask
 * for a repaint; setUsable() changes opacity and tap handling together.
 */
#include "info/infobutton.h"

#include "artwork/artwork.h"
#include "info/infostyle.h"
#include "platform/accessibleitem.h"
#include "toolkit/taphandler.h"

#include <QPainter>

namespace {
constexpr qreal ICON_SIZE = 18;
constexpr qreal PADDING = 12;
constexpr qreal ICON_GAP = 8;
} // namespace

InfoButton::InfoButton(const QString &icon, const QString &label, qreal width,
                       QGraphicsItem *parent)
    : TapButton(parent), _icon(Artwork::pixmap(icon, QSize(ICON_SIZE, ICON_SIZE))), _label(label),
      _width(width)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    connect(tapHandler(), &TapHandler::pressedChanged, this, [this] { update(); });
    AccessibleItem::of(this)->setName(label);
}

void InfoButton::setUsable(bool usable)
{
    _usable = usable;
    setTakesTaps(usable);
    setOpacity(usable ? 1.0 : 0.45);
}

QRectF InfoButton::boundingRect() const
{
    return QRectF(0, 0, _width, HEIGHT);
}

void InfoButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                            QPainter::TextAntialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(isPressed() ? InfoStyle::CONTROL_PRESSED : InfoStyle::CONTROL);
    // Half the height as radius, 20 of 40, makes both ends half circles.
    painter->drawRoundedRect(boundingRect(), HEIGHT / 2.0, HEIGHT / 2.0);
    painter->drawPixmap(QPointF(PADDING, (HEIGHT - ICON_SIZE) / 2), _icon);
    painter->setFont(Artwork::font(13, QFont::DemiBold));
    painter->setPen(Qt::white);
    // The label starts at 12 + 18 + 8 = 38 and stops 12 before the right edge: a button 200 wide
    // leaves it 150.
    const qreal textLeft = PADDING + ICON_SIZE + ICON_GAP;
    painter->drawText(QRectF(textLeft, 0, _width - textLeft - PADDING, HEIGHT),
                      Qt::AlignLeft | Qt::AlignVCenter, _label);
}
