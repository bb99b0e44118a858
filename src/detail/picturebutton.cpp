/*
 * Draws a pixmap at its logical size and, once made tappable, turns a left press and release
 * inside it into clicked(). The pixmap alone sets the bounds, so a cleared button has no area to
 * draw or to hit. Until setTappable(true) it takes no mouse buttons, and presses go to what lies
 * beneath it, such as a parent tile.
 */
#include "detail/picturebutton.h"

#include "artwork/artwork.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

PictureButton::PictureButton(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

PictureButton::PictureButton(const QString &artwork, QSize size, QGraphicsItem *parent)
    : PictureButton(parent)
{
    setPixmap(Artwork::pixmap(artwork, size));
}

void PictureButton::setPixmap(const QPixmap &pixmap)
{
    // The bounds come from the pixmap, so the scene must hear of the change before it is swapped.
    prepareGeometryChange();
    _pixmap = pixmap;
    update();
}

void PictureButton::clear()
{
    setPixmap(QPixmap());
}

void PictureButton::setTappable(bool tappable)
{
    _tappable = tappable;
    setAcceptedMouseButtons(tappable ? Qt::LeftButton : Qt::NoButton);
    if (tappable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

QRectF PictureButton::boundingRect() const
{
    if (_pixmap.isNull())
        return {};
    // A pixmap 100 pixels wide with a ratio of 2 is 50 wide here.
    return QRectF(QPointF(0, 0), _pixmap.deviceIndependentSize());
}

void PictureButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (_pixmap.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(boundingRect(), _pixmap, QRectF(_pixmap.rect()));
}

void PictureButton::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    _pressed = _tappable && event->button() == Qt::LeftButton;
    // Accepting the press is what brings the release to this item; an ignored press is offered to
    // the items beneath.
    event->setAccepted(_pressed);
}

void PictureButton::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    const bool tap = _pressed && boundingRect().contains(event->pos());
    // Disarmed before the signal goes out, so a slot finds the button at rest. A release outside
    // the bounds disarms it without a click.
    _pressed = false;
    if (tap)
        emit clicked();
}

bool PictureButton::sceneEvent(QEvent *event)
{
    // A release that never arrives (taken by a scroll) must not leave a tap armed.
    if (event->type() == QEvent::UngrabMouse)
        _pressed = false;
    return QGraphicsObject::sceneEvent(event);
}
