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

    _vBox = new VBox;
    _vBox->setGap(SECTION_GAP);
    _vBox->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _vBox->setWidth(Constants::SCREEN_WIDTH);
    _vBox->setPadding(QMarginsF(0, BOX_PADDING, 0, BOX_PADDING));
    _vBox->setPos(BOX_X, BOX_Y);

    // Presses anywhere on the list, between tiles too, move it.
    _hitArea = new TouchArea(QSizeF(Constants::SCREEN_WIDTH_FULL, 0), _content);
    _vBox->setParentItem(_content);
    connect(_vBox, &LayoutContainer::resized, this, [this] {
        _hitArea->setSize(QSizeF(Constants::SCREEN_WIDTH_FULL, _vBox->y() + _vBox->height()));
    });

    // The tiles, over the sections; the canvas is the visible area.
    _tiles = new RecyclingList(_content, _canvas, this);
    _tiles->setFactory([this] { return makeTile(); });
    _tiles->setBinder([this](QGraphicsObject *tile, int slot) { bindTile(tile, slot); });
    _tiles->setReleaser(
        [](QGraphicsObject *tile) { static_cast<VideosResult *>(tile)->recycle(); });

    _scroller->setOffsetY(0);
    _scroller->setTarget(_content, _canvas);
    _scroller->setDir(IPhoneScroll::VERT);
    connect(_scroller, &IPhoneScroll::scrolled, this, [this] { _tiles->refresh(); });
    connect(_scroller, &IPhoneScroll::scrollStarted, this, [this] { setTilesTakeTaps(false); });
    connect(_scroller, &IPhoneScroll::scrollEnded, this, [this] { setTilesTakeTaps(true); });
    _initialized = true;

    reload();
}

void VideosPanel::reload()
{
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
    if (!_initialized)
        return;
    _tiles->clear();
    for (QGraphicsItem *section : _vBox->removeAllChildren())
        delete section;
    _sortedResults.clear();
    _resultIndex = 0;

    // Grouped as the explore list groups, but the rows keep their own ages: each entry of
    // a group is looked up again by its place in the answer.
    QVariantList tagged;
    tagged.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QVariantMap row = rows.at(i).toMap();
        row.insert(ROW_KEY, qlonglong(i));
        tagged.append(row);
    }

    const qreal scale = Constants::SCREEN_SCALE;
    const QSizeF tileSize(VideosResult::WIDTH * scale, VideosResult::HEIGHT * scale);
    QList<TileGrid *> panes;
    for (const ExploreGrouping::Section &group : ExploreGrouping::group(tagged)) {
        auto *section = new VideosSection;
        section->setTitle(group.title);
        section->setPaneWidth(PANE_WIDTH * scale);
        // The gaps grow with the tiles, so a row holds three tiles on any screen.
        const qreal gap = VideosSection::TILE_GAP * scale;
        section->setTileGap(gap);
        // The pane is measured from its number of tiles; the tiles come with the
        // recycling list, for the places near the screen.
        section->setTiles(int(group.rows.size()), tileSize);
        for (const QVariant &entry : group.rows)
            _sortedResults.append(rows.at(entry.toMap().value(ROW_KEY).toLongLong()));
        _resultIndex += int(group.rows.size());
        section->setRuleWidth(2 * gap + 3 * VideosResult::WIDTH * scale);
        _vBox->addChild(section);
        panes.append(section->tilePane());
    }
    _vBox->layout();
    _hitArea->setSize(QSizeF(Constants::SCREEN_WIDTH_FULL, _vBox->y() + _vBox->height()));
    _tiles->setPanes(panes);
    // Back to the top of the new list, with the tiles near the screen.
    _scroller->setTarget(_content, _canvas);
    _scroller->setDir(IPhoneScroll::VERT);
    _tiles->refresh();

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
    const QRectF rect = pane->mapRectToItem(this, pane->tileRect(place));
    if (rect.top() < 0 || rect.bottom() > Constants::SCREEN_HEIGHT) {
        // The list as a finger would leave it, with the tile a little below the top.
        const qreal top = _scroller->position() - rect.top() + 40;
        _scroller->setPosition(int(std::min(0.0, top)));
        _tiles->refresh();
    }
    return static_cast<VideosResult *>(_tiles->tileAt(index));
}

void VideosPanel::setTilesTakeTaps(bool take)
{
    // One gate for every tile; the sections hold no tiles, only their titles and rules.
    _tiles->taps()->setOpen(take);
    for (QGraphicsItem *section : _vBox->children())
        section->setEnabled(take);
}

QList<VideosSection *> VideosPanel::sections() const
{
    QList<VideosSection *> list;
    if (!_vBox)
        return list;
    for (QGraphicsItem *child : _vBox->children()) {
        if (auto *section = qobject_cast<VideosSection *>(child->toGraphicsObject()))
            list.append(section);
    }
    return list;
}

QList<VideosResult *> VideosPanel::tiles() const
{
    QList<VideosResult *> list;
    if (!_tiles)
        return list;
    for (QGraphicsObject *tile : _tiles->tiles())
        list.append(static_cast<VideosResult *>(tile));
    return list;
}
