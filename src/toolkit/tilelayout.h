#pragma once

#include "toolkit/layoutcontainer.h"

// A container that flows its children into rows of a given width, laying all of them out
// again at once after every add, remove and gap change.
//
// A row is broken before a child that would start beyond the row width; a child that
// starts at or before it stays in the row even if it reaches beyond. A new row starts
// below the child that opens it (its height plus the vertical gap), not below the
// tallest child of the row above.
class TileLayout : public LayoutContainer
{
    Q_OBJECT
    Q_PROPERTY(qreal horizontalGap READ horizontalGap WRITE setHorizontalGap)
    Q_PROPERTY(qreal verticalGap READ verticalGap WRITE setVerticalGap)
public:
    explicit TileLayout(qreal width, QGraphicsItem *parent = nullptr);

    qreal rowWidth() const { return _w; }
    void setRowWidth(qreal width);

    qreal horizontalGap() const { return _horizontalGap; }
    void setHorizontalGap(qreal gap);
    qreal verticalGap() const { return _verticalGap; }
    void setVerticalGap(qreal gap);

protected:
    QSizeF layoutChildren() override;
    bool laysOutOnChange() const override { return true; }

private:
    qreal _w;
    qreal _horizontalGap = 5;
    qreal _verticalGap = 5;
};
