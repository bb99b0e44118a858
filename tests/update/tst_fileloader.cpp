/*
 * Drives FileLoader against a content server process and checks both what it reports and which
 * files it leaves behind. initTestCase() writes the served tree and starts the server once for the
 * tests to share, while init() gives each run, table rows included, a fresh output folder, so
 * exact file lists can be compared. A test attaches a spy to finished, calls saveTo(), waits in
 * finishesOnce() and then reads the loader's results. The resume test runs its own server, because
 * it needs a broken connection and a file that changes.
 */
#include "server/contentserverprocess.h"
#include "server/contenttreefixture.h"
#include "update/fileloader.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Downloads into files against the real content server: the job's one completion, the
// checks that keep a bad body out of place, and what is left on disk after each outcome.
class TestFileLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void streamsTheBodyIntoTheDestination_data();
    void streamsTheBodyIntoTheDestination();
    void failuresLeaveTheDestinationAlone_data();
    void failuresLeaveTheDestinationAlone();
    void checksKeepABadBodyOut_data();
    void checksKeepABadBodyOut();
    void refusalIsReportedLater();
    void stalledTransferTimesOut();
    void newRequestReplacesTheRunningOne();
    void keepsTheCheckedFileForTheCaller();
    void twoDownloadsOfOneDestinationBothLand();
    void interruptedDownloadResumesOrStartsOver_data();
    void interruptedDownloadResumesOrStartsOver();
    void notModifiedLeavesTheCopyInPlace();

private:
    QString url(const QString &path) const { return _server.baseUrl() + path; }
    // Nothing creates "folder" in advance unless a test does so itself, so a download to a new
    // file also shows that the loader makes the missing directory.
    QString target(const QString &name) const { return _out->filePath("folder/" + name); }
    // Everything in the output folder, hidden files included.
    QStringList filesOut() const
    {
        QStringList files;
        // QDir::Hidden is what brings leftover partial files into the list. The iterator promises
        // no order, hence the sort.
        QDirIterator it(_out->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QFileInfo(it.next()).fileName();
        files.sort();
        return files;
    }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        // The marker keeps a missing file apart from an empty one, which matters where an empty
        // body is expected.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static QByteArray sha256(const QByteArray &data)
    {
        return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
    }
    // Waits for the one completion of loader and checks that no second one follows.
    static bool finishesOnce(FileLoader &loader, QSignalSpy &finished)
    {
        // The signal may have arrived before this call. wait() only notices new ones, so without
        // the first check it would sit out the 10 seconds and fail.
        if (finished.isEmpty() && !finished.wait(10000))
            return false;
        // Runs the event loop a little longer, so that a wrong second signal gets the chance to
        // arrive before the count is taken.
        QTest::qWait(50);
        return finished.count() == 1 && !loader.isLoading();
    }

    QTemporaryDir _dir;
    std::unique_ptr<QTemporaryDir> _out;
    std::unique_ptr<ContentTreeFixture> _tree;
    // Declared last and so destroyed first: the server goes before the folder it serves is
    // removed.
    ContentServerProcess _server;
};

void TestFileLoader::initTestCase()
{
    QVERIFY(_dir.isValid());
    _tree = std::make_unique<ContentTreeFixture>(_dir.path());
    // 3 << 20 is 3 * 1048576 = 3145728 bytes. The tests call bytes() again with the same arguments
    // to get the expected body, so it must return the same data for them.
    QVERIFY(_tree->write("videos/big.mp4", ContentTreeFixture::bytes(3 << 20, 11)));
    // A time the download cannot have by chance: it takes the server's.
    QVERIFY(_tree->write("photos/small.jpg", ContentTreeFixture::bytes(900, 12),
                         QDateTime(QDate(2019, 7, 4), QTime(13, 5, 9), Qt::UTC)));
    QVERIFY(_tree->write("photos/empty.jpg", ""));
    QVERIFY(_server.start(_dir.path()));
}

void TestFileLoader::init()
{
    // Assigning the new folder destroys the old QTemporaryDir, which removes what the previous run
    // left.
    _out = std::make_unique<QTemporaryDir>();
    QVERIFY(_out->isValid());
}

