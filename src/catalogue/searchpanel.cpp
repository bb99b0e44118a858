#include "catalogue/searchpanel.h"

#include "artwork/artwork.h"
#include "catalogue/backgroundrelease.h"
#include "catalogue/logging.h"
#include "catalogue/maintenancereset.h"
#include "catalogue/minmaxslider.h"
#include "catalogue/minmaxsliderhandle.h"
#include "catalogue/searchchoices.h"
#include "catalogue/searchclearbutton.h"
#include "catalogue/searchdropdown.h"
#include "catalogue/searchkeywordfield.h"
#include "catalogue/searchresultslist.h"
#include "catalogue/searchresulttile.h"
#include "content/contentschema.h"
#include "content/database.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "core/datastoreevent.h"
#include "platform/accessibleitem.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "toolkit/filledrect.h"
#include "toolkit/glassfroster.h"
#include "toolkit/iphonescroll.h"
#include "toolkit/itempainter.h"

#include <QComboBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLocale>
#include <QPainter>

namespace {

// The controls of the bar on the designed screen; x and widths grow with the screen.
constexpr int kControlHeight = 32;
constexpr int kGap = 12;
constexpr int kKeywordX = 77;
constexpr int kKeywordWidth = 260;
constexpr int kAgeWidth = 160;
constexpr int kSystemWidth = 170;
constexpr int kSolutionWidth = 170;
constexpr int kClearWidth = 124;
// The slider's track under the drop-downs, and its caption beside it.
constexpr int kTrackInset = 12;
constexpr int kTrackWidth = 344;
constexpr int kSliderLine = 73;
constexpr int kCaptionGap = 20;
// Rows below the bar drawn into the frosted picture, so the blur at its foot sees what
// lies under it.
constexpr int kFrostMargin = 16;

QString money(double value)
{
    return QStringLiteral("$") + QLocale(QLocale::English).toString(qint64(value));
}

} // namespace

