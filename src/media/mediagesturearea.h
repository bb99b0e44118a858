#pragma once

#include <QGraphicsObject>
#include <QPointF>
#include <QSizeF>

// A transparent area that turns a finger's (or the mouse's) input into the gestures of
// the media overlay: a press, its moves and its release (also when the pointer is taken
// away, at the last position), a double tap, a two-finger pinch (the scale change since
// the last report, about the fingers' midpoint) and a wheel turn (a zoom factor about
// the pointer). Positions are in the area's coordinates. While a pinch runs, no single
// finger gesture is reported; the finger left on the glass starts a new press.
class MediaGestureArea : public QGraphicsObject
{
    Q_OBJECT
public:
    // Taps closer together than this (and within the tap distance) make a double tap.
    static constexpr int DOUBLE_TAP_MS = 300;

    explicit MediaGestureArea(QSizeF size = {}, QGraphicsItem *parent = nullptr);

    void setSize(QSizeF size);
    QSizeF size() const { return _size; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void pressed(QPointF pos);
    void moved(QPointF pos);
    void released(QPointF pos);
    // A press and release that never moved beyond the tap distance.
    void tapped(QPointF pos);
    void doubleTapped(QPointF pos);
    void pinched(QPointF centre, qreal factor);
    void wheeled(QPointF pos, qreal factor);

protected:
    bool sceneEvent(QEvent *event) override;

private:
    void begin(QPointF pos);
    void follow(QPointF pos);
    void end(QPointF pos);
    bool handleTouch(class QTouchEvent *event);

    QSizeF _size;
    bool _down = false;
    bool _pinching = false;
    bool _movedFar = false;
    QPointF _pressPos;
    QPointF _lastPos;
    qreal _pinchDistance = 0;
    qint64 _lastTapAt = -1;
    QPointF _lastTapPos;
};
