#pragma once

#include <QGraphicsObject>

// One handle of a MinMaxSlider: a round knob whose hit area is a finger wide. Its
// origin is its reference point, the knob's centre, which the slider keeps on the
// track's line. It takes the press itself and reports the pointer in scene coordinates;
// a release anywhere on the screen ends the drag, and so does the loss of the pointer
// grab (another item took the pointer, the handle was hidden or left the display).
class MinMaxSliderHandle : public QGraphicsObject
{
    Q_OBJECT
public:
    static constexpr int KNOB_SIZE = 26;
    static constexpr int HIT_SIZE = 44;

    explicit MinMaxSliderHandle(QGraphicsItem *parent = nullptr);

    bool isDragged() const { return _dragged; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void pressed(QPointF scenePos);
    void moved(QPointF scenePos);
    void released();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    bool sceneEvent(QEvent *event) override;

private:
    void finish();

    bool _dragged = false;
};