SearchPanel::SearchPanel(QGraphicsItem *parent) : DisplayObject(parent)
{
    const qreal scale = Constants::SCREEN_SCALE;
    const QSizeF screen(Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT);
    auto sx = [scale](int x) { return x * scale; };

    // 1. The pricing flag lays the bar out.
    DataStore::addDataListener(this, PRICING_KEY);
    // 2. The first showing fills the drop-downs and lists every design.
    connect(this, &DisplayObject::addedToStage, this, &SearchPanel::onAddedToStage);

    // The drop-downs as the screen's layout has them, the age one styled at once.
    _keyword = new SearchKeywordField(QSizeF(sx(kKeywordWidth), kControlHeight), this);
    _ageCb = new SearchDropDown(SearchChoices::ageChoices(), QSizeF(sx(kAgeWidth), kControlHeight),
                                this);
    _systemCb = new SearchDropDown(SearchChoices::systemChoices(),
                                   QSizeF(sx(kSystemWidth), kControlHeight), this);
    _solutionCb = new SearchDropDown(SearchChoices::solutionChoices(),
                                     QSizeF(sx(kSolutionWidth), kControlHeight), this);
    for (SearchDropDown *dropDown : {_ageCb, _systemCb, _solutionCb})
        connect(dropDown, &SearchDropDown::selectionChanged, this, &SearchPanel::search);
    // 3.
    _ageCb->style();

    // 4. The price range, searched 250 ms after a handle's release.
    _slider = new MinMaxSlider(sx(kTrackWidth), this);
    _slider->setRange(0, PRICE_MAX);
    connect(_slider, &MinMaxSlider::change, this, &SearchPanel::search);
    connect(_slider, &MinMaxSlider::moved, this, &SearchPanel::updatePriceCaption);
    // Its handles, as assistive technology and the keyboard know them.
    for (auto [handle, name] : {std::pair{_slider->minHandle(), QT_TR_NOOP("Lowest price")},
                                std::pair{_slider->maxHandle(), QT_TR_NOOP("Highest price")}}) {
        AccessibleItem *accessible = AccessibleItem::of(handle);
        accessible->setName([name = name] { return tr(name); });
        accessible->setValue([this, handle = handle] {
            const bool low = handle == _slider->minHandle();
            return money(low ? _slider->getValues().min : _slider->getValues().max);
        });
    }
    _priceCaption = new QGraphicsSimpleTextItem(this);
    _priceCaption->setFont(Artwork::font(13, QFont::DemiBold));
    _priceCaption->setBrush(QColor(0x26, 0x30, 0x3A));

    _noResults = new DisplayObject(this);
    {
        const QString icon = QStringLiteral("catalogue/search_no_results.svg");
        auto *mark = new QGraphicsPixmapItem(Artwork::pixmap(icon), _noResults);
        auto *title =
            new QGraphicsSimpleTextItem(tr(NO_RESULTS_TITLE.toUtf8().constData()), _noResults);
        title->setFont(Artwork::font(22, QFont::Bold));
        title->setBrush(Qt::white);
        auto *hint =
            new QGraphicsSimpleTextItem(tr(NO_RESULTS_HINT.toUtf8().constData()), _noResults);
        hint->setFont(Artwork::font(15, QFont::Medium));
        hint->setBrush(QColor(255, 255, 255, 170));
        const qreal width = std::max(title->boundingRect().width(), hint->boundingRect().width());
        const QSize markSize = Artwork::naturalSize(icon);
        mark->setPos((width - markSize.width()) / 2, 0);
        title->setPos((width - title->boundingRect().width()) / 2, markSize.height() + 14);
        hint->setPos((width - hint->boundingRect().width()) / 2,
                     title->y() + title->boundingRect().height() + 6);
    }
    _noResults->setVisible(false);

    // 5. The results layer: background, logo, canvas and results.
    _scrollerLayer = new FilledRect(screen, QColor::fromRgb(BACKGROUND));
    _scrollerLayer->setAcceptedMouseButtons(Qt::NoButton);
    const QString logo = QStringLiteral("catalogue/search_logo.svg");
    _orvLogo = new QGraphicsPixmapItem(Artwork::pixmap(logo), _scrollerLayer);
    _orvLogo->setAcceptedMouseButtons(Qt::NoButton);
    _canvas = new FilledRect(screen, Qt::white, _scrollerLayer);
    _tilePane = new SearchResultsList(PANE_WIDTH * scale, TILE_GAP * scale, scale, _scrollerLayer);
    _tilePane->setX(PANE_X * scale);
    // A picture that arrives under the bar shows in it.
    connect(_tilePane, &SearchResultsList::pictureShown, this, [this](SearchResultTile *tile) {
        const QRectF shown = tile->mapRectToItem(this, tile->boundingRect());
        if (shown.top() < SEARCH_BAR_HEIGHT + kFrostMargin)
            scheduleFrost();
    });

    // 6.
    _scroller = new IPhoneScroll(this);
    _scroller->setOffsetY(RESULTS_TOP);
    _scroller->setTarget(_tilePane, _canvas);
    _scroller->setDir(IPhoneScroll::VERT);
    connect(_scroller, &IPhoneScroll::scrolled, this, &SearchPanel::onScroll);
    connect(_scroller, &IPhoneScroll::scrollStarted, this, &SearchPanel::updateTaps);
    connect(_scroller, &IPhoneScroll::scrollEnded, this, &SearchPanel::updateTaps);
    // Nothing to scroll before the first results.
    _scroller->deactivate();

    // 7.
    _searchbarFroster = new GlassFroster;
    _searchbarFroster->resize(0, 0, Constants::SCREEN_WIDTH_FULL, SEARCH_BAR_HEIGHT);

    // 8. The pause after the user's last edit of the keyword; Clear All.
    _timeout = new OneShotTimer(this);
    connect(_timeout, &OneShotTimer::timeout, this, &SearchPanel::search);
    connect(_keyword, &SearchKeywordField::edited, this, [this] { _timeout->start(PAUSE_MS); });
    _clearAllBtn = new SearchClearButton(QSizeF(sx(kClearWidth), kControlHeight), this);
    connect(_clearAllBtn, &SearchClearButton::clicked, this, &SearchPanel::clearAll);

    // 9. The notice and the logo centred on the screen, the bar laid out, the layers in
    // their order.
    const qreal middle = Constants::SIDEBAR_WIDTH + Constants::SCREEN_WIDTH;
    const QRectF notice = _noResults->childrenBoundingRect();
    _noResults->setPos(std::round((middle - notice.width()) / 2), RESULTS_TOP + 60);
    const QSize logoSize = Artwork::naturalSize(logo);
    _orvLogo->setPos(
        std::round((middle - logoSize.width()) / 2),
        std::round((SEARCH_BAR_HEIGHT + Constants::SCREEN_HEIGHT - logoSize.height()) / 2.0));
    layoutForPricing();
    updatePriceCaption();
    _scrollerLayer->setParentItem(this);
    _scrollerLayer->setZValue(0);
    _searchbarFroster->setParentItem(this);
    _searchbarFroster->setZValue(1);
    for (QGraphicsItem *part :
         std::initializer_list<QGraphicsItem *>{_keyword, _ageCb, _systemCb, _solutionCb, _slider,
                                                _priceCaption, _clearAllBtn, _noResults})
        part->setZValue(2);
    // The drop-downs' open lists lie over everything else.
    for (SearchDropDown *dropDown : {_ageCb, _systemCb, _solutionCb})
        dropDown->setZValue(3);
    frostSearchBar();

    // Made straight into the display: the first showing follows construction.
    if (scene())
        QMetaObject::invokeMethod(this, &SearchPanel::onAddedToStage, Qt::QueuedConnection);
}

