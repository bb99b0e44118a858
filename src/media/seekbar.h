#pragma once

#include <QGraphicsObject>

// The seek bar of the video controls: a track, the played part and a knob. A press or
// a drag on it asks to seek to that point (seekRequested, 0 to 1); while the finger is
// down the bar shows the finger's point rather than the player's position.
class SeekBar : public QGraphicsObject
{
    Q_OBJECT
public:
    static constexpr qreal HEIGHT = 28;

    explicit SeekBar(qreal width, QGraphicsItem *parent = nullptr);

    void setWidth(qreal width);
    qreal width() const { return _width; }
    // 0 to 1; ignored while dragging.
    void setProgress(qreal progress);
    qreal progress() const { return _progress; }
    bool isDragging() const { return _dragging; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void seekRequested(qreal progress);
    void dragFinished();

protected:
    bool sceneEvent(QEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    qreal progressAt(qreal x) const;

    qreal _width;
    qreal _progress = 0;
    bool _dragging = false;
};
