/*
 * Drives the update manager against a content server started with a chosen fault, then checks what
 * the device's storage holds. Each case prepares an old database on the device and a new one on
 * the server, adds content files where it needs them, and starts the server. It then takes the
 * manager through the database refresh, the comparison and, if files are offered, the download.
 * The database and the content files are judged separately, since either can fail while the other
 * succeeds. Names beginning with a dot, such as .part and .etag files, are working files and
 * appear only in storedFiles(true).
 */
#include "update/fileloader.h"
#include "updatefixture.h"

#include <QProcess>
#include <QStorageInfo>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

// A server that fails in the ways real ones do, against the real manager: each case ends
// with the update over (nothing left "updating"), the old database open and usable, and
// no half-written file where path resolution would find it. Interrupted downloads resume.
class TestUpdateFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void databaseFaultsKeepTheOldDatabase_data();
    void databaseFaultsKeepTheOldDatabase();
    void interruptedDatabaseResumes();
    void unchangedDatabaseCostsA304();
    void comparisonFaultsEndWithTheTimeOut_data();
    void comparisonFaultsEndWithTheTimeOut();
    void lateReplyIsStillActedUpon();
    void contentFaultsEndTheUpdate_data();
    void contentFaultsEndTheUpdate();
    void interruptedFileResumes();
    void failedWritesLeaveNothingBehind();
    void tooLittleSpaceFailsBeforeDownloading();

private:
    static QDateTime serverDate() { return QDateTime(QDate(2020, 6, 1), QTime(12, 0)); }
    // An Android device on its first check: every file it holds carries the fixed date,
    // so the server's files dated 2020 are offered.
    static void prepare(UpdateFixture &f)
    {
        // A failed check in these static helpers returns from the helper alone; the calling test
        // is marked as failed but goes on with its next line.
        QVERIFY(f.openDeviceDatabase("old"));
        f.writeServerDatabase("new", serverDate());
    }
    static void serve(UpdateFixture &f, const QString &file, int size, int seed)
    {
        QVERIFY(f.server().write(file, ContentTreeFixture::bytes(size, seed), serverDate()));
    }
    // Every visible file in storage is complete: the server's copy, or the database.
    static void noHalfFiles(UpdateFixture &f)
    {
        for (const QString &file : f.storedFiles()) {
            // Opening the database rewrites its file, so its digest can differ from the server's
            // even when it is complete.
            if (file == "_database/orv-db.db")
                continue;
            QCOMPARE(UpdateFixture::sha256Of(f.storageFile(file)),
                     UpdateFixture::sha256Of(f.server().pathOf(file)));
        }
    }
    static void updateIsOver(UpdateFixture &f)
    {
        // The wait comes first because the two flags are read just once. They are separate states:
        // after a bad comparison reply the manager stays busy until the time-out.
        QVERIFY(f.waitIdle());
        QVERIFY(!f.manager()->updating());
        QVERIFY(!f.manager()->isBusy());
    }

    int _savedTimeout = 0;
};

void TestUpdateFaults::init()
{
    // Runs before each data row, and cleanup after it even when the row failed, so a time-out
    // shortened for one row does not reach the next.
    _savedTimeout = FileLoader::defaultTimeout();
}

void TestUpdateFaults::cleanup()
{
    FileLoader::setDefaultTimeout(_savedTimeout);
}

void TestUpdateFaults::databaseFaultsKeepTheOldDatabase_data()
{
    QTest::addColumn<QStringList>("fault");
    // Tells whether a hidden .part file must remain. It does when the body broke off after 5000
    // bytes, and not when the status or content was wrong, the body was empty or the transfer
    // timed out.
    QTest::addColumn<bool>("resumable");
    const QString db = "/app/2014/_database/*";
    QTest::newRow("reset in the middle")
        << QStringList{"--fault-reset-after", "5000:" + db} << true;
    QTest::newRow("truncated") << QStringList{"--fault-truncate", "5000:" + db} << true;
    QTest::newRow("HTML page served as success")
        << QStringList{"--fault-status", "200:" + db} << false;
    QTest::newRow("server error") << QStringList{"--fault-status", "500:" + db} << false;
    // The stall has to outlast the time-out, which the test lowers to 400 ms for this row.
    QTest::newRow("stalled past the time-out")
        << QStringList{"--fault-stall", "1500:" + db} << false;
    QTest::newRow("empty body") << QStringList{"--fault-truncate", "0:" + db} << false;
}

