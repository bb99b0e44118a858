#pragma once

#include "content/contentschema.h"
#include "platform/displayobject.h"

#include <QList>
#include <QPointer>
#include <QVariantList>

class ExploreScrollerSection;
class FilledRect;
class IPhoneScroll;
class PlaygroundResult;
class QGraphicsPixmapItem;
class SliderButton;
class SwipeSlider;
class TouchArea;
class VBox;

// The explore list: every design of the catalogue in sections by age range, over the
// featured band. At rest its top edge stands 600 points down the screen; pushed up, it
// slides over the band, whose frosted region follows its top edge. It also owns and
// places the band's previous and next buttons, below itself, so the list covers them.
//
// The list builds itself the first time it is shown: it runs the explore query and
// makes one tile per row and section (ExploreGrouping), publishes the rows in tile
// order as caseStudiesSwipeGroupAll, and raises complete() once every tile of the build
// has its picture or has given up on it (at once when there is nothing to load, or when
// the first query fails). It is rebuilt by reload(): handleUpdateEvents() does so for the
// content updater's "database_update" and "update_complete"; each rebuild replaces every
// section and tile and puts the list back at rest. While the list scrolls its tiles take
// no taps.
class ExploreScroller : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr int OFFSET_Y = 600;
    static constexpr int SECTION_GAP = 30;
    static constexpr int BOX_PADDING = 20;
    static constexpr int BOX_X = 57;
    static constexpr int BOX_Y = 10;
    static constexpr int PANE_WIDTH = 940;
    static inline const QString EXPLORE_QUERY =
        ContentSchema::CASE_STUDY_ROWS_SELECT + QStringLiteral(" ORDER BY case_studies.design_title");
    static inline const QString PAGING_KEY = QStringLiteral("caseStudiesSwipeGroupAll");

    explicit ExploreScroller(SwipeSlider *slider, QGraphicsItem *parent = nullptr);

    void reset();
    void scrollTop();
    int position() const;

    // Runs the explore query again and rebuilds the list from its rows.
    void reload();
    // Reaction to an updater event by its type text.
    void handleUpdateEvents(const QString &type);
    // Replaces every section and tile with those of the given rows.
    void buildList(const QVariantList &rows);

    bool isInitialized() const { return _initialized; }
    // complete() has been raised at least once.
    bool hasCompleted() const { return _completed; }
    int resultsToLoad() const { return _resultsToLoad; }
    int resultsLoaded() const { return _resultsLoaded; }
    QVariantList sortedResults() const { return _sortedResults; }

    IPhoneScroll *scroller() const { return _scroller; }
    VBox *sectionBox() const { return _vBox; }
    QList<ExploreScrollerSection *> sections() const;
    QList<PlaygroundResult *> tiles() const;
    DisplayObject *content() const { return _content; }
    SliderButton *prevButton() const { return _prevBtn; }
    SliderButton *nextButton() const { return _nextBtn; }

    QRectF boundingRect() const override;

signals:
    void complete();

private:
    void onAddedToStage();
    void initialize();
    void onTileFinished(PlaygroundResult *tile);
    void checkReady();
    void onScroll();
    void followListTop();
    void setTilesTakeTaps(bool take);
    void reattach();

    QPointer<SwipeSlider> _swipeSlider;
    SliderButton *_prevBtn = nullptr;
    SliderButton *_nextBtn = nullptr;
    FilledRect *_canvas = nullptr;
    DisplayObject *_content = nullptr;
    TouchArea *_hitArea = nullptr;
    QGraphicsPixmapItem *_upIndicator = nullptr;
    VBox *_vBox = nullptr;
    IPhoneScroll *_scroller = nullptr;

    QVariantList _sortedResults;
    int _resultIndex = 0;
    int _resultsToLoad = 0;
    int _resultsLoaded = 0;
    bool _initialized = false;
    bool _completed = false;
    quint64 _build = 0;
};
