/*
 * Draws a round knob and turns left-button presses on it into a drag reported by signals. A press
 * sets _dragged, moves are passed on while it is set, and both the button's release and the loss
 * of the mouse grab go through finish(). The knob does not move itself: the receiver of the scene
 * positions has to place it.
 */
#include "catalogue/minmaxsliderhandle.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

MinMaxSliderHandle::MinMaxSliderHandle(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::SizeHorCursor);
}

QRectF MinMaxSliderHandle::boundingRect() const
{
    // Centred on the origin, from -22 to 22 on both axes; the shadow reaches only 1.5 + 14 = 15.5
    // below it.
    return QRectF(-HIT_SIZE / 2.0, -HIT_SIZE / 2.0, HIT_SIZE, HIT_SIZE);
}

void MinMaxSliderHandle::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal r = KNOB_SIZE / 2.0;
    // A soft shadow under the knob, then the knob with the accent ring.
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, _dragged ? 70 : 45));
    painter->drawEllipse(QPointF(0, 1.5), r + 1, r + 1);
    painter->setBrush(Qt::white);
    painter->setPen(QPen(QColor(0xE8, 0x8A, 0x1A), _dragged ? 3 : 2));
    painter->drawEllipse(QPointF(0, 0), r - 1, r - 1);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0xE8, 0x8A, 0x1A));
    painter->drawEllipse(QPointF(0, 0), 3.5, 3.5);
}

void MinMaxSliderHandle::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || _dragged) {
        event->ignore();
        return;
    }
    _dragged = true;
    update();
    emit pressed(event->scenePos());
}

void MinMaxSliderHandle::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (_dragged)
        emit moved(event->scenePos());
}

void MinMaxSliderHandle::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        finish();
}

bool MinMaxSliderHandle::sceneEvent(QEvent *event)
{
    // The release may never come to this handle: the drag ends where it is.
    if (event->type() == QEvent::UngrabMouse)
        finish();
    return QGraphicsObject::sceneEvent(event);
}

void MinMaxSliderHandle::finish()
{
    if (!_dragged)
        return;
    // Cleared before the signal, so a slot asking isDragged() gets false, and the ungrab that
    // follows a normal release finds no drag to end.
    _dragged = false;
    update();
    emit released();
}
