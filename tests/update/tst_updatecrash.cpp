#include "content/database.h"
#include "platform/securestore.h"
#include "platform/settings.h"
#include "server/contentserverprocess.h"
#include "server/contenttreefixture.h"
#include "support/sqlitefiles.h"
#include "updatefixture.h"

#include <QElapsedTimer>
#include <QProcess>

// A device process killed (SIGKILL) at many points of an update: while the database is
// fetched, checked and swapped in, and while content files are written. After every kill
// the stored database is a working one, the old or the new, and no visible file in
// storage is a partial one that would shadow the packaged copy; the application's own
// start then opens it.
class TestUpdateCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyKillLeavesAWorkingDevice();

private:
    struct Run
    {
        QStringList events;
        QList<qint64> at; // ms after the start, per event
        int exitCode = -1;
        bool killed = false;
    };
    // Kills the helper delayMs after it printed afterEvent (never, with an empty event).
    Run runHelper(const QString &root, const QString &afterEvent = {}, qint64 delayMs = 0);
    void makeDevice(const QString &root);
    void checkDevice(const QString &root, const Run &run);

    static QString helper()
    {
        return qEnvironmentVariable("CORVELLA_BINARY_DIR") + "/tests/update/update_crash_helper";
    }
    static QDateTime serverDate() { return QDateTime(QDate(2020, 6, 1), QTime(12, 0)); }

    QTemporaryDir _dir;
    ContentServerProcess _server;
    QStringList _files;
    int _newTitles = 0;
};

void TestUpdateCrash::initTestCase()
{
    QVERIFY(_dir.isValid());
    QVERIFY2(QFile::exists(helper()), qPrintable(helper()));
    ContentTreeFixture served(_dir.filePath("server"));
    for (int folder = 1; folder <= 4; ++folder) {
        for (int i = 0; i < 2; ++i)
            _files << QString("f%1/picture%2.jpg").arg(folder).arg(i);
    }
    for (int i = 0; i < _files.size(); ++i)
        QVERIFY(served.write(_files.at(i), ContentTreeFixture::bytes(300000, i), serverDate()));
    // A database large enough that its download, check and swap take a while.
    const QString db = served.pathOf("_database/orv-db.db");
    QDir().mkpath(QFileInfo(db).path());
    SqliteFiles::create(db, UpdateFixture::catalogueScript("new") +
                                "CREATE TABLE padding (b BLOB);"
                                "INSERT INTO padding VALUES (randomblob(12000000));");
    QVERIFY(served.setModified("_database/orv-db.db", serverDate()));
    // Slow files, so content writes take up a good part of the run.
    QVERIFY(_server.start(served.root(), {"--quiet", "--fault-stall", "40:/app/2014/f*"}));
}

void TestUpdateCrash::makeDevice(const QString &root)
{
    ContentTreeFixture packaged(root + "/app");
    for (const QString &file : _files)
        QVERIFY(packaged.write(file, "the packaged copy"));
    const QString db = packaged.pathOf("_database/orv-db.db");
    QDir().mkpath(QFileInfo(db).path());
    SqliteFiles::create(db, UpdateFixture::catalogueScript("old"));
    const QString stored = root + "/storage/app/2014/_database/orv-db.db";
    QDir().mkpath(QFileInfo(stored).path());
    QVERIFY(QFile::copy(db, stored));
    // As after a first start: the stored copy belongs to this version.
    SecureStore store(root + "/store/store.bin");
    store.setText("appVersion", Settings::current().version);
    store.setText("dbVersion", Settings::current().version);
}

TestUpdateCrash::Run TestUpdateCrash::runHelper(const QString &root, const QString &afterEvent,
                                                qint64 delayMs)
{
    Run run;
    QProcess process;
    process.start(helper(), {"run", root, QString("127.0.0.1:%1").arg(_server.port())});
    if (!process.waitForStarted(10000))
        return run;
    QElapsedTimer clock;
    clock.start();
    QByteArray pending;
    const auto readLines = [&] {
        pending += process.readAllStandardOutput();
        for (int nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1)) {
            const QString line = QString::fromUtf8(pending.left(nl));
            if (line.startsWith("event: ")) {
                run.events << line.mid(7);
                run.at << clock.elapsed();
            }
        }
    };
    while (process.state() == QProcess::Running) {
        const int seen = afterEvent.isEmpty() ? -1 : int(run.events.indexOf(afterEvent));
        if (seen >= 0 && clock.elapsed() >= run.at.at(seen) + delayMs) {
            process.kill(); // SIGKILL
            run.killed = true;
            break;
        }
        process.waitForReadyRead(1);
        readLines();
        if (clock.elapsed() > 30000)
            break;
    }
    process.waitForFinished(10000);
    readLines();
    run.exitCode = run.killed ? -1 : process.exitCode();
    return run;
}

