#pragma once

#include <QGraphicsObject>

// A display object that reports taps with clicked(): a left press taken while it takes
// taps, then a release inside its bounding rectangle. A press whose release never
// arrives (the grab taken by a scroll) is forgotten, so it cannot fire later.
class TapButton : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit TapButton(QGraphicsItem *parent = nullptr);

signals:
    void clicked();

protected:
    // Whether a press now arms a tap; presses that do not are passed on to what lies below.
    virtual bool takesTaps() const { return true; }

    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    bool sceneEvent(QEvent *event) override;

private:
    bool _pressed = false;
};
