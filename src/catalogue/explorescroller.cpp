#include "catalogue/explorescroller.h"

#include "artwork/artwork.h"
#include "catalogue/exploregrouping.h"
#include "catalogue/explorescrollersection.h"
#include "catalogue/logging.h"
#include "catalogue/playgroundresult.h"
#include "catalogue/slide.h"
#include "catalogue/sliderbutton.h"
#include "catalogue/swipeslider.h"
#include "catalogue/toucharea.h"
#include "content/contentschema.h"
#include "content/database.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "platform/timings.h"
#include "toolkit/filledrect.h"
#include "toolkit/iphonescroll.h"
#include "toolkit/picturecache.h"
#include "toolkit/recyclinglist.h"
#include "toolkit/tapgate.h"
#include "toolkit/tilegrid.h"
#include "toolkit/vbox.h"
#include "update/updaterevent.h"

#include <QGraphicsPixmapItem>
#include <optional>

// The featured slides keep their foot where the list stands at rest.
static_assert(ExploreScroller::OFFSET_Y == Slide::BAND_FOOT);

namespace {
const QString kUpArtwork = QStringLiteral("catalogue/explore_up.svg");

// The explore query's answer as the list uses it, made on the database's worker: the
// rows in sections and in paging order, or why there are none. A first look holds only
// the first rows of each section.
struct Listing
{
    bool ok = false;
    bool firstLook = false;
    SQLError error;
    QList<ExploreGrouping::Section> groups;
    QVariantList paging;
};

// Asks the worker for the whole list, or for a first look; done gets it on the UI
// thread (not once context is gone, when one is given).
void requestListing(bool firstLook, std::function<void(const Listing &)> done, QObject *context)
{
    Database::run<Listing>(
        [firstLook](DatabaseConnection &connection) {
            Listing listing;
            bool whole = false;
            listing.ok = ExploreScroller::readSections(connection, firstLook, &listing.groups,
                                                       &listing.error, &whole);
            // A small catalogue's first look holds all of it.
            listing.firstLook = !whole;
            if (listing.ok)
                listing.paging = ExploreGrouping::pagingList(listing.groups);
            return listing;
        },
        std::move(done), context);
}

// What prefetch() asked for, until the first list takes it.
struct Prefetched
{
    bool asked = false;
    std::optional<Listing> answer;
    std::function<void(const Listing &)> taker;
};

Prefetched &prefetched()
{
    static Prefetched p;
    return p;
}

void prefetchArrived(const Listing &listing)
{
    Prefetched &p = prefetched();
    if (p.taker) {
        const auto taker = std::move(p.taker);
        p = Prefetched{};
        taker(listing);
        return;
    }
    p.answer = listing;
}
} // namespace

bool ExploreScroller::readSections(DatabaseConnection &connection, bool firstLook,
                                   QList<ExploreGrouping::Section> *sections, SQLError *error,
                                   bool *whole)
{
    sections->clear();
    if (whole)
        *whole = !firstLook;
    if (!firstLook) {
        SQLResult result;
        if (!connection.execute(EXPLORE_QUERY, {}, &result, error))
            return false;
        *sections = ExploreGrouping::group(result.rows());
        return true;
    }
    // Each section asked for on its own, in title order and with the rules of the whole
    // list, limited to its first rows; the grouping then keeps that section of them.
    using namespace ContentSchema;
    const QString order = QStringLiteral(" ORDER BY case_studies.design_title");
    const QString base = EXPLORE_QUERY.left(EXPLORE_QUERY.lastIndexOf(order));
    const QString limit = order + QStringLiteral(" LIMIT %1").arg(FIRST_LOOK_ROWS);
    struct Part
    {
        QString condition;
        QVariantList params;
        QString ageCode; // the section kept; empty: the featured one
    };
    const QString sep(LIST_SEPARATOR);
    const QString ofAge = QStringLiteral(" AND lower(case_studies.design_type) <> 'featured' AND "
                                         "instr(? || case_studies.age_range || ?, ?) > 0");
    QList<Part> parts{
        {QStringLiteral(" AND lower(case_studies.design_type) = 'featured'"), {}, {}}};
    for (const QString &code : {AGE_5_12_YEARS, AGE_2_5_YEARS, AGE_6_23_MONTHS})
        parts.append({ofAge, {sep, sep, sep + code + sep}, code});
    bool allRead = true;
    for (const Part &part : std::as_const(parts)) {
        SQLResult result;
        if (!connection.execute(base + part.condition + limit, part.params, &result, error))
            return false;
        const QVariantList rows = result.rows();
        allRead = allRead && rows.size() < FIRST_LOOK_ROWS;
        for (ExploreGrouping::Section &section : ExploreGrouping::group(rows)) {
            if (section.ageCode == part.ageCode)
                sections->append(std::move(section));
        }
    }
    if (whole)
        *whole = allRead;
    return true;
}

