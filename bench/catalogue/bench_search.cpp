// The search screen in the whole application at 1024x768, pinned to two processors, on
// the sample catalogue and on one of 10,000 designs:
// - keyword searches, from the end of the typing pause to the first rows back on the UI
//   thread (query), to their tiles in place (shown), to the end of the paint after
//   (drawn) and to every row in place (whole), with the sqlite3 shell running the same
//   statements (the first rows', the whole answer's) on the same file in the same run as
//   the yardstick for the query and for the whole;
// - whole frames while every design's results are flung up under the frosted bar and
//   back, which frosts the bar again on every step.
// Figures are pooled over several runs.

#include "apprun.h"
#include "benchcatalogue.h"

#include "catalogue/searchpanel.h"
#include "catalogue/searchquery.h"
#include "platform/percentile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

namespace {
constexpr int kCpus = 2;
constexpr int kRuns = 3;
constexpr int kShellWarmRuns = 20;
constexpr int kShellPausedRuns = 12;
constexpr int kShellPauseMs = 250;
constexpr double kGoalDrawnMs = 50.0;
constexpr double kGoalRatio = 2.0;
constexpr double kGoalFrameP95Ms = 8.0;

struct Times
{
    QList<double> query, shown, drawn, whole;
    int rows = -1;
};

QString sqliteShell()
{
    for (const char *path : {"/usr/bin/sqlite3", "/usr/local/bin/sqlite3"}) {
        if (QFile::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    }
    return {};
}

QString sqlLiteral(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        QString text = value.toString();
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    return value.toString();
}

struct ShellTimes
{
    double paused = -1; // one run after a pause, as the app runs a search
    double warm = -1;   // one of many runs back to back
};

// The shell's times for the statement in one session, from its own timer (the CPU time
// of each statement, to the microsecond; the statements read a memory-mapped file and
// wait for nothing). The yardstick is the median of runs that each follow a pause, as a
// search follows the typing pause: after one the file's pages and the shell's own are no
// longer in the processor's caches, which makes a scan of the search texts two to four
// times slower than the same statement repeated at once. The median of repeated runs is
// given too.
ShellTimes shellMs(const QString &shell, const QString &db, const SearchQuery::Statement &statement,
                   const QString &scratch)
{
    // ?1 .. ?n are the statement's positional parameters in order.
    QString numbered = statement.sql;
    for (int i = 0, at = 0; i < statement.params.size(); ++i) {
        at = numbered.indexOf(QLatin1Char('?'), at);
        const QString name = QStringLiteral("?%1").arg(i + 1);
        numbered.replace(at, 1, name);
        at += name.size();
    }
    // The file mapped as the app maps it; the pragma answers before the timer is on.
    QStringList lines{QStringLiteral(".parameter init"),
                      QStringLiteral("PRAGMA mmap_size = 268435456;")};
    for (int i = 0; i < statement.params.size(); ++i)
        lines << QStringLiteral(".parameter set ?%1 \"%2\"")
                     .arg(i + 1)
                     .arg(sqlLiteral(statement.params.at(i)));
    lines << QStringLiteral(".output /dev/null") << QStringLiteral(".timer on");
    for (int i = 0; i < kShellWarmRuns; ++i)
        lines << numbered + QLatin1Char(';');
    for (int i = 0; i < kShellPausedRuns; ++i)
        lines << QStringLiteral(".shell sleep %1").arg(kShellPauseMs / 1000.0)
              << numbered + QLatin1Char(';');
    const QString file = writeScript(scratch, QStringLiteral("statement.sql"), lines);
    const AppRun run =
        runApp(shell, {QStringLiteral("-batch"), db, QStringLiteral(".read ") + file}, kCpus);
    QList<double> cpu;
    const QRegularExpression timer(
        QStringLiteral("^Run Time: real [0-9.]+ user ([0-9.]+) sys ([0-9.]+)$"),
        QRegularExpression::MultilineOption);
    for (auto it = timer.globalMatch(run.out + QLatin1Char('\n') + run.err); it.hasNext();) {
        const auto m = it.next();
        cpu.append((m.captured(1).toDouble() + m.captured(2).toDouble()) * 1000);
    }
    ShellTimes times;
    if (cpu.size() != kShellWarmRuns + kShellPausedRuns)
        return times;
    // The first repeated run still finds the caches cold.
    times.warm = percentile(cpu.mid(1, kShellWarmRuns - 1), 0.5);
    times.paused = percentile(cpu.mid(kShellWarmRuns), 0.5);
    return times;
}

QList<QPair<int, Times>> parseSearchTimes(const QString &out)
{
    QList<QPair<int, Times>> found;
    const QRegularExpression line(QStringLiteral("^search-times: rows (-?\\d+) query ([0-9.]+) ms "
                                                 "shown ([0-9.]+) ms drawn ([-0-9.]+) ms "
                                                 "whole ([0-9.]+) ms$"),
                                  QRegularExpression::MultilineOption);
    auto it = line.globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        Times t;
        t.rows = m.captured(1).toInt();
        t.query << m.captured(2).toDouble();
        t.shown << m.captured(3).toDouble();
        t.drawn << m.captured(4).toDouble();
        t.whole << m.captured(5).toDouble();
        found.append({t.rows, t});
    }
    return found;
}

// The raw samples of one kind ("frame" or "paint") of the frame probe.
QList<double> frameSamples(const QString &out, const QString &kind)
{
    QList<double> values;
    const QRegularExpression line(QStringLiteral("^frame-samples: %1(.*)$").arg(kind),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(out);
    if (match.hasMatch()) {
        for (const QString &v : match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            values.append(v.toDouble());
    }
    return values;
}

bool measure(const QString &name, const QString &folder, const QString &appDir,
             const QStringList &keywords, bool judged, const QString &scratchRoot)
{
    // A folder name without spaces: the shell's .read takes it as one word.
    const QString scratch = QDir(scratchRoot).filePath(folder);
    const QString storage = QDir(scratch).filePath(QStringLiteral("storage"));
    const QStringList common{QStringLiteral("--app-dir"),        appDir,
                             QStringLiteral("--storage-dir"),    storage,
                             QStringLiteral("--screen"),         QStringLiteral("1024x768"),
                             QStringLiteral("--no-update-check")};
    // A first start copies the database to storage and makes its search texts.
    const AppRun warm = runApp(
        corvellaBinary(),
        common + QStringList{QStringLiteral("--script"),
                             writeScript(scratch, QStringLiteral("warm.script"),
                                         {QStringLiteral("wait-ready"), QStringLiteral("quit")})},
        kCpus);
    if (warm.exitCode != 0) {
        std::printf("%s: the application failed (exit %d)\n%s\n", qPrintable(name), warm.exitCode,
                    qPrintable(warm.err.right(2000)));
        return false;
    }

    QStringList lines{QStringLiteral("wait-ready"), QStringLiteral("state panel_search"),
                      QStringLiteral("wait 800")};
    for (const QString &keyword : keywords)
        lines << QStringLiteral("keyword ") + keyword << QStringLiteral("wait 200")
              << QStringLiteral("search-times");
    lines << QStringLiteral("clear-all") << QStringLiteral("wait 600")
          << QStringLiteral("frame-times begin") << QStringLiteral("drag 540 700 540 150 150")
          << QStringLiteral("wait 1500") << QStringLiteral("drag 540 150 540 700 150")
          << QStringLiteral("wait 1500") << QStringLiteral("frame-times end")
          << QStringLiteral("quit");
    const QString script = writeScript(scratch, QStringLiteral("search.script"), lines);

    QList<Times> pooled(keywords.size());
    QList<double> frames, paints;
    for (int run = 0; run < kRuns; ++run) {
        const AppRun r = runApp(corvellaBinary(),
                                common + QStringList{QStringLiteral("--script"), script}, kCpus);
        if (r.exitCode != 0) {
            std::printf("%s: the application failed (exit %d)\n%s\n", qPrintable(name), r.exitCode,
                        qPrintable(r.err.right(2000)));
            return false;
        }
        const auto times = parseSearchTimes(r.out);
        for (int i = 0; i < keywords.size() && i < times.size(); ++i) {
            pooled[i].rows = times[i].first;
            pooled[i].query += times[i].second.query;
            pooled[i].shown += times[i].second.shown;
            pooled[i].drawn += times[i].second.drawn;
            pooled[i].whole += times[i].second.whole;
        }
        frames += frameSamples(r.out, QStringLiteral("frame"));
        paints += frameSamples(r.out, QStringLiteral("paint"));
    }

    const QString db = QDir(storage).filePath(QStringLiteral("app/2014/_database/orv-db.db"));
    const QString shell = sqliteShell();
    std::printf("%s\n", qPrintable(name));
    bool met = true;
    for (int i = 0; i < keywords.size(); ++i) {
        const Times &t = pooled[i];
        SearchQuery::Filters filters;
        filters.keyword = keywords[i];
        const SearchQuery::Statement whole = SearchQuery::search(filters);
        const SearchQuery::Statement first = SearchQuery::firstRows(whole, SearchPanel::FIRST_ROWS);
        const ShellTimes shellFirst =
            shell.isEmpty() ? ShellTimes{} : shellMs(shell, db, first, scratch);
        // The whole answer is read after the first rows, unless those were all.
        double shellWhole = shellFirst.paused;
        if (!shell.isEmpty() && t.rows >= SearchPanel::FIRST_ROWS && shellWhole >= 0) {
            const double rest = shellMs(shell, db, whole, scratch).paused;
            shellWhole = rest >= 0 ? shellWhole + rest : -1;
        }
        const double query = percentile(t.query, 0.5);
        const double drawn = percentile(t.drawn, 0.5);
        const double wholeMs = percentile(t.whole, 0.5);
        const double ratio = shellFirst.paused > 0 ? query / shellFirst.paused : -1;
        std::printf("  %-12s rows %5d  query %6.2f ms  shown %6.2f ms  drawn %6.2f ms  "
                    "sqlite3 %6.2f ms (warm %5.2f)  query/sqlite3 %5.2f  whole %6.2f ms  "
                    "sqlite3 %6.2f ms",
                    qPrintable(QLatin1Char('"') + keywords[i] + QLatin1Char('"')), t.rows, query,
                    percentile(t.shown, 0.5), drawn, shellFirst.paused, shellFirst.warm, ratio,
                    wholeMs, shellWhole);
        if (judged) {
            const bool ok = drawn <= kGoalDrawnMs && ratio >= 0 && ratio <= kGoalRatio;
            met = met && ok;
            std::printf("  (goals drawn <= %.0f ms, ratio <= %.0f: %s)", kGoalDrawnMs, kGoalRatio,
                        ok ? "met" : "MISSED");
        }
        std::printf("\n");
    }
    const double p95 = percentile(frames, 0.95);
    std::printf("  results flung under the bar: frame p50 %5.2f ms  p95 %5.2f ms  max %5.2f ms "
                "over %lld frames  (goal p95 <= %.0f ms: %s)\n",
                percentile(frames, 0.5), p95, percentile(frames, 1.0),
                static_cast<long long>(frames.size()), kGoalFrameP95Ms,
                p95 <= kGoalFrameP95Ms ? "met" : "MISSED");
    std::printf("  %-28s paint p50 %5.2f ms  p95 %5.2f ms\n", "", percentile(paints, 0.5),
                percentile(paints, 0.95));
    std::fflush(stdout);
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    std::printf("search at 1024x768, %d processors, %d runs pooled (medians)\n", kCpus, kRuns);
    if (sqliteShell().isEmpty())
        std::printf(
            "no sqlite3 shell found: the yardstick is left out (scripts/setup installs it)\n");
    // Keywords: a city written with an entity, a common word, a play system with an
    // ampersand, a word no design has, and the start of design numbers.
    const QStringList keywords{QStringLiteral("montreal"), QStringLiteral("park"),
                               QStringLiteral("net & rope"), QStringLiteral("zzqx")};
    QString error;
    const QString large = BenchCatalogue::largeAppDir(10000, &error);
    if (large.isEmpty()) {
        std::printf("no catalogue of 10,000 designs: %s\n", qPrintable(error));
        return 1;
    }
    const bool ok =
        measure(QStringLiteral("sample (48 designs)"), QStringLiteral("sample"),
                BenchCatalogue::sampleAppDir(), keywords + QStringList{QStringLiteral("3013")},
                false, scratch.path()) &&
        measure(QStringLiteral("10,000 designs"), QStringLiteral("large"), large,
                keywords + QStringList{QStringLiteral("b0004")}, true, scratch.path());
    return ok ? 0 : 1;
}
