/*
 * Keeps the application's time, either from the system clock or from a number that advance()
 * moves. In manual mode a started OneShotTimer enters g_timers and fires from advance(); otherwise
 * it runs on a QTimer of its own. Both ways end in OneShotTimer::fire().
 */
#include "platform/clock.h"

#include <QDateTime>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace {
bool g_manual = false;
qint64 g_manualNow = 0;
std::vector<OneShotTimer *> g_timers; // manual-mode timers that are running
} // namespace

qint64 Clock::now()
{
    return g_manual ? g_manualNow : QDateTime::currentMSecsSinceEpoch();
}

void Clock::singleShot(int ms, QObject *context, std::function<void()> fn)
{
    // As a child of context the timer is deleted with it, which is what cancels fn.
    auto *timer = new OneShotTimer(context);
    QObject::connect(timer, &OneShotTimer::timeout, timer, [timer, fn = std::move(fn)] {
        timer->deleteLater();
        fn();
    });
    timer->start(ms);
}

void Clock::setManual(qint64 startMs)
{
    g_manual = true;
    g_manualNow = startMs;
}

void Clock::setAutomatic()
{
    g_manual = false;
    g_timers.clear();
}

bool Clock::isManual()
{
    return g_manual;
}

void Clock::advance(qint64 ms)
{
    const qint64 target = g_manualNow + ms;
    for (;;) {
        auto due = std::min_element(
            g_timers.begin(), g_timers.end(),
            [](OneShotTimer *a, OneShotTimer *b) { return a->dueAt() < b->dueAt(); });
        if (due == g_timers.end() || (*due)->dueAt() > target)
            break;
        OneShotTimer *timer = *due;
        // Time stops at each due moment, so a timer restarted by its own slot counts from there:
        // advance(100) from 0 fires a repeating 30 ms timer at 30, 60 and 90.
        g_manualNow = std::max(g_manualNow, timer->dueAt());
        // Removed before firing, since the slot may start the timer again or delete it; the search
        // then begins afresh on the changed list.
        g_timers.erase(due);
        timer->fire();
    }
    g_manualNow = target;
}

void Clock::registerTimer(OneShotTimer *timer)
{
    if (std::find(g_timers.begin(), g_timers.end(), timer) == g_timers.end())
        g_timers.push_back(timer);
}

void Clock::unregisterTimer(OneShotTimer *timer)
{
    g_timers.erase(std::remove(g_timers.begin(), g_timers.end(), timer), g_timers.end());
}

OneShotTimer::OneShotTimer(QObject *parent) : QObject(parent)
{}

OneShotTimer::~OneShotTimer()
{
    Clock::unregisterTimer(this);
}

void OneShotTimer::start(int ms)
{
    stop();
    _active = true;
    _dueAt = Clock::now() + ms;
    if (Clock::isManual()) {
        Clock::registerTimer(this);
        return;
    }
    if (!_timer) {
        _timer = new QTimer(this);
        _timer->setSingleShot(true);
        _timer->setTimerType(Qt::PreciseTimer);
        connect(_timer, &QTimer::timeout, this, &OneShotTimer::fire);
    }
    _timer->start(ms);
}

void OneShotTimer::stop()
{
    _active = false;
    Clock::unregisterTimer(this);
    if (_timer)
        _timer->stop();
}

void OneShotTimer::fire()
{
    if (!_active)
        return;
    // Cleared before the signal, so that a slot can restart the timer.
    _active = false;
    emit timeout();
}