void TestFileLoader::streamsTheBodyIntoTheDestination_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("replacing");
    QTest::newRow("3 MB, new file")
        << "/app/2014/videos/big.mp4" << ContentTreeFixture::bytes(3 << 20, 11) << false;
    QTest::newRow("over an older copy")
        << "/app/2014/photos/small.jpg" << ContentTreeFixture::bytes(900, 12) << true;
    // No options are passed in this test, so an empty body counts as a good one and must replace
    // the older copy with an empty file.
    QTest::newRow("empty body") << "/app/2014/photos/empty.jpg" << QByteArray() << true;
}

void TestFileLoader::streamsTheBodyIntoTheDestination()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(bool, replacing);
    const QString destination = target("file.bin");
    if (replacing) {
        QDir().mkpath(QFileInfo(destination).path());
        // The file is closed at the end of this block, so its text is on disk before the download
        // starts.
        QFile old(destination);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the older copy, longer than some new ones");
    }
    FileLoader loader;
    QSignalSpy finished(&loader, &FileLoader::finished);
    loader.saveTo(QNetworkRequest(QUrl(url(path))), destination);
    QVERIFY(loader.isLoading());
    QCOMPARE(finished.count(), 0); // never from inside the start call
    QCOMPARE(loader.url(), QUrl(url(path)));
    QVERIFY(finishesOnce(loader, finished));
    QCOMPARE(loader.error(), FileLoader::Error::None);
    QCOMPARE(loader.httpStatus(), 200);
    QCOMPARE(loader.fileSize(), qint64(body.size()));
    QCOMPARE(read(destination), body);
    // Nothing but the file: no temporary file is left beside it.
    QCOMPARE(filesOut(), QStringList{"file.bin"});
    // It carries the server's modification time (Last-Modified), to the second.
    const QFileInfo served(_tree->pathOf(path.mid(QString("/app/2014/").size())));
    // HTTP dates carry whole seconds, so a finer comparison could not hold.
    QCOMPARE(QFileInfo(destination).lastModified().toSecsSinceEpoch(),
             served.lastModified().toSecsSinceEpoch());
}

void TestFileLoader::failuresLeaveTheDestinationAlone_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("status");
    QTest::addColumn<FileLoader::Error>("error");
    QTest::newRow("missing file") << "/app/2014/photos/none.jpg" << 404
                                  << FileLoader::Error::HttpStatus;
    QTest::newRow("refused request")
        << "/compareFilesController.php" << 405 << FileLoader::Error::HttpStatus;
    // "CLOSED" is a marker that the test swaps for an address. The status is 0 because no response
    // came that could carry one.
    QTest::newRow("nothing listening") << "CLOSED" << 0 << FileLoader::Error::Network;
}

void TestFileLoader::failuresLeaveTheDestinationAlone()
{
    QFETCH(QString, address);
    QFETCH(int, status);
    QFETCH(FileLoader::Error, error);
    if (address == "CLOSED") {
        // The system picks a free port and the probe gives it up again, which leaves a port number
        // where a connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        address = QString("http://127.0.0.1:%1/app/2014/photos/small.jpg").arg(probe.serverPort());
        probe.close();
    } else {
        address = url(address);
    }
    const QString destination = target("kept.jpg");
    QDir().mkpath(QFileInfo(destination).path());
    QFile old(destination);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    // Closing writes "old" to disk before the loader starts, so the comparison below sees the
    // loader's doing and not a buffer.
    old.close();

    FileLoader loader;
    QSignalSpy finished(&loader, &FileLoader::finished);
    loader.saveTo(QNetworkRequest(QUrl::fromEncoded(address.toUtf8())), destination);
    QVERIFY(finishesOnce(loader, finished));
    QCOMPARE(loader.error(), error);
    QCOMPARE(loader.httpStatus(), status);
    QVERIFY(!loader.errorString().isEmpty());
    QCOMPARE(read(destination), QByteArray("old"));
    // The list includes hidden files, so these failures must not leave a partial file either.
    QCOMPARE(filesOut(), QStringList{"kept.jpg"});
}

