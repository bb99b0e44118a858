/*
 * Arranges children in a grid whose cell takes the largest width and the largest height found,
 * possibly from different children. Everything is measured first, then the columns, rows and grid
 * size are worked out, and only then is each child placed.
 */
#include "toolkit/tilebox.h"

#include "toolkit/displaygeometry.h"

#include <cmath>

TileBox::TileBox(QGraphicsItem *parent) : LayoutBox(parent)
{}

QSizeF TileBox::arrange()
{
    const QList<QGraphicsItem *> &items = children();
    const int n = int(items.size());
    QList<QSizeF> sizes;
    QSizeF cell;
    for (QGraphicsItem *child : items) {
        const QSizeF size = DisplayGeometry::displayedRect(child).size();
        sizes.append(size);
        cell = cell.expandedTo(size);
    }
    const qreal gapX = horizontalGap();
    const qreal gapY = verticalGap();
    int columns = n;
    if (isWidthFixed() && n > 0) {
        const qreal space = innerWidth(0);
        // A space of 320 with cells of 100 and gaps of 10 gives 330 / 110, so 3 columns.
        const qreal pitch = cell.width() + gapX;
        // The last column needs no gap after it; a hair of tolerance for scaled sizes.
        columns = pitch > 0 ? int(std::floor((space + gapX) / pitch + 1e-9)) : n;
        // At least one column even when a cell is too wide; no more than n, so the grid has no
        // empty columns.
        columns = std::clamp(columns, 1, n);
    }
    _columns = n > 0 ? columns : 0;
    // Rounds up: 7 children in 3 columns need 3 rows.
    _rows = n > 0 ? (n + columns - 1) / columns : 0;
    const qreal gridWidth = _columns > 0 ? _columns * cell.width() + (_columns - 1) * gapX : 0;
    const qreal gridHeight = _rows > 0 ? _rows * cell.height() + (_rows - 1) * gapY : 0;
    const qreal left = padding().left() +
                       alignedOffset(innerWidth(gridWidth), gridWidth, alignment(), Qt::Horizontal);
    const qreal top = padding().top() +
                      alignedOffset(innerHeight(gridHeight), gridHeight, alignment(), Qt::Vertical);
    for (int i = 0; i < n; ++i) {
        const int column = i % columns;
        const int row = i / columns;
        const qreal x = left + column * (cell.width() + gapX) +
                        alignedOffset(cell.width(), sizes[i].width(), alignment(), Qt::Horizontal);
        const qreal y = top + row * (cell.height() + gapY) +
                        alignedOffset(cell.height(), sizes[i].height(), alignment(), Qt::Vertical);
        placeChild(items[i], x, y);
    }
    return boxSize(QSizeF(gridWidth, gridHeight));
}
