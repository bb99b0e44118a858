/*
 * Measures one paint by filtering the viewport's events, delivering the paint itself and reading
 * the clock afterwards. The clock is not owned and must live until then.
 */
#include "core/nextpainttimer.h"

#include "platform/stage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsView>

void NextPaintTimer::watch(const QElapsedTimer *clock)
{
    QGraphicsView *view = Stage::instance() ? Stage::instance()->view() : nullptr;
    if (!view || _viewport)
        return;
    _clock = clock;
    _viewport = view->viewport();
    _viewport->installEventFilter(this);
}

bool NextPaintTimer::eventFilter(QObject *watched, QEvent *event)
{
    // The event sent below passes through this filter again; _inside lets it through to the view.
    if (_inside || event->type() != QEvent::Paint || watched != _viewport)
        return false;
    // Delivered here, inside the timing; the view paints as usual.
    _inside = true;
    QCoreApplication::sendEvent(watched, event);
    _inside = false;
    _ms = _clock ? _clock->nsecsElapsed() / 1e6 : -1;
    watched->removeEventFilter(this);
    _viewport = nullptr;
    // The paint has already been delivered, so it is stopped here to avoid painting twice.
    return true;
}
