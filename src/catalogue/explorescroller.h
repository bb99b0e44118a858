#pragma once

#include "catalogue/exploregrouping.h"
#include "catalogue/sectionlist.h"
#include "content/sqlerror.h"
#include "platform/displayobject.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <functional>
#include <optional>
#include <utility>

class DatabaseConnection;
class ExploreScrollerSection;
class FilledRect;
class IPhoneScroll;
class PlaygroundResult;
class QGraphicsObject;
class QGraphicsPixmapItem;
class RecyclingList;
class SliderButton;
class SwipeSlider;
class TouchArea;
class VBox;

// The explore list: every design of the catalogue in sections by age range, over the
// featured band. At rest its top edge stands 600 points down the screen; pushed up, it
// slides over the band, whose frosted region follows its top edge. It also owns and
// places the band's previous and next buttons, below itself, so the list covers them.
//
// The list builds itself the first time it is shown: it runs the explore query, sorts
// the rows into sections (ExploreGrouping), lays every section out from the number of
// its rows and publishes the rows in tile order as caseStudiesSwipeGroupAll; a tile's
// index is its row's place there. Tiles exist only near the screen: a RecyclingList
// gives the places within about a screen above and below the visible area a tile and
// recycles the tiles the list moves away from, so memory and frame work follow the
// screen, not the catalogue. The list raises complete() once every tile of its first
// screenful has its picture or has given up on it (at once when there is nothing to
// load, or when the first query fails). It is rebuilt by reload(): handleUpdateEvents()
// does so for the content updater's "database_update" and "update_complete", and lets
// go of the pictures kept so far, which may have changed; each rebuild replaces every
// section and tile and puts the list back at rest. While the list scrolls its tiles take
// no taps.
class ExploreScroller : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int OFFSET_Y = 600;
    static constexpr int SECTION_GAP = SectionList::SECTION_GAP;
    static constexpr int BOX_PADDING = SectionList::BOX_PADDING;
    static constexpr int BOX_X = SectionList::BOX_X;
    static constexpr int BOX_Y = SectionList::BOX_Y;
    static constexpr int PANE_WIDTH = SectionList::PANE_WIDTH;
    // The shared design join, with the columns the list's tiles and the screens paging
    // through its rows read: every column of every design would take tens of megabytes
    // in a large catalogue.
    static inline const QString EXPLORE_QUERY = QStringLiteral(
        "SELECT case_studies.design_id AS design_id, case_studies.design_title AS design_title, "
        "case_studies.design_type AS design_type, case_studies.age_range AS age_range, "
        "case_studies.location_city AS location_city, "
        "case_studies.location_state AS location_state, "
        "case_studies.location_country AS location_country, "
        "media.thumbnail_url AS thumbnail_url "
        "FROM case_studies INNER JOIN media ON case_studies.design_id = media.linked_design_id "
        "WHERE media.media_type LIKE 'Default' ORDER BY case_studies.design_title");
    static inline const QString PAGING_KEY = QStringLiteral("caseStudiesSwipeGroupAll");

    explicit ExploreScroller(SwipeSlider *slider, QGraphicsItem *parent = nullptr);

    void reset();
    void scrollTop();
    int position() const;

    // Asks for the explore list's rows, sorted into sections on the database's worker,
    // before any list exists: the start-up calls it as soon as the catalogue begins to
    // open, so that the query runs while the display is being built. The first list
    // built afterwards takes this answer instead of asking again.
    static void prefetch();

    // Rows of each section in a first look: more than the first screenful and the margin
    // around it on any screen the application runs on.
    static constexpr int FIRST_LOOK_ROWS = 48;
    // The list's sections as read on the connection: every row, or a first look that
    // starts each section with the rows the whole list starts it with (at most
    // FIRST_LOOK_ROWS query rows of each); whole tells whether that is every row. False
    // with error set when a query fails.
    static bool readSections(DatabaseConnection &connection, bool firstLook,
                             QList<ExploreGrouping::Section> *sections, SQLError *error,
                             bool *whole = nullptr);

    // Runs the explore query again and rebuilds the list from its rows.
    void reload();
    // Reaction to an updater event by its type text.
    void handleUpdateEvents(const QString &type);
    // Replaces every section and tile with those of the given rows.
    void buildList(const QVariantList &rows);

    bool isInitialized() const { return _initialized; }
    // The list holds every row: not only a first look at each section's first rows.
    bool hasWholeList() const { return _wholeList; }
    // complete() has been raised at least once.
    bool hasCompleted() const { return _completed; }
    // Tiles the last build waited for (those near the screen when it was built), and
    // those of them that have their picture or gave up on it.
    int resultsToLoad() const { return _resultsToLoad; }
    int resultsLoaded() const { return _resultsLoaded; }
    QVariantList sortedResults() const { return _sortedResults; }

    IPhoneScroll *scroller() const { return _scroller; }
    VBox *sectionBox() const { return _vBox; }
    QList<ExploreScrollerSection *> sections() const;
    // The tiles that exist, in tile order: those near the screen.
    QList<PlaygroundResult *> tiles() const;
    RecyclingList *recyclingList() const { return _tiles; }
    DisplayObject *content() const { return _content; }
    SliderButton *prevButton() const { return _prevBtn; }
    SliderButton *nextButton() const { return _nextBtn; }

    QRectF boundingRect() const override;

signals:
    void complete();

private:
    void onAddedToStage();
    void initialize();
    QGraphicsObject *makeTile();
    void bindTile(QGraphicsObject *item, int slot);
    void releaseTile(QGraphicsObject *item);
    void onTileFinished(PlaygroundResult *tile);
    void checkReady();
    void onScroll();
    void followListTop();
    void setTilesTakeTaps(bool take);
    void reattach();
    void buildSections(const QList<ExploreGrouping::Section> &groups, const QVariantList &paging);
    void takeListing(const QList<ExploreGrouping::Section> &groups, const QVariantList &paging,
                     bool whole);

    QPointer<SwipeSlider> _swipeSlider;
    SliderButton *_prevBtn = nullptr;
    SliderButton *_nextBtn = nullptr;
    FilledRect *_canvas = nullptr;
    DisplayObject *_content = nullptr;
    TouchArea *_hitArea = nullptr;
    QGraphicsPixmapItem *_upIndicator = nullptr;
    VBox *_vBox = nullptr;
    IPhoneScroll *_scroller = nullptr;
    RecyclingList *_tiles = nullptr;

    QVariantList _sortedResults;
    int _resultIndex = 0;
    int _resultsToLoad = 0;
    int _resultsLoaded = 0;
    bool _initialized = false;
    bool _completed = false;
    quint64 _build = 0;
    // Tiles bound while a build lays its first screenful out count for readiness.
    bool _building = false;
    QSet<PlaygroundResult *> _awaiting;
    // Whether the list shows every row; the whole list waiting for the list to come to
    // rest, when it came while the list moved.
    bool _wholeList = false;
    bool _builtOnce = false;
    std::optional<std::pair<QList<ExploreGrouping::Section>, QVariantList>> _pendingWhole;
    // Asks for the whole list once the first look's first screen is in.
    std::function<void()> _wholeListing;
};