void TestFileLoader::checksKeepABadBodyOut_data()
{
    // The same arguments as for small.jpg in initTestCase(), so this is the body the server sends.
    const QByteArray body = ContentTreeFixture::bytes(900, 12);
    QTest::addColumn<QString>("path");
    // A size of -1 and an empty digest each switch their check off. That lets a row fail on one
    // check alone: the wrong digest, for example, comes with the right size of 900.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("sha");
    QTest::addColumn<bool>("allowEmpty");
    QTest::addColumn<FileLoader::Error>("error");
    QTest::newRow("listed size and digest") << "/app/2014/photos/small.jpg" << qint64(900)
                                            << sha256(body) << true << FileLoader::Error::None;
    QTest::newRow("digest in capitals")
        << "/app/2014/photos/small.jpg" << qint64(-1) << sha256(body).toUpper() << true
        << FileLoader::Error::None;
    // The body has 900 bytes, so a difference of a single byte must be enough.
    QTest::newRow("other size") << "/app/2014/photos/small.jpg" << qint64(901) << QByteArray()
                                << true << FileLoader::Error::SizeMismatch;
    QTest::newRow("other digest") << "/app/2014/photos/small.jpg" << qint64(900)
                                  << sha256("something else") << true
                                  << FileLoader::Error::ChecksumMismatch;
    QTest::newRow("empty where refused") << "/app/2014/photos/empty.jpg" << qint64(-1)
                                         << QByteArray() << false << FileLoader::Error::EmptyBody;
}

void TestFileLoader::checksKeepABadBodyOut()
{
    QFETCH(QString, path);
    QFETCH(qint64, size);
    QFETCH(QByteArray, sha);
    QFETCH(bool, allowEmpty);
    QFETCH(FileLoader::Error, error);
    FileLoader::Options options;
    options.expectedSize = size;
    options.expectedSha256 = sha;
    options.allowEmpty = allowEmpty;
    FileLoader loader;
    QSignalSpy finished(&loader, &FileLoader::finished);
    loader.saveTo(QNetworkRequest(QUrl(url(path))), target("checked.jpg"), options);
    QVERIFY(finishesOnce(loader, finished));
    QCOMPARE(loader.error(), error);
    // After a failed check even the hidden files must be gone, since a later download could
    // otherwise resume from a body already found to be wrong.
    QCOMPARE(filesOut(),
             error == FileLoader::Error::None ? QStringList{"checked.jpg"} : QStringList());
}

void TestFileLoader::refusalIsReportedLater()
{
    FileLoader loader;
    QSignalSpy finished(&loader, &FileLoader::finished);
    // There is no destination to write to, yet the outcome still comes through the signal after
    // saveTo() has returned, so a caller handles it like the other outcomes.
    loader.saveTo(QNetworkRequest(QUrl(url("/app/2014/photos/small.jpg"))), QString());
    QCOMPARE(finished.count(), 0);
    QVERIFY(finishesOnce(loader, finished));
    QCOMPARE(loader.error(), FileLoader::Error::Refused);
}

void TestFileLoader::stalledTransferTimesOut()
{
    // A server that accepts and then never answers.
    QTcpServer silent;
    // Listening is enough for the connection to be made. Nothing in the test reads the request or
    // answers it, so the transfer stalls.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QNetworkRequest request(
        QUrl(QString("http://127.0.0.1:%1/app/2014/photos/x.jpg").arg(silent.serverPort())));
    // Qt aborts the transfer after 300 ms without data, far inside the 10 seconds that
    // finishesOnce() waits, so this limit decides the outcome.
    request.setTransferTimeout(300);
    FileLoader loader;
    QSignalSpy finished(&loader, &FileLoader::finished);
    loader.saveTo(request, target("x.jpg"));
    QVERIFY(finishesOnce(loader, finished));
    QCOMPARE(loader.error(), FileLoader::Error::TimedOut);
    QCOMPARE(loader.errorString(), QString("timed out"));
    QCOMPARE(filesOut(), QStringList());
}