void TestUpdateFaults::databaseFaultsKeepTheOldDatabase()
{
    QFETCH(QStringList, fault);
    QFETCH(bool, resumable);
    if (fault.first() == "--fault-stall")
        FileLoader::setDefaultTimeout(400); // a transfer that makes no progress for 400 ms fails
    UpdateFixture f(UpdateFixture::Platform::Android);
    prepare(f);
    // Taken after prepare() has opened the database, as opening rewrites the file; from here on
    // not one byte may change.
    const QByteArray before = UpdateFixture::sha256Of(f.sandbox().storedDb());
    QVERIFY(f.startServer(fault));
    f.manager()->checkForUpdate(true);
    QVERIFY(f.sendComparison());
    QVERIFY(f.waitForEvent(UpdaterEvent::NO_UPDATE)); // the database was all there was
    updateIsOver(f);
    // The next checks are about things that must not happen, so a late event gets a moment to show
    // itself.
    QTest::qWait(100);
    QVERIFY(!f.events().contains(UpdaterEvent::DATABASE_UPDATE));
    QCOMPARE(f.designTitle(), QString("old"));
    QCOMPARE(UpdateFixture::sha256Of(f.sandbox().storedDb()), before);
    QCOMPARE(f.storedFiles(), QStringList{"_database/orv-db.db"});
    // What a break leaves is hidden and kept only when it can be resumed.
    const QStringList hidden = f.storedFiles(true);
    QCOMPARE(hidden.contains("_database/.orv-db.db.part"), resumable);
    QVERIFY(!hidden.contains("_database/.orv-db.db.checked"));
}

void TestUpdateFaults::interruptedDatabaseResumes()
{
    UpdateFixture f(UpdateFixture::Platform::Android);
    prepare(f);
    // Not listed by the comparison: only the refresh fetches it.
    f.writeServerDatabase("new", UpdateFixture::longAgo());
    // The database must be larger than 8192 bytes, or the reset would not interrupt it.
    QVERIFY(f.startServer({"--fault-reset-after", "8192:/app/2014/_database/*"}));
    f.manager()->checkForUpdate(true);
    QVERIFY(f.sendComparison());
    updateIsOver(f);
    // Everything that arrived before the reset is kept, so the second check can go on from byte
    // 8192.
    QCOMPARE(QFileInfo(f.storageFile("_database/.orv-db.db.part")).size(), 8192);

    QVERIFY(f.restartServer());
    // The result is dropped on purpose: reading the requests also empties the list, so the later
    // look at it sees only the second check.
    f.requests();
    f.markCheck();
    f.manager()->checkForUpdate(true);
    QVERIFY(f.waitForEvent(UpdaterEvent::DATABASE_UPDATE));
    QCOMPARE(f.designTitle(), QString("new"));
    // Only the rest was asked for.
    const QStringList requests = f.requests();
    // 206 is the answer to a range request; a 200 would mean the download had begun again from the
    // first byte.
    QVERIFY2(requests.contains("GET /app/2014/_database/orv-db.db 206"),
             qPrintable(requests.join('\n')));
    // The exact list also shows that the .part file is gone once the database is installed.
    QCOMPARE(f.storedFiles(true),
             (QStringList{"_database/.orv-db.db.etag", "_database/orv-db.db"}));
}

