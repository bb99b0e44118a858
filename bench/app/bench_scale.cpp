// How the application's costs grow with the size of the catalogue: the whole program at
// 1024x768, pinned to two processors, on catalogues of 48, 2,000 and 10,000 designs
// whose tiles all have pictures of their own (so that no picture is shared between
// tiles). For each size it prints every figure with its goal and PASS or MISS:
//
//   start to explore ready   median over runs, as a ratio to a bare Qt program that
//                            opens a 1024x768 view with one picture (a 969x768 photograph
//                            of the sample) and quits after its first paint
//                            (startup_baseline, timed in the same run); both
//                            from the fork to the arrival of their mark on standard error
//                            (the marks' own clock starts only to the nearest 10 ms)
//   whole list in place      when the list holds every design (a large catalogue's
//                            first screen comes from a first look at each section)
//   peak memory              the process's maximum resident set while the explore list
//                            is walked to its end and back
//   whole frame in a fling   p95 and worst of the frames while the list is flung up and
//                            down (the "frame-times" script command)
//   paging stall             the worst whole frame while paging through case studies:
//                            every frame holds the UI thread's work since the previous
//                            one, so a long one is a stall
//   quitting                 from the quit request (its mark on standard error, timed
//                            as it arrives) to the process's exit; the worst of the runs
//
// and then each figure at the three sizes with its growth from 48 to 10,000 designs.
// Catalogues are drawn once and kept in the build folder (bench-scale-N).
//
//   bench_scale [DESIGNS...]   (default: 48 2000 10000)

#include "apprun.h"
#include "benchcatalogue.h"

#include "platform/percentile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

namespace {
constexpr int kCpus = 2;
constexpr int kStartRuns = 5;
constexpr int kFlingRuns = 2;
// Points the list moves a frame while it is walked: a brisk fling.
constexpr int kBrowseStep = 240;

constexpr double kGoalReadyRatio = 2.5;
constexpr double kGoalPeakMb = 150;
constexpr double kGoalFrameP95Ms = 8;
constexpr double kGoalFrameWorstMs = 16;
constexpr double kGoalStallMs = 16;
constexpr double kGoalQuitMs = 100;

struct Figures
{
    double baselineMs = -1;
    double readyMs = -1;
    double wholeMs = -1; // the whole list in place, when a first look came before it
    double peakMb = -1;
    double frameP95 = -1;
    double frameWorst = -1;
    double stallMs = -1;
    double quitMs = -1;
    QString browse;
};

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

// Milliseconds from the quit request to the exit; -1 without the mark.
double quitTime(const AppRun &run)
{
    const qint64 asked = run.arrivalMs(QStringLiteral("quit requested"));
    return asked < 0 ? -1 : double(run.exitMs() - asked);
}

class Bench
{
public:
    explicit Bench(const QString &scratch) : _scratch(scratch) {}

