#pragma once

#include "toolkit/layoutbox.h"

// A column of children, top to bottom, the vertical gap between two neighbours. The
// column is placed in the space inside the padding by the vertical alignment; each child
// by the horizontal alignment within the column's width (the widest child, or the fixed
// width less the padding).
class VBox : public LayoutBox
{
    Q_OBJECT
public:
    explicit VBox(QGraphicsItem *parent = nullptr);
    qreal gap() const { return verticalGap(); }
    void setGap(qreal gap) { setVerticalGap(gap); }

protected:
    QSizeF arrange() override;
};