SearchPanel::~SearchPanel() = default;

QRectF SearchPanel::boundingRect() const
{
    return QRectF(0, 0, Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT);
}

void SearchPanel::onAddedToStage()
{
    if (_initialized)
        return;
    _initialized = true;
    fillChoices(true);
}

void SearchPanel::fillChoices(bool listAll)
{
    using namespace ContentSchema::Column;
    Database::begin();
    // A drop-down whose query fails keeps its layout items and starts no searches.
    auto fill = [this](SearchDropDown *dropDown, const QString &column, const QString &first,
                       const QString &last) {
        Database::executeSQL(
            SearchQuery::distinctValues(column),
            [dropDown, column, first, last](const SQLResult &result) {
                dropDown->setChoices(SearchChoices::fromRows(result.rows(), column, first, last));
                dropDown->style();
            },
            [column](const SQLError &error) {
                qCWarning(lcCatalogue).noquote()
                    << "search choices of" << column << "failed:" << error.toString();
            },
            {}, this);
    };
    using SearchChoices::translated;
    fill(_systemCb, SYSTEM_TYPE, translated(SearchChoices::SYSTEM_FIRST),
         translated(SearchChoices::SYSTEM_LAST));
    fill(_solutionCb, SOLUTION_TYPE, translated(SearchChoices::SOLUTION_FIRST),
         translated(SearchChoices::SOLUTION_LAST));
    if (listAll)
        runSearch(SearchQuery::everyDesign(), SearchQuery::ANY);
    Database::commit();
}

bool SearchPanel::isPricingLayout() const
{
    return _pricing;
}

SearchQuery::Filters SearchPanel::filters() const
{
    SearchQuery::Filters f;
    f.age = _ageCb->value();
    f.system = _systemCb->value();
    f.solution = _solutionCb->value();
    // With pricing off the slider is hidden and no reason to hide a design.
    f.priced = _pricing;
    const MinMaxSlider::Range values = _slider->getValues();
    f.minPrice = values.min;
    f.maxPrice = values.max;
    f.rangeMax = _slider->getRange().max;
    f.keyword = _keyword->text();
    return f;
}

void SearchPanel::search()
{
    _timeout->stop();
    const SearchQuery::Filters f = filters();
    _age_search_type = f.age.isEmpty() ? SearchQuery::ANY : f.age;
    runSearch(SearchQuery::search(f), _age_search_type);
}

void SearchPanel::runSearch(const SearchQuery::Statement &statement, const QString &ageSearched)
{
    const quint64 id = ++_searchId;
    emit searchStarted(id);
    // The first rows are asked for on their own and shown as soon as they are back: a
    // common word finds thousands of designs, and making, carrying and laying out all of
    // them would keep the screen waiting for rows far below it.
    const SearchQuery::Statement first = SearchQuery::firstRows(statement, FIRST_ROWS);
    Database::executeSQL(
        first.sql,
        [this, id, statement, ageSearched](const SQLResult &result) {
            const QVariantList &rows = result.rows();
            const int found = int(rows.size());
            emit rowsArrived(id, found);
            const bool all = found < FIRST_ROWS;
            if (id != _searchId) {
                // A later search replaces these rows anyway; the rest is not asked for.
                answered(id, found);
                return;
            }
            // Asked for before these are laid out, so the worker reads on meanwhile.
            if (!all)
                askRest(statement, id, ageSearched);
            showResults(id, rows, ageSearched, all);
            emit firstRowsShown(id, found);
            if (all)
                answered(id, found);
        },
        [this, id](const SQLError &error) { failed(id, error); }, first.params, this);
}

void SearchPanel::askRest(const SearchQuery::Statement &statement, quint64 id,
                          const QString &ageSearched)
{
    Database::executeSQL(
        statement.sql,
        [this, id, ageSearched](const SQLResult &result) {
            // Only over its own first rows: a later search's rows replace them anyway.
            if (id == _shownSearch)
                showResults(id, result.rows(), ageSearched, true);
            answered(id, int(result.rows().size()));
        },
        [this, id](const SQLError &error) {
            // The first rows stay, and become what the case study pages through.
            if (id == _shownSearch && _firstRowsOnly) {
                _firstRowsOnly = false;
                setPagingList();
                updateTaps();
            }
            failed(id, error);
        },
        statement.params, this);
}