    bool measure(int designs, Figures *f)
    {
        QString error;
        const QString appDir = BenchCatalogue::distinctAppDir(designs, &error);
        if (appDir.isEmpty()) {
            std::printf("%d designs: no catalogue: %s\n", designs, qPrintable(error));
            return false;
        }
        _appDir = appDir;
        _storage = QDir(_scratch).filePath(QStringLiteral("storage-%1").arg(designs));
        _label = QString::number(designs);
        std::printf("== %d designs (%d tiles)\n", designs, BenchCatalogue::tileCount(appDir));
        std::fflush(stdout);
        QList<double> quits;

        // A warm-up run seeds the private storage with the database.
        if (run(QStringLiteral("warm"), {QStringLiteral("wait-ready"), QStringLiteral("quit")})
                .exitCode != 0)
            return false;

        const QString picture = baselinePicture();
        if (picture.isEmpty()) {
            std::printf("no sample photograph for the bare program in %s\n",
                        qPrintable(BenchCatalogue::sampleAppDir()));
            return false;
        }
        QList<double> ready, baseline, whole;
        for (int i = 0; i < kStartRuns; ++i) {
            const AppRun base =
                runApp(QDir(buildDir()).filePath(QStringLiteral("bench/app/startup_baseline")),
                       {picture}, kCpus);
            baseline.append(double(base.arrivalMs(QStringLiteral("first paint"))));
            const AppRun r = run(QStringLiteral("start"),
                                 {QStringLiteral("wait-ready"), QStringLiteral("quit")});
            if (r.exitCode != 0)
                return false;
            ready.append(double(r.arrivalMs(QStringLiteral("explore ready"))));
            const qint64 wholeAt = r.arrivalMs(QStringLiteral("explore whole list"));
            whole.append(
                double(wholeAt >= 0 ? wholeAt : r.arrivalMs(QStringLiteral("explore ready"))));
            quits.append(quitTime(r));
        }
        f->baselineMs = percentile(baseline, 0.5);
        f->readyMs = percentile(ready, 0.5);
        f->wholeMs = percentile(whole, 0.5);

        const AppRun browse =
            run(QStringLiteral("browse"),
                {QStringLiteral("wait-ready"), QStringLiteral("explore-browse %1").arg(kBrowseStep),
                 QStringLiteral("quit")});
        if (browse.exitCode != 0)
            return false;
        f->peakMb = double(browse.peakRssKb) / 1024.0;
        const QRegularExpression browsed(QStringLiteral("^explore-browse: (.*)$"),
                                         QRegularExpression::MultilineOption);
        f->browse = browsed.match(browse.out).captured(1);
        quits.append(quitTime(browse));

        QList<double> frames;
        for (int i = 0; i < kFlingRuns; ++i) {
            const AppRun r =
                run(QStringLiteral("fling"),
                    {QStringLiteral("wait-ready"), QStringLiteral("wait 800"),
                     QStringLiteral("frame-times begin"),
                     QStringLiteral("drag 540 700 540 100 150"), QStringLiteral("wait 1500"),
                     QStringLiteral("drag 540 150 540 700 150"), QStringLiteral("wait 1500"),
                     QStringLiteral("frame-times end"), QStringLiteral("quit")});
            if (r.exitCode != 0)
                return false;
            frames += samples(r.out, QStringLiteral("frame"));
            quits.append(quitTime(r));
        }
        f->frameP95 = percentile(frames, 0.95);
        f->frameWorst = percentile(frames, 1.0);

        const AppRun paging = run(QStringLiteral("paging"),
                                  {QStringLiteral("wait-ready"), QStringLiteral("open @0"),
                                   QStringLiteral("wait 1500"), QStringLiteral("frame-times begin"),
                                   QStringLiteral("page next 12"), QStringLiteral("wait 1200"),
                                   QStringLiteral("page prev 4"), QStringLiteral("wait 1200"),
                                   QStringLiteral("frame-times end"), QStringLiteral("quit")});
        if (paging.exitCode != 0)
            return false;
        const QList<double> pagingFrames = samples(paging.out, QStringLiteral("frame"));
        f->stallMs = pagingFrames.isEmpty() ? -1 : percentile(pagingFrames, 1.0);
        quits.append(quitTime(paging));
        f->quitMs = percentile(quits, 1.0);

        print(*f, int(frames.size()), int(pagingFrames.size()));
        return true;
    }

private:
    AppRun run(const QString &name, const QStringList &lines)
    {
        const QString script = writeScript(
            _scratch, _label + QLatin1Char('-') + name + QStringLiteral(".script"), lines);
        const AppRun r =
            runApp(corvellaBinary(),
                   {QStringLiteral("--app-dir"), _appDir, QStringLiteral("--storage-dir"), _storage,
                    QStringLiteral("--screen"), QStringLiteral("1024x768"),
                    QStringLiteral("--print-opens"), QStringLiteral("--no-update-check"),
                    QStringLiteral("--timings"), QStringLiteral("--script"), script},
                   kCpus);
        if (r.exitCode != 0)
            std::printf("%s designs, %s: the application failed (exit %d)\n%s\n",
                        qPrintable(_label), qPrintable(name), r.exitCode,
                        qPrintable(r.err.right(2000)));
        return r;
    }

    // The bare program shows the same picture at every size: the screen-sized background
    // photograph of the build's sample catalogue's first design folder.
    static QString baselinePicture()
    {
        const QDir content(
            QDir(BenchCatalogue::sampleAppDir()).filePath(QStringLiteral("app/2014")));
        for (const QString &folder :
             content.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString picture = content.filePath(folder + QLatin1Char('/') + folder +
                                                     QStringLiteral("-background.jpg"));
            if (QFileInfo::exists(picture))
                return picture;
        }
        return {};
    }

