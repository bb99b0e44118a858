/*
 * Drives an UpdateManager through an UpdateFixture that each test builds for itself, which gives
 * access to the stored settings, the packaged, device and server folders, the server process and
 * the list of emitted events. A test fills the store and the folders first and calls manager()
 * afterwards, because construction already reads the store. Two kinds of time run side by side:
 * Clock stands still until it is advanced, while network replies need a running event loop, in
 * waitForEvent, waitIdle or QTest::qWait. The usual path is checkForUpdate, sendComparison, the
 * prompt and then startFilesUpdate. The results are judged by the order of events, the files on
 * the device, the last update time and whether the device is still kept awake.
 */
#include "platform/systemservices.h"
#include "updatefixture.h"

#include <QSignalSpy>
#include <QTcpServer>

// The update manager against the real content server: when a check runs, the version
// gate, the steps of the comparison reply, the content update with its chains, the
// single-file path and the ending operations. The clock is manual, so the five-day rule
// and the ten-second time-out are stepped through exactly.
class TestUpdateManager : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests and takes the rows for a test from the slot of the
    // same name with _data appended. Both names have to change together, or the test loses its
    // rows and its QFETCH lines fail.
    void constructionKeepsTheBookkeeping();
    void dueRule_data();
    void dueRule();
    void failedComparisonEndsTenSecondsAfterItWasSent();
    void versionGate_data();
    void versionGate();
    void replySteps_data();
    void replySteps();
    void lastCallDecidesWhetherTheReplyIsForced();
    void contentUpdateFetchesEveryListedFile_data();
    void contentUpdateFetchesEveryListedFile();
    void failedFilesEndTheUpdateAndComeBack();
    void noCheckStartsWhileAnUpdateRuns();
    void singleFile_data();
    void singleFile();
    void refusedSingleFiles_data();
    void refusedSingleFiles();
    void delayAndHide_data();
    void delayAndHide();

private:
    // Later than the packaged content's date in March 2016, so a file served with this date counts
    // as changed.
    static QDateTime serverDate() { return QDateTime(QDate(2020, 6, 1), QTime(12, 0)); }
    // A day is 86400000 ms. The result is relative to the manual clock, so two calls in one test
    // give the same value only while the clock has not been advanced between them.
    static qint64 daysAgo(qint64 days) { return Clock::now() - days * 86400000; }
    // Writes FOLDER/FILE on the server, dated after the packaged content's fixed date.
    static void serve(UpdateFixture &f, const QString &file, int size, int seed)
    {
        // QVERIFY returns from the function it stands in, so a failed write is recorded and leaves
        // this helper, while the calling test runs on. The macro's plain return is also why the
        // helper is void.
        QVERIFY(f.server().write(file, ContentTreeFixture::bytes(size, seed), serverDate()));
    }
    // Runs a forced check up to its prompt.
    static bool checkUntilPrompt(UpdateFixture &f)
    {
        // Returns bool instead of using QVERIFY, so that the caller can wrap the call and stop its
        // own test on failure. The wait for the prompt starts only if the comparison was sent.
        f.manager()->checkForUpdate(true);
        return f.sendComparison() && f.waitForEvent(UpdaterEvent::UPDATE_ALERT);
    }
};

