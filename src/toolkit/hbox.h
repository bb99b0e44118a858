#pragma once

#include "toolkit/layoutbox.h"

// A row of children, left to right, the horizontal gap between two neighbours. The row
// is placed in the space inside the padding by the horizontal alignment; each child by
// the vertical alignment within the row's height (the tallest child, or the fixed
// height less the padding).
class HBox : public LayoutBox
{
    Q_OBJECT
public:
    explicit HBox(QGraphicsItem *parent = nullptr);
    qreal gap() const { return horizontalGap(); }
    void setGap(qreal gap) { setHorizontalGap(gap); }

protected:
    QSizeF arrange() override;
};