void TestUpdateFaults::unchangedDatabaseCostsA304()
{
    // Three checks on one device: the first installs the new database, the second gets a 304 and
    // leaves it alone, and the third finds another file in its place and gets a full 200.
    UpdateFixture f(UpdateFixture::Platform::Android);
    prepare(f);
    QVERIFY(f.startServer());
    f.manager()->checkForUpdate(true);
    // The refresh brings the database without the comparison, which is sent afterwards to let the
    // check finish.
    QVERIFY(f.waitForEvent(UpdaterEvent::DATABASE_UPDATE));
    QVERIFY(f.sendComparison());
    updateIsOver(f);
    QCOMPARE(f.designTitle(), QString("new"));

    // Opening rewrote the stored file, so its own digest no longer matches: the ETag it
    // was installed with is what the server compares.
    f.events().clear();
    f.requests();
    f.markCheck();
    f.manager()->checkForUpdate(true);
    QVERIFY(f.sendComparison());
    updateIsOver(f);
    QVERIFY(f.requests().contains("GET /app/2014/_database/orv-db.db 304"));
    QVERIFY(!f.events().contains(UpdaterEvent::DATABASE_UPDATE));
    QCOMPARE(f.designTitle(), QString("new"));

    // A packaged copy written over it (a new application version) is not that file: the
    // next refresh fetches the database again.
    Database::close();
    // The connection must have let go of the file before it is replaced; otherwise it could go on
    // using the removed one.
    QVERIFY(Database::waitForIdle());
    // QFile::copy does not overwrite an existing file, so the stored one has to go first.
    QFile::remove(f.sandbox().storedDb());
    QFile::copy(f.sandbox().packagedDb(), f.sandbox().storedDb());
    QVERIFY(f.sandbox().openDatabase());
    QCOMPARE(f.designTitle(), QString("old"));
    f.events().clear();
    f.requests();
    f.markCheck();
    f.manager()->checkForUpdate(true);
    QVERIFY(f.waitForEvent(UpdaterEvent::DATABASE_UPDATE));
    // A 304 here would leave the device with the old rows, so the recorded ETag must not be used
    // for a file it was not installed with.
    QVERIFY(f.requests().contains("GET /app/2014/_database/orv-db.db 200"));
    QCOMPARE(f.designTitle(), QString("new"));
}

void TestUpdateFaults::comparisonFaultsEndWithTheTimeOut_data()
{
    QTest::addColumn<QStringList>("fault");
    const QString compare = "/compareFilesController.php";
    QTest::newRow("garbage JSON") << QStringList{"--fault-garbage-json"};
    QTest::newRow("server error") << QStringList{"--fault-status", "500:" + compare};
    QTest::newRow("HTML page served as success") << QStringList{"--fault-status", "200:" + compare};
}

void TestUpdateFaults::comparisonFaultsEndWithTheTimeOut()
{
    QFETCH(QStringList, fault);
    UpdateFixture f(UpdateFixture::Platform::Android);
    prepare(f);
    serve(f, "100/a.jpg", 2000, 1);
    QVERIFY(f.startServer(fault));
    f.manager()->checkForUpdate(true);
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_COMPLETED)); // the refresh
    QVERIFY(f.sendComparison());
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_FAILED));
    // A bad reply does not end the check. The failure is announced while the manager stays busy,
    // and only the time-out, reached by moving the clock instead of waiting, closes it with
    // UPDATE_IO_ERROR.
    QVERIFY(f.manager()->isBusy());
    Clock::advance(UpdateManager::COMPARISON_TIMEOUT_MS);
    QCOMPARE(f.events().last(), UpdaterEvent::UPDATE_IO_ERROR);
    updateIsOver(f);
    // A check that ended in an error still sets the time of the last update.
    QCOMPARE(f.lastUpdate(), std::optional(Clock::now()));
    QVERIFY(!QFile::exists(f.storageFile("100/a.jpg")));
}

void TestUpdateFaults::lateReplyIsStillActedUpon()
{
    UpdateFixture f(UpdateFixture::Platform::Android);
    prepare(f);
    serve(f, "100/a.jpg", 2000, 1);
    // Gives the late reply a removal to carry out, besides the one file it offers.
    QVERIFY(f.storage().write("100/gone.jpg", "the server no longer has it"));
    QVERIFY(f.startServer({"--fault-stall", "1500:/compareFilesController.php"}));
    f.manager()->checkForUpdate(true);
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_COMPLETED)); // the refresh
    QVERIFY(
        QTest::qWaitFor([&] { return f.process().accessLog().contains("GET /metadata.json"); }));
    QTest::qWait(30);
    // The clock moves in two steps: past the delay, so that the comparison goes out, then past the
    // time-out while the server still stalls. The real pause between them, 200 ms, must stay well
    // below the stall of 1500.
    Clock::advance(UpdateManager::COMPARISON_DELAY_MS);
    QTest::qWait(200); // the comparison is on its way and stalls
    Clock::advance(UpdateManager::COMPARISON_TIMEOUT_MS);
    QCOMPARE(f.events().last(), UpdaterEvent::UPDATE_IO_ERROR);
    // Real time again: the reply arrives after the check was given up, and the longer wait covers
    // the rest of the stall.
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_ALERT, 5000));
    QVERIFY(!QFile::exists(f.storageFile("100/gone.jpg")));
    QCOMPARE(f.manager()->updateData()->files.size(), 1);
}