void TestUpdateManager::constructionKeepsTheBookkeeping()
{
    UpdateFixture f(UpdateFixture::Platform::Android);
    QVERIFY(f.packaged().write("100/a.jpg", "a"));
    QVERIFY(f.packaged().write("_database/orv-db.db", "db"));
    // The old version, the last update and the stale baseline must all be in place before
    // manager() is first called, since construction is what compares the versions and clears them.
    f.store()->setText("appVersion", "0.9");
    f.setLastUpdate(daysAgo(1));
    f.store()->setItem("baseFilesArray", "{\"stale\":{}}");

    // Another version forgets the baseline and the last update, then lists the packaged tree.
    UpdateManager *manager = f.manager();
    QCOMPARE(f.store()->text("appVersion"), Settings::current().version);
    QVERIFY(!f.lastUpdate());
    QVERIFY(!manager->folders().contains("stale"));
    // The files were written a moment ago, yet they are listed with one fixed date. The date
    // therefore comes from the inventory and not from the file system.
    QCOMPARE(manager->folders().value("100").value("a.jpg"), QString("2016-03-11 00:00:00"));
    QVERIFY(manager->folders().value("_database").contains("orv-db.db"));
    QVERIFY(QFileInfo(f.sandbox().storageDir() + "/app/2014").isDir());
    QVERIFY(!manager->offlineMode()); // absent counts as off
    const auto stored = f.store()->item("baseFilesArray");
    // Leaves the test when nothing was stored, so the dereference on the next line has a value.
    QVERIFY(stored);
    QCOMPARE(ContentInventory::fromJson(*stored), std::optional(manager->folders()));

    // The same version loads the stored baseline instead of listing again.
    UpdateManager::destroyInstance();
    // The old instance is destroyed before the store is changed, so that the next manager() call
    // constructs a new one from these values. No packaged folder is called "remembered", so
    // finding it as the only key proves that the tree was not listed again.
    f.store()->setItem("baseFilesArray", "{\"remembered\":{\"x.jpg\":\"2016-03-11 00:00:00\"}}");
    f.store()->setBoolean("offline_mode", true);
    manager = f.manager();
    QCOMPARE(manager->folders().keys(), QStringList{"remembered"});
    QVERIFY(manager->offlineMode());
}

// The limit is exclusive: 5 days are 432000000 ms, and a check at exactly that age does not run,
// while one at 432000001 ms does. A frequency of 1 hour replaces the five days, so 61 minutes
// (3660000 ms) are enough and 59 minutes (3540000 ms) are not.
void TestUpdateManager::dueRule_data()
{
    QTest::addColumn<qint64>("ago"); // -1: no last update
    QTest::addColumn<bool>("force");
    QTest::addColumn<double>("freqHours"); // -1: not set
    QTest::addColumn<bool>("runs");
    const qint64 hour = 3600000;
    QTest::newRow("4 days 23 hours") << 4 * 24 * hour + 23 * hour << false << -1.0 << false;
    QTest::newRow("exactly 5 days") << qint64(432000000) << false << -1.0 << false;
    QTest::newRow("5 days and 1 ms") << qint64(432000001) << false << -1.0 << true;
    QTest::newRow("first run") << qint64(-1) << false << -1.0 << true;
    QTest::newRow("forced") << qint64(60000) << true << -1.0 << true;
    QTest::newRow("hourly, 61 minutes") << 61 * 60000LL << false << 1.0 << true;
    QTest::newRow("hourly, 59 minutes") << 59 * 60000LL << false << 1.0 << false;
    // A negative age puts the last update two hours ahead of the clock. The value is -7200000, so
    // it cannot be mistaken for the marker -1.
    QTest::newRow("postponed into the future") << -2 * hour << false << -1.0 << false;
}

void TestUpdateManager::dueRule()
{
    QFETCH(qint64, ago);
    QFETCH(bool, force);
    QFETCH(double, freqHours);
    QFETCH(bool, runs);
    UpdateFixture f; // nothing listens at the server address
    // For -1 nothing is written, which leaves the last update absent, as on a first run.
    if (ago != -1)
        f.setLastUpdate(Clock::now() - ago);
    if (freqHours >= 0) {
        // The map is read, extended and written back whole, so the other settings in it survive.
        QVariantMap data = DataStore::getMap("update_data");
        data.insert("app_update_freq_hours", freqHours);
        DataStore::set("update_data", data);
    }
    // No event loop runs between this call and the comparisons. A due check must therefore have
    // announced itself, become busy and taken the wake lock by the time the call returns, although
    // no server will answer it.
    f.manager()->checkForUpdate(force);
    QCOMPARE(f.events().contains(UpdaterEvent::UPDATE_CHECKING), runs);
    QCOMPARE(f.manager()->isBusy(), runs);
    QCOMPARE(SystemServices::instance()->isKeptAwake(), runs);
}