void SearchPanel::answered(quint64 id, int rows)
{
    _answeredId = id;
    emit searchAnswered(id, rows);
}

void SearchPanel::failed(quint64 id, const SQLError &error)
{
    qCWarning(lcCatalogue).noquote() << "search failed:" << error.toString();
    _answeredId = id;
    emit searchAnswered(id, -1);
}

void SearchPanel::showResults(quint64 id, const QVariantList &rows, const QString &ageSearched,
                              bool whole)
{
    _noResults->setVisible(rows.isEmpty());
    if (rows.isEmpty()) {
        // The paging list and the scroller stay as they were.
        _shownSearch = id;
        _firstRowsOnly = false;
        _tilePane->setRows({});
        updateTaps();
        updateVisibleBand();
        frostSearchBar();
        return;
    }
    const bool rest = whole && _firstRowsOnly && id == _shownSearch;
    _shownSearch = id;
    _firstRowsOnly = !whole;
    const bool oneAge = !ageSearched.isEmpty() && ageSearched != SearchQuery::ANY;
    const QString ageShown = oneAge ? ageSearched : QString();
    if (rest) {
        // Below the rows on show, which stay where the user may already have moved them.
        _tilePane->extendRows(rows, ageShown);
    } else {
        _tilePane->setRows(rows, ageShown);
        _scroller->setTarget(_tilePane, _canvas);
        _scroller->setDir(IPhoneScroll::VERT);
    }
    if (whole)
        setPagingList();

    _scroller->setExplicitHeight(_tilePane->contentHeight() + 20);
    if (_tilePane->contentHeight() > SCROLL_THRESHOLD)
        _scroller->activate();
    else
        _scroller->deactivate();
    updateTaps();
    updateVisibleBand();
    frostSearchBar();
}

void SearchPanel::setPagingList()
{
    QVariant earlier = DataStore::get(PAGING_KEY);
    DataStore::set(PAGING_KEY, _tilePane->rows());
    BackgroundRelease::drop(std::move(earlier));
}

void SearchPanel::updateTaps()
{
    // First rows alone take no taps: the case study would page through them only.
    _tilePane->setTilesTakeTaps(!_firstRowsOnly && !_scroller->isScrolling());
}

void SearchPanel::clearAll()
{
    const QString word = Settings::current().maintenanceWord;
    const bool freshStart = !word.isEmpty() && _keyword->text() == word;
    _timeout->stop();
    _keyword->setText(QString());
    for (SearchDropDown *dropDown : {_ageCb, _systemCb, _solutionCb})
        dropDown->selectFirst();
    _slider->reset();
    if (freshStart) {
        MaintenanceReset::run([this](const QString &) { emit freshStartDone(); });
        // The packaged database may have other choices than the one left behind.
        fillChoices(false);
    }
    // Closes the on-screen keyboard.
    if (QGraphicsScene *s = scene())
        s->setFocusItem(nullptr);
    _keyword->clearFocus();
    search();
}

bool SearchPanel::isKeywordPending() const
{
    return _timeout->isActive();
}

bool SearchPanel::isListingPending() const
{
    return !_initialized || _answeredId != _searchId || isKeywordPending();
}

bool SearchPanel::isNoResultsShown() const
{
    return _noResults->isVisible();
}

bool SearchPanel::event(QEvent *event)
{
    // Notifications of the panel's children bubble here too: only the pricing key counts.
    if (DataStoreEvent::is(event)) {
        if (static_cast<DataStoreEvent *>(event)->variable() == PRICING_KEY)
            onPricingChanged();
        return true;
    }
    return DisplayObject::event(event);
}

void SearchPanel::onPricingChanged()
{
    const bool wasPriced = _pricing;
    layoutForPricing();
    // A narrowed range filters only while it can be seen.
    if (_initialized && wasPriced != _pricing && !_slider->isOpen())
        search();
}

void SearchPanel::layoutForPricing()
{
    _pricing = DataStore::getBool(PRICING_KEY);
    _slider->setVisible(_pricing);
    _priceCaption->setVisible(_pricing);
    placeControls(_pricing ? PRICING_CBO_POSITION : NON_PRICING_CBO_POSITION);
}

