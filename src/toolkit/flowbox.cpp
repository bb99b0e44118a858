/*
 * Arranges children in two passes: the first measures them and breaks them into lines, the second
 * places them. Placing has to wait because alignment needs each line's final length and depth and
 * the size of the whole block. Both orientations share the same code by working along and across
 * the lines, turning back to x and y only at the end.
 */
#include "toolkit/flowbox.h"

#include "toolkit/displaygeometry.h"

#include <limits>

namespace {
// A run of neighbouring children, given as indexes into the child list; length includes the gaps
// between them.
struct Line
{
    int first = 0;
    int count = 0;
    qreal length = 0; // along the line
    qreal depth = 0;  // across it
};
} // namespace

FlowBox::FlowBox(Qt::Orientation orientation, QGraphicsItem *parent)
    : LayoutBox(parent), _orientation(orientation)
{}

void FlowBox::setOrientation(Qt::Orientation orientation)
{
    _orientation = orientation;
    scheduleLayout();
}

QSizeF FlowBox::arrange()
{
    // Worked in line coordinates: "along" is x for rows and y for columns.
    const bool rows = _orientation == Qt::Horizontal;
    const QList<QGraphicsItem *> &items = children();
    const qreal gapAlong = rows ? horizontalGap() : verticalGap();
    const qreal gapAcross = rows ? verticalGap() : horizontalGap();
    const bool wraps = rows ? isWidthFixed() : isHeightFixed();
    // An infinite limit keeps everything in one line when the size follows the content.
    const qreal limit =
        !wraps ? std::numeric_limits<qreal>::infinity() : (rows ? innerWidth(0) : innerHeight(0));

    QList<QSizeF> sizes; // (along, across)
    QList<Line> lines;
    for (int i = 0; i < int(items.size()); ++i) {
        const QSizeF shown = DisplayGeometry::displayedRect(items[i]).size();
        // For columns the height becomes the extent along the line, so from here on width() means
        // along and height() means across.
        const QSizeF size = rows ? shown : shown.transposed();
        sizes.append(size);
        // With a limit of 100 and a gap of 10, children of 40 and 50 fill a line exactly (40 + 10
        // + 50) and a third of 30 starts the next. The small tolerance keeps rounding errors from
        // breaking an exact fit. A child longer than the limit still gets a line, since the first
        // one is added without a check.
        if (lines.isEmpty() || (lines.last().count > 0 &&
                                lines.last().length + gapAlong + size.width() > limit + 1e-9)) {
            lines.append(Line{i, 0, 0, 0});
        }
        // Taken only after the append, which may move the list's storage.
        Line &line = lines.last();
        line.length += (line.count > 0 ? gapAlong : 0) + size.width();
        line.depth = std::max(line.depth, size.height());
        ++line.count;
    }
    _lines = int(lines.size());

    qreal contentAlong = 0;
    qreal contentAcross = 0;
    for (const Line &line : lines) {
        contentAlong = std::max(contentAlong, line.length);
        contentAcross += line.depth;
    }
    if (lines.size() > 1)
        contentAcross += gapAcross * qreal(lines.size() - 1);

    const QSizeF content =
        rows ? QSizeF(contentAlong, contentAcross) : QSizeF(contentAcross, contentAlong);
    const Qt::Orientation alongAxis = rows ? Qt::Horizontal : Qt::Vertical;
    const Qt::Orientation acrossAxis = rows ? Qt::Vertical : Qt::Horizontal;
    const qreal spaceAlong = rows ? innerWidth(content.width()) : innerHeight(content.height());
    const qreal spaceAcross = rows ? innerHeight(content.height()) : innerWidth(content.width());
    const qreal startAlong = rows ? padding().left() : padding().top();
    const qreal startAcross = rows ? padding().top() : padding().left();

    // Aligns the block of lines as a whole; the loop then aligns each line by its own length, and
    // each child within its line's depth.
    qreal across = startAcross + alignedOffset(spaceAcross, contentAcross, alignment(), acrossAxis);
    for (const Line &line : lines) {
        qreal along = startAlong + alignedOffset(spaceAlong, line.length, alignment(), alongAxis);
        for (int i = line.first; i < line.first + line.count; ++i) {
            const qreal offset =
                alignedOffset(line.depth, sizes[i].height(), alignment(), acrossAxis);
            if (rows)
                placeChild(items[i], along, across + offset);
            else
                placeChild(items[i], across + offset, along);
            along += sizes[i].width() + gapAlong;
        }
        across += line.depth + gapAcross;
    }
    return boxSize(content);
}