// A failed comparison is reported in two stages: UPDATE_FAILED as soon as the request fails, and
// UPDATE_IO_ERROR only when the time-out counted from sending has passed. Until then the manager
// stays busy.
void TestUpdateManager::failedComparisonEndsTenSecondsAfterItWasSent()
{
    UpdateFixture f; // nothing listens: every request fails at once
    UpdateManager *manager = f.manager();
    manager->checkForUpdate(false); // the first run is forced
    QTest::qWait(300);              // the version request fails; the gate counts as passed
    Clock::advance(UpdateManager::COMPARISON_DELAY_MS);
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_FAILED));
    // Waiting for the event runs the event loop but does not move the manual clock, so this is
    // still the moment at which the comparison was sent.
    const qint64 sent = Clock::now();
    QVERIFY(!f.events().contains(UpdaterEvent::UPDATE_IO_ERROR));
    QVERIFY(manager->isBusy());
    // Stops one millisecond short of the time-out, 9999 ms of the ten seconds, and the next step
    // adds the last one. This pins the limit exactly.
    Clock::advance(UpdateManager::COMPARISON_TIMEOUT_MS - 1);
    QVERIFY(!f.events().contains(UpdaterEvent::UPDATE_IO_ERROR));
    Clock::advance(1);
    QCOMPARE(f.events(), (QStringList{UpdaterEvent::UPDATE_CHECKING, UpdaterEvent::UPDATE_FAILED,
                                      UpdaterEvent::UPDATE_IO_ERROR}));
    // A failed check writes the last update too, with the time at which it ended. That is why the
    // unforced check below finds no time elapsed and does not start.
    QCOMPARE(f.lastUpdate(), std::optional(sent + UpdateManager::COMPARISON_TIMEOUT_MS));
    QVERIFY(!manager->isBusy());
    QVERIFY(!SystemServices::instance()->isKeptAwake());
    // The first run is over: an unforced check waits for the interval again.
    manager->checkForUpdate(false);
    QCOMPARE(f.events().count(UpdaterEvent::UPDATE_CHECKING), 1);
}

// The required major version has to equal the application's: 2 and 0 are both refused, so it is no
// minimum. A server error or a reply that is not the expected metadata does not refuse anything,
// and the check goes on.
void TestUpdateManager::versionGate_data()
{
    QTest::addColumn<QStringList>("serverOptions");
    QTest::addColumn<bool>("refused");
    QTest::newRow("version 1") << QStringList() << false;
    QTest::newRow("version 2") << QStringList{"--major-version-required", "2"} << true;
    QTest::newRow("version 0") << QStringList{"--major-version-required", "0"} << true;
    QTest::newRow("HTML page served as success")
        << QStringList{"--fault-status", "200:/metadata.json"} << false;
    QTest::newRow("server error") << QStringList{"--fault-status", "500:/metadata.json"} << false;
}

