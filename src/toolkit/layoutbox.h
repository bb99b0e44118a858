#pragma once

#include "toolkit/layoutcontainer.h"

#include <QMarginsF>

// Common settings of the layout boxes: padding inside the box's edges, the gaps between
// children across (horizontal) and down (vertical), the alignment of the children in the
// space inside the padding, and a width and height that are either fixed or follow the
// content (the default). Hidden children keep their place.
//
// The box's rectangle, from (0, 0), is its width by its height, so it counts with its
// padding wherever its size is measured. Changes lay the box out on the next turn of the
// event loop; layout() does it at once. A box lays itself out again when a box among its
// children has changed size.
class LayoutBox : public LayoutContainer
{
    Q_OBJECT
public:
    explicit LayoutBox(QGraphicsItem *parent = nullptr);

    QMarginsF padding() const { return _padding; }
    void setPadding(qreal all) { setPadding(QMarginsF(all, all, all, all)); }
    void setPadding(const QMarginsF &padding);

    qreal horizontalGap() const { return _horizontalGap; }
    void setHorizontalGap(qreal gap);
    qreal verticalGap() const { return _verticalGap; }
    void setVerticalGap(qreal gap);

    Qt::Alignment alignment() const { return _alignment; }
    void setAlignment(Qt::Alignment alignment);

    // Fixed sizes; a negative value makes the size follow the content again.
    void setWidth(qreal width);
    void setHeight(qreal height);
    bool isWidthFixed() const { return _fixedWidth >= 0; }
    bool isHeightFixed() const { return _fixedHeight >= 0; }

    qreal width() const { return layoutSize().width(); }
    qreal height() const { return layoutSize().height(); }

    QRectF boundingRect() const override;

protected:
    // Space inside the padding: the fixed size less the padding, or the content's size.
    qreal innerWidth(qreal contentWidth) const;
    qreal innerHeight(qreal contentHeight) const;
    // Box size around content of the given size.
    QSizeF boxSize(QSizeF content) const;
    // Offset of something `used` long in `space`: 0, half or all of the remainder.
    static qreal alignedOffset(qreal space, qreal used, Qt::Alignment alignment,
                               Qt::Orientation orientation);

    // Places the children (the padding, gaps and alignment applied); returns the size.
    virtual QSizeF arrange() = 0;
    // The children one after the other along a row (horizontal) or a column (vertical),
    // the gap of that direction between neighbours: the line is placed inside the padding
    // by the alignment along it, each child by the alignment across it, within the
    // line's depth (the deepest child, or the fixed size less the padding).
    QSizeF arrangeLine(Qt::Orientation orientation);
    QSizeF layoutChildren() final;

private:
    void childBoxResized();

    QMarginsF _padding;
    qreal _horizontalGap = 0;
    qreal _verticalGap = 0;
    Qt::Alignment _alignment = Qt::AlignLeft | Qt::AlignTop;
    qreal _fixedWidth = -1;
    qreal _fixedHeight = -1;
};
