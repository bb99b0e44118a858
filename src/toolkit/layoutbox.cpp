#include "toolkit/layoutbox.h"

LayoutBox::LayoutBox(QGraphicsItem *parent) : LayoutContainer(parent)
{}

void LayoutBox::setPadding(const QMarginsF &padding)
{
    _padding = padding;
    scheduleLayout();
}

void LayoutBox::setHorizontalGap(qreal gap)
{
    _horizontalGap = gap;
    scheduleLayout();
}

void LayoutBox::setVerticalGap(qreal gap)
{
    _verticalGap = gap;
    scheduleLayout();
}

void LayoutBox::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    scheduleLayout();
}

void LayoutBox::setWidth(qreal width)
{
    _fixedWidth = width;
    scheduleLayout();
}

void LayoutBox::setHeight(qreal height)
{
    _fixedHeight = height;
    scheduleLayout();
}

QRectF LayoutBox::boundingRect() const
{
    return QRectF(QPointF(0, 0), layoutSize());
}

qreal LayoutBox::innerWidth(qreal contentWidth) const
{
    if (!isWidthFixed())
        return contentWidth;
    return std::max<qreal>(0, _fixedWidth - _padding.left() - _padding.right());
}

qreal LayoutBox::innerHeight(qreal contentHeight) const
{
    if (!isHeightFixed())
        return contentHeight;
    return std::max<qreal>(0, _fixedHeight - _padding.top() - _padding.bottom());
}

QSizeF LayoutBox::boxSize(QSizeF content) const
{
    const qreal w =
        isWidthFixed() ? _fixedWidth : _padding.left() + content.width() + _padding.right();
    const qreal h =
        isHeightFixed() ? _fixedHeight : _padding.top() + content.height() + _padding.bottom();
    return QSizeF(w, h);
}

qreal LayoutBox::alignedOffset(qreal space, qreal used, Qt::Alignment alignment,
                               Qt::Orientation orientation)
{
    const qreal rest = space - used;
    if (orientation == Qt::Horizontal) {
        if (alignment & Qt::AlignHCenter)
            return rest / 2;
        if (alignment & Qt::AlignRight)
            return rest;
        return 0;
    }
    if (alignment & Qt::AlignVCenter)
        return rest / 2;
    if (alignment & Qt::AlignBottom)
        return rest;
    return 0;
}

QSizeF LayoutBox::layoutChildren()
{
    // A box among the children that changes size later moves everything after it.
    for (QGraphicsItem *child : children())
        if (auto *box = dynamic_cast<LayoutBox *>(child))
            connect(box, &LayoutContainer::resized, this, &LayoutBox::childBoxResized,
                    Qt::UniqueConnection);
    return arrange();
}

void LayoutBox::childBoxResized()
{
    auto *box = qobject_cast<LayoutBox *>(sender());
    if (box && box->parentItem() == this)
        scheduleLayout();
}