void TestUpdateManager::versionGate()
{
    QFETCH(QStringList, serverOptions);
    QFETCH(bool, refused);
    UpdateFixture f;
    // The two databases differ in their title, so an installation by a refused check would show up
    // in designTitle() at the end.
    QVERIFY(f.openDeviceDatabase("old"));
    f.writeServerDatabase("new", serverDate());
    QVERIFY(f.startServer(serverOptions));
    f.markCheck();
    f.manager()->checkForUpdate(true);
    if (!refused) {
        // For the rows that pass, it is enough that the comparison can be sent; what follows the
        // reply is covered by replySteps.
        QVERIFY(f.sendComparison());
        return;
    }
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_APP_ALERT));
    // The check is over: no comparison, the last update written, and the database of a
    // server that wants another version is not installed.
    QCOMPARE(f.lastUpdate(), std::optional(Clock::now()));
    QVERIFY(f.waitIdle());
    // Both kinds of time pass before the log is read, since the absence of a comparison means
    // something only after a pending one had its chance to go out.
    Clock::advance(1000);
    QTest::qWait(200);
    QVERIFY(!f.process().accessLog().contains("POST /compareFilesController.php"));
    QCOMPARE(f.events(),
             (QStringList{UpdaterEvent::UPDATE_CHECKING, UpdaterEvent::UPDATE_APP_ALERT}));
    QCOMPARE(f.designTitle(), QString("old"));
    QVERIFY(!SystemServices::instance()->isKeptAwake());
}

// Each row gives the exact event sequence and whether a file that exists only on the device is
// removed. Rows ending in NO_UPDATE keep that file. With changed files it is removed in every row,
// even where no prompt appears, so deletion does not wait for the user, while the download does.
void TestUpdateManager::replySteps_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<int>("changedFiles");
    QTest::addColumn<bool>("databaseNewer");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("deletes");
    using E = UpdaterEvent;
    // Every first check installs the server's database (nothing to compare it with yet),
    // before the comparison goes out.
    const QStringList refresh{E::UPDATE_CHECKING, E::DATABASE_UPDATE, E::UPDATE_COMPLETED};
    QTest::newRow("filecount 1 with a database: no update, no deletion")
        << true << false << 0 << true << refresh + QStringList{E::NO_UPDATE} << false;
    QTest::newRow("filecount 0 with deletions: nothing deleted")
        << true << false << 0 << false << refresh + QStringList{E::NO_UPDATE} << false;
    QTest::newRow("unforced, offline mode off: deletions only")
        << false << false << 3 << false << refresh << true;
    QTest::newRow("forced: offered")
        << true << false << 3 << false << refresh + QStringList{E::UPDATE_ALERT} << true;
    QTest::newRow("offline mode on: offered")
        << false << true << 3 << false << refresh + QStringList{E::UPDATE_ALERT} << true;
}

void TestUpdateManager::replySteps()
{
    QFETCH(bool, force);
    QFETCH(bool, offline);
    QFETCH(int, changedFiles);
    QFETCH(bool, databaseNewer);
    QFETCH(QStringList, events);
    QFETCH(bool, deletes);
    // Every file carries the last update's time.
    UpdateFixture f(UpdateFixture::Platform::Android);
    // A last update has to exist here, because a first run is treated as forced and the unforced
    // rows would then get a prompt. It is also old enough for the unforced checks to be due.
    f.setLastUpdate(QDateTime(QDate(2019, 1, 1), QTime(0, 0)).toMSecsSinceEpoch());
    f.store()->setBoolean("offline_mode", offline);
    QVERIFY(f.packaged().write("100/same.jpg", "same"));
    QVERIFY(f.server().write("100/same.jpg", "same", UpdateFixture::longAgo()));
    for (int i = 0; i < changedFiles; ++i) {
        QVERIFY(f.packaged().write(QString("100/changed%1.jpg").arg(i), "old"));
        // Each file is one byte larger than the one before, so the expected total below depends on
        // every file being counted.
        serve(f, QString("100/changed%1.jpg").arg(i), 1000 + i, i);
    }
    QVERIFY(f.storage().write("100/extra.jpg", "only on the device"));
    QVERIFY(f.openDeviceDatabase("old"));
    f.writeServerDatabase("new", databaseNewer ? serverDate() : UpdateFixture::longAgo());
    QVERIFY(f.startServer());

    UpdateManager *manager = f.manager();
    manager->checkForUpdate(force);
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_COMPLETED)); // the refresh
    f.requests();
    QVERIFY(f.sendComparison());
    QVERIFY(f.waitIdle());
    // Gives late events time to arrive, since the list is compared as a whole and an extra event
    // must fail the test.
    QTest::qWait(100);
    QCOMPARE(f.events(), events);
    QCOMPARE(QFile::exists(f.storageFile("100/extra.jpg")), !deletes);
    // Nothing but the database is fetched before the user's Continue.
    for (const QString &request : f.requests())
        QVERIFY2(!request.contains("changed"), qPrintable(request));
    // The list of changed files is kept even in the unforced row that shows no prompt.
    QCOMPARE(manager->updateData()->files.size(), changedFiles);
    // The sizes are 1000 + i, so three files make 1000 + 1001 + 1002 = 3003, and the formula gives
    // 3000 + 3 * 2 / 2 = 3003. The constant 3000 fits three files only; a row with another
    // non-zero count needs a different formula. Without changed files, a newer database still
    // counts with the size from the reply.
    QCOMPARE(manager->fileBytesToDownload(),
             changedFiles ? 3000 + changedFiles * (changedFiles - 1) / 2
                          : (databaseNewer ? manager->updateData()->size : 0));
    QVERIFY(f.lastUpdate());
    QCOMPARE(f.designTitle(), QString("new"));
    QVERIFY(!SystemServices::instance()->isKeptAwake());
}