void TestUpdateFaults::contentFaultsEndTheUpdate_data()
{
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<bool>("resumable");
    // Only f2 is affected, so the three files in f1 and f3 must arrive whole and exactly one
    // failure is counted.
    const QString files = "/app/2014/f2/*";
    QTest::newRow("status 500") << QStringList{"--fault-status", "500:" + files} << false;
    QTest::newRow("reset in the middle")
        << QStringList{"--fault-reset-after", "5000:" + files} << true;
    QTest::newRow("truncated") << QStringList{"--fault-truncate", "5000:" + files} << true;
    QTest::newRow("HTML page served as success")
        << QStringList{"--fault-status", "200:" + files} << false;
    QTest::newRow("stalled past the time-out")
        << QStringList{"--fault-stall", "1500:" + files} << false;
}

void TestUpdateFaults::contentFaultsEndTheUpdate()
{
    QFETCH(QStringList, fault);
    QFETCH(bool, resumable);
    if (fault.first() == "--fault-stall")
        FileLoader::setDefaultTimeout(400); // a transfer that makes no progress for 400 ms fails
    UpdateFixture f(UpdateFixture::Platform::Android);
    prepare(f);
    serve(f, "f1/a.jpg", 20000, 1);
    serve(f, "f1/b.jpg", 20000, 2);
    serve(f, "f2/c.mp4", 40000, 3);
    serve(f, "f3/d.pdf", 20000, 4);
    // The packaged copy that a half file would shadow.
    QVERIFY(f.packaged().write("f2/c.mp4", "packaged clip"));
    QVERIFY(f.startServer(fault));
    f.manager()->checkForUpdate(true);
    QVERIFY(f.sendComparison());
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_ALERT));
    // The database refresh announces UPDATE_COMPLETED too. Without clearing, the count of one
    // below would not be that of the content download alone.
    f.events().clear();
    f.manager()->startFilesUpdate();
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_COMPLETED));
    updateIsOver(f);
    QTest::qWait(100);
    QCOMPARE(f.events().count(UpdaterEvent::UPDATE_COMPLETED), 1);
    QCOMPARE(f.manager()->failedFileCount(), 1);
    // f2/c.mp4 is absent, so nothing in storage hides the packaged clip.
    QCOMPARE(f.storedFiles(),
             (QStringList{"_database/orv-db.db", "f1/a.jpg", "f1/b.jpg", "f3/d.pdf"}));
    noHalfFiles(f);
    QCOMPARE(f.storedFiles(true).contains("f2/.c.mp4.part"), resumable);
    QCOMPARE(f.designTitle(), QString("new"));
}

void TestUpdateFaults::interruptedFileResumes()
{
    UpdateFixture f(UpdateFixture::Platform::Android);
    prepare(f);
    serve(f, "f2/c.mp4", 300000, 3);
    QVERIFY(f.startServer({"--fault-reset-after", "100000:/app/2014/f2/*"}));
    f.manager()->checkForUpdate(true);
    QVERIFY(f.sendComparison());
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_ALERT));
    f.manager()->startFilesUpdate();
    updateIsOver(f);
    QCOMPARE(f.manager()->failedFileCount(), 1);
    // Of 300000 bytes 100000 are kept, which leaves 200000 for the second round to request.
    QCOMPARE(QFileInfo(f.storageFile("f2/.c.mp4.part")).size(), 100000);

    QVERIFY(f.restartServer());
    f.events().clear();
    f.requests();
    f.markCheck();
    f.manager()->checkForUpdate(true);
    QVERIFY(f.sendComparison());
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_ALERT));
    f.manager()->startFilesUpdate();
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_COMPLETED));
    updateIsOver(f);
    QCOMPARE(f.manager()->failedFileCount(), 0);
    QVERIFY(f.requests().contains("GET /app/2014/f2/c.mp4 206"));
    // The digest covers the whole file, so it also proves that the kept part and the resumed rest
    // were joined correctly.
    noHalfFiles(f);
    QVERIFY(!f.storedFiles(true).contains("f2/.c.mp4.part"));
}

