#pragma once

#include "platform/displayobject.h"

#include <QHash>
#include <QList>
#include <QVariantList>

class SearchResultTile;

// The search results as tiles in rows: the one place where the search screen's tiles
// are made and let go.
//
// setRows() takes a result set and lays it out once: rows of as many tiles as the row
// width holds by TileLayout's rule (a row breaks before a tile that would start beyond
// the width), the gaps between them, the list's height, all from the number of rows.
// Tiles exist only for the rows near the visible band (setVisibleBand(), in the list's
// coordinates, with a screen's height of room above and below); a tile farther away
// is deleted and made again when its row comes back. A tile's index is its row's place
// in the result set, which is the paging list of the case study.
//
// The list draws nothing, but takes presses between its tiles, so a drag can start
// anywhere on it. While its tiles take no taps (a scroll), none of them can be opened.
class SearchResultsList : public DisplayObject
{
    Q_OBJECT
public:
    // tileScale: the tiles' scale; rowWidth and gap are in display points.
    SearchResultsList(qreal rowWidth, qreal gap, qreal tileScale, QGraphicsItem *parent = nullptr);
    ~SearchResultsList() override;

    // The age code every tile's icon shows instead of the row's own first code; empty
    // keeps the rows' own. Applied to the rows given to setRows() from then on.
    void setRows(const QVariantList &rows, const QString &ageShown = {});
    QVariantList rows() const { return _rows; }
    int count() const { return int(_rows.size()); }
    QStringList designIds() const;

    int columns() const { return _columns; }
    QSizeF tileSize() const;
    QPointF tilePos(int index) const;
    qreal contentHeight() const { return _height; }

    // The rows from top to bottom in the list's coordinates that the screen shows.
    void setVisibleBand(qreal top, qreal bottom);
    // The tiles that exist, by index.
    QList<SearchResultTile *> tiles() const;
    SearchResultTile *tileAt(int index) const { return _tiles.value(index); }

    void setTilesTakeTaps(bool take);
    bool tilesTakeTaps() const { return _takeTaps; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    // A tile's picture has been drawn into it.
    void pictureShown(SearchResultTile *tile);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    SearchResultTile *makeTile(int index);
    void clearTiles();
    // First and one past the last index whose rows reach into [top, bottom).
    std::pair<int, int> indexesBetween(qreal top, qreal bottom) const;

    qreal _rowWidth;
    qreal _gap;
    qreal _scale;
    int _columns = 1;
    qreal _height = 0;
    QVariantList _rows;
    QHash<int, SearchResultTile *> _tiles;
    qreal _bandTop = 0;
    qreal _bandBottom = 0;
    bool _takeTaps = true;
};