void TestFileLoader::newRequestReplacesTheRunningOne()
{
    FileLoader loader;
    QSignalSpy finished(&loader, &FileLoader::finished);
    loader.saveTo(QNetworkRequest(QUrl(url("/app/2014/videos/big.mp4"))), target("big.mp4"));
    // Called before the event loop has run again. The first request is dropped without a
    // completion of its own: two calls, one signal.
    loader.saveTo(QNetworkRequest(QUrl(url("/app/2014/photos/small.jpg"))), target("small.jpg"));
    QCOMPARE(loader.url(), QUrl(url("/app/2014/photos/small.jpg")));
    QVERIFY(finishesOnce(loader, finished));
    // Waits well past the 50 ms of finishesOnce(), so that a late result of the dropped request
    // would still be counted.
    QTest::qWait(300);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(read(target("small.jpg")), ContentTreeFixture::bytes(900, 12));
    QVERIFY(!QFile::exists(target("big.mp4")));
}

void TestFileLoader::keepsTheCheckedFileForTheCaller()
{
    const QString destination = target("orv-db.db");
    QDir().mkpath(QFileInfo(destination).path());
    QFile old(destination);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("live file");
    old.close();
    FileLoader::Options options;
    // With this option the loader stops before the last step: the body is downloaded and checked,
    // but the destination is not touched and the caller finds the file through temporaryPath().
    options.keepTemporary = true;
    FileLoader loader;
    QSignalSpy finished(&loader, &FileLoader::finished);
    loader.saveTo(QNetworkRequest(QUrl(url("/app/2014/photos/small.jpg"))), destination, options);
    QVERIFY(finishesOnce(loader, finished));
    QCOMPARE(loader.error(), FileLoader::Error::None);
    QCOMPARE(read(destination), QByteArray("live file"));
    // The leading dot keeps the file hidden while it waits. Lying in the destination's own folder,
    // it is on the same file system, so the caller can rename it into place without copying.
    QVERIFY(QFileInfo(loader.temporaryPath()).fileName().startsWith('.'));
    QCOMPARE(QFileInfo(loader.temporaryPath()).path(), QFileInfo(destination).path());
    QCOMPARE(read(loader.temporaryPath()), ContentTreeFixture::bytes(900, 12));
}

void TestFileLoader::twoDownloadsOfOneDestinationBothLand()
{
    // The second cannot share the first one's partial file; both still end complete.
    FileLoader first, second;
    QSignalSpy firstDone(&first, &FileLoader::finished);
    QSignalSpy secondDone(&second, &FileLoader::finished);
    const QNetworkRequest request(QUrl(url("/app/2014/videos/big.mp4")));
    first.saveTo(request, target("big.mp4"));
    second.saveTo(request, target("big.mp4"));
    // The second download may end while this waits for the first. Its spy records that, and
    // finishesOnce() looks at the count before it waits.
    QVERIFY(finishesOnce(first, firstDone));
    QVERIFY(finishesOnce(second, secondDone));
    QCOMPARE(first.error(), FileLoader::Error::None);
    QCOMPARE(second.error(), FileLoader::Error::None);
    QCOMPARE(read(target("big.mp4")), ContentTreeFixture::bytes(3 << 20, 11));
    // One name in the list means that both downloads cleared away their own working files.
    QCOMPARE(filesOut(), QStringList{"big.mp4"});
}

void TestFileLoader::interruptedDownloadResumesOrStartsOver_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("status");
    // 206 is the status for part of a file, 200 for a whole one, so the status shows which way the
    // second request went.
    QTest::newRow("same file: only the rest") << false << 206;
    QTest::newRow("changed meanwhile: the whole file") << true << 200;
}

