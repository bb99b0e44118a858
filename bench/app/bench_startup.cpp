// Start-up of the whole application: time from process start to the explore screen
// being ready (the start-up screen goes), and the process's peak memory, on the sample
// catalogue and on a 2,000-design catalogue, pinned to two processors. Each catalogue
// gets one warm-up run (it seeds the private storage with the database) and then
// measured runs; the figures are medians, with the start-up milestones that show where
// the time goes.

#include "apprun.h"
#include "benchcatalogue.h"

#include "platform/percentile.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

namespace {
constexpr int kCpus = 2;
constexpr int kRuns = 5;

struct Goal
{
    qint64 readyMs;
    qint64 peakMb; // 0: none
};

const QStringList kMilestones{QStringLiteral("database open"), QStringLiteral("explore rows"),
                              QStringLiteral("explore tiles built"),
                              QStringLiteral("explore ready")};

bool measure(const QString &label, const QString &appDir, Goal goal, const QString &scratch)
{
    const QString storage = QDir(scratch).filePath(label + QStringLiteral("-storage"));
    const QString script = writeScript(scratch, label + QStringLiteral(".script"),
                                       {QStringLiteral("wait-ready"), QStringLiteral("quit")});
    const QStringList args{QStringLiteral("--app-dir"),     appDir,
                           QStringLiteral("--storage-dir"), storage,
                           QStringLiteral("--print-opens"), QStringLiteral("--timings"),
                           QStringLiteral("--script"),      script};
    const AppRun warmUp = runApp(corvellaBinary(), args, kCpus);
    if (warmUp.exitCode != 0 || warmUp.timing(QStringLiteral("explore ready")) < 0) {
        std::printf("%s: the application did not start (exit %d)\n%s\n", qPrintable(label),
                    warmUp.exitCode, qPrintable(warmUp.err.right(2000)));
        return false;
    }

    QHash<QString, QList<double>> marks;
    QList<double> peaks, cpu;
    for (int run = 0; run < kRuns; ++run) {
        const AppRun r = runApp(corvellaBinary(), args, kCpus);
        if (r.exitCode != 0)
            return false;
        for (const QString &m : kMilestones)
            marks[m].append(double(r.timing(m)));
        peaks.append(double(r.peakRssKb) / 1024.0);
        cpu.append(double(r.cpuMs));
    }
    const double ready = percentile(marks.value(QStringLiteral("explore ready")), 0.5);
    const double peak = percentile(peaks, 0.5);
    std::printf(
        "%-12s %5d tiles  explore ready %6.0f ms (min %.0f, max %.0f; goal <= %lld ms: %s)\n",
        qPrintable(label), BenchCatalogue::tileCount(appDir), ready,
        percentile(marks.value(QStringLiteral("explore ready")), 0.0),
        percentile(marks.value(QStringLiteral("explore ready")), 1.0),
        static_cast<long long>(goal.readyMs), ready <= goal.readyMs ? "met" : "MISSED");
    std::printf("%-12s              peak memory %6.1f MB", "", peak);
    if (goal.peakMb > 0)
        std::printf(" (goal <= %lld MB: %s)", static_cast<long long>(goal.peakMb),
                    peak <= goal.peakMb ? "met" : "MISSED");
    std::printf("; processor time %.0f ms\n", percentile(cpu, 0.5));
    // Where the time goes: the milestones as medians, and the step from each to the next.
    std::printf("%-12s              where:", "");
    double before = 0;
    for (const QString &m : kMilestones) {
        const double at = percentile(marks.value(m), 0.5);
        std::printf(" %s %.0f (+%.0f)", qPrintable(m), at, at - before);
        before = at;
    }
    std::printf(" ms from process start\n");
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("start-up to explore ready, %d processors, median of %d runs\n", kCpus, kRuns);
    QTemporaryDir scratch;
    QString error;
    bool ok = measure(QStringLiteral("sample"), BenchCatalogue::sampleAppDir(), {600, 200},
                      scratch.path());
    const QString large = BenchCatalogue::largeAppDir(2000, &error);
    if (large.isEmpty()) {
        std::printf("no 2,000-design catalogue: %s\n", qPrintable(error));
        return 1;
    }
    ok = measure(QStringLiteral("2000-designs"), large, {2500, 0}, scratch.path()) && ok;
    return ok ? 0 : 1;
}