void ExploreScroller::prefetch()
{
    Prefetched &p = prefetched();
    if (p.asked)
        return;
    p = Prefetched{};
    p.asked = true;
    requestListing(true, prefetchArrived, nullptr);
}

ExploreScroller::ExploreScroller(SwipeSlider *slider, QGraphicsItem *parent)
    : DisplayObject(parent), _swipeSlider(slider)
{
    _scroller = new IPhoneScroll(this);
    connect(this, &DisplayObject::addedToStage, this, &ExploreScroller::onAddedToStage);
    // Made straight into the display: build once construction is over.
    if (scene())
        QMetaObject::invokeMethod(this, &ExploreScroller::onAddedToStage, Qt::QueuedConnection);
}

QRectF ExploreScroller::boundingRect() const
{
    return QRectF(0, 0, Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT);
}

int ExploreScroller::position() const
{
    return _initialized ? _scroller->position() : OFFSET_Y;
}

void ExploreScroller::onAddedToStage()
{
    if (!_initialized)
        initialize();
    _scroller->activate();
}

void ExploreScroller::initialize()
{
    // A content update that changed the database or finished rebuilds the list.
    connect(UpdaterEvent::target(), &UpdaterEvent::raised, this,
            &ExploreScroller::handleUpdateEvents);
    // The list is clipped to the screen.
    setFlag(ItemClipsChildrenToShape, true);

    _prevBtn = new SliderButton(QStringLiteral("catalogue/prev_button.svg"), this);
    _nextBtn = new SliderButton(QStringLiteral("catalogue/next_button.svg"), this);
    _canvas =
        new FilledRect(QSizeF(Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT), Qt::white);
    _content = new DisplayObject;

    _vBox = SectionList::makeBox();

    _scroller->setOffsetY(OFFSET_Y);
    _scroller->setTarget(_content, _canvas);
    _scroller->setDir(IPhoneScroll::VERT);
    connect(_scroller, &IPhoneScroll::scrolled, this, &ExploreScroller::onScroll);
    connect(_scroller, &IPhoneScroll::scrollStarted, this, [this] { setTilesTakeTaps(false); });
    connect(_scroller, &IPhoneScroll::scrollEnded, this, [this] {
        if (_pendingWhole) {
            const auto pending = std::move(*_pendingWhole);
            takeListing(pending.first, pending.second, true);
        }
        setTilesTakeTaps(true);
    });

    if (_swipeSlider) {
        _swipeSlider->moveFrosted(OFFSET_Y);
        _swipeSlider->init(_prevBtn, _nextBtn);
    }

    const int buttonsTop = (Constants::SCREEN_HEIGHT - int(_prevBtn->height()) - 75) / 2;
    _prevBtn->setPos(Constants::SIDEBAR_WIDTH + 20, buttonsTop);
    _nextBtn->setPos(Constants::SCREEN_WIDTH_FULL - 20 - _nextBtn->width(),
                     (Constants::SCREEN_HEIGHT - int(_nextBtn->height()) - 75) / 2);

    // Presses anywhere on the list, also between tiles, move the list and never reach
    // the band below it.
    _hitArea = new TouchArea(QSizeF(Constants::SCREEN_WIDTH_FULL, 0), _content);
    _upIndicator = new QGraphicsPixmapItem(Artwork::pixmap(kUpArtwork), _content);
    _upIndicator->setAcceptedMouseButtons(Qt::NoButton);
    const QSize upSize = Artwork::naturalSize(kUpArtwork);
    // Centred over the content beside the sidebar.
    _upIndicator->setPos(Constants::SCREEN_WIDTH_FULL / 2.0 + Constants::SIDEBAR_WIDTH / 2.0 -
                             upSize.width() / 2.0,
                         10);
    _vBox->setParentItem(_content);
    connect(_vBox, &LayoutContainer::resized, this, [this] {
        _hitArea->setSize(QSizeF(Constants::SCREEN_WIDTH_FULL, _vBox->y() + _vBox->height()));
    });
    // The tiles, over the sections; the canvas is the visible area.
    _tiles = new RecyclingList(_content, _canvas, this);
    _tiles->setFactory([this] { return makeTile(); });
    _tiles->setBinder([this](QGraphicsObject *tile, int slot) { bindTile(tile, slot); });
    _tiles->setReleaser([this](QGraphicsObject *tile) { releaseTile(tile); });

    // Bottom to top: the buttons, the content, the canvas.
    _prevBtn->setZValue(0);
    _nextBtn->setZValue(1);
    _content->setParentItem(this);
    _content->setZValue(2);
    _canvas->setParentItem(this);
    _canvas->setZValue(3);
    _initialized = true;

    reload();
}