void TestFileLoader::interruptedDownloadResumesOrStartsOver()
{
    QFETCH(bool, changed);
    QFETCH(int, status);
    QTemporaryDir root;
    ContentTreeFixture tree(root.path());
    const QByteArray first = ContentTreeFixture::bytes(500000, 21);
    QVERIFY(tree.write("videos/clip.mp4", first));
    ContentServerProcess server;
    // The connection breaks after 200000 of the 500000 bytes, which makes the size of the partial
    // file below predictable.
    QVERIFY(server.start(root.path(), {"--fault-reset-after", "200000:/app/2014/videos/*"}));
    const QString destination = target("clip.mp4");
    FileLoader loader;
    QSignalSpy finished(&loader, &FileLoader::finished);
    loader.saveTo(QNetworkRequest(QUrl(server.baseUrl() + "/app/2014/videos/clip.mp4")),
                  destination);
    QVERIFY(finishesOnce(loader, finished));
    QCOMPARE(loader.error(), FileLoader::Error::Network);
    // The part that arrived is kept, hidden, with the ETag that guards it.
    QVERIFY(!QFile::exists(destination));
    QCOMPARE(QFileInfo(FileLoader::partialPath(destination)).size(), 200000);
    // A strong ETag begins with a quotation mark, a weak one with W/. HTTP allows only a strong
    // one to guard a range request, since it promises identical bytes.
    QVERIFY(read(FileLoader::partialETagPath(destination)).startsWith('"'));

    // The changed body is still longer than the 200000 bytes kept, so its length alone would not
    // rule out resuming; the stored ETag has to.
    const QByteArray second = changed ? ContentTreeFixture::bytes(400000, 22) : first;
    QVERIFY(tree.write("videos/clip.mp4", second));
    // Started again without the fault option, so that the second attempt can complete.
    QVERIFY(server.start(root.path()));
    // Removes the first completion; otherwise finishesOnce() would take it for the second and
    // return at once.
    finished.clear();
    loader.saveTo(QNetworkRequest(QUrl(server.baseUrl() + "/app/2014/videos/clip.mp4")),
                  destination);
    QVERIFY(finishesOnce(loader, finished));
    QCOMPARE(loader.error(), FileLoader::Error::None);
    QCOMPARE(loader.httpStatus(), status);
    // When resuming, only 500000 - 200000 = 300000 bytes are sent again. For the changed file the
    // kept part is thrown away and the count starts at 0.
    QCOMPARE(loader.resumedFrom(), changed ? 0 : 200000);
    QCOMPARE(read(destination), second);
    // After success both the partial file and its ETag file must be gone.
    QCOMPARE(filesOut(), QStringList{"clip.mp4"});
}

void TestFileLoader::notModifiedLeavesTheCopyInPlace()
{
    const QString destination = target("small.jpg");
    FileLoader loader;
    QSignalSpy finished(&loader, &FileLoader::finished);
    loader.saveTo(QNetworkRequest(QUrl(url("/app/2014/photos/small.jpg"))), destination);
    QVERIFY(finishesOnce(loader, finished));
    const QByteArray etag = loader.etag();
    QVERIFY(!etag.isEmpty());
    QFile copy(destination);
    QVERIFY(copy.open(QIODevice::WriteOnly));
    // Differs from the served body on purpose: if the loader wrote the file again, the comparison
    // below would show it.
    copy.write("the copy in place");
    copy.close();
    FileLoader::Options options;
    // Goes out with the request, so the server can answer 304 without a body when the file still
    // has this ETag.
    options.ifNoneMatch = etag;
    finished.clear();
    loader.saveTo(QNetworkRequest(QUrl(url("/app/2014/photos/small.jpg"))), destination, options);
    QVERIFY(finishesOnce(loader, finished));
    QCOMPARE(loader.error(), FileLoader::Error::None);
    // An unchanged file counts as success, so error() alone does not tell whether anything was
    // written; notModified() does.
    QVERIFY(loader.notModified());
    QCOMPARE(loader.httpStatus(), 304);
    QCOMPARE(read(destination), QByteArray("the copy in place"));
    QCOMPARE(filesOut(), QStringList{"small.jpg"});
}

// Starts a QCoreApplication: the loader's network code needs an event loop, but no display.
QTEST_GUILESS_MAIN(TestFileLoader)
#include "tst_fileloader.moc"
