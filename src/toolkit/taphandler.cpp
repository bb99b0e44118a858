/*
 * Turns an item's mouse events into taps with two flags: _holding says that the press was taken
 * here, _armed that it may still become a tap. cancel() clears only _armed, so the moves and the
 * release of a dropped press are still consumed. Each change of _armed goes through setArmed(),
 * which also ties the handler to its gate and reports the change.
 */
#include "toolkit/taphandler.h"

#include "toolkit/tapgate.h"

#include <QGraphicsObject>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <cmath>

TapHandler::TapHandler(QGraphicsObject *item) : QObject(item), _item(item)
{}

qreal TapHandler::slop() const
{
    return _slop >= 0 ? _slop : QGuiApplication::styleHints()->startDragDistance();
}

void TapHandler::setEnabled(bool enabled)
{
    _enabled = enabled;
    if (!enabled)
        cancel();
}

void TapHandler::setGate(TapGate *gate)
{
    if (gate == _gate)
        return;
    // Must come before the swap: a tap armed under the old gate is dropped, along with its
    // connection to that gate.
    cancel();
    _gate = gate;
}

TapGate *TapHandler::gate() const
{
    return _gate;
}

bool TapHandler::takesTaps() const
{
    // _gate is a QPointer, so a deleted gate counts as none.
    return _enabled && (!_gate || _gate->isOpen());
}

void TapHandler::cancel()
{
    setArmed(false);
}

void TapHandler::setArmed(bool armed)
{
    if (armed == _armed)
        return;
    _armed = armed;
    QObject::disconnect(_gateClosed);
    if (armed && _gate)
        _gateClosed = connect(_gate, &TapGate::closed, this, &TapHandler::cancel);
    emit pressedChanged(armed);
}

bool TapHandler::handleEvent(QEvent *event)
{
    switch (event->type()) {
    // A quick second tap arrives as a double click: it is just another press.
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseDoubleClick: {
        auto *mouse = static_cast<QGraphicsSceneMouseEvent *>(event);
        if (!takesTaps() || mouse->button() != Qt::LeftButton)
            return false;
        mouse->accept();
        _holding = true;
        _pressScenePos = mouse->scenePos();
        setArmed(true);
        return true;
    }
    case QEvent::GraphicsSceneMouseMove: {
        if (!_holding)
            return false;
        auto *mouse = static_cast<QGraphicsSceneMouseEvent *>(event);
        const QPointF moved = mouse->scenePos() - _pressScenePos;
        // With a slop of 10, a move of (6, 8) is exactly 10 and keeps the tap; (8, 8) is about
        // 11.3 and drops it.
        if (_armed && std::hypot(moved.x(), moved.y()) > slop())
            cancel();
        return true;
    }
    case QEvent::GraphicsSceneMouseRelease: {
        auto *mouse = static_cast<QGraphicsSceneMouseEvent *>(event);
        if (!_holding || mouse->button() != Qt::LeftButton)
            return false;
        // Read before setArmed(false) clears the flag.
        const bool tap = _armed && _item->contains(mouse->pos());
        _holding = false;
        setArmed(false);
        // Last: what a tap starts may take the object off the display.
        if (tap)
            emit tapped();
        return true;
    }
    case QEvent::UngrabMouse:
        // The release goes elsewhere, or nowhere: the press must not fire later.
        _holding = false;
        cancel();
        return false;
    default:
        return false;
    }
}
