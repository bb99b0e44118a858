#include "catalogue/searchresultslist.h"

#include "catalogue/backgroundrelease.h"
#include "catalogue/searchresulttile.h"
#include "content/contentschema.h"
#include "core/constants.h"

#include <QGraphicsSceneMouseEvent>
#include <algorithm>
#include <cmath>
#include <utility>

SearchResultsList::SearchResultsList(qreal rowWidth, qreal gap, qreal tileScale,
                                     QGraphicsItem *parent)
    : DisplayObject(parent), _rowWidth(rowWidth), _gap(gap), _scale(tileScale)
{
    // Drawn by its tiles, but the room between them takes presses.
    setFlag(ItemHasNoContents, false);
    setAcceptedMouseButtons(Qt::LeftButton);
    // TileLayout's rule: a tile that starts at or before the row width stays in the row.
    const qreal advance = tileSize().width() + _gap;
    _columns = 1;
    while (_columns * advance <= _rowWidth)
        ++_columns;
}

SearchResultsList::~SearchResultsList()
{
    clearTiles();
}

QSizeF SearchResultsList::tileSize() const
{
    return QSizeF(PlaygroundResult::WIDTH * _scale, PlaygroundResult::HEIGHT * _scale);
}

QPointF SearchResultsList::tilePos(int index) const
{
    const QSizeF tile = tileSize();
    return QPointF((index % _columns) * (tile.width() + _gap),
                   (index / _columns) * (tile.height() + _gap));
}

QStringList SearchResultsList::designIds() const
{
    QStringList ids;
    ids.reserve(_rows.size());
    for (const QVariant &row : _rows)
        ids.append(row.toMap().value(ContentSchema::Column::DESIGN_ID).toString());
    return ids;
}

void SearchResultsList::setRows(const QVariantList &rows, const QString &ageShown)
{
    clearTiles();
    prepareGeometryChange();
    BackgroundRelease::drop(QVariant(std::exchange(_rows, rows)));
    if (!ageShown.isEmpty()) {
        for (QVariant &row : _rows) {
            QVariantMap map = row.toMap();
            map.insert(ContentSchema::Column::AGE_RANGE, ageShown);
            row = map;
        }
    }
    const int lines = (count() + _columns - 1) / _columns;
    _height = lines > 0 ? lines * tileSize().height() + (lines - 1) * _gap : 0;
    setVisibleBand(_bandTop, _bandBottom);
}

std::pair<int, int> SearchResultsList::indexesBetween(qreal top, qreal bottom) const
{
    if (_rows.isEmpty() || bottom <= top)
        return {0, 0};
    const qreal step = tileSize().height() + _gap;
    const int lines = (count() + _columns - 1) / _columns;
    const int first = std::clamp(int(std::floor(top / step)), 0, lines);
    const int last = std::clamp(int(std::ceil(bottom / step)), 0, lines);
    return {first * _columns, std::min(count(), last * _columns)};
}

void SearchResultsList::setVisibleBand(qreal top, qreal bottom)
{
    _bandTop = top;
    _bandBottom = bottom;
    const qreal room = std::max<qreal>(Constants::SCREEN_HEIGHT, bottom - top);
    // Tiles are let go a little farther out than they are made, so a list that moves to
    // and fro at the edge does not make the same tiles again and again.
    const auto [keepFirst, keepLast] = indexesBetween(top - 1.5 * room, bottom + 1.5 * room);
    for (auto it = _tiles.begin(); it != _tiles.end();) {
        if (it.key() < keepFirst || it.key() >= keepLast) {
            delete it.value();
            it = _tiles.erase(it);
        } else {
            ++it;
        }
    }
    const auto [first, last] = indexesBetween(top - room, bottom + room);
    for (int i = first; i < last; ++i) {
        if (!_tiles.contains(i))
            _tiles.insert(i, makeTile(i));
    }
}

SearchResultTile *SearchResultsList::makeTile(int index)
{
    auto *tile = new SearchResultTile;
    tile->setScale(_scale);
    tile->setData(_rows.at(index).toMap(), uint(index));
    tile->setPos(tilePos(index));
    tile->setEnabled(_takeTaps);
    tile->setParentItem(this);
    connect(tile, &PlaygroundResult::complete, this, [this, tile] { emit pictureShown(tile); });
    return tile;
}

void SearchResultsList::clearTiles()
{
    qDeleteAll(_tiles);
    _tiles.clear();
}

QList<SearchResultTile *> SearchResultsList::tiles() const
{
    QList<int> indexes = _tiles.keys();
    std::sort(indexes.begin(), indexes.end());
    QList<SearchResultTile *> list;
    for (int i : indexes)
        list.append(_tiles.value(i));
    return list;
}

void SearchResultsList::setTilesTakeTaps(bool take)
{
    _takeTaps = take;
    for (SearchResultTile *tile : std::as_const(_tiles))
        tile->setEnabled(take);
}

QRectF SearchResultsList::boundingRect() const
{
    return QRectF(0, 0, _rowWidth, _height);
}

void SearchResultsList::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *)
{}

void SearchResultsList::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Taken, so nothing below hears it; the scroller watches the scene for the drag.
    event->accept();
}
