#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QPointer>

class QEvent;
class QGraphicsObject;
class TapGate;

// The tap of one display object. The owner hands it its scene events (from
// sceneEvent(), before its own handling); the handler takes the left presses that arm a
// tap and raises tapped() when the release follows over the object.
//
// A finger drifts a little on every tap: the tap survives movement up to the slop, in
// scene points from where it pressed (the platform's drag distance unless set). It is
// dropped for good, with no tap at the release, when the finger moves farther, when the
// object loses the mouse grab (a scroll switched it off, it was hidden or disabled,
// another item took the pointer), on cancel(), and when the handler is disabled or its
// gate closes. While disabled or with its gate closed, presses pass through to what lies
// below. A gate (TapGate) is shared by all the tiles of a list, which switches their taps
// off during a scroll by closing it once.
class TapHandler : public QObject
{
    Q_OBJECT
public:
    explicit TapHandler(QGraphicsObject *item);

    // Returns true when the event was the handler's to take; the owner then skips its
    // own handling of it. Everything else, the loss of the grab included, is left to it.
    bool handleEvent(QEvent *event);

    void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }

    // Taps only while the gate is open; null: no gate.
    void setGate(TapGate *gate);
    TapGate *gate() const;
    // Enabled, and the gate (if any) open.
    bool takesTaps() const;

    // A negative slop follows the platform's drag distance.
    void setSlop(qreal slop) { _slop = slop; }
    qreal slop() const;

    // A press is under way that can still become a tap.
    bool isPressed() const { return _armed; }
    void cancel();

signals:
    void pressedChanged(bool pressed);
    void tapped();

private:
    void setArmed(bool armed);

    QGraphicsObject *_item;
    QPointer<TapGate> _gate;
    // Held only while a tap is armed, so closing a gate reaches one handler at most.
    QMetaObject::Connection _gateClosed;
    QPointF _pressScenePos;
    qreal _slop = -1;
    bool _enabled = true;
    // The press was taken here (the object holds the grab until the release).
    bool _holding = false;
    bool _armed = false;
};
