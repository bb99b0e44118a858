#pragma once

#include "toolkit/layoutbox.h"

// Children one after the other, each at its own size, wrapping into a new line when the
// next one would not fit in the space inside the padding. Horizontal: lines are rows,
// left to right, wrapping at the fixed width, each row as high as its tallest child, the
// horizontal gap between neighbours and the vertical gap between rows. Vertical: the
// same with columns, wrapping at the fixed height. A size that follows the content never
// wraps. Each line is placed by the alignment along it, and each child across it.
class FlowBox : public LayoutBox
{
    Q_OBJECT
public:
    explicit FlowBox(Qt::Orientation orientation = Qt::Horizontal, QGraphicsItem *parent = nullptr);

    Qt::Orientation orientation() const { return _orientation; }
    void setOrientation(Qt::Orientation orientation);
    int lineCount() const { return _lines; }

protected:
    QSizeF arrange() override;

private:
    Qt::Orientation _orientation;
    int _lines = 0;
};
