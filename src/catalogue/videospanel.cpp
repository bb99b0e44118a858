/*
 * Fills a scrolling list of video tiles from a database query. The first addedToStage runs
 * initialize(), which makes the layers, ties the scroller to the tile list and calls reload(); the
 * answer goes to buildList(), which groups the rows, lays out the sections and hands their panes
 * to the tile list. _sortedResults joins the parts: a tile's slot is the index of its row there,
 * so its order must match the places in the panes.
 */
#include "catalogue/videospanel.h"

#include "catalogue/exploregrouping.h"
#include "catalogue/logging.h"
#include "catalogue/toucharea.h"
#include "catalogue/videosresult.h"
#include "catalogue/videossection.h"
#include "content/database.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "toolkit/filledrect.h"
#include "toolkit/iphonescroll.h"
#include "toolkit/recyclinglist.h"
#include "toolkit/tapgate.h"
#include "toolkit/tilegrid.h"
#include "toolkit/vbox.h"
#include "update/updaterevent.h"

#include <QVariantMap>

namespace {
// Marks each row of an answer with its place while the rows are grouped.
const QString ROW_KEY = QStringLiteral("\x01row");
} // namespace

VideosPanel::VideosPanel(QGraphicsItem *parent) : DisplayObject(parent)
{
    _scroller = new IPhoneScroll(this);
    connect(this, &DisplayObject::addedToStage, this, &VideosPanel::onAddedToStage);
}

QRectF VideosPanel::boundingRect() const
{
    return QRectF(0, 0, Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT);
}

void VideosPanel::onAddedToStage()
{
    if (!_initialized)
        initialize();
    _scroller->activate();
}

void VideosPanel::initialize()
{
    // Connected only now, so updates that arrive before the first showing run no query; the
    // reload() at the end reads the current rows anyway.
    connect(UpdaterEvent::target(), &UpdaterEvent::raised, this, &VideosPanel::handleUpdateEvents);
    setFlag(ItemClipsChildrenToShape, true);

    const QSizeF screen(Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT);
    _background = new FilledRect(screen, BACKGROUND, this);
    _background->setZValue(0);
    _background->setAcceptedMouseButtons(Qt::NoButton);
    _canvas = new FilledRect(screen, Qt::white, this);
    _canvas->setZValue(1);
    _content = new DisplayObject(this);
    _content->setZValue(2);

    _vBox = SectionList::makeBox();

    // Presses anywhere on the list, between tiles too, move it.
    _hitArea = new TouchArea(QSizeF(Constants::SCREEN_WIDTH_FULL, 0), _content);
    // Siblings of equal z value stack in the order they were added, so joining after the hit area
    // puts the sections above it.
    _vBox->setParentItem(_content);
    // The hit area starts with no height and follows the box from the content's top to the box's
    // bottom: a box at y 20 and 900 high gives 920.
    connect(_vBox, &LayoutContainer::resized, this, [this] {
        _hitArea->setSize(QSizeF(Constants::SCREEN_WIDTH_FULL, _vBox->y() + _vBox->height()));
    });

    // The tiles, over the sections; the canvas is the visible area.
    _tiles = new RecyclingList(_content, _canvas, this);
    _tiles->setFactory([this] { return makeTile(); });
    _tiles->setBinder([this](QGraphicsObject *tile, int slot) { bindTile(tile, slot); });
    // The cast holds because makeTile() is the list's only source of tiles.
    _tiles->setReleaser(
        [](QGraphicsObject *tile) { static_cast<VideosResult *>(tile)->recycle(); });

    _scroller->setOffsetY(0);
    _scroller->setTarget(_content, _canvas);
    _scroller->setDir(IPhoneScroll::VERT);
    connect(_scroller, &IPhoneScroll::scrolled, this, [this] { _tiles->refresh(); });
    connect(_scroller, &IPhoneScroll::scrollStarted, this, [this] { setTilesTakeTaps(false); });
    connect(_scroller, &IPhoneScroll::scrollEnded, this, [this] { setTilesTakeTaps(true); });
    // Set before reload(), because buildList() turns rows away while it is false.
    _initialized = true;

    reload();
}

void VideosPanel::reload()
{
    // Each call takes the next number and its callback keeps a copy: with queries 4 and 5 under
    // way, the answer to 4 finds _query at 5 and is dropped.
    const quint64 query = ++_query;
    Database::executeSQL(
        VIDEOS_QUERY,
        [this, query](const SQLResult &result) {
            // An update raises two reloads in a row: the newer rows build, once.
            if (query == _query)
                buildList(result.rows());
        },
        [](const SQLError &error) {
            qCWarning(lcCatalogue).noquote() << "videos query failed:" << error.toString();
        },
        {}, this);
}

