/*
 * Draws a round picture button and fades it in or out from two independent flags, availability and
 * cover. Both setters store their flag and hand over to applyShown(), which compares the combined
 * result with the last one applied, so a fade starts only when the outcome changes.
 */
#include "catalogue/sliderbutton.h"

#include "artwork/artwork.h"
#include "platform/accessibleitem.h"
#include "platform/tween.h"
#include "toolkit/taphandler.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>

SliderButton::SliderButton(const QString &artwork, QGraphicsItem *parent) : TapButton(parent)
{
    _size = Artwork::naturalSize(artwork);
    _picture = Artwork::pixmap(artwork, _size.toSize());
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::PointingHandCursor);
    // The painted button is cached, so a press or release shows only through the update()
    // connected below.
    setCacheMode(DeviceCoordinateCache);
    connect(tapHandler(), &TapHandler::pressedChanged, this, [this] { update(); });
    // The arrow's meaning, from its artwork.
    AccessibleItem::describe(this, QAccessible::Button,
                             artwork.contains(QLatin1String("prev")) ? tr("Previous") : tr("Next"));
}

QRectF SliderButton::boundingRect() const
{
    return QRectF(QPointF(0, 0), _size);
}

QPainterPath SliderButton::shape() const
{
    // Round buttons: the corners of the square are not part of them.
    QPainterPath path;
    path.addEllipse(boundingRect());
    return path;
}

void SliderButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->drawPixmap(QPointF(0, 0), _picture);
    if (isPressed()) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(15, 34, 54, 90));
        painter->drawEllipse(boundingRect().adjusted(2, 2, -2, -2));
    }
}

void SliderButton::setAvailable(bool available, int fadeMs)
{
    _available = available;
    applyShown(fadeMs);
}

void SliderButton::setCovered(bool covered, int fadeMs)
{
    _covered = covered;
    applyShown(fadeMs);
}

void SliderButton::applyShown(int fadeMs)
{
    // Changing one flag while the other still hides the button ends here: made available while
    // covered, it stays faded out and no second fade starts.
    if (isShown() == _shown)
        return;
    _shown = isShown();
    // Fading out, it is still visible for a while but answers no more.
    setTakesTaps(_shown);
    if (_shown)
        Tween::fadeIn(this, fadeMs);
    else
        Tween::fadeOut(this, fadeMs);
}
