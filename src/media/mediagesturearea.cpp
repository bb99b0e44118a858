/*
 * Funnels touch and mouse events into one press, move and release path and works out taps, double
 * taps and pinches on the way. sceneEvent sorts the events, handleTouch separates one finger from
 * two, and begin, follow and end do the reporting. The last three share _down: begin sets it, and
 * without it follow and end do nothing, so a stray or repeated end reports no release.
 */
#include "media/mediagesturearea.h"

#include "platform/clock.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGuiApplication>
#include <QLineF>
#include <QStyleHints>
#include <QTouchEvent>
#include <cmath>

MediaGestureArea::MediaGestureArea(QSizeF size, QGraphicsItem *parent)
    : QGraphicsObject(parent), _size(size)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
}

void MediaGestureArea::setSize(QSizeF size)
{
    // The scene must hear of the change while boundingRect() still gives the old size, or its
    // index goes stale.
    prepareGeometryChange();
    _size = size;
}

QRectF MediaGestureArea::boundingRect() const
{
    return QRectF(QPointF(), _size);
}

void MediaGestureArea::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *)
{}

void MediaGestureArea::begin(QPointF pos)
{
    _down = true;
    _movedFar = false;
    _pressPos = pos;
    _lastPos = pos;
    emit pressed(pos);
}

void MediaGestureArea::follow(QPointF pos)
{
    if (!_down)
        return;
    _lastPos = pos;
    // Once set, _movedFar stays set until the next press, so a finger that wanders off and comes
    // back makes no tap.
    if (QLineF(pos, _pressPos).length() > QGuiApplication::styleHints()->startDragDistance())
        _movedFar = true;
    emit moved(pos);
}

void MediaGestureArea::end(QPointF pos)
{
    if (!_down)
        return;
    _down = false;
    emit released(pos);
    if (_movedFar)
        return;
    const qint64 now = Clock::now();
    const bool second =
        _lastTapAt >= 0 && now - _lastTapAt <= DOUBLE_TAP_MS &&
        QLineF(pos, _lastTapPos).length() <= QGuiApplication::styleHints()->startDragDistance() * 2;
    if (second) {
        // Forgetting the tap makes a third one start afresh: releases at 0, 200 and 400 ms give a
        // tap, a double tap and a tap.
        _lastTapAt = -1;
        emit doubleTapped(pos);
        return;
    }
    _lastTapAt = now;
    _lastTapPos = pos;
    emit tapped(pos);
}

bool MediaGestureArea::handleTouch(QTouchEvent *event)
{
    const QList<QEventPoint> &points = event->points();
    if (points.size() >= 2 && event->type() != QEvent::TouchEnd) {
        const QPointF a = mapFromScene(points[0].scenePosition());
        const QPointF b = mapFromScene(points[1].scenePosition());
        const qreal distance = QLineF(a, b).length();
        if (!_pinching) {
            // A second finger turns the drag into a pinch: the drag ends where it was.
            if (_down) {
                // Keeps end from counting the interrupted press as a tap.
                _movedFar = true;
                end(_lastPos);
            }
            _pinching = true;
        } else if (_pinchDistance > 0 && distance > 0) {
            emit pinched((a + b) / 2, distance / _pinchDistance);
        }
        // Kept from event to event, so a factor covers one step: 100 to 110 gives 1.1. The first
        // two-finger event just stores it, with nothing to compare yet.
        _pinchDistance = distance;
        return true;
    }
    if (points.isEmpty())
        return true;
    const QPointF pos = mapFromScene(points[0].scenePosition());
    if (_pinching) {
        if (event->type() == QEvent::TouchEnd)
            _pinching = false;
        return true;
    }
    switch (event->type()) {
    case QEvent::TouchBegin:
        begin(pos);
        break;
    case QEvent::TouchUpdate:
        if (!_down)
            begin(pos);
        else
            follow(pos);
        break;
    default:
        end(pos);
        break;
    }
    return true;
}

bool MediaGestureArea::sceneEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        event->accept();
        return handleTouch(static_cast<QTouchEvent *>(event));
    case QEvent::TouchCancel:
        _pinching = false;
        end(_lastPos);
        return true;
    case QEvent::GraphicsSceneMousePress:
    // Qt sends the second press of a quick pair as a double click, so it must begin a press too or
    // the second tap would be lost.
    case QEvent::GraphicsSceneMouseDoubleClick: {
        auto *mouse = static_cast<QGraphicsSceneMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        mouse->accept();
        begin(mouse->pos());
        return true;
    }
    case QEvent::GraphicsSceneMouseMove:
        follow(static_cast<QGraphicsSceneMouseEvent *>(event)->pos());
        return true;
    case QEvent::GraphicsSceneMouseRelease:
        end(static_cast<QGraphicsSceneMouseEvent *>(event)->pos());
        return true;
    // The grab also ends after an ordinary release; _down is false by then and end does nothing.
    case QEvent::UngrabMouse:
        end(_lastPos);
        break;
    case QEvent::GraphicsSceneWheel: {
        auto *wheel = static_cast<QGraphicsSceneWheelEvent *>(event);
        if (wheel->orientation() == Qt::Vertical && wheel->delta() != 0) {
            // A delta of 120 gives 1.0015^120, about 1.2, and the same turn back gives the
            // reciprocal, so the two cancel out.
            emit wheeled(wheel->pos(), std::pow(1.0015, wheel->delta()));
            wheel->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QGraphicsObject::sceneEvent(event);
}
