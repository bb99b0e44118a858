/*
 * Keeps the rows of a search's answer and shows them as recycled tiles. The grid works out places
 * and total height from the number of rows, while the recycling list makes, fills and takes back
 * tiles through the callbacks given in the constructor. Rows are stored with the age replacement
 * already applied, and after each change of rows the last visible band is applied again, so tiles
 * appear without the caller having to scroll.
 */
#include "catalogue/searchresultslist.h"

#include "catalogue/backgroundrelease.h"
#include "catalogue/searchresulttile.h"
#include "content/contentschema.h"
#include "core/constants.h"
#include "toolkit/recyclinglist.h"
#include "toolkit/tapgate.h"
#include "toolkit/tilegrid.h"

#include <QGraphicsSceneMouseEvent>
#include <utility>

SearchResultsList::SearchResultsList(qreal rowWidth, qreal gap, qreal tileScale,
                                     QGraphicsItem *parent)
    : DisplayObject(parent), _rowWidth(rowWidth), _scale(tileScale)
{
    // Drawn by its tiles, but the room between them takes presses.
    setFlag(ItemHasNoContents, false);
    // Only the left button is taken; presses of other buttons go on to whatever lies beneath the
    // list.
    setAcceptedMouseButtons(Qt::LeftButton);
    // The rows laid out by TileLayout's rule, from their number alone.
    _grid = new TileGrid(this);
    _grid->setTileSize(tileSize());
    _grid->setRowWidth(rowWidth);
    _grid->setHorizontalGap(gap);
    _grid->setVerticalGap(gap);
    _tiles = new RecyclingList(this, nullptr, this);
    _tiles->setMargin(Constants::SCREEN_HEIGHT);
    _tiles->setFactory([this] { return makeTile(); });
    _tiles->setBinder([this](QGraphicsObject *tile, int index) { bindTile(tile, index); });
    _tiles->setReleaser(
        [](QGraphicsObject *tile) { static_cast<SearchResultTile *>(tile)->recycle(); });
}

// The tiles are the list's children and go with it.
SearchResultsList::~SearchResultsList() = default;

QSizeF SearchResultsList::tileSize() const
{
    return QSizeF(PlaygroundResult::WIDTH * _scale, PlaygroundResult::HEIGHT * _scale);
}

int SearchResultsList::columns() const
{
    return _grid->tilesPerRow();
}

QPointF SearchResultsList::tilePos(int index) const
{
    return _grid->tilePos(index);
}

qreal SearchResultsList::contentHeight() const
{
    return _grid->size().height();
}

// One id per row, in row order, so a position in this list is also a tile index.
QStringList SearchResultsList::designIds() const
{
    QStringList ids;
    ids.reserve(_rows.size());
    for (const QVariant &row : _rows)
        ids.append(row.toMap().value(ContentSchema::Column::DESIGN_ID).toString());
    return ids;
}

QVariant SearchResultsList::shownRow(const QVariant &row, const QString &ageShown)
{
    // With no age to show, the row goes back unchanged; otherwise the age is replaced in a copy,
    // and the caller's row keeps its own.
    if (ageShown.isEmpty())
        return row;
    QVariantMap map = row.toMap();
    map.insert(ContentSchema::Column::AGE_RANGE, ageShown);
    return map;
}

void SearchResultsList::setRows(const QVariantList &rows, const QString &ageShown)
{
    // The tiles are let go before _rows changes, because bindTile() fills them from _rows by
    // index.
    _tiles->clear();
    // boundingRect() takes its height from the grid, so the scene has to be told before the tile
    // count changes.
    prepareGeometryChange();
    BackgroundRelease::drop(QVariant(std::exchange(_rows, rows)));
    if (!ageShown.isEmpty()) {
        for (QVariant &row : _rows)
            row = shownRow(row, ageShown);
    }
    // The grid needs the new count before the band is applied, since places and height are worked
    // out from it.
    _grid->setTileCount(count());
    _tiles->setPanes({_grid});
    setVisibleBand(_bandTop, _bandBottom);
}

void SearchResultsList::extendRows(const QVariantList &rows, const QString &ageShown)
{
    const qsizetype shown = _rows.size();
    // With 20 rows shown and 50 arriving, the first 20 are compared and rows 20 to 49 are
    // appended. An empty list or a shorter answer goes through setRows() instead.
    bool continues = shown > 0 && rows.size() >= shown;
    for (qsizetype i = 0; continues && i < shown; ++i)
        continues = shownRow(rows.at(i), ageShown) == _rows.at(i);
    if (!continues)
        return setRows(rows, ageShown);
    prepareGeometryChange();
    _rows.reserve(rows.size());
    for (qsizetype i = shown; i < rows.size(); ++i)
        _rows.append(shownRow(rows.at(i), ageShown));
    _grid->setTileCount(count());
    _tiles->lastPaneGrew();
    setVisibleBand(_bandTop, _bandBottom);
}

void SearchResultsList::setVisibleBand(qreal top, qreal bottom)
{
    _bandTop = top;
    _bandBottom = bottom;
    // A screen's height of room above and below, however small the band.
    const qreal height = std::max<qreal>(1, bottom - top);
    // A band taller than the screen gets its own height as margin. The initial band, 0 to 0,
    // counts as one point high, so the rectangle is never empty.
    _tiles->setMargin(std::max<qreal>(Constants::SCREEN_HEIGHT, height));
    _tiles->refreshFor(QRectF(0, top, std::max<qreal>(1, _rowWidth), height));
}

QGraphicsObject *SearchResultsList::makeTile()
{
    auto *tile = new SearchResultTile;
    tile->setScale(_scale);
    tile->setTapGate(_tiles->taps());
    // Connected once, when the tile is made. Connecting in bindTile() would add another connection
    // at every reuse and repeat the signal.
    connect(tile, &PlaygroundResult::complete, this, [this, tile] { emit pictureShown(tile); });
    return tile;
}

void SearchResultsList::bindTile(QGraphicsObject *item, int index)
{
    auto *tile = static_cast<SearchResultTile *>(item);
    tile->setData(_rows.at(index).toMap(), uint(index));
    // A picture kept from before shows at once, without complete().
    if (tile->isPictureShown())
        emit pictureShown(tile);
}

QList<SearchResultTile *> SearchResultsList::tiles() const
{
    QList<SearchResultTile *> list;
    for (QGraphicsObject *tile : _tiles->tiles())
        list.append(static_cast<SearchResultTile *>(tile));
    return list;
}

SearchResultTile *SearchResultsList::tileAt(int index) const
{
    return static_cast<SearchResultTile *>(_tiles->tileAt(index));
}

void SearchResultsList::setTilesTakeTaps(bool take)
{
    // One gate for every tile, whatever their number.
    _tiles->taps()->setOpen(take);
}

bool SearchResultsList::tilesTakeTaps() const
{
    return _tiles->taps()->isOpen();
}

QRectF SearchResultsList::boundingRect() const
{
    return QRectF(0, 0, _rowWidth, contentHeight());
}

void SearchResultsList::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *)
{}

void SearchResultsList::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Taken, so nothing below hears it; the scroller watches the scene for the drag.
    event->accept();
}
