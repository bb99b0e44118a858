#include "shell/frametimeprobe.h"

#include "platform/stage.h"
#include "core/scriptcommands.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsView>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
QString summary(const char *kind, const QList<double> &samples)
{
    return QString::asprintf("frame-times: %s frames %lld p50 %.2f ms p95 %.2f ms max %.2f ms", kind,
                             static_cast<long long>(samples.size()),
                             FrameTimeProbe::percentile(samples, 0.5),
                             FrameTimeProbe::percentile(samples, 0.95),
                             FrameTimeProbe::percentile(samples, 1.0));
}
} // namespace

FrameTimeProbe::FrameTimeProbe(QWidget *viewport, QTimer *ticker, QObject *parent)
    : QObject(parent), _viewport(viewport), _ticker(ticker)
{
    if (viewport)
        viewport->installEventFilter(this);
    if (ticker)
        ticker->installEventFilter(this);
}

FrameTimeProbe::~FrameTimeProbe()
{
    if (_viewport)
        _viewport->removeEventFilter(this);
    if (_ticker)
        _ticker->removeEventFilter(this);
}

bool FrameTimeProbe::eventFilter(QObject *watched, QEvent *event)
{
    QList<double> *samples = nullptr;
    if (watched == _viewport && event->type() == QEvent::Paint)
        samples = &_paints;
    else if (watched == _ticker && event->type() == QEvent::Timer)
        samples = &_ticks;
    if (!samples || _inside)
        return false;
    // Deliver the event ourselves, inside the timer; the object's own handlers run as
    // usual, and the event is then done.
    _inside = true;
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::sendEvent(watched, event);
    samples->append(double(timer.nsecsElapsed()) / 1e6);
    _inside = false;
    return true;
}

double FrameTimeProbe::percentile(QList<double> samples, double share)
{
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const qsizetype rank = std::clamp<qsizetype>(qsizetype(std::ceil(share * samples.size())) - 1, 0,
                                                 samples.size() - 1);
    return samples.at(rank);
}

void FrameTimeProbe::addScriptCommand()
{
    static QPointer<FrameTimeProbe> probe;
    ScriptCommands::add(QStringLiteral("frame-times"), [](const QStringList &args, ScriptCommands::Done done) {
        const QString what = args.value(0);
        if (args.size() != 1 || (what != QLatin1String("begin") && what != QLatin1String("end")))
            return done(QStringLiteral("frame-times takes begin or end"));
        Stage *stage = Stage::instance();
        QGraphicsView *view = stage ? stage->view() : nullptr;
        if (!view)
            return done(QStringLiteral("frame-times needs the display"));
        if (what == QLatin1String("begin")) {
            delete probe;
            // The stage's frame ticker is its one timer.
            probe = new FrameTimeProbe(view->viewport(), stage->findChild<QTimer *>(), view);
            return done({});
        }
        if (!probe)
            return done(QStringLiteral("frame-times end without begin"));
        const QList<double> paints = probe->paintMs();
        const QList<double> ticks = probe->tickMs();
        delete probe;
        QString raw = QStringLiteral("frame-samples: paint");
        for (double ms : paints)
            raw += QString::asprintf(" %.3f", ms);
        for (const QString &line : {summary("paint", paints), summary("tick", ticks), raw})
            std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
        done({});
    });
}