// A second call during a running check starts no new one but replaces its force flag. The last
// update is a day old, so only the force of the first call lets the check start. The unforced
// second call then suppresses the prompt, although the reply lists a file that could be offered.
void TestUpdateManager::lastCallDecidesWhetherTheReplyIsForced()
{
    UpdateFixture f(UpdateFixture::Platform::Android);
    f.setLastUpdate(daysAgo(1));
    serve(f, "100/new.jpg", 500, 1);
    QVERIFY(f.startServer());
    UpdateManager *manager = f.manager();
    manager->checkForUpdate(true);
    // The dialog is hidden and a screen change asks again before the reply has come.
    manager->hideUpdate();
    manager->checkForUpdate(false);
    QCOMPARE(f.events().count(UpdaterEvent::UPDATE_CHECKING), 1);
    QVERIFY(f.sendComparison());
    QVERIFY(f.waitIdle());
    QVERIFY(!f.events().contains(UpdaterEvent::UPDATE_ALERT));
    QCOMPARE(manager->updateData()->files.size(), 1);
}

// The rows show one chain per folder up to three chains. Files of one folder share a chain, so
// five files in f1 still give one.
void TestUpdateManager::contentUpdateFetchesEveryListedFile_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("chains");
    QTest::newRow("5 files in one folder: one chain")
        << QStringList{"f1/a.jpg", "f1/b.jpg", "f1/c.jpg", "f1/d.jpg", "f1/e.jpg"} << 1;
    QTest::newRow("4 folders: 3 chains")
        << QStringList{"f1/a.jpg", "f2/b.jpg", "f3/c.mp4", "f3/d.pdf", "f4/e.jpg"} << 3;
    QTest::newRow("2 folders: 2 chains") << QStringList{"f1/a.jpg", "f2/b.jpg"} << 2;
}

