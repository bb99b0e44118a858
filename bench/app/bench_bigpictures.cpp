// Hostile content in the whole application, pinned to two processors: how much memory
// and time pictures far larger than the screen cost, and how long markup nested a
// thousand deep holds up the case study.
//
// - The sample catalogue as it is: the baseline.
// - The same catalogue with each of its 48 tile pictures replaced by a 5000 by 5000
//   JPEG: the explore list is walked to its end and back, so every tile decodes. Goal:
//   peak memory at most 200 MB.
// - 200 featured slides (the sample's slide pictures under 200 names): the band loads
//   them all and is paged through twenty of them.
// - One component of a design whose text is a table nested 1000 deep: the time from the
//   tap on the components button until the script runs on. Goal: within 1 s.
//
// The catalogues are made once per build from the sample catalogue (links to its files,
// one 5000-by-5000 JPEG encoded and copied under each tile's name).

#include "apprun.h"
#include "benchcatalogue.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sqlite3.h>

namespace {
constexpr int kCpus = 2;
constexpr qint64 kGoalPeakKb = 200 * 1024;
constexpr qint64 kGoalComponentsMs = 1000;
constexpr int kBigSide = 5000;
constexpr int kSlides = 200;
constexpr int kTableDepth = 1000;
constexpr int kSettleMs = 1500;
const QString kDatabase = QStringLiteral("app/2014/_database/orv-db.db");

bool exec(const QString &dbPath, const QString &sql, QString *error)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(dbPath).constData(), &db) != SQLITE_OK) {
        *error = QStringLiteral("cannot open %1").arg(dbPath);
        sqlite3_close(db);
        return false;
    }
    char *message = nullptr;
    const bool ok =
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok)
        *error = QString::fromUtf8(message ? message : "sqlite error");
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
}

QString quoted(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// A copy of the sample's application folder in which every file is a link to the
// sample's, except the database, which is a copy; folders are real, so single files can
// be replaced. Made again when the sample's database is newer.
QString linkedCopy(const QString &name, bool *fresh, QString *error)
{
    const QString sample = BenchCatalogue::sampleAppDir();
    const QString sampleDb = QDir(sample).filePath(kDatabase);
    if (!QFile::exists(sampleDb)) {
        *error = QStringLiteral("no sample catalogue at %1 (build the sample_catalogue target)")
                     .arg(sample);
        return {};
    }
    const QString out = QDir(buildDir()).filePath(name);
    const QString stamp = QDir(out).filePath(QStringLiteral(".bench-stamp"));
    *fresh = !QFileInfo::exists(stamp) ||
             QFileInfo(stamp).lastModified() < QFileInfo(sampleDb).lastModified();
    if (!*fresh)
        return out;
    QDir(out).removeRecursively();
    const QDir root(QDir(sample).filePath(QStringLiteral("app")));
    QList<QString> folders{QString()};
    while (!folders.isEmpty()) {
        const QString rel = folders.takeFirst();
        const QDir from(root.filePath(rel));
        QDir().mkpath(QDir(out).filePath(QStringLiteral("app/") + rel));
        for (const QFileInfo &entry :
             from.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot)) {
            const QString entryRel =
                rel.isEmpty() ? entry.fileName() : rel + '/' + entry.fileName();
            if (entry.isDir())
                folders.append(entryRel);
            else
                QFile::link(entry.absoluteFilePath(),
                            QDir(out).filePath(QStringLiteral("app/") + entryRel));
        }
    }
    const QString outDb = QDir(out).filePath(kDatabase);
    QFile::remove(outDb);
    if (!QFile::copy(sampleDb, outDb)) {
        *error = QStringLiteral("cannot copy %1").arg(sampleDb);
        return {};
    }
    QFile::setPermissions(outDb, QFile::ReadOwner | QFile::WriteOwner);
    return out;
}