void TestUpdateCrash::checkDevice(const QString &root, const Run &run)
{
    const QString context = QString("killed after [%1]").arg(run.events.join(", "));
    // The stored database, read straight from the file, is complete: old or new.
    const QString db = root + "/storage/app/2014/_database/orv-db.db";
    QVERIFY2(QFileInfo(db).size() > 0, qPrintable(context));
    const QVariantList check = SqliteFiles::query(db, "PRAGMA quick_check");
    QVERIFY2(check.value(0).toMap().value("quick_check").toString() == "ok", qPrintable(context));
    const QString title = SqliteFiles::query(db, "SELECT design_title FROM case_studies")
                              .value(0)
                              .toMap()
                              .value("design_title")
                              .toString();
    QVERIFY2(title == "old" || title == "new", qPrintable(context + ": " + title));
    _newTitles += title == "new" ? 1 : 0;
    if (run.events.contains(UpdaterEvent::DATABASE_UPDATE))
        QVERIFY2(title == "new", qPrintable(context));

    // Every visible content file in storage is the server's whole file.
    const QString storage = root + "/storage/app/2014/";
    for (const QString &file : _files) {
        if (QFileInfo::exists(storage + file))
            QVERIFY2(UpdateFixture::sha256Of(storage + file) ==
                         UpdateFixture::sha256Of(_dir.filePath("server/app/2014/" + file)),
                     qPrintable(context + ": " + file));
    }

    // The application's next start opens it.
    QProcess open;
    open.start(helper(), {"open", root});
    QVERIFY(open.waitForFinished(20000));
    const QString out = QString::fromUtf8(open.readAllStandardOutput()).trimmed();
    QCOMPARE(open.exitCode(), 0);
    QCOMPARE(out, "title: " + title);
}

void TestUpdateCrash::everyKillLeavesAWorkingDevice()
{
    // Two undisturbed runs (the first warms the caches) show how long each part takes.
    Run full;
    for (int i = 0; i < 2; ++i) {
        const QString root = _dir.filePath(QString("whole%1").arg(i));
        makeDevice(root);
        full = runHelper(root);
        QCOMPARE(full.exitCode, 0);
        checkDevice(root, full);
    }
    const auto at = [&full](const QString &event) {
        const int i = full.events.indexOf(event);
        return i < 0 ? qint64(-1) : full.at.at(i);
    };
    const qint64 checking = at(UpdaterEvent::UPDATE_CHECKING);
    const qint64 installed = at(UpdaterEvent::DATABASE_UPDATE);
    const qint64 started = at(UpdaterEvent::UPDATE_STARTED);
    const qint64 completed = full.at.last();
    QVERIFY2(checking >= 0 && installed > checking && started > installed && completed > started,
             qPrintable(full.events.join(", ")));
    qInfo("undisturbed: the database took %lld ms, the content %lld ms", installed - checking,
          completed - started);

    // Kill points spread over the database's download, check and swap, and over the
    // content, each counted from the event that begins it.
    struct Point
    {
        QString after;
        qint64 delay;
    };
    QList<Point> points;
    const int databasePoints = 10, contentPoints = 12;
    for (int i = 0; i < databasePoints; ++i)
        points.append(
            {UpdaterEvent::UPDATE_CHECKING, (installed - checking + 5) * i / databasePoints});
    for (int i = 0; i < contentPoints; ++i)
        points.append({UpdaterEvent::UPDATE_STARTED, (completed - started) * i / contentPoints});

    int duringDatabase = 0, duringContent = 0;
    _newTitles = 0;
    for (int i = 0; i < points.size(); ++i) {
        const QString root = _dir.filePath(QString("kill%1").arg(i));
        makeDevice(root);
        const Run run = runHelper(root, points.at(i).after, points.at(i).delay);
        checkDevice(root, run);
        if (QTest::currentTestFailed())
            return;
        if (!run.killed)
            continue;
        if (!run.events.contains(UpdaterEvent::DATABASE_UPDATE))
            ++duringDatabase;
        if (i == databasePoints - 1)
            qInfo("of the kills during the database, %d left the new one in place", _newTitles);
        else if (run.events.contains(UpdaterEvent::UPDATE_STARTED))
            ++duringContent;
    }
    qInfo("%d kills before the new database was announced, %d during content writes",
          duringDatabase, duringContent);
    QVERIFY(duringDatabase >= 3);
    QVERIFY(duringContent >= 3);
}

QTEST_GUILESS_MAIN(TestUpdateCrash)
#include "tst_updatecrash.moc"
