#pragma once

#include "catalogue/searchquery.h"
#include "core/resultlisting.h"
#include "platform/displayobject.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QVariantList>

class FilledRect;
class GlassFroster;
class IPhoneScroll;
class MinMaxSlider;
class OneShotTimer;
class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;
class SearchClearButton;
class SearchDropDown;
class SearchKeywordField;
class SearchResultsList;
struct SQLError;

// The search screen: designs found by a keyword or design number and by three
// drop-downs (age range, play-system type, solution type); in pricing mode a price
// range slider joins them. The results are design tiles in rows of three under a frosted
// search bar, and scroll under it; a tile opens its design, whose case study then pages
// through the results (caseStudiesSwipeGroupSearch).
//
// Display layers, bottom to top: the results layer (the dark background, the maker's
// logo behind the results, the scroller's measure and the results list), the frosted
// bar over the top 100 points, then the controls and the no-results notice.
//
// The first time it is shown, one transaction fills the play-system and solution
// drop-downs from the distinct stored values and lists every design. After that every
// change of a drop-down, the slider's change() and the end of a 750 ms pause after the
// user's last edit of the keyword run a search (SearchQuery) with the current choices;
// answers come in the order the searches were started and only the latest one's is shown.
// A search's first rows (FIRST_ROWS) are read and shown on their own; when there may be
// more, the whole answer follows and the list grows below them, the tiles on show
// untouched. Until then the tiles take no taps, as the case study would page through the
// first rows only; the whole answer becomes the paging list.
// A search that finds nothing shows the notice and an empty results area and keeps the
// paging list; a failed one is logged and changes nothing. With pricing mode off the
// slider is hidden and the price is no condition; its handles stay where they were for
// when pricing comes back.
//
// Clear All puts every filter back, drops the keyboard focus and searches. When the
// keyword field holds exactly the maintenance word, it first brings the application
// back to a fresh start (MaintenanceReset) and fills the drop-downs again from the
// packaged database.
//
// While the results scroll their tiles take no taps; the scroller moves them only when
// they are taller than 600 points. The frosted bar shows the results under it: it is
// frosted again when they change, when a picture under it arrives and on every scroll
// step.
class SearchPanel : public DisplayObject, public ResultListing
{
    Q_OBJECT
public:
    static constexpr int NON_PRICING_CBO_POSITION = 36;
    static constexpr int PRICING_CBO_POSITION = 15;
    static constexpr int PAUSE_MS = 750;
    // The rows shown before the rest of a search's answer: two screens of tiles.
    static constexpr int FIRST_ROWS = 36;
    static constexpr int RESULTS_TOP = 120;
    static constexpr int SEARCH_BAR_HEIGHT = 100;
    static constexpr int SCROLL_THRESHOLD = 600;
    static constexpr int PANE_WIDTH = 934;
    static constexpr int PANE_X = 77;
    static constexpr int TILE_GAP = 16;
    static constexpr QRgb BACKGROUND = 0x333333;
    static constexpr double PRICE_MAX = 100000;
    static inline const QString FROST_ID = QStringLiteral("searchBarBackground");
    static inline const QString PAGING_KEY = QStringLiteral("caseStudiesSwipeGroupSearch");
    static inline const QString PRICING_KEY = QStringLiteral("is_pricing_turned_on");
    static inline const QString NO_RESULTS_TITLE =
        QStringLiteral(QT_TRANSLATE_NOOP("SearchPanel", "No designs match your search"));
    static inline const QString NO_RESULTS_HINT =
        QStringLiteral(QT_TRANSLATE_NOOP("SearchPanel", "Try another word, or fewer filters."));

    explicit SearchPanel(QGraphicsItem *parent = nullptr);
    ~SearchPanel() override;

    // The search the current choices make, as run().
    SearchQuery::Filters filters() const;
    // Runs a search now with the current choices.
    void search();
    // Clear All, as a tap on it.
    void clearAll();

