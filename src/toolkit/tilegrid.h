#pragma once

#include "platform/displayobject.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The pane of a long list: a number of equal tiles in rows, placed by TileLayout's rule
// (a row breaks before a tile that would start beyond the row width; rows stand one
// tile height plus the vertical gap apart). Its size and every tile's place follow from
// the number of tiles alone, so a list can lay out and measure thousands of tiles that
// it never builds; a RecyclingList puts the few tiles near the screen on those places.
//
// The grid draws nothing; its rectangle, from (0, 0), is the room its tiles take, and it
// takes part in the layout of whatever holds it like any other child. resized()
// follows every change of that room.
class TileGrid : public DisplayObject
{
    Q_OBJECT
public:
    explicit TileGrid(QGraphicsItem *parent = nullptr);

    // The tile's displayed size, its scale included.
    QSizeF tileSize() const { return _tileSize; }
    void setTileSize(QSizeF size);
    qreal rowWidth() const { return _rowWidth; }
    void setRowWidth(qreal width);
    qreal horizontalGap() const { return _horizontalGap; }
    void setHorizontalGap(qreal gap);
    qreal verticalGap() const { return _verticalGap; }
    void setVerticalGap(qreal gap);

    int tileCount() const { return _count; }
    void setTileCount(int count);

    int tilesPerRow() const { return _perRow; }
    int rowCount() const;
    // Distance from one row's top to the next one's.
    qreal rowStep() const { return _tileSize.height() + _verticalGap; }
    // Top-left corner of tile i in the grid's coordinates.
    QPointF tilePos(int i) const;
    QRectF tileRect(int i) const { return QRectF(tilePos(i), _tileSize); }
    // The tiles whose rows reach into the band [top, bottom) of the grid's coordinates:
    // first and one past the last, empty (first == last) when none.
    std::pair<int, int> tilesBetween(qreal top, qreal bottom) const;

    QSizeF size() const { return _size; }
    QRectF boundingRect() const override;

signals:
    void resized();

private:
    void relayout();

    QSizeF _tileSize;
    qreal _rowWidth = 0;
    qreal _horizontalGap = 5;
    qreal _verticalGap = 5;
    int _count = 0;
    int _perRow = 1;
    QSizeF _size{0, 0};
};