void VideosPanel::handleUpdateEvents(const QString &type)
{
    if (type == UpdaterEvent::DATABASE_UPDATE || type == UpdaterEvent::UPDATE_COMPLETED)
        reload();
}

void VideosPanel::buildList(const QVariantList &rows)
{
    // This method is public, and before initialize() there is no box, hit area or tile list to
    // fill.
    if (!_initialized)
        return;
    SectionList::clear(_vBox, _tiles);

    // Grouped as the explore list groups, but the rows keep their own ages: each entry of
    // a group is looked up again by its place in the answer.
    QVariantList tagged;
    tagged.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The mark goes on a copy, so the rows read back below do not carry it.
        QVariantMap row = rows.at(i).toMap();
        row.insert(ROW_KEY, qlonglong(i));
        tagged.append(row);
    }
    const QList<ExploreGrouping::Section> groups = ExploreGrouping::group(tagged);
    _sortedResults.clear();
    // A row can appear in more than one section and then takes a slot in each: groups holding rows
    // {2} and {0, 2} make _sortedResults rows 2, 0, 2, with slots 0 to 2.
    for (const ExploreGrouping::Section &group : groups) {
        for (const QVariant &entry : group.rows)
            _sortedResults.append(rows.at(entry.toMap().value(ROW_KEY).toLongLong()));
    }
    _resultIndex = int(_sortedResults.size());
    const QList<TileGrid *> panes = SectionList::addSections<VideosSection>(
        _vBox, groups, VideosResult::WIDTH, VideosResult::HEIGHT, Constants::SCREEN_SCALE);
    // If the resized signal has already set this size, setSize() returns at once.
    _hitArea->setSize(QSizeF(Constants::SCREEN_WIDTH_FULL, _vBox->y() + _vBox->height()));
    // _sortedResults must be complete by here, since bindTile() reads it for each tile the list
    // fills.
    _tiles->setPanes(panes);
    // Back to the top of the new list, with the tiles near the screen.
    _scroller->setTarget(_content, _canvas);
    _scroller->setDir(IPhoneScroll::VERT);
    _tiles->refresh();

    // Published after the tiles are in place, so a listener to built() finds the screen and the
    // paging list in agreement.
    DataStore::set(PAGING_KEY, _sortedResults);
    emit built(_resultIndex);
}

QGraphicsObject *VideosPanel::makeTile()
{
    auto *tile = new VideosResult;
    tile->setTapGate(_tiles->taps());
    return tile;
}

void VideosPanel::bindTile(QGraphicsObject *item, int slot)
{
    auto *tile = static_cast<VideosResult *>(item);
    // The sections were laid out with this same scale; the two must agree, or the tiles would not
    // fit their places.
    tile->setScale(Constants::SCREEN_SCALE);
    tile->setData(_sortedResults.at(slot).toMap(), uint(slot));
}

TapGate *VideosPanel::tapGate() const
{
    return _tiles ? _tiles->taps() : nullptr;
}

VideosResult *VideosPanel::showTile(int index)
{
    if (!_tiles)
        return nullptr;
    const auto [pane, place] = _tiles->paneOf(index);
    if (!pane)
        return nullptr;
    // The place is measured in the panel's coordinates, so it already includes the current scroll;
    // a tile that is only partly visible counts as out of the window.
    const QRectF rect = pane->mapRectToItem(this, pane->tileRect(place));
    if (rect.top() < 0 || rect.bottom() > Constants::SCREEN_HEIGHT) {
        // The list as a finger would leave it, with the tile a little below the top.
        const qreal top = _scroller->position() - rect.top() + 40;
        _scroller->setPosition(int(std::min(0.0, top)));
        // The places now in the window need their tiles before tileAt() can return one.
        _tiles->refresh();
    }
    return static_cast<VideosResult *>(_tiles->tileAt(index));
}

void VideosPanel::setTilesTakeTaps(bool take)
{
    SectionList::setTilesTakeTaps(_vBox, _tiles, take);
}

QList<VideosSection *> VideosPanel::sections() const
{
    return SectionList::sections<VideosSection>(_vBox);
}

QList<VideosResult *> VideosPanel::tiles() const
{
    return SectionList::tiles<VideosResult>(_tiles);
}