void TestUpdateFaults::failedWritesLeaveNothingBehind()
{
    // Writes past 128 KiB fail as on a full disk (EFBIG in place of ENOSPC), for this
    // process only: the server was started before the limit.
    UpdateFixture f(UpdateFixture::Platform::Android);
    prepare(f);
    serve(f, "f1/small.jpg", 20000, 1);
    serve(f, "f2/large.mp4", 400000, 2);
    QVERIFY(f.startServer());
    // By default this signal ends the process; when it is ignored, the write fails with EFBIG and
    // the manager can handle the error.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit limit = saved;
    // The limit is 131072 bytes: the 20000-byte file fits, the 400000-byte one does not. Only the
    // soft limit is lowered, so it can be raised again without privileges.
    limit.rlim_cur = 128 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    f.manager()->checkForUpdate(true);
    QVERIFY(f.sendComparison());
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_ALERT));
    f.manager()->startFilesUpdate();
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_COMPLETED));
    updateIsOver(f);
    setrlimit(RLIMIT_FSIZE, &saved);
    QCOMPARE(f.manager()->failedFileCount(), 1);
    // Unlike a broken connection, a failed write leaves no .part file for f2/large.mp4.
    QCOMPARE(f.storedFiles(true),
             (QStringList{"_database/.orv-db.db.etag", "_database/orv-db.db", "f1/small.jpg"}));
    noHalfFiles(f);
}

void TestUpdateFaults::tooLittleSpaceFailsBeforeDownloading()
{
    UpdateFixture f(UpdateFixture::Platform::Android);
    // The content folder of storage on a small file system of its own.
    const QString root = f.sandbox().storageDir() + "/app/2014";
    QDir().mkpath(root);
    // Mounted before prepare(), so the stored database lies on it too. It holds 262144 bytes:
    // either 150000-byte file would fit an empty one, but the two together need 300000.
    if (::mount("tmpfs", QFile::encodeName(root).constData(), "tmpfs", 0, "size=256k") != 0)
        QSKIP("mounting a small tmpfs needs privileges this run does not have");
    // Declared after the fixture, so it runs before the fixture is destroyed, also when a check
    // fails. The database and the manager are shut down first, since both may have files open on
    // the mount.
    const auto unmount = qScopeGuard([&] {
        Database::close();
        Database::waitForIdle();
        UpdateManager::destroyInstance();
        ::umount2(QFile::encodeName(root).constData(), MNT_DETACH);
    });
    prepare(f);
    serve(f, "f1/a.mp4", 150000, 1);
    serve(f, "f2/b.mp4", 150000, 2);
    QVERIFY(f.startServer());
    f.manager()->checkForUpdate(true);
    QVERIFY(f.sendComparison());
    QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_ALERT));
    // The refresh must be finished before the requests are emptied, or its own traffic could be
    // taken for a content download.
    QVERIFY(f.waitIdle());
    f.events().clear();
    f.requests();
    f.manager()->startFilesUpdate();
    // Compared without waiting: the refusal has to come from within startFilesUpdate() itself, as
    // the only event.
    QCOMPARE(f.events(), QStringList{UpdaterEvent::UPDATE_IO_ERROR});
    QVERIFY(f.manager()->failureReason().contains("space"));
    QVERIFY(!f.manager()->updating());
    // Time for a wrongly started download to reach the server before its requests are read.
    QTest::qWait(100);
    QVERIFY(f.requests().isEmpty());
    QCOMPARE(f.storedFiles(), QStringList{"_database/orv-db.db"});
}

// No screen is created here, so an application object without a GUI is enough to run the event
// loop.
QTEST_GUILESS_MAIN(TestUpdateFaults)
#include "tst_updatefaults.moc"
