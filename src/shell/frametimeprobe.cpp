/*
 * Times frames by standing between the application and its event delivery. The event filter picks
 * out the ticker's timer events and the viewport's paint events, delivers them itself and reads
 * one clock before and after. A tick opens a frame and the next paint closes it, less the time
 * from the event loop's announcement that it will block to the next event. The script command
 * holds one probe from begin to end, then prints its report.
 */
#include "shell/frametimeprobe.h"

#include "core/scriptcommands.h"
#include "platform/percentile.h"
#include "platform/stage.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsView>
#include <QTimer>
#include <QWidget>

namespace {
QString summary(const char *kind, const QList<double> &samples)
{
    // The cast matches %lld, since the width of size()'s type depends on the platform.
    return QString::asprintf("frame-times: %s frames %lld p50 %.2f ms p95 %.2f ms max %.2f ms",
                             kind, static_cast<long long>(samples.size()), percentile(samples, 0.5),
                             percentile(samples, 0.95), percentile(samples, 1.0));
}

QString samplesLine(const char *kind, const QList<double> &samples)
{
    QString line = QStringLiteral("frame-samples: ") + QLatin1String(kind);
    for (double ms : samples)
        line += QString::asprintf(" %.3f", ms);
    return line;
}
} // namespace

FrameTimeProbe::FrameTimeProbe(QWidget *viewport, QTimer *ticker, QObject *parent)
    : QObject(parent), _viewport(viewport), _ticker(ticker)
{
    _clock.start();
    // Every event of the UI thread passes here: the paints and ticks to time, and the
    // first event after the loop went waiting, which ends the wait.
    QCoreApplication::instance()->installEventFilter(this);
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &FrameTimeProbe::waitingStarted);
}

FrameTimeProbe::~FrameTimeProbe()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

void FrameTimeProbe::waitingStarted()
{
    // Waits count only inside an open frame. The loop may block again before an event arrives
    // here; keeping the earlier start counts the whole stretch once.
    if (_frameStart >= 0 && _waitStart < 0)
        _waitStart = _clock.nsecsElapsed();
}

bool FrameTimeProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (_waitStart >= 0) {
        _waited += _clock.nsecsElapsed() - _waitStart;
        _waitStart = -1;
    }
    // sendEvent() below comes back through this filter; without this exit it would recurse without
    // end. Ticks and paints nested in a handler thus count towards the outer sample only.
    if (_inside)
        return false;
    const bool paint = watched == _viewport && event->type() == QEvent::Paint;
    const bool tick = watched == _ticker && event->type() == QEvent::Timer;
    if (!paint && !tick)
        return false;

    const qint64 start = _clock.nsecsElapsed();
    if (tick) {
        // A frame still open put nothing on the screen; this tick starts the next one.
        _frameStart = start;
        _waited = 0;
    }
    // Deliver the event ourselves, inside the timing; the object's own handlers and
    // filters run as usual, and the event is then done.
    _inside = true;
    QCoreApplication::sendEvent(watched, event);
    _inside = false;
    const qint64 end = _clock.nsecsElapsed();
    (tick ? _ticks : _paints).append(double(end - start) / 1e6);
    if (paint && _frameStart >= 0) {
        // With a tick starting at 0 ms, 6 ms of waiting and the paint ending at 10 ms, the sample
        // is 4 ms.
        _frames.append(double(end - _frameStart - _waited) / 1e6);
        // Closes the frame, so another paint before the next tick adds a paint sample but no
        // frame.
        _frameStart = -1;
    }
    return true;
}

QStringList FrameTimeProbe::report() const
{
    return {summary("frame", _frames), summary("paint", _paints), summary("tick", _ticks),
            samplesLine("frame", _frames), samplesLine("paint", _paints)};
}

void FrameTimeProbe::addScriptCommand()
{
    // The view owns the probe and may delete it first; the QPointer then turns null, and "end"
    // reports an error instead of using a dangling pointer.
    static QPointer<FrameTimeProbe> probe;
    ScriptCommands::add(QStringLiteral("frame-times"), [](const QStringList &args,
                                                          ScriptCommands::Done done) {
        const QString what = args.value(0);
        if (args.size() != 1 || (what != QLatin1String("begin") && what != QLatin1String("end")))
            return done(QStringLiteral("frame-times takes begin or end"));
        Stage *stage = Stage::instance();
        QGraphicsView *view = stage ? stage->view() : nullptr;
        if (!view)
            return done(QStringLiteral("frame-times needs the display"));
        if (what == QLatin1String("begin")) {
            // A repeated "begin" drops the samples so far and starts afresh; deleting null is
            // harmless.
            delete probe;
            // The stage's frame ticker is its one timer.
            probe = new FrameTimeProbe(view->viewport(), stage->findChild<QTimer *>(), view);
            return done({});
        }
        if (!probe)
            return done(QStringLiteral("frame-times end without begin"));
        const QStringList lines = probe->report();
        delete probe;
        for (const QString &line : lines)
            ScriptCommands::print(line);
        done({});
    });
}