void ExploreScroller::reload()
{
    const quint64 build = ++_build;
    const QPointer<ExploreScroller> self(this);
    auto done = [self, build](const Listing &listing) {
        // Only the answer to the latest request counts: an update that reloads twice
        // in a row builds the list once from the newer rows.
        if (!self || build != self->_build)
            return;
        if (!listing.ok) {
            qCWarning(lcCatalogue).noquote() << "explore query failed:" << listing.error.toString();
            self->_wholeList = true;
            self->setTilesTakeTaps(true);
            // A failed first query leaves nothing to wait for: the start-up screen goes.
            if (!self->_completed) {
                self->_completed = true;
                emit self->complete();
            }
            return;
        }
        self->takeListing(listing.groups, listing.paging, !listing.firstLook);
    };
    _wholeListing = [self, done] {
        if (self)
            requestListing(false, done, self);
    };
    Prefetched &p = prefetched();
    if (p.asked && !p.taker) {
        // The first list takes the first look asked for at start-up, never from inside
        // this call.
        if (p.answer) {
            QMetaObject::invokeMethod(
                this, [done, listing = *p.answer] { done(listing); }, Qt::QueuedConnection);
            p = Prefetched{};
        } else {
            p.taker = done;
        }
        return;
    }
    requestListing(false, done, this);
}

void ExploreScroller::takeListing(const QList<ExploreGrouping::Section> &groups,
                                  const QVariantList &paging, bool whole)
{
    if (whole && !_wholeList && _completed && _scroller->isScrolling()) {
        // The whole list replaces the first look once the list has come to rest, so that
        // a gesture under way is not undone.
        _pendingWhole = {groups, paging};
        return;
    }
    _pendingWhole.reset();
    const bool first = !_completed;
    if (first && !_builtOnce)
        Timings::mark(QStringLiteral("explore rows"));
    _wholeList = whole;
    buildSections(groups, paging);
    setTilesTakeTaps(!_scroller->isScrolling());
    if (first && !_builtOnce)
        Timings::mark(QStringLiteral("explore tiles built"));
    _builtOnce = true;
    if (whole && !first)
        Timings::mark(QStringLiteral("explore whole list"));
    if (whole)
        _wholeListing = {};
}

void ExploreScroller::handleUpdateEvents(const QString &type)
{
    if (type != UpdaterEvent::DATABASE_UPDATE && type != UpdaterEvent::UPDATE_COMPLETED)
        return;
    // The update may have replaced pictures under the same names.
    PictureCache::instance()->clear();
    reload();
}

void ExploreScroller::buildList(const QVariantList &rows)
{
    if (!_initialized)
        return;
    const QList<ExploreGrouping::Section> groups = ExploreGrouping::group(rows);
    _pendingWhole.reset();
    _wholeList = true;
    buildSections(groups, ExploreGrouping::pagingList(groups));
}