void stampDone(const QString &dir)
{
    QFile stamp(QDir(dir).filePath(QStringLiteral(".bench-stamp")));
    stamp.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

// A photograph-like picture: gradients and noise, so its decode costs what a real one does.
QByteArray bigJpeg()
{
    QImage image(kBigSide, kBigSide, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(rng.bounded(24));
            line[x] = qRgb((x * 255 / kBigSide + noise) & 0xFF, (y * 255 / kBigSide + noise) & 0xFF,
                           (128 + noise) & 0xFF);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

QString bigTilesAppDir(QString *error)
{
    bool fresh = false;
    const QString out = linkedCopy(QStringLiteral("bench-bigpictures-tiles"), &fresh, error);
    if (out.isEmpty() || !fresh)
        return out;
    std::printf("(writing 48 tile pictures of %dx%d into %s, once)\n", kBigSide, kBigSide,
                qPrintable(out));
    std::fflush(stdout);
    const QByteArray jpeg = bigJpeg();
    const QDir content(QDir(out).filePath(QStringLiteral("app/2014")));
    int written = 0;
    for (const QString &folder : content.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString tile = content.filePath(folder + '/' + folder + QStringLiteral("-tile.jpg"));
        if (!QFileInfo(tile).isSymLink())
            continue;
        QFile::remove(tile);
        QFile file(tile);
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) {
            *error = QStringLiteral("cannot write %1").arg(tile);
            return {};
        }
        ++written;
    }
    if (written == 0) {
        *error = QStringLiteral("no tile pictures found in %1").arg(content.path());
        return {};
    }
    stampDone(out);
    return out;
}

QString manySlidesAppDir(QString *error)
{
    bool fresh = false;
    const QString out = linkedCopy(QStringLiteral("bench-bigpictures-slides"), &fresh, error);
    if (out.isEmpty() || !fresh)
        return out;
    const QDir features(QDir(out).filePath(QStringLiteral("app/2014/features")));
    const QStringList slides = features.entryList({QStringLiteral("slide-*.jpg")}, QDir::Files);
    if (slides.isEmpty()) {
        *error = QStringLiteral("no slide pictures in %1").arg(features.path());
        return {};
    }
    // Slide n: the sample's slide n mod its count under a name of its own, featuring the
    // design that slide features.
    QString sql = QStringLiteral("BEGIN; CREATE TEMP TABLE f AS SELECT * FROM features; "
                                 "DELETE FROM features;");
    for (int n = 0; n < kSlides; ++n) {
        const QString source = slides.at(n % slides.size());
        const QString name =
            QStringLiteral("bench-%1-%2").arg(n, 3, 10, QLatin1Char('0')).arg(source);
        QFile::link(QFileInfo(features.filePath(source)).symLinkTarget(), features.filePath(name));
        sql += QStringLiteral("INSERT INTO features (image_url, linked_design_id, sort_order) "
                              "SELECT %1, linked_design_id, %2 FROM f WHERE image_url = %3;")
                   .arg(quoted(QStringLiteral("/app/2014/features/") + name))
                   .arg(n)
                   .arg(quoted(QStringLiteral("/app/2014/features/") + source));
    }
    sql += QStringLiteral("COMMIT;");
    if (!exec(QDir(out).filePath(kDatabase), sql, error))
        return {};
    stampDone(out);
    return out;
}

// The first design's first component becomes a table nested kTableDepth deep.
QString deepTableAppDir(QString *designId, QString *error)
{
    bool fresh = false;
    const QString out = linkedCopy(QStringLiteral("bench-bigpictures-table"), &fresh, error);
    if (out.isEmpty())
        return out;
    *designId = QStringLiteral("30130");
    if (!fresh)
        return out;
    const QString table = QStringLiteral("<table><tr><td>").repeated(kTableDepth) +
                          QStringLiteral("Square Deck") +
                          QStringLiteral("</td></tr></table>").repeated(kTableDepth);
    if (!exec(QDir(out).filePath(kDatabase),
              QStringLiteral("UPDATE components SET component = %1 WHERE id = (SELECT min(id) "
                             "FROM components WHERE linked_design_id = %2);")
                  .arg(quoted(table), quoted(*designId)),
              error))
        return {};
    stampDone(out);
    return out;
}

QStringList appArguments(const QString &appDir, const QString &storage, const QString &script)
{
    return {QStringLiteral("--app-dir"),
            appDir,
            QStringLiteral("--storage-dir"),
            storage,
            QStringLiteral("--screen"),
            QStringLiteral("1024x768"),
            QStringLiteral("--print-opens"),
            QStringLiteral("--no-update-check"),
            QStringLiteral("--timings"),
            QStringLiteral("--script"),
            script};
}

// Runs the script in the application and notes when each line of its output arrived
// and the process's peak resident set. The peak is read from /proc while the program
// runs: the rusage of a child forked from this process would count this process's own
// pages, which are large after drawing the pictures.
struct TimedRun
{
    int exitCode = -1;
    QList<QPair<qint64, QString>> lines;
    QString err;
    qint64 peakRssKb = 0;
    qint64 wallMs = 0;

    qint64 timing(const QString &name) const
    {
        const QRegularExpression line(
            QStringLiteral("^timing: %1 (\\d+) ms$").arg(QRegularExpression::escape(name)),
            QRegularExpression::MultilineOption);
        const auto match = line.match(err);
        return match.hasMatch() ? match.captured(1).toLongLong() : -1;
    }
};

qint64 peakOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

TimedRun runTimed(const QStringList &args, int timeoutMs)
{
    TimedRun run;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    QByteArray pending;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
        pending += process.readAllStandardOutput();
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            run.lines.append({clock.elapsed(), QString::fromUtf8(pending.left(end))});
            pending.remove(0, end + 1);
        }
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        run.peakRssKb = std::max(run.peakRssKb, peakOf(process.processId()));
        if (clock.elapsed() > timeoutMs)
            loop.quit();
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    clock.start();
    // Pinned as the other runs are: exec'd by taskset, so the peak is the application's.
    process.start(
        QStringLiteral("taskset"),
        QStringList{QStringLiteral("-c"), QStringLiteral("0-%1").arg(kCpus - 1), corvellaBinary()} +
            args);
    poll.start(10);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    poll.stop();
    run.wallMs = clock.elapsed();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        run.err = QStringLiteral("still running after %1 ms").arg(timeoutMs);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

bool memoryScene(const QString &label, const QString &appDir, const QStringList &moves,
                 const QString &scratch, bool withGoal)
{
    const QString dir = QDir(scratch).filePath(label.left(12).replace(' ', '-'));
    QStringList lines{QStringLiteral("wait-ready")};
    lines += moves;
    lines << QStringLiteral("wait 300") << QStringLiteral("quit");
    const QString script = writeScript(dir, QStringLiteral("scene.script"), lines);
    const QStringList args =
        appArguments(appDir, QDir(dir).filePath(QStringLiteral("storage")), script);
    // The first run copies the database into the private storage; the second is measured.
    runApp(corvellaBinary(), args, kCpus);
    const TimedRun r = runTimed(args, 120000);
    if (r.exitCode != 0) {
        std::printf("%s: the application failed (exit %d)\n%s\n", qPrintable(label), r.exitCode,
                    qPrintable(r.err.right(2000)));
        return false;
    }
    std::printf("%-34s peak %6.1f MB  explore ready %5lld ms  wall %6lld ms", qPrintable(label),
                r.peakRssKb / 1024.0,
                static_cast<long long>(r.timing(QStringLiteral("explore ready"))),
                static_cast<long long>(r.wallMs));
    if (withGoal)
        std::printf("  (goal peak <= %lld MB: %s)", kGoalPeakKb / 1024,
                    r.peakRssKb <= kGoalPeakKb ? "met" : "MISSED");
    std::printf("\n");
    for (const auto &line : r.lines) {
        if (line.second.startsWith(QLatin1String("explore-browse:")))
            std::printf("%-34s %s\n", "", qPrintable(line.second));
    }
    std::fflush(stdout);
    return true;
}

bool componentsScene(const QString &appDir, const QString &designId, const QString &scratch)
{
    const QString dir = QDir(scratch).filePath(QStringLiteral("table"));
    const QString script =
        writeScript(dir, QStringLiteral("table.script"),
                    {QStringLiteral("wait-ready"), QStringLiteral("open ") + designId,
                     QStringLiteral("wait 500"), QStringLiteral("dialog-state"),
                     QStringLiteral("section components"), QStringLiteral("wait %1").arg(kSettleMs),
                     QStringLiteral("dialog-state"), QStringLiteral("quit")});
    const QStringList args =
        appArguments(appDir, QDir(dir).filePath(QStringLiteral("storage")), script);
    runApp(corvellaBinary(), args, kCpus);
    QList<qint64> times;
    for (int i = 0; i < 3; ++i) {
        // Without a bound on nesting the tap never returns: the run is cut off.
        const TimedRun r = runTimed(args, 60000);
        QList<qint64> marks;
        for (const auto &line : r.lines) {
            if (line.second.startsWith(QLatin1String("dialog:")))
                marks.append(line.first);
        }
        if (r.exitCode != 0 || marks.size() != 2) {
            std::printf("table nested %d deep: the application failed (%s)\n%s\n", kTableDepth,
                        r.exitCode == 0 ? "no marks" : qPrintable(QString::number(r.exitCode)),
                        qPrintable(r.err.right(2000)));
            std::printf("%-34s MISSED (goal <= %lld ms)\n", "components view", kGoalComponentsMs);
            return false;
        }
        // The view is laid out as it opens and during its entrance, which the wait covers;
        // a layout that holds up the application holds up the wait too.
        times.append(marks.at(1) - marks.at(0) - kSettleMs);
    }
    std::sort(times.begin(), times.end());
    const qint64 median = times.at(times.size() / 2);
    std::printf("%-34s tap to shown and settled %5lld ms (median of 3, max %lld ms)  (goal <= %lld "
                "ms: %s)\n",
                qPrintable(QStringLiteral("components, table %1 deep").arg(kTableDepth)),
                static_cast<long long>(median), static_cast<long long>(times.last()),
                static_cast<long long>(kGoalComponentsMs),
                times.last() <= kGoalComponentsMs ? "met" : "MISSED");
    std::fflush(stdout);
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    QString error;
    const QString tiles = bigTilesAppDir(&error);
    const QString slides = tiles.isEmpty() ? QString() : manySlidesAppDir(&error);
    QString designId;
    const QString table = slides.isEmpty() ? QString() : deepTableAppDir(&designId, &error);
    if (table.isEmpty()) {
        std::printf("cannot make the catalogues: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("hostile content at 1024x768, %d processors\n", kCpus);
    const QStringList browse{QStringLiteral("explore-browse 40")};
    QStringList paging{QStringLiteral("wait 3000")};
    for (int i = 0; i < 20; ++i)
        paging << QStringLiteral("key right") << QStringLiteral("wait 400");
    const bool ok = memoryScene(QStringLiteral("sample catalogue, list walked"),
                                BenchCatalogue::sampleAppDir(), browse, scratch.path(), false) &&
                    memoryScene(QStringLiteral("48 tiles of 5000x5000, walked"), tiles, browse,
                                scratch.path(), true) &&
                    memoryScene(QStringLiteral("200 featured slides, 20 paged"), slides, paging,
                                scratch.path(), false) &&
                    componentsScene(table, designId, scratch.path());
    return ok ? 0 : 1;
}
