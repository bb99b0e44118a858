#pragma once

#include "platform/displayobject.h"

#include <QList>
#include <QVariantList>

class QGraphicsObject;
class RecyclingList;
class SearchResultTile;
class TileGrid;

// The search results as tiles in rows: the one place where the search screen's tiles
// are made and let go.
//
// setRows() takes a result set and lays it out once: rows of as many tiles as the row
// width holds by TileLayout's rule (a row breaks before a tile that would start beyond
// the width), the gaps between them, the list's height, all from the number of rows.
// Tiles exist only for the rows near the visible band (setVisibleBand(), in the list's
// coordinates, with a screen's height of room above and below): a RecyclingList over
// the list's TileGrid recycles the tiles farther away for the rows coming near. A tile's
// index is its row's place in the result set, which is the paging list of the case
// study.
//
// The list draws nothing, but takes presses between its tiles, so a drag can start
// anywhere on it. While its tiles take no taps (a scroll: one gate for all of them), none
// of them can be opened.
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
    // A longer answer that begins with the rows on show (the whole of a search whose first
    // rows were shown): the rows shown keep their tiles and pictures and only the new ones
    // are added. Rows that begin otherwise are set as setRows() does.
    void extendRows(const QVariantList &rows, const QString &ageShown = {});
    QVariantList rows() const { return _rows; }
    int count() const { return int(_rows.size()); }
    QStringList designIds() const;

    int columns() const;
    QSizeF tileSize() const;
    QPointF tilePos(int index) const;
    qreal contentHeight() const;

    // The rows from top to bottom in the list's coordinates that the screen shows.
    void setVisibleBand(qreal top, qreal bottom);
    // The tiles that exist, by index.
    QList<SearchResultTile *> tiles() const;
    SearchResultTile *tileAt(int index) const;

    void setTilesTakeTaps(bool take);
    bool tilesTakeTaps() const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    // A tile's picture has been drawn into it (at once, when it was kept from before).
    void pictureShown(SearchResultTile *tile);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QGraphicsObject *makeTile();
    void bindTile(QGraphicsObject *item, int index);
    static QVariant shownRow(const QVariant &row, const QString &ageShown);

    qreal _rowWidth;
    qreal _scale;
    QVariantList _rows;
    TileGrid *_grid = nullptr;
    RecyclingList *_tiles = nullptr;
    qreal _bandTop = 0;
    qreal _bandBottom = 0;
};
