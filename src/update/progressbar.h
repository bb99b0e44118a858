#pragma once

#include "platform/displayobject.h"

// A thin rounded bar filled from the left to a percentage (0 to 100).
class ProgressBar : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr qreal HEIGHT = 12;

    explicit ProgressBar(qreal width, QGraphicsItem *parent = nullptr);

    void setPercent(int percent);
    int percent() const { return _percent; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    qreal _width;
    int _percent = 0;
};
