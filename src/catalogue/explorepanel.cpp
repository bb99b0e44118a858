/*
 * Builds the featured band and the design list when the panel first reaches the stage, then passes
 * calls on to the list. The list is given the band and drives it, so resetting the list resets the
 * band too. Readiness depends on the list alone; a failed features query is only logged.
 */
#include "catalogue/explorepanel.h"

#include "catalogue/explorescript.h"
#include "catalogue/explorescroller.h"
#include "catalogue/logging.h"
#include "catalogue/swipeslider.h"
#include "content/database.h"
#include "core/constants.h"

ExplorePanel::ExplorePanel(QGraphicsItem *parent) : ExploreScreen(parent)
{
    ExploreScript::attach(this);
    connect(this, &DisplayObject::addedToStage, this, &ExplorePanel::onAddedToStage);
    // Made straight into the display: build once construction is over.
    if (scene())
        QMetaObject::invokeMethod(this, &ExplorePanel::onAddedToStage, Qt::QueuedConnection);
}

void ExplorePanel::onAddedToStage()
{
    // The signal and the queued call can both arrive; only the first one builds.
    if (_built)
        return;
    _built = true;

    _swipeSlider = new SwipeSlider;
    _swipeSlider->setX(Constants::SIDEBAR_WIDTH);
    _exploreScroller = new ExploreScroller(_swipeSlider);
    // Connected before the list gets its parent, because reaching the stage is what starts its
    // loading.
    connect(_exploreScroller, &ExploreScroller::complete, this, &ExplorePanel::onListComplete);
    _swipeSlider->setZValue(0);
    _exploreScroller->setZValue(1);
    _swipeSlider->setParentItem(this);
    _exploreScroller->setParentItem(this);

    Database::executeSQL(
        FEATURES_QUERY,
        [this](const SQLResult &result) {
            for (const QVariant &row : result.rows())
                _swipeSlider->addSlide(row.toMap());
        },
        [](const SQLError &error) {
            qCWarning(lcCatalogue).noquote() << "features query failed:" << error.toString();
        },
        {}, this);
}

bool ExplorePanel::hasWholeList() const
{
    return _exploreScroller && _exploreScroller->hasWholeList();
}

void ExplorePanel::onListComplete()
{
    // Set before the signal, so that receivers already see isReady() as true.
    _ready = true;
    emit ready();
}

void ExplorePanel::reset()
{
    if (_exploreScroller)
        _exploreScroller->reset();
}

void ExplorePanel::scrollTop()
{
    if (_exploreScroller)
        _exploreScroller->scrollTop();
}
