// Frame work of the explore screen in the whole application at 1024x768, pinned to two
// processors: the list is flung up over the featured band and back down while the
// band's frosted edge follows it. The "frame-times" script command times whole frames
// (from the frame tick through the callbacks that follow it to the end of the paint; the
// goal is on these), and the paints and ticks alone. A second scene drags the band
// itself, which frosts the strip again on every frame. Figures are pooled over several
// runs.

#include "apprun.h"
#include "benchcatalogue.h"

#include "platform/percentile.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

namespace {
constexpr int kCpus = 2;
constexpr int kRuns = 3;
constexpr double kGoalP95Ms = 8.0;

struct Scene
{
    QString name;
    QStringList moves;
};

// The raw samples of one kind ("frame" or "paint") from the probe's output.
QList<double> samples(const QString &out, const QString &kind)
{
    QList<double> values;
    const QRegularExpression line(QStringLiteral("^frame-samples: %1(.*)$").arg(kind),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(out);
    if (!match.hasMatch())
        return values;
    for (const QString &v : match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        values.append(v.toDouble());
    return values;
}

// p50, p95 of a "frame-times: tick ..." line.
QPair<double, double> tickFigures(const QString &out)
{
    const QRegularExpression line(
        QStringLiteral("^frame-times: tick frames \\d+ p50 ([0-9.]+) ms p95 ([0-9.]+) ms"),
        QRegularExpression::MultilineOption);
    const auto match = line.match(out);
    return match.hasMatch() ? qMakePair(match.captured(1).toDouble(), match.captured(2).toDouble())
                            : qMakePair(-1.0, -1.0);
}

bool measure(const Scene &scene, const QString &scratch, bool withGoal)
{
    const QString storage = QDir(scratch).filePath(QStringLiteral("storage"));
    QStringList lines{QStringLiteral("wait-ready"), QStringLiteral("wait 800"),
                      QStringLiteral("frame-times begin")};
    lines += scene.moves;
    lines += {QStringLiteral("frame-times end"), QStringLiteral("quit")};
    const QString script = writeScript(scratch, scene.name + QStringLiteral(".script"), lines);
    const QStringList args{QStringLiteral("--app-dir"),     BenchCatalogue::sampleAppDir(),
                           QStringLiteral("--storage-dir"), storage,
                           QStringLiteral("--screen"),      QStringLiteral("1024x768"),
                           QStringLiteral("--print-opens"), QStringLiteral("--no-update-check"),
                           QStringLiteral("--script"),      script};
    QList<double> frames, paints, tickP50, tickP95;
    for (int run = 0; run < kRuns; ++run) {
        const AppRun r = runApp(corvellaBinary(), args, kCpus);
        if (r.exitCode != 0) {
            std::printf("%s: the application failed (exit %d)\n%s\n", qPrintable(scene.name),
                        r.exitCode, qPrintable(r.err.right(2000)));
            return false;
        }
        frames += samples(r.out, QStringLiteral("frame"));
        paints += samples(r.out, QStringLiteral("paint"));
        const auto ticks = tickFigures(r.out);
        tickP50.append(ticks.first);
        tickP95.append(ticks.second);
    }
    const double p95 = percentile(frames, 0.95);
    std::printf("%-22s frame p50 %5.2f ms  p95 %5.2f ms  max %5.2f ms over %lld frames",
                qPrintable(scene.name), percentile(frames, 0.5), p95, percentile(frames, 1.0),
                static_cast<long long>(frames.size()));
    if (withGoal)
        std::printf("  (goal p95 <= %.0f ms: %s)", kGoalP95Ms,
                    p95 <= kGoalP95Ms ? "met" : "MISSED");
    std::printf("\n%-22s paint p50 %5.2f ms  p95 %5.2f ms  max %5.2f ms over %lld paints\n", "",
                percentile(paints, 0.5), percentile(paints, 0.95), percentile(paints, 1.0),
                static_cast<long long>(paints.size()));
    std::printf("%-22s tick  p50 %5.2f ms  p95 %5.2f ms (median of runs)\n", "",
                percentile(tickP50, 0.5), percentile(tickP95, 0.5));
    std::fflush(stdout);
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    std::printf("explore frames at 1024x768, %d processors, %d runs pooled\n", kCpus, kRuns);
    const Scene fling{QStringLiteral("list fling up and down"),
                      {QStringLiteral("drag 540 700 540 100 150"), QStringLiteral("wait 1500"),
                       QStringLiteral("drag 540 150 540 700 150"), QStringLiteral("wait 1500")}};
    const Scene band{QStringLiteral("band drag (refrosts)"),
                     {QStringLiteral("drag 300 300 900 300 1200"), QStringLiteral("wait 600")}};
    // A warm-up run seeds the private storage with the database.
    const QStringList warmLines{QStringLiteral("wait-ready"), QStringLiteral("quit")};
    runApp(corvellaBinary(),
           {QStringLiteral("--app-dir"), BenchCatalogue::sampleAppDir(),
            QStringLiteral("--storage-dir"),
            QDir(scratch.path()).filePath(QStringLiteral("storage")), QStringLiteral("--script"),
            writeScript(scratch.path(), QStringLiteral("warm.script"), warmLines)},
           kCpus);
    const bool ok = measure(fling, scratch.path(), true) && measure(band, scratch.path(), false);
    return ok ? 0 : 1;
}
