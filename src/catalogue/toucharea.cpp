/*
 * Turns the scene's left-button mouse events into signals that follow one press from start to end.
 * A press sets _pressed, and moves and the release count only while it is set. _outside stays set
 * from the first move beyond the rectangle until the next press, so a finger that comes back in
 * makes no tap.
 */
#include "catalogue/toucharea.h"

#include <QGraphicsSceneMouseEvent>

TouchArea::TouchArea(QSizeF size, QGraphicsItem *parent) : QGraphicsObject(parent), _size(size)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

void TouchArea::setSize(QSizeF size)
{
    if (size == _size)
        return;
    // Must come while boundingRect() still gives the old size, or the scene's index would go
    // stale.
    prepareGeometryChange();
    _size = size;
}

QRectF TouchArea::boundingRect() const
{
    return QRectF(QPointF(0, 0), _size);
}

void TouchArea::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *)
{}

void TouchArea::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    _pressed = true;
    _outside = false;
    _pointer = event->pos();
    emit pressed(_pointer);
}

void TouchArea::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    // A quick second tap is just another press.
    mousePressEvent(event);
}

void TouchArea::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!_pressed)
        return;
    _pointer = event->pos();
    emit moved(_pointer);
    if (!_outside && !boundingRect().contains(_pointer)) {
        _outside = true;
        emit left(_pointer);
    }
}

void TouchArea::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (!_pressed || event->button() != Qt::LeftButton)
        return;
    // Cleared before the signals, so the UngrabMouse event that follows an ordinary release does
    // not raise released() twice.
    _pressed = false;
    _pointer = event->pos();
    const bool inside = !_outside && boundingRect().contains(_pointer);
    emit released(_pointer);
    if (inside)
        emit tapped(_pointer);
}

bool TouchArea::sceneEvent(QEvent *event)
{
    // The release will not come here: end the press, or whoever follows it would wait
    // for ever.
    if (event->type() == QEvent::UngrabMouse && _pressed) {
        _pressed = false;
        emit released(_pointer);
    }
    return QGraphicsObject::sceneEvent(event);
}
