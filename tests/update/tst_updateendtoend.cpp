#include "catalogue/explorepanel.h"
#include "nginxfront.h"
#include "platform/stage.h"
#include "updatefixture.h"

#include <QGraphicsView>
#include <QProcess>

// The whole update of a real sample catalogue, with the application's manager, database
// connection and explore screen, from the real content server on 127.0.0.1. The server's
// tree is the device's catalogue with some files changed, some removed, one design's
// folder added from a second sample and a new database. After the update the device
// holds exactly the server's files, the new database is open and the explore list shows
// it; a second check finds nothing and fetches no database (304). The same again through
// nginx configured by the deployment's site file, which serves the files itself and
// passes the version gate and the comparison to the server.
class TestUpdateEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void updateBringsTheDeviceToTheServersContent_data();
    void updateBringsTheDeviceToTheServersContent();

private:
    static bool runTool(const QStringList &arguments)
    {
        QProcess tool;
        tool.start(qEnvironmentVariable("CORVELLA_BINARY_DIR") + "/tools/content/corvella-content",
                   arguments);
        return tool.waitForFinished(120000) && tool.exitCode() == 0;
    }
    static bool copyTree(const QString &from, const QString &to, const QDateTime &modified)
    {
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = to + file.mid(from.size());
            QDir().mkpath(QFileInfo(target).path());
            if (!QFile::copy(file, target))
                return false;
            QFile copy(target);
            if (!copy.open(QIODevice::ReadWrite) ||
                !copy.setFileTime(modified, QFileDevice::FileModificationTime))
                return false;
        }
        return true;
    }
    static QStringList filesBelow(const QString &root)
    {
        QStringList files;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(root.size() + 1);
        files.sort();
        return files;
    }
    static QStringList pagingIds()
    {
        QStringList ids;
        for (const QVariant &row : DataStore::getList("caseStudiesSwipeGroupAll"))
            ids << row.toMap().value("design_id").toString();
        ids.sort();
        ids.removeDuplicates(); // a design can be in more than one section
        return ids;
    }

    QTemporaryDir _samples;
};

void TestUpdateEndToEnd::initTestCase()
{
    QVERIFY(_samples.isValid());
    for (const QString &seed : QStringList{"2016", "7"}) {
        const QString out = _samples.filePath(seed);
        QVERIFY(runTool({"sample", "--designs", "6", "--seed", seed, out}));
        QVERIFY(runTool({"import", out}));
    }
}

void TestUpdateEndToEnd::updateBringsTheDeviceToTheServersContent_data()
{
    QTest::addColumn<bool>("throughNginx");
    QTest::newRow("content server") << false;
    QTest::newRow("nginx in front") << true;
}