void TestUpdateManager::contentUpdateFetchesEveryListedFile()
{
    QFETCH(QStringList, files);
    QFETCH(int, chains);
    UpdateFixture f;
    for (int i = 0; i < files.size(); ++i)
        serve(f, files.at(i), 20000 + 1000 * i, i);
    // Slow files, so the chains are still at work when they are counted.
    QVERIFY(f.startServer({"--fault-stall", "150:/app/2014/f*"}));
    UpdateManager *manager = f.manager();
    QVERIFY(checkUntilPrompt(f));
    // Drops the events of the check, so that the counts below belong to the download alone.
    f.events().clear();

    manager->startFilesUpdate();
    // These values are read before the event loop runs again, so no file can have arrived yet: all
    // chains are present and the progress is still 0.
    QVERIFY(manager->updating());
    QCOMPARE(manager->activeChains(), chains);
    QCOMPARE(manager->progressPercent(), 0);
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_COMPLETED));
    // Leaves time for a second UPDATE_COMPLETED, which the count below would then catch.
    QTest::qWait(200);
    QStringList folders;
    for (const QString &file : files)
        folders << file.section('/', 0, 0);
    folders.removeDuplicates();
    // The start is announced per folder and not per chain. The row with four folders expects four
    // starts from three chains, as a chain that is done with its folder takes on the one left
    // over.
    QCOMPARE(f.events().count(UpdaterEvent::UPDATE_STARTED), folders.size());
    QCOMPARE(f.events().count(UpdaterEvent::UPDATE_COMPLETED), 1);
    QCOMPARE(f.events().last(), UpdaterEvent::UPDATE_COMPLETED);
    // A progress after each file but the last, whose arrival ends the update.
    QVERIFY(f.events().count(UpdaterEvent::UPDATE_PROGRESS) >= files.size() - 1);
    for (const QString &file : files)
        QCOMPARE(UpdateFixture::sha256Of(f.storageFile(file)),
                 UpdateFixture::sha256Of(f.server().pathOf(file)));
    // The complete list is compared, so a missing file and an additional one both fail. The lambda
    // sorts a copy, because the stored files are expected in sorted order whereas the rows need
    // not be.
    QCOMPARE(f.storedFiles(true), [&] {
        QStringList sorted = files;
        sorted.sort();
        return sorted;
    }());
    QVERIFY(!manager->updating());
    QCOMPARE(manager->failedFileCount(), 0);
    QCOMPARE(manager->progressPercent(), 100);
    QCOMPARE(f.lastUpdate(), std::optional(Clock::now()));
    QVERIFY(!SystemServices::instance()->isKeptAwake());
}

// Files that fail do not abort the update. It ends with UPDATE_COMPLETED, and failedFileCount()
// tells how many are missing. The progress counts failed files as handled, so it reaches 100 with
// only two of four files stored.
void TestUpdateManager::failedFilesEndTheUpdateAndComeBack()
{
    UpdateFixture f(UpdateFixture::Platform::Android);
    serve(f, "f1/a.jpg", 3000, 1);
    serve(f, "f1/b.jpg", 3000, 2);
    serve(f, "f2/c.jpg", 3000, 3);
    serve(f, "f2/d.jpg", 3000, 4);
    QVERIFY(f.startServer({"--fault-status", "500:/app/2014/f2/*"}));
    UpdateManager *manager = f.manager();
    QVERIFY(checkUntilPrompt(f));
    manager->startFilesUpdate();
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_COMPLETED));
    QVERIFY(f.waitIdle());
    QCOMPARE(manager->failedFileCount(), 2);
    QCOMPARE(f.events().count(UpdaterEvent::UPDATE_COMPLETED), 1);
    QCOMPARE(f.storedFiles(true), (QStringList{"f1/a.jpg", "f1/b.jpg"}));
    QCOMPARE(manager->progressPercent(), 100);

    // The next check offers the two again, and they land once the server serves them.
    QVERIFY(f.restartServer());
    // Drops the prompt and the completion of the first round, so that the ones awaited below come
    // from the second.
    f.events().clear();
    f.markCheck();
    QVERIFY(checkUntilPrompt(f));
    QStringList offered;
    for (const ComparisonReply::File &file : manager->updateData()->files)
        offered << file.folder + "/" + file.name;
    // Only the two missing files are listed; those of f1 arrived in the first round and are not
    // fetched twice.
    QCOMPARE(offered, (QStringList{"f2/c.jpg", "f2/d.jpg"}));
    manager->startFilesUpdate();
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_COMPLETED));
    // The count belongs to one update and starts again from zero with the next.
    QCOMPARE(manager->failedFileCount(), 0);
    QCOMPARE(f.storedFiles(true), (QStringList{"f1/a.jpg", "f1/b.jpg", "f2/c.jpg", "f2/d.jpg"}));
}