    bool isInitialized() const { return _initialized; }
    bool isPricingLayout() const;
    QString ageSearchType() const { return _age_search_type; }
    // The number of the search started last (0 before the first) and of the last answered.
    quint64 lastSearch() const { return _searchId; }
    quint64 lastAnswered() const { return _answeredId; }
    bool isKeywordPending() const;
    // A listing is on its way: the first one of the screen, a search under way or one the
    // typing pause is about to start.
    bool isListingPending() const;
    bool isNoResultsShown() const;

    SearchKeywordField *keywordField() const { return _keyword; }
    SearchDropDown *ageDropDown() const { return _ageCb; }
    SearchDropDown *systemDropDown() const { return _systemCb; }
    SearchDropDown *solutionDropDown() const { return _solutionCb; }
    MinMaxSlider *slider() const { return _slider; }
    SearchClearButton *clearButton() const { return _clearAllBtn; }
    SearchResultsList *resultsList() const { return _tilePane; }
    IPhoneScroll *scroller() const { return _scroller; }
    GlassFroster *searchBarFroster() const { return _searchbarFroster; }
    QGraphicsPixmapItem *logo() const { return _orvLogo; }
    DisplayObject *noResultsNotice() const { return _noResults; }
    QString priceCaption() const;

    // ResultListing: every result row on show.
    QStringList resultIds() const override;
    bool isListingShown() const override;

    QRectF boundingRect() const override;

signals:
    void searchStarted(quint64 search);
    // The first rows of a search have come back, before they are shown: at most
    // FIRST_ROWS, every row when it found fewer.
    void rowsArrived(quint64 search, int rows);
    // Those rows are in place on the screen.
    void firstRowsShown(quint64 search, int rows);
    // The search has its whole answer in place. rows: the rows found (for one overtaken by
    // a later search before its first rows came back, those rows); -1 when it failed.
    void searchAnswered(quint64 search, int rows);
    // The maintenance word's reset has opened the packaged database again.
    void freshStartDone();

protected:
    bool event(QEvent *event) override;

private:
    void onAddedToStage();
    void initialize();
    void fillChoices(bool listAll);
    void runSearch(const SearchQuery::Statement &statement, const QString &ageSearched);
    void askRest(const SearchQuery::Statement &statement, quint64 id, const QString &ageSearched);
    void answered(quint64 id, int rows);
    void failed(quint64 id, const SQLError &error);
    // whole: every row of the search, not only its first ones.
    void showResults(quint64 id, const QVariantList &rows, const QString &ageSearched, bool whole);
    void setPagingList();
    void updateTaps();
    void layoutForPricing();
    void onPricingChanged();
    void onScroll();
    void updateVisibleBand();
    void frostSearchBar();
    void scheduleFrost();
    void updatePriceCaption();
    void placeControls(int dropDownsTop);

    FilledRect *_scrollerLayer = nullptr;
    FilledRect *_canvas = nullptr;
    QGraphicsPixmapItem *_orvLogo = nullptr;
    SearchResultsList *_tilePane = nullptr;
    IPhoneScroll *_scroller = nullptr;
    GlassFroster *_searchbarFroster = nullptr;
    SearchKeywordField *_keyword = nullptr;
    SearchDropDown *_ageCb = nullptr;
    SearchDropDown *_systemCb = nullptr;
    SearchDropDown *_solutionCb = nullptr;
    MinMaxSlider *_slider = nullptr;
    QGraphicsSimpleTextItem *_priceCaption = nullptr;
    SearchClearButton *_clearAllBtn = nullptr;
    DisplayObject *_noResults = nullptr;
    OneShotTimer *_timeout = nullptr;

    QString _age_search_type = SearchQuery::ANY;
    quint64 _searchId = 0;
    quint64 _answeredId = 0;
    quint64 _shownSearch = 0;    // the search whose results are on show
    bool _firstRowsOnly = false; // only its first rows, the rest on their way
    // What the search bar was last frosted from, and the strip it was drawn into.
    QList<qint64> _frostKey;
    QImage _frostStrip;
    bool _initialized = false;
    bool _pricing = false;
    bool _frostScheduled = false;
};
