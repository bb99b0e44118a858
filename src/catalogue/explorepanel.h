#pragma once

#include "core/explorescreen.h"

class ExploreScroller;
class SwipeSlider;

// The explore screen, the application's home: the featured band beside the sidebar at
// the bottom and the sectioned list of every design over it. It builds itself the first
// time it is shown: the band gets the rows of the features table, in sort order, and the
// list loads the catalogue. ready() passes on each completion of the list; the first
// tells the shell that the start-up screen can go.
class ExplorePanel : public ExploreScreen
{
    Q_OBJECT
public:
    static inline const QString FEATURES_QUERY =
        QStringLiteral("SELECT * FROM features ORDER by sort_order");

    explicit ExplorePanel(QGraphicsItem *parent = nullptr);

    // Back to the initial view: the band on its first slide, the list at rest.
    void reset() override;
    // The list's beginning to the top of the screen, when the list is pushed up.
    void scrollTop() override;
    bool isReady() const override { return _ready; }
    bool hasWholeList() const override;

    SwipeSlider *swipeSlider() const { return _swipeSlider; }
    ExploreScroller *exploreScroller() const { return _exploreScroller; }

private:
    void onAddedToStage();
    void onListComplete();

    SwipeSlider *_swipeSlider = nullptr;
    ExploreScroller *_exploreScroller = nullptr;
    bool _built = false;
    bool _ready = false;
};