void ExploreScroller::buildSections(const QList<ExploreGrouping::Section> &groups,
                                    const QVariantList &paging)
{
    if (!_initialized)
        return;
    // Tiles of an earlier build that are still loading are dropped with it.
    for (PlaygroundResult *tile : std::as_const(_awaiting))
        tile->disconnect(this);
    _awaiting.clear();
    SectionList::clear(_vBox, _tiles);
    _resultsToLoad = 0;
    _resultsLoaded = 0;

    _sortedResults = paging;
    _resultIndex = int(_sortedResults.size());
    const QList<TileGrid *> panes = SectionList::addSections<ExploreScrollerSection>(
        _vBox, groups, PlaygroundResult::WIDTH, PlaygroundResult::HEIGHT, Constants::SCREEN_SCALE);
    _hitArea->setSize(QSizeF(Constants::SCREEN_WIDTH_FULL, _vBox->y() + _vBox->height()));
    _tiles->setPanes(panes);
    // The list back at rest gets its first tiles: the build waits for their pictures.
    _building = true;
    reattach();
    _building = false;

    DataStore::set(PAGING_KEY, _sortedResults);
    checkReady();
}

QGraphicsObject *ExploreScroller::makeTile()
{
    auto *tile = new PlaygroundResult;
    tile->setTapGate(_tiles->taps());
    return tile;
}

void ExploreScroller::bindTile(QGraphicsObject *item, int slot)
{
    auto *tile = static_cast<PlaygroundResult *>(item);
    tile->setScale(Constants::SCREEN_SCALE);
    tile->setData(_sortedResults.at(slot).toMap(), uint(slot));
    if (!_building)
        return;
    ++_resultsToLoad;
    // Pictures arrive later, never inside setData; a tile without one to wait for (none
    // to show, or one already kept) is finished as it is.
    if (!tile->isLoading()) {
        ++_resultsLoaded;
        return;
    }
    _awaiting.insert(tile);
    connect(tile, &PlaygroundResult::complete, this, [this, tile] { onTileFinished(tile); });
    connect(tile, &PlaygroundResult::ioError, this, [this, tile] { onTileFinished(tile); });
}

void ExploreScroller::releaseTile(QGraphicsObject *item)
{
    auto *tile = static_cast<PlaygroundResult *>(item);
    tile->recycle();
    // A tile the first screenful waited for has left the screen: nothing to wait for.
    if (_awaiting.contains(tile))
        onTileFinished(tile);
}

void ExploreScroller::reattach()
{
    _scroller->setTarget(_content, _canvas);
    _scroller->setDir(IPhoneScroll::VERT);
    // The list is back at rest; the band's frosted edge and buttons follow, and the
    // tiles near the screen come.
    followListTop();
    _tiles->refresh();
}

void ExploreScroller::onTileFinished(PlaygroundResult *tile)
{
    tile->disconnect(this);
    _awaiting.remove(tile);
    ++_resultsLoaded;
    checkReady();
}

void ExploreScroller::checkReady()
{
    // An empty catalogue has nothing to wait for.
    if (_resultsLoaded != _resultsToLoad)
        return;
    _completed = true;
    emit complete();
    // The first screen of a first look is in: now the whole list is asked for, so that
    // reading it takes nothing from the first screen's pictures.
    if (!_wholeList && _wholeListing) {
        const auto ask = std::move(_wholeListing);
        _wholeListing = {};
        ask();
    }
}

void ExploreScroller::onScroll()
{
    followListTop();
    _tiles->refresh();
}

void ExploreScroller::followListTop()
{
    const int top = _scroller->position();
    if (_swipeSlider)
        _swipeSlider->moveFrosted(std::max(0, top));
    // The band's buttons go while the list lies over them.
    for (SliderButton *button : {_prevBtn, _nextBtn})
        button->setCovered(top < button->y() + button->height());
}

void ExploreScroller::setTilesTakeTaps(bool take)
{
    // A first look's tiles take no taps: their paging list is not the whole one yet.
    SectionList::setTilesTakeTaps(_vBox, _tiles, take && _wholeList);
}

void ExploreScroller::reset()
{
    if (!_initialized)
        return;
    if (_swipeSlider)
        _swipeSlider->reset();
    _scroller->setPosition(_scroller->offsetY());
}

void ExploreScroller::scrollTop()
{
    if (!_initialized)
        return;
    if (_scroller->position() < _scroller->offsetY())
        _scroller->setPosition(0);
}

QList<ExploreScrollerSection *> ExploreScroller::sections() const
{
    return SectionList::sections<ExploreScrollerSection>(_vBox);
}

QList<PlaygroundResult *> ExploreScroller::tiles() const
{
    return SectionList::tiles<PlaygroundResult>(_tiles);
}
