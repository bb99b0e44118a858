/*
 * Computes the places of equal tiles by arithmetic, without any tile having to exist. The setters
 * run relayout(), which derives _perRow and _size, and the queries work from those. _perRow stays
 * at least 1, so it can be divided by.
 */
#include "toolkit/tilegrid.h"

#include <cmath>

TileGrid::TileGrid(QGraphicsItem *parent) : DisplayObject(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

void TileGrid::setTileSize(QSizeF size)
{
    _tileSize = size;
    relayout();
}

void TileGrid::setRowWidth(qreal width)
{
    _rowWidth = width;
    relayout();
}

void TileGrid::setHorizontalGap(qreal gap)
{
    _horizontalGap = gap;
    relayout();
}

void TileGrid::setVerticalGap(qreal gap)
{
    _verticalGap = gap;
    relayout();
}

void TileGrid::setTileCount(int count)
{
    _count = std::max(0, count);
    relayout();
}

int TileGrid::rowCount() const
{
    return (_count + _perRow - 1) / _perRow;
}

QPointF TileGrid::tilePos(int i) const
{
    const int row = i / _perRow;
    const int column = i % _perRow;
    return QPointF(column * (_tileSize.width() + _horizontalGap), row * rowStep());
}

std::pair<int, int> TileGrid::tilesBetween(qreal top, qreal bottom) const
{
    // With tiles 100 high and a gap of 5, the band 205 to 400 gives rows 2 and 3: row 1 ends
    // exactly at 205 and is left out.
    const int rows = rowCount();
    const qreal step = rowStep();
    if (rows == 0 || bottom <= top || step <= 0)
        return {0, 0};
    // Row r spans [r * step, r * step + tile height).
    int first = int(std::floor((top - _tileSize.height()) / step)) + 1;
    int last = int(std::ceil(bottom / step)); // one past
    first = std::clamp(first, 0, rows);
    last = std::clamp(last, 0, rows);
    if (first >= last)
        return {0, 0};
    // The last row may be partly filled, hence the limit to _count.
    return {first * _perRow, std::min(_count, last * _perRow)};
}

void TileGrid::relayout()
{
    // The same steps as TileLayout takes with equal children, so that the rows break at
    // the same tile, rounding included.
    const qreal advance = _tileSize.width() + _horizontalGap;
    // A row width of 320 and an advance of 105 give 4 tiles, starting at 0, 105, 210 and 315. An
    // advance of zero or less stops after one.
    int perRow = 0;
    qreal x = 0;
    do {
        ++perRow;
        x += advance;
    } while (!(x > _rowWidth) && advance > 0 && perRow < 100000);
    _perRow = std::max(1, perRow);

    QSizeF size(0, 0);
    if (_count > 0) {
        const int columns = std::min(_count, _perRow);
        size = QSizeF((columns - 1) * advance + _tileSize.width(),
                      (rowCount() - 1) * rowStep() + _tileSize.height());
    }
    if (size == _size)
        return;
    // Must precede the change of _size, as the scene still relies on the old rectangle.
    prepareGeometryChange();
    _size = size;
    emit resized();
}

QRectF TileGrid::boundingRect() const
{
    return QRectF(QPointF(0, 0), _size);
}