    static const char *verdict(bool pass) { return pass ? "PASS" : "MISS"; }

    void print(const Figures &f, int frames, int pagingFrames) const
    {
        const double ratio = f.readyMs / f.baselineMs;
        std::printf("  start to explore ready %6.0f ms = %4.2fx the bare program's %.0f ms"
                    "   goal <= %.1fx  %s\n",
                    f.readyMs, ratio, f.baselineMs, kGoalReadyRatio,
                    verdict(ratio <= kGoalReadyRatio));
        std::printf("  whole list in place    %6.0f ms   (a first look at each section is shown "
                    "until then; the list takes taps from then on)\n",
                    f.wholeMs);
        std::printf("  peak memory browsing   %6.1f MB   goal <= %.0f MB  %s   (%s)\n", f.peakMb,
                    kGoalPeakMb, verdict(f.peakMb <= kGoalPeakMb), qPrintable(f.browse));
        std::printf("  whole frame in a fling p95 %5.2f ms  worst %5.2f ms over %d frames"
                    "   goal <= %.0f / %.0f ms  %s\n",
                    f.frameP95, f.frameWorst, frames, kGoalFrameP95Ms, kGoalFrameWorstMs,
                    verdict(f.frameP95 <= kGoalFrameP95Ms && f.frameWorst <= kGoalFrameWorstMs));
        std::printf("  paging stall (worst)   %6.2f ms over %d frames   goal <= %.0f ms  %s\n",
                    f.stallMs, pagingFrames, kGoalStallMs,
                    verdict(f.stallMs >= 0 && f.stallMs <= kGoalStallMs));
        std::printf("  quitting (worst)       %6.0f ms   goal <= %.0f ms  %s\n", f.quitMs,
                    kGoalQuitMs, verdict(f.quitMs >= 0 && f.quitMs <= kGoalQuitMs));
        std::fflush(stdout);
    }

    QString _scratch;
    QString _appDir;
    QString _storage;
    QString _label;
};

void printGrowth(const std::map<int, Figures> &all)
{
    if (all.size() < 2)
        return;
    const Figures &first = all.begin()->second;
    const Figures &last = all.rbegin()->second;
    std::printf("== growth from %d to %d designs\n", all.begin()->first, all.rbegin()->first);
    std::printf("  %-24s", "figure");
    for (const auto &[designs, f] : all)
        std::printf(" %10d", designs);
    std::printf("   growth\n");
    const auto row = [&](const char *name, double Figures::*field, const char *unit) {
        std::printf("  %-24s", name);
        for (const auto &[designs, f] : all)
            std::printf(" %7.1f %-2s", f.*field, unit);
        const double a = first.*field, b = last.*field;
        if (a > 0)
            std::printf("   x%.2f\n", b / a);
        else
            std::printf("   -\n");
    };
    row("start to explore ready", &Figures::readyMs, "ms");
    row("whole list in place", &Figures::wholeMs, "ms");
    row("bare program", &Figures::baselineMs, "ms");
    row("peak memory browsing", &Figures::peakMb, "MB");
    row("fling frame p95", &Figures::frameP95, "ms");
    row("fling frame worst", &Figures::frameWorst, "ms");
    row("paging stall", &Figures::stallMs, "ms");
    row("quitting", &Figures::quitMs, "ms");
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i) {
        bool ok = false;
        const int n = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || n < 1) {
            std::fprintf(stderr, "usage: bench_scale [DESIGNS...]\n");
            return 2;
        }
        sizes.append(n);
    }
    if (sizes.isEmpty())
        sizes = {48, 2000, 10000};
    std::printf("costs by catalogue size at 1024x768, %d processors; tiles with pictures of "
                "their own\n",
                kCpus);
    QTemporaryDir scratch;
    Bench bench(scratch.path());
    std::map<int, Figures> all;
    bool ok = true;
    for (int designs : sizes) {
        Figures f;
        if (bench.measure(designs, &f))
            all[designs] = f;
        else
            ok = false;
    }
    printGrowth(all);
    return ok ? 0 : 1;
}