void TestUpdateManager::noCheckStartsWhileAnUpdateRuns()
{
    UpdateFixture f;
    serve(f, "f1/a.jpg", 3000, 1);
    serve(f, "f1/b.jpg", 3000, 2);
    // Holds the files back, so that the update is certainly still running when the check is
    // requested.
    QVERIFY(f.startServer({"--fault-stall", "300:/app/2014/f1/*"}));
    UpdateManager *manager = f.manager();
    QVERIFY(checkUntilPrompt(f));
    manager->startFilesUpdate();
    // A copy of the list as it stands now. The forced call must add nothing to it, so even force
    // does not get past a running update.
    const QStringList before = f.events();
    manager->checkForUpdate(true);
    QCOMPARE(f.events(), before);
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_COMPLETED));
    QCOMPARE(manager->filesDownloaded(), 2);
    QCOMPARE(f.storedFiles(), (QStringList{"f1/a.jpg", "f1/b.jpg"}));
}

void TestUpdateManager::singleFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("stored");
    QTest::newRow("on the server") << "videos/clip.mp4" << true;
    QTest::newRow("missing on the server") << "videos/none.mp4" << false;
}

// A single file takes two calls: downloadFile() accepts the address and announces UPDATE_FILE, and
// startFileDownload() fetches it after the user agrees.
void TestUpdateManager::singleFile()
{
    QFETCH(QString, file);
    QFETCH(bool, stored);
    UpdateFixture f;
    // A day in the past tells the two outcomes apart: success moves the last update to the
    // present, failure leaves it where it was.
    f.setLastUpdate(daysAgo(1));
    serve(f, "videos/clip.mp4", 200000, 5);
    QVERIFY(f.startServer());
    UpdateManager *manager = f.manager();
    // True for the missing file as well, since only the address is judged here. That the server
    // lacks the file comes out during the download, as UPDATE_IO_ERROR.
    QVERIFY(manager->downloadFile(f.serverUrl(file)));
    QCOMPARE(f.events(), QStringList{UpdaterEvent::UPDATE_FILE});
    QVERIFY(!QFile::exists(f.storageFile(file))); // nothing fetched before Continue
    manager->startFileDownload();
    using E = UpdaterEvent;
    const QString end = stored ? E::UPDATE_COMPLETED : E::UPDATE_IO_ERROR;
    QVERIFY(f.waitForEvent(end));
    QVERIFY(f.waitIdle());
    QCOMPARE(f.events().first(2), (QStringList{E::UPDATE_FILE, E::UPDATE_STARTED}));
    QCOMPARE(f.events().last(), end);
    QCOMPARE(QFile::exists(f.storageFile(file)), stored);
    QCOMPARE(f.storedFiles(true), stored ? QStringList{file} : QStringList());
    if (stored) {
        QCOMPARE(UpdateFixture::sha256Of(f.storageFile(file)),
                 UpdateFixture::sha256Of(f.server().pathOf(file)));
        // The next unforced check is a full interval away.
        QCOMPARE(f.lastUpdate(), std::optional(Clock::now()));
    } else {
        QVERIFY(!manager->failureReason().isEmpty());
        QCOMPARE(f.lastUpdate(), std::optional(daysAgo(1)));
    }
}

