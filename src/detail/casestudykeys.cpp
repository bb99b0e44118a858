/*
 * Filters key events passed on by the stage and turns left and right presses into calls of the
 * page callback with -1 or 1. The tests run from the event itself to the view it reached, the
 * screen's state and finally the button for that direction.
 */
#include "detail/casestudykeys.h"

#include "core/constants.h"
#include "core/navmanager.h"
#include "platform/stage.h"
#include "platform/statemachine.h"

#include <QGraphicsObject>
#include <QGraphicsView>
#include <QKeyEvent>

CaseStudyKeys::CaseStudyKeys(QGraphicsObject *screen, QGraphicsObject *previousButton,
                             QGraphicsObject *nextButton, Page page)
    : QObject(screen), _screen(screen), _previous(previousButton), _next(nextButton),
      _page(std::move(page))
{
    if (Stage *stage = Stage::instance())
        stage->watchKeys(this);
}

bool CaseStudyKeys::onShow(const QGraphicsObject *item)
{
    // A faded-out button may still count as visible, so its opacity, including that of its
    // parents, is tested too. A destroyed item reads as null and is not on show.
    return item && item->isVisible() && item->effectiveOpacity() > 0;
}

bool CaseStudyKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !_page)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const int code = key->key();
    // Holding a key down pages once, since the repeats are dropped.
    if ((code != Qt::Key_Left && code != Qt::Key_Right) || key->isAutoRepeat())
        return false;
    // Keys count where they reach the display's view.
    auto *view = qobject_cast<QGraphicsView *>(watched);
    // The same press can pass through several objects; accepting it just at the graphics view
    // keeps it from paging twice.
    if (!view || !_screen || !_screen->scene() || view->scene() != _screen->scene())
        return false;
    if (NavManager::STATE_MACHINE()->state() != Constants::PANEL_CASE_STUDY || !onShow(_screen))
        return false;
    const bool forward = code == Qt::Key_Right;
    if (onShow(forward ? _next : _previous))
        _page(forward ? 1 : -1);
    return false;
}
