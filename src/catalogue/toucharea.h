#pragma once

#include <QGraphicsObject>
#include <QPointF>
#include <QSizeF>

// An invisible rectangle that takes the pointer: presses, moves while pressed, the
// release, the pointer leaving the rectangle while pressed, and taps (a release inside
// the rectangle after a press in it). Positions are in the area's own coordinates. It
// swallows the presses it gets, so nothing below it sees them. A press whose grab is
// lost (the area was hidden or disabled, another item took the pointer) ends with
// released() at the last position seen, and no tap.
class TouchArea : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit TouchArea(QSizeF size, QGraphicsItem *parent = nullptr);

    void setSize(QSizeF size);

    // Where the pointer was last seen while pressed (the release point after release).
    QPointF pointerPos() const { return _pointer; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void pressed(QPointF pos);
    void moved(QPointF pos);
    void released(QPointF pos);
    void left(QPointF pos);
    void tapped(QPointF pos);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    bool sceneEvent(QEvent *event) override;

private:
    QSizeF _size;
    QPointF _pointer;
    bool _pressed = false;
    bool _outside = false;
};