void SearchPanel::placeControls(int dropDownsTop)
{
    const qreal scale = Constants::SCREEN_SCALE;
    qreal x = kKeywordX * scale;
    const int middle = NON_PRICING_CBO_POSITION;
    _keyword->setPos(x, middle);
    x += (kKeywordWidth + kGap) * scale;
    const qreal dropDownsLeft = x;
    for (auto [dropDown, width] : {std::pair{_ageCb, kAgeWidth}, std::pair{_systemCb, kSystemWidth},
                                   std::pair{_solutionCb, kSolutionWidth}}) {
        dropDown->setPos(x, dropDownsTop);
        x += (width + kGap) * scale;
    }
    _clearAllBtn->setPos(x, middle);
    _slider->setPos(dropDownsLeft + kTrackInset * scale, kSliderLine);
    _priceCaption->setPos(_slider->x() + _slider->trackWidth() + kCaptionGap * scale,
                          kSliderLine - _priceCaption->boundingRect().height() / 2);
}

QString SearchPanel::priceCaption() const
{
    return _priceCaption->text();
}

void SearchPanel::updatePriceCaption()
{
    const MinMaxSlider::Range values = _slider->getValues();
    const MinMaxSlider::Range range = _slider->getRange();
    const bool openBottom = values.min <= range.min;
    const bool openTop = values.max >= range.max;
    QString text;
    if (openBottom && openTop)
        text = tr("Any price");
    else if (openTop)
        //: The price slider's caption when only a lowest price is set; %1 is that price
        text = tr("%1 and up").arg(money(values.min));
    else if (openBottom)
        //: The price slider's caption when only a highest price is set; %1 is that price
        text = tr("Up to %1").arg(money(values.max));
    else
        text = money(values.min) + QStringLiteral(" \u2013 ") + money(values.max);
    _priceCaption->setText(text);
    _priceCaption->setY(kSliderLine - std::round(_priceCaption->boundingRect().height() / 2));
}

void SearchPanel::onScroll()
{
    updateVisibleBand();
    frostSearchBar();
}

void SearchPanel::updateVisibleBand()
{
    const qreal top = -_tilePane->y();
    _tilePane->setVisibleBand(top, top + Constants::SCREEN_HEIGHT);
    // The logo shows in the room the results leave free; between tiles it would only
    // peek out in pieces.
    const qreal resultsBottom = _tilePane->y() + _tilePane->contentHeight();
    _orvLogo->setVisible(_tilePane->count() == 0 || resultsBottom + TILE_GAP < _orvLogo->y());
}

void SearchPanel::scheduleFrost()
{
    if (_frostScheduled)
        return;
    _frostScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _frostScheduled = false;
            frostSearchBar();
        },
        Qt::QueuedConnection);
}

void SearchPanel::frostSearchBar()
{
    // The results layer as it stands under the bar: its background, then what of the logo
    // and the tiles reaches into the strip. Only that strip is drawn and blurred, however
    // long the results are, and not the cached picture, which would only give the first
    // one back. Nothing is drawn again while the strip would come out the same: the same
    // results at the same place with the same pictures shown.
    const int width = Constants::SCREEN_WIDTH_FULL;
    const int height = SEARCH_BAR_HEIGHT + kFrostMargin;
    const QRectF area(0, 0, width, height);
    QList<QGraphicsItem *> under;
    QList<qint64> key{qint64(_shownSearch)};
    auto consider = [&](QGraphicsItem *item, qint64 id, bool complete) {
        if (!item->isVisible())
            return;
        const QRectF shown = item->itemTransform(_scrollerLayer).mapRect(item->boundingRect());
        if (!shown.intersects(area))
            return;
        under.append(item);
        key << id << (complete ? 1 : 0) << qint64(std::lround(shown.x() * 16))
            << qint64(std::lround(shown.y() * 16));
    };
    consider(_orvLogo, -1, true);
    for (SearchResultTile *tile : _tilePane->tiles())
        consider(tile, tile->index(), tile->isPictureShown());
    if (key == _frostKey && !_frostStrip.isNull())
        return;
    _frostKey = key;

    if (_frostStrip.size() != QSize(width, height))
        _frostStrip = QImage(QSize(width, height), QImage::Format_ARGB32_Premultiplied);
    _frostStrip.fill(QColor::fromRgb(BACKGROUND));
    if (!under.isEmpty()) {
        QPainter painter(&_frostStrip);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.setClipRect(area);
        for (QGraphicsItem *item : std::as_const(under)) {
            painter.setTransform(item->itemTransform(_scrollerLayer));
            ItemPainter::paint(&painter, item);
        }
    }
    _searchbarFroster->frost(_frostStrip, FROST_ID, 1, false);
}

QStringList SearchPanel::resultIds() const
{
    return _tilePane->designIds();
}

bool SearchPanel::isListingShown() const
{
    return isOnStage() && isVisible();
}