// Accepted is only the content server's own scheme, host and port, followed by the content root,
// one folder and one plain file name. SERVER and PORT are placeholders, because the port is known
// only once the server runs.
void TestUpdateManager::refusedSingleFiles_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("another host") << "http://elsewhere.example:PORT/app/2014/videos/clip.mp4";
    QTest::newRow("another port") << "http://127.0.0.1:1/app/2014/videos/clip.mp4";
    // Resolved step by step, this path leaves videos, 2014 and app and ends at /secret.
    QTest::newRow("climbing out") << "SERVER/app/2014/videos/../../../secret";
    // %2e is an encoded dot, so the path means videos/../../secret and resolves to /app/secret.
    // The check has to hold for the decoded form too.
    QTest::newRow("encoded climb") << "SERVER/app/2014/videos/%2e%2e/%2e%2e/secret";
    QTest::newRow("outside the content root") << "SERVER/config/case_studies.csv";
    QTest::newRow("the database") << "SERVER/app/2014/_database/orv-db.db";
    QTest::newRow("deeper than a folder") << "SERVER/app/2014/videos/x/clip.mp4";
    QTest::newRow("a hidden name") << "SERVER/app/2014/videos/.clip.mp4.part";
    QTest::newRow("with a query") << "SERVER/app/2014/videos/clip.mp4?x=1";
    QTest::newRow("https") << "https://127.0.0.1:PORT/app/2014/videos/clip.mp4";
}

void TestUpdateManager::refusedSingleFiles()
{
    QFETCH(QString, url);
    UpdateFixture f;
    // The file named in most of the rows does exist, so those refusals come from the address and
    // not from a missing file.
    serve(f, "videos/clip.mp4", 2000, 5);
    QVERIFY(f.startServer());
    url.replace("SERVER", "http://127.0.0.1:" + QString::number(f.process().port()));
    url.replace("PORT", QString::number(f.process().port()));
    QVERIFY(!f.manager()->downloadFile(url));
    QVERIFY(f.events().isEmpty());
    // Without an accepted address there is nothing to start, so the call neither emits an event
    // nor makes the manager busy.
    f.manager()->startFileDownload();
    QVERIFY(f.events().isEmpty());
    QVERIFY(!f.manager()->isBusy());
}

// Closing writes a last update that lies ahead by the delay, which pushes the next unforced check
// back by the same amount: with 2 hours it comes after the interval plus 7200000 ms. A setting of
// 0 is not the same as an absent one, which gives 4 hours, or 14400000 ms. Hiding ignores the
// setting, writes the present time and emits nothing.
void TestUpdateManager::delayAndHide_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<double>("delayHours"); // -1: the setting is absent
    QTest::addColumn<qint64>("lastUpdateAfter");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("close, as the application sets it")
        << "delay" << 0.0 << qint64(0) << QStringList{UpdaterEvent::UPDATE_COMPLETED};
    QTest::newRow("close, no setting: 4 hours")
        << "delay" << -1.0 << qint64(14400000) << QStringList{UpdaterEvent::UPDATE_COMPLETED};
    QTest::newRow("close, 2 hours")
        << "delay" << 2.0 << qint64(7200000) << QStringList{UpdaterEvent::UPDATE_COMPLETED};
    QTest::newRow("hide") << "hide" << 2.0 << qint64(0) << QStringList();
}

void TestUpdateManager::delayAndHide()
{
    QFETCH(QString, action);
    QFETCH(double, delayHours);
    QFETCH(qint64, lastUpdateAfter);
    QFETCH(QStringList, events);
    UpdateFixture f;
    QVariantMap data = DataStore::getMap("update_data");
    // The negative marker removes the key instead of being stored, since the default applies only
    // when the key is absent.
    if (delayHours < 0)
        data.remove("app_update_delay_hours");
    else
        data.insert("app_update_delay_hours", delayHours);
    DataStore::set("update_data", data);
    if (action == "delay")
        f.manager()->delayUpdate();
    else
        f.manager()->hideUpdate();
    QCOMPARE(f.lastUpdate(), std::optional(Clock::now() + lastUpdateAfter));
    QCOMPARE(f.events(), events);
}

// Provides an application object and event loop without a GUI, which is enough for sockets and
// timers. The moc file is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestUpdateManager)
#include "tst_updatemanager.moc"
