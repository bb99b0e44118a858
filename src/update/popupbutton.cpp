/*
 * Draws a dialog button whose width follows its text. setLabel() measures the text and sets the
 * width that boundingRect() reports and paint() fills. Changes of press, label or tappable state
 * only request a repaint; paint() picks the colours from the state it finds.
 */
#include "update/popupbutton.h"

#include "artwork/artwork.h"
#include "platform/accessibleitem.h"
#include "toolkit/taphandler.h"
#include "update/popupstyle.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal PADDING = 28;
constexpr qreal RADIUS = 10;

// Shared by setLabel() and paint(): measuring with another font than the one drawn would make the
// key too narrow or too wide.
QFont labelFont()
{
    return Artwork::font(17, QFont::Bold);
}
} // namespace

PopupButton::PopupButton(const QString &label, Kind kind, QGraphicsItem *parent)
    : TapButton(parent), _kind(kind)
{
    setCursor(Qt::PointingHandCursor);
    setLabel(label);
    setTappable(true);
    AccessibleItem::of(this)->setName([this] { return _label; });
    connect(tapHandler(), &TapHandler::pressedChanged, this, [this] { update(); });
}

void PopupButton::setLabel(const QString &label)
{
    // Has to precede the new width, or the scene keeps working with the old rectangle.
    prepareGeometryChange();
    _label = label;
    // Text 50 wide gives 50 + 56 = 106, raised to 120; text 100 wide gives 156.
    _width = qMax(MIN_WIDTH, QFontMetricsF(labelFont()).horizontalAdvance(label) + 2 * PADDING);
    update();
}

void PopupButton::setTappable(bool tappable)
{
    _tappable = tappable;
    setTakesTaps(tappable);
    update();
}

QRectF PopupButton::boundingRect() const
{
    return QRectF(0, 0, _width, HEIGHT);
}

void PopupButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const bool pressed = isPressed();
    const bool live = _tappable;
    painter->setOpacity(live ? 1.0 : 0.45);
    // The outline is 2 wide and centred on its path, so an inset of 1 keeps it inside the bounding
    // rectangle.
    const QRectF key = boundingRect().adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(key, RADIUS, RADIUS);
    QColor text;
    if (_kind == Kind::Primary) {
        painter->fillPath(shape, pressed ? PopupStyle::ACCENT_PRESSED : PopupStyle::ACCENT);
        text = PopupStyle::ON_ACCENT;
    } else {
        painter->fillPath(shape, pressed ? PopupStyle::OUTLINE_PRESSED : PopupStyle::OUTLINE_FILL);
        painter->setPen(QPen(PopupStyle::HEADING, 2));
        painter->drawPath(shape);
        text = PopupStyle::HEADING;
    }
    painter->setFont(labelFont());
    painter->setPen(text);
    painter->drawText(key, Qt::AlignCenter, _label);
}