void TestUpdateEndToEnd::updateBringsTheDeviceToTheServersContent()
{
    QFETCH(bool, throughNginx);
    if (throughNginx && !NginxFront::available())
        QSKIP("nginx is not installed");
    // Android dates every file with the last update, so the first check offers whatever
    // the server changed after the packaged content's date.
    UpdateFixture f(UpdateFixture::Platform::Android);
    const QString device = _samples.filePath("2016") + "/app/2014";
    const QString other = _samples.filePath("7") + "/app/2014";
    const QString packaged = f.sandbox().appDir() + "/app/2014";
    const QString served = f.server().root() + "/app/2014";
    const QDateTime old(QDate(2015, 1, 1), QTime(0, 0));
    const QDateTime changed(QDate(2020, 6, 1), QTime(12, 0));
    QVERIFY(copyTree(device, packaged, old));
    QVERIFY(copyTree(device, served, old));

    // Some files changed, some removed, one design's folder added from the other sample.
    const QStringList pictures = [&] {
        QStringList jpgs;
        for (const QString &file : filesBelow(served))
            if (file.endsWith(".jpg") && !file.startsWith("_"))
                jpgs << file;
        return jpgs;
    }();
    QVERIFY(pictures.size() > 12);
    for (int i = 0; i < 5; ++i)
        QVERIFY(f.server().write(pictures.at(i), ContentTreeFixture::bytes(30000 + i, 90 + i),
                                 changed));
    // Two were fetched by an earlier update and are gone from the server now; one is
    // packaged, and the packaged copy cannot be removed.
    for (int i = 5; i < 7; ++i) {
        QVERIFY(f.storage().write(pictures.at(i), "an earlier download"));
        QVERIFY(QFile::remove(served + "/" + pictures.at(i)));
    }
    QVERIFY(QFile::remove(served + "/" + pictures.at(7)));
    const QString addedFolder = [&] {
        for (const QString &file : filesBelow(other))
            if (!file.startsWith("_") && !file.startsWith("defaults"))
                return file.section('/', 0, 0);
        return QString();
    }();
    QVERIFY(!addedFolder.isEmpty());
    QVERIFY(!QFileInfo::exists(served + "/" + addedFolder));
    QVERIFY(copyTree(other + "/" + addedFolder, served + "/" + addedFolder, changed));

    // The new database: one design fewer, one renamed.
    const QString serverDb = served + "/_database/orv-db.db";
    const QVariantList ids =
        SqliteFiles::query(serverDb, "SELECT design_id FROM case_studies ORDER BY design_id");
    QVERIFY(ids.size() == 6);
    const QString dropped = ids.first().toMap().value("design_id").toString();
    const QString renamed = ids.last().toMap().value("design_id").toString();
    {
        QProcess sqlite;
        sqlite.start("sqlite3",
                     {serverDb, QString("DELETE FROM case_studies WHERE design_id = '%1'; "
                                        "UPDATE case_studies SET design_title = 'Renamed' "
                                        "WHERE design_id = '%2';")
                                    .arg(dropped, renamed)});
        QVERIFY(sqlite.waitForFinished(10000) && sqlite.exitCode() == 0);
        f.server().setModified("_database/orv-db.db", changed);
    }

    QVERIFY(f.sandbox().openDatabase());
    Stage stage(QSize(1024, 768));
    stage.setTickerRunning(false);
    QGraphicsView *view = stage.createView();
    view->show();
    auto *explore = new ExplorePanel;
    explore->setParentItem(stage.root());
    QVERIFY(QTest::qWaitFor([explore] { return explore->isReady(); }, 10000));
    QCOMPARE(pagingIds().size(), 6);

    QVERIFY(f.startServer());
    NginxFront nginx;
    QTemporaryDir nginxDir;
    if (throughNginx) {
        QVERIFY(nginx.start(f.server().root(), f.process().port(), nginxDir.path()));
        f.setDomain(QStringLiteral("127.0.0.1:%1").arg(nginx.port()));
    }
    // The file requests, from whichever answered them.
    const auto fileRequests = [&] { return throughNginx ? nginx.requests() : f.requests(); };
    UpdateManager *manager = f.manager();
    manager->checkForUpdate(false); // the first run is forced
    QVERIFY(f.sendComparison());
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_ALERT));
    QVERIFY(f.waitIdle());
    manager->startFilesUpdate();
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_COMPLETED, 30000));
    QVERIFY(f.waitIdle());
    QCOMPARE(manager->failedFileCount(), 0);
    QVERIFY(f.events().contains(UpdaterEvent::DATABASE_UPDATE));

    // Every file of the server is on the device, stored or packaged, byte for byte...
    for (const QString &file : filesBelow(served)) {
        const QString stored = f.storageFile(file);
        const QString local = QFileInfo::exists(stored) ? stored : packaged + "/" + file;
        if (file == "_database/orv-db.db")
            continue; // opening it rewrote it; its rows are compared below
        QVERIFY2(UpdateFixture::sha256Of(local) == UpdateFixture::sha256Of(served + "/" + file),
                 qPrintable(file));
    }
    for (int i = 0; i < 5; ++i)
        QVERIFY(f.storedFiles().contains(pictures.at(i)));
    QVERIFY(!f.storedFiles().filter(addedFolder + "/").isEmpty());
    QVERIFY(!QFileInfo::exists(f.storageFile(pictures.at(5))));
    QVERIFY(!QFileInfo::exists(f.storageFile(pictures.at(6))));
    // ... and storage holds nothing the server does not have.
    for (const QString &file : f.storedFiles())
        QVERIFY2(QFileInfo::exists(served + "/" + file), qPrintable(file));
    QCOMPARE(f.storedFiles(true).filter(QRegularExpression("/\\.")),
             QStringList{"_database/.orv-db.db.etag"});

    // The new database is open and the explore list was rebuilt from it.
    QVERIFY(QTest::qWaitFor([] { return pagingIds().size() == 5; }, 10000));
    QVERIFY(!pagingIds().contains(dropped));
    QString title;
    Database::executeSQL("SELECT design_title FROM case_studies WHERE design_id = ?",
                         [&title](const SQLResult &r) {
                             title = r.rows().value(0).toMap().value("design_title").toString();
                         },
                         {}, {renamed});
    QVERIFY(Database::waitForIdle());
    QCOMPARE(title, QString("Renamed"));

    // A second check finds nothing to do and fetches no database.
    f.events().clear();
    fileRequests();
    f.markCheck();
    manager->checkForUpdate(true);
    QVERIFY(f.sendComparison());
    QVERIFY(f.waitForEvent(UpdaterEvent::NO_UPDATE));
    QVERIFY(f.waitIdle());
    const QStringList requests = fileRequests();
    QVERIFY2(requests.contains("GET /app/2014/_database/orv-db.db 304"),
             qPrintable(requests.join('\n')));
    QCOMPARE(requests.filter("GET /app/2014/").size(), 1);
    QVERIFY(!f.events().contains(UpdaterEvent::DATABASE_UPDATE));
    delete explore;
}

QTEST_MAIN(TestUpdateEndToEnd)
#include "tst_updateendtoend.moc"
