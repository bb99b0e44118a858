/*
 * Computes where a box puts its children and how large the box becomes. Each setter stores its
 * value and queues a layout, so the reported size and rectangle stay as they were until that
 * layout has run. The layout enters through layoutChildren(), which subscribes to nested boxes and
 * hands over to the subclass's arrange(); arrangeLine() does the work for a single row or column.
 */
#include "toolkit/layoutbox.h"

#include "toolkit/displaygeometry.h"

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

// A fixed width of 100 with paddings of 10 on both sides leaves 80; paddings wider than the box
// leave 0, not a negative space.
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

// A fixed size wins over the content: children that do not fit stick out of the box and do not
// stretch it.
QSizeF LayoutBox::boxSize(QSizeF content) const
{
    const qreal w =
        isWidthFixed() ? _fixedWidth : _padding.left() + content.width() + _padding.right();
    const qreal h =
        isHeightFixed() ? _fixedHeight : _padding.top() + content.height() + _padding.bottom();
    return QSizeF(w, h);
}

// Only the flags of the given orientation count; without a centre or far-edge flag the offset is
// 0. The remainder is negative when the content is longer than the space: centring 120 in 100
// gives -10, an equal overhang on both sides.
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

QSizeF LayoutBox::arrangeLine(Qt::Orientation orientation)
{
    // Worked along the line and across it: x and y for a row, y and x for a column.
    const bool row = orientation == Qt::Horizontal;
    const Qt::Orientation acrossAxis = row ? Qt::Vertical : Qt::Horizontal;
    const qreal gap = row ? _horizontalGap : _verticalGap;
    const QList<QGraphicsItem *> &items = children();
    QList<QSizeF> sizes; // (along, across)
    qreal along = 0;
    qreal across = 0;
    for (QGraphicsItem *child : items) {
        const QSizeF shown = DisplayGeometry::displayedRect(child).size();
        // Swapping the sides for a column makes width() the length along the line and height() the
        // depth across it in both cases.
        const QSizeF size = row ? shown : shown.transposed();
        sizes.append(size);
        along += size.width();
        across = std::max(across, size.height());
    }
    if (items.size() > 1)
        along += gap * qreal(items.size() - 1);

    const QSizeF content = row ? QSizeF(along, across) : QSizeF(across, along);
    const qreal spaceAlong = row ? innerWidth(content.width()) : innerHeight(content.height());
    const qreal spaceAcross = row ? innerHeight(content.height()) : innerWidth(content.width());
    const qreal startAcross = row ? _padding.top() : _padding.left();
    // When the size along the line follows the content, space and length are equal and the
    // alignment adds nothing. In a row of fixed width 200 with padding 5 and gap 10, centred
    // children 30 and 50 wide use 90 of 190: the first lands at 5 + 50 = 55, the second at 55 + 30
    // + 10 = 95.
    qreal at = (row ? _padding.left() : _padding.top()) +
               alignedOffset(spaceAlong, along, _alignment, orientation);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const qreal offset =
            startAcross + alignedOffset(spaceAcross, sizes[i].height(), _alignment, acrossAxis);
        if (row)
            placeChild(items[i], at, offset);
        else
            placeChild(items[i], offset, at);
        at += sizes[i].width() + gap;
    }
    return boxSize(content);
}

// This runs at every layout, so the unique connection keeps repeated passes from subscribing to
// the same box twice.
QSizeF LayoutBox::layoutChildren()
{
    // A box among the children that changes size later moves everything after it.
    for (QGraphicsItem *child : children())
        if (auto *box = dynamic_cast<LayoutBox *>(child))
            connect(box, &LayoutContainer::resized, this, &LayoutBox::childBoxResized,
                    Qt::UniqueConnection);
    return arrange();
}

// Taking a box out does not undo its connection, so a former child can still call here; the parent
// check ignores it.
void LayoutBox::childBoxResized()
{
    auto *box = qobject_cast<LayoutBox *>(sender());
    if (box && box->parentItem() == this)
        scheduleLayout();
}
