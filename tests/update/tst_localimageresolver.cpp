/*
 * Checks how a content path such as "/app/2014/photos/both.jpg" becomes a local file or a server
 * URL, and how a missing file is then downloaded into storage. Three places take part: a packaged
 * tree, the server's tree, and a storage directory made anew for each test. The resolver keeps
 * their locations in static state, which the test's init() sets again every time. Lookups answer
 * at once while downloads end later, through the notifier's signals or a callback, so a test waits
 * for the downloads it started. Tests that expect no download send a known one afterwards and use
 * its arrival as the end mark.
 */
#include "platform/settings.h"
#include "server/contentserverprocess.h"
#include "server/contenttreefixture.h"
#include "update/localimageresolver.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

// Resolution order, the line-break clean-up, server URLs and the background fetch into
// storage, with a real server holding the same content tree as the packaged copy.
class TestLocalImageResolver : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once, and init before every test function and again before every
    // data row, so each row starts with empty storage.
    void initTestCase();
    void init();

    void initTakesTheSettings();
    void resolutionOrder_data();
    void resolutionOrder();
    void lineBreaks_data();
    void lineBreaks();
    void serverUrlKeepsTheContentPath();
    void missingFileIsFetchedIntoStorage();
    void everyFormStartsAFetch_data();
    void everyFormStartsAFetch();
    void failedFetchWritesNothing();
    void fetchReplacesAStaleStorageCopy();
    void pathsLeavingTheRoot_data();
    void pathsLeavingTheRoot();
    void foreignUrlsAreNotFetched_data();
    void foreignUrlsAreNotFetched();
    void fetchEndsOnceAndLater_data();
    void fetchEndsOnceAndLater();
    void fetchesOfOneFileShareADownload();

private:
    // Storage repeats the content path below its own root, so "photos/remote.jpg" is expected
    // under app/2014/photos there.
    QString storageFile(const QString &relative) const
    {
        return _storage->path() + "/app/2014/" + relative;
    }
    static QString fileUrl(const QString &path) { return QUrl::fromLocalFile(path).toString(); }
    QStringList storedFiles() const
    {
        // Hidden files are listed too, because downloads use hidden temporary names and a leftover
        // would otherwise go unnoticed. The order is whatever the iterator gives, which is enough
        // for tests that expect exactly one file.
        QDirIterator it(_storage->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        return files;
    }
    // Fetches a file the server has and waits until it is stored: a fetch started before
    // it would have come back by then.
    void fetchSentinel()
    {
        // The server logs a request once its answer has gone out, which may be after the
        // client has it: the sentinel's line is awaited too, so that the log is complete.
        const QByteArray line = "\"GET /app/2014/" + kSentinel.toUtf8() + "\"";
        // Earlier tests have left sentinel lines in the same log, so waiting for the line merely
        // to be present could succeed at once; the count has to rise above this number.
        const int logged = int(_server.accessLog().count(line));
        QSignalSpy stored(LocalImageResolver::notifier(), &LocalImageResolver::fileStored);
        // Works only while the resolver's web folder is this server, as init() sets it; a URL on
        // another host is refused.
        LocalImageResolver::writeToAppStorage(_server.baseUrl() + "/app/2014/" + kSentinel);
        QVERIFY(stored.wait(10000));
        QVERIFY(QTest::qWaitFor([&] { return _server.accessLog().count(line) > logged; }, 10000));
    }
    // No test fetches this file for its own sake, so its log line and its stored copy can only
    // come from fetchSentinel.
    static inline const QString kSentinel = QStringLiteral("documents/plan.pdf");

    QTemporaryDir _work;
    // Held by pointer so that init() can replace it: assigning a new directory deletes the old one
    // together with the files a test left in it.
    std::unique_ptr<QTemporaryDir> _storage;
    std::unique_ptr<ContentTreeFixture> _packaged;
    std::unique_ptr<ContentTreeFixture> _remote;
    ContentServerProcess _server;
};

void TestLocalImageResolver::initTestCase()
{
    QVERIFY(_work.isValid());
    _packaged = std::make_unique<ContentTreeFixture>(_work.path() + "/packaged");
    _remote = std::make_unique<ContentTreeFixture>(_work.path() + "/server");
    // Only the packaged tree holds this file from the start; the storage copy that competes with
    // it is written by resolutionOrder.
    QVERIFY(_packaged->write("photos/both.jpg", "packaged both"));
    QVERIFY(_packaged->write("photos/packaged.jpg", "packaged only"));
    // The generated bytes must be the same for the same arguments, since
    // missingFileIsFetchedIntoStorage makes them again to compare with the stored file.
    QVERIFY(_remote->write("photos/remote.jpg", ContentTreeFixture::bytes(150000, 7)));
    QVERIFY(_remote->write("videos/clip.mp4", ContentTreeFixture::bytes(90000, 8)));
    QVERIFY(_remote->write("documents/plan.pdf", "%PDF-1.4 remote plan"));
    QVERIFY(_remote->write("photos/stale.jpg", "fresh from the server"));
    // Files just outside the content roots, which an escaping path would reach.
    QVERIFY(_packaged->write("../../secret.txt", "outside"));
    // With app/2014 as the content root, this file lies one level up, inside app, and the one
    // before it two levels up, beside app.
    QVERIFY(_packaged->write("../secret.txt", "outside"));
    QVERIFY(_server.start(_remote->root()));
}

void TestLocalImageResolver::init()
{
    _storage = std::make_unique<QTemporaryDir>();
    QVERIFY(_storage->isValid());
    // Set before every test because some tests point the resolver elsewhere and leave it so, such
    // as serverUrlKeepsTheContentPath with its unreachable port.
    LocalImageResolver::setWebImageFolder(_server.baseUrl());
    LocalImageResolver::setApplicationDirectory(_packaged->root());
    LocalImageResolver::setStorageDirectory(_storage->path());
}

void TestLocalImageResolver::initTakesTheSettings()
{
    Settings &settings = Settings::current();
    // The settings are shared by the whole process, so a full copy is kept and put back at the
    // end. The resolver's own values are not restored here; the next init() overwrites them.
    const Settings saved = settings;
    // The trailing slash has to be dropped, because content paths begin with one: joined as it
    // stands, the URL would read "8080//app/2014/".
    settings.serverUrl = "http://content.example:8080/";
    settings.appDir = "/packaged/root";
    settings.storageDir = "/storage/root";
    LocalImageResolver::init();
    QVERIFY(LocalImageResolver::isInitialized());
    QCOMPARE(LocalImageResolver::WEB_IMAGE_FOLDER, QString("http://content.example:8080"));
    QCOMPARE(LocalImageResolver::APPLICATION_DIRECTORY, QString("/packaged/root"));
    QCOMPARE(LocalImageResolver::STORAGE_DIRECTORY, QString("/storage/root"));
    settings = saved;
}

// Each row says whether a copy is put into storage first and which place must then answer. Only
// the first row has the file in both local places, so it alone shows which of them wins.
void TestLocalImageResolver::resolutionOrder_data()
{
    QTest::addColumn<bool>("inStorage");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // "storage", "packaged" or "server"

    QTest::newRow("storage copy wins over packaged") << true << "/app/2014/photos/both.jpg"
                                                     << "storage";
    QTest::newRow("packaged copy") << false << "/app/2014/photos/packaged.jpg"
                                   << "packaged";
    QTest::newRow("storage only") << true << "/app/2014/photos/remote.jpg"
                                  << "storage";
    QTest::newRow("neither: server") << false << "/app/2014/photos/remote.jpg"
                                     << "server";
}

void TestLocalImageResolver::resolutionOrder()
{
    QFETCH(bool, inStorage);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // Takes off the ten characters of "/app/2014/", since the fixture and storageFile() both
    // expect a path below the content root, such as "photos/both.jpg".
    const QString relative = path.mid(QString("/app/2014/").size());
    if (inStorage) {
        // Older and smaller than the packaged copy: only existence counts.
        ContentTreeFixture storage(_storage->path());
        QVERIFY(storage.write(relative, "s", QDateTime(QDate(2001, 1, 1), QTime(0, 0))));
    }
    // Has a meaning only for the two local outcomes; a server row returns below without using it.
    const QString local =
        expected == "storage" ? storageFile(relative) : _packaged->pathOf(relative);

    if (expected == "server") {
        QSignalSpy stored(LocalImageResolver::notifier(), &LocalImageResolver::fileStored);
        const QString remote = _server.baseUrl() + path;
        QCOMPARE(LocalImageResolver::resolve(path), remote);
        QCOMPARE(LocalImageResolver::getNativeURL(path), remote);
        QCOMPARE(LocalImageResolver::getNativePath(path), remote);
        // Each resolution asked for a fetch (they share one download); let them land in
        // this storage.
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 3, 10000);
        return;
    }
    // Two of the forms give a file: URL, while getNativePath gives the bare path with the
    // platform's separators.
    QCOMPARE(LocalImageResolver::resolve(path), fileUrl(local));
    QCOMPARE(LocalImageResolver::getNativeURL(path), fileUrl(local));
    QCOMPARE(LocalImageResolver::getNativePath(path), QDir::toNativeSeparators(local));
}

// Every row turns into "/app/2014/photos/packaged.jpg" once its line feed, carriage return or tab
// is removed, wherever in the path it stands.
void TestLocalImageResolver::lineBreaks_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("trailing line feed") << "/app/2014/photos/packaged.jpg\n";
    QTest::newRow("trailing carriage return") << "/app/2014/photos/packaged.jpg\r";
    QTest::newRow("trailing CR LF") << "/app/2014/photos/packaged.jpg\r\n";
    QTest::newRow("tab inside") << "/app/2014/photos/pack\taged.jpg";
    QTest::newRow("line feed inside a folder name") << "/app/2014/pho\ntos/packaged.jpg";
}

void TestLocalImageResolver::lineBreaks()
{
    QFETCH(QString, path);
    // Only resolve() cleans the path. It finds the packaged file and needs no download, so the
    // failures counted below belong to the other two calls.
    QCOMPARE(LocalImageResolver::resolve(path), fileUrl(_packaged->pathOf("photos/packaged.jpg")));
    // The other two keep the characters: no local file has that name, so the result is
    // the server URL with the character still in it.
    QSignalSpy failed(LocalImageResolver::notifier(), &LocalImageResolver::fetchFailed);
    QCOMPARE(LocalImageResolver::getNativePath(path), _server.baseUrl() + path);
    QCOMPARE(LocalImageResolver::getNativeURL(path), _server.baseUrl() + path);
    // Both started a fetch; the server has no such file.
    QTRY_COMPARE(failed.count(), 2);
}

void TestLocalImageResolver::serverUrlKeepsTheContentPath()
{
    QSignalSpy failed(LocalImageResolver::notifier(), &LocalImageResolver::fetchFailed);
    LocalImageResolver::setWebImageFolder("http://127.0.0.1:9/");
    QCOMPARE(LocalImageResolver::WEB_IMAGE_FOLDER, QString("http://127.0.0.1:9"));
    // The space, the brackets and the capital extension must come back exactly as given: the
    // result is the web folder followed by the path, with nothing percent-encoded.
    const QString path = "/app/2014/Some Design/Photo 1 (large).JPG";
    const QString url = LocalImageResolver::resolve(path);
    QCOMPARE(url, "http://127.0.0.1:9" + path);
    QVERIFY(url.startsWith("http"));
    // This path has a packaged copy and starts no download, which is why a single failure is
    // awaited below although two paths were resolved.
    QVERIFY(!LocalImageResolver::resolve("/app/2014/photos/packaged.jpg").startsWith("http"));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000); // nothing listens there
}

void TestLocalImageResolver::missingFileIsFetchedIntoStorage()
{
    QSignalSpy stored(LocalImageResolver::notifier(), &LocalImageResolver::fileStored);
    const QString path = "/app/2014/photos/remote.jpg";
    QCOMPARE(LocalImageResolver::resolve(path), _server.baseUrl() + path);
    QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 10000);
    // The signal carries the content path first and the full name of the stored file second.
    QCOMPARE(stored.first().at(0).toString(), path);
    QCOMPARE(stored.first().at(1).toString(), storageFile("photos/remote.jpg"));

    QFile file(storageFile("photos/remote.jpg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), ContentTreeFixture::bytes(150000, 7));
    // The same call that gave the server URL now gives the local file: the lookup depends on what
    // exists at the time of the call.
    QCOMPARE(LocalImageResolver::resolve(path), fileUrl(storageFile("photos/remote.jpg")));
    // Logged once the answer has gone out, which may be after the client has it.
    QTRY_VERIFY_WITH_TIMEOUT(
        _server.accessLog().contains("\"GET /app/2014/photos/remote.jpg\" 200"), 10000);

    // Written through a temporary file that is gone once the file is in place.
    QCOMPARE(storedFiles(), QStringList{storageFile("photos/remote.jpg")});
}

void TestLocalImageResolver::everyFormStartsAFetch_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("resolve") << 0;
    QTest::newRow("getNativeURL") << 1;
    QTest::newRow("getNativePath") << 2;
}

void TestLocalImageResolver::everyFormStartsAFetch()
{
    // Each row makes a single call on empty storage, so the file that lands there can only come
    // from the form under test.
    QFETCH(int, form);
    QSignalSpy stored(LocalImageResolver::notifier(), &LocalImageResolver::fileStored);
    const QString path = "/app/2014/videos/clip.mp4";
    const QString result = form == 0   ? LocalImageResolver::resolve(path)
                           : form == 1 ? LocalImageResolver::getNativeURL(path)
                                       : LocalImageResolver::getNativePath(path);
    QCOMPARE(result, _server.baseUrl() + path);
    QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 10000);
    QCOMPARE(QFileInfo(storageFile("videos/clip.mp4")).size(), 90000);
    QCOMPARE(LocalImageResolver::getNativePath(path),
             QDir::toNativeSeparators(storageFile("videos/clip.mp4")));
}

void TestLocalImageResolver::failedFetchWritesNothing()
{
    QSignalSpy failed(LocalImageResolver::notifier(), &LocalImageResolver::fetchFailed);
    QSignalSpy stored(LocalImageResolver::notifier(), &LocalImageResolver::fileStored);
    const QString path = "/app/2014/photos/nowhere.jpg";
    QCOMPARE(LocalImageResolver::resolve(path), _server.baseUrl() + path);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    // A failure is reported with the full URL, whereas fileStored names the content path.
    QCOMPARE(failed.first().at(0).toString(), _server.baseUrl() + path);
    QCOMPARE(stored.count(), 0);
    QVERIFY(!QFileInfo::exists(storageFile("photos/nowhere.jpg")));
    // The target's folder must not be left behind either, so a failed download may not have
    // created it.
    QVERIFY(!QFileInfo::exists(storageFile("photos")));

    // An unreachable server: the resolution still answers, and storage stays empty.
    ContentServerProcess gone;
    QVERIFY(gone.start(_remote->root()));
    // Read while the server still runs; once it has stopped, this is an address that was valid a
    // moment ago and no longer answers.
    const QString goneUrl = gone.baseUrl();
    gone.stop();
    LocalImageResolver::setWebImageFolder(goneUrl);
    QCOMPARE(LocalImageResolver::resolve(path), goneUrl + path);
    // Two, because the spy still holds the failure from the first half of the test.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 2, 10000);
    QVERIFY(!QFileInfo::exists(storageFile("photos")));
}

void TestLocalImageResolver::fetchReplacesAStaleStorageCopy()
{
    ContentTreeFixture storage(_storage->path());
    // The old copy has 42 characters and the new one 21, so a download written over it without
    // cutting it off would leave a tail and fail the comparison.
    QVERIFY(storage.write("photos/stale.jpg", "an old and much longer copy of the picture"));
    QSignalSpy stored(LocalImageResolver::notifier(), &LocalImageResolver::fileStored);
    // Called directly, because resolve() would be content with the copy in storage, however old it
    // is.
    LocalImageResolver::writeToAppStorage(_server.baseUrl() + "/app/2014/photos/stale.jpg");
    QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 10000);
    QFile file(storageFile("photos/stale.jpg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("fresh from the server"));
}

void TestLocalImageResolver::pathsLeavingTheRoot_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("dot-dot to the application folder") << "/app/2014/../../secret.txt";
    // From photos, two steps up end in app, where the second secret.txt lies; the row above ends
    // one level higher, at the first.
    QTest::newRow("dot-dot through a folder") << "/app/2014/photos/../../secret.txt";
    QTest::newRow("absolute") << "//etc/passwd";
    // With the slashes merged this would name a packaged file that exists, so the path has to be
    // turned down for its form and not because nothing is there.
    QTest::newRow("empty segment") << "/app/2014//photos/packaged.jpg";
    QTest::newRow("outside the content root") << "/config/case_studies.csv";
    QTest::newRow("the content root itself") << "/app/2014/";
    QTest::newRow("empty") << "";
    // Windows treats backslashes as separators, so there this path would climb out of the root
    // although it contains no "/../".
    QTest::newRow("backslash") << "/app/2014/photos\\..\\..\\secret.txt";
    // Downloads keep their temporary files under hidden names.
    QTest::newRow("hidden file") << "/app/2014/photos/.packaged.jpg.part";
    QTest::newRow("hidden folder") << "/app/2014/.photos/packaged.jpg";
}

void TestLocalImageResolver::pathsLeavingTheRoot()
{
    QFETCH(QString, path);
    QSignalSpy stored(LocalImageResolver::notifier(), &LocalImageResolver::fileStored);
    QSignalSpy failed(LocalImageResolver::notifier(), &LocalImageResolver::fetchFailed);
    // The log keeps growing from test to test, so only the part after this point is examined.
    const QByteArray logBefore = _server.accessLog();
    for (const QString &result :
         {LocalImageResolver::resolve(path), LocalImageResolver::getNativeURL(path),
          LocalImageResolver::getNativePath(path)}) {
        QVERIFY2(result.startsWith("http://"), qPrintable(result)); // nothing local
    }
    // The fourth way in: a full URL with the same path has to be refused just as the three lookups
    // refuse to fetch it.
    LocalImageResolver::writeToAppStorage(_server.baseUrl() + path);
    // No request goes out, so nothing can come back and be written.
    fetchSentinel();
    // The one stored file is the sentinel. No failure is counted, because a refused path raises no
    // signal at all.
    QCOMPARE(stored.count(), 1);
    QCOMPARE(failed.count(), 0);
    // The server writes its log line after the reply: wait for the sentinel's line (so
    // that it is not counted with the next case either).
    QTRY_COMPARE(_server.accessLog().mid(logBefore.size()).count("\"GET "), 1);
    QCOMPARE(storedFiles(), QStringList{storageFile(kSentinel)});
}

void TestLocalImageResolver::foreignUrlsAreNotFetched_data()
{
    QTest::addColumn<QString>("url");
    // The path is one the server really has, so the host is the only ground for refusing this URL.
    QTest::newRow("another host") << "http://elsewhere.example/app/2014/photos/remote.jpg";
    QTest::newRow("web folder as a prefix of a longer host")
        << "PORTSUFFIX/app/2014/photos/remote.jpg";
    QTest::newRow("not a URL") << "app/2014/photos/remote.jpg";
}

void TestLocalImageResolver::foreignUrlsAreNotFetched()
{
    QFETCH(QString, url);
    // The appended digit makes a different address that still begins with the web folder's text: a
    // base URL ending in port 8080 would become 80800. Comparing prefixes alone would let it
    // through.
    url.replace("PORTSUFFIX", _server.baseUrl() + "0");
    QSignalSpy stored(LocalImageResolver::notifier(), &LocalImageResolver::fileStored);
    QSignalSpy failed(LocalImageResolver::notifier(), &LocalImageResolver::fetchFailed);
    LocalImageResolver::writeToAppStorage(url);
    fetchSentinel();
    QCOMPARE(stored.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(storedFiles(), QStringList{storageFile(kSentinel)});
}

void TestLocalImageResolver::fetchEndsOnceAndLater_data()
{
    QTest::addColumn<QString>("url");
    // True means that the callback gets an empty error and the file exists afterwards, false that
    // it gets a text and nothing is stored.
    QTest::addColumn<bool>("stored");
    QTest::newRow("stored") << "SERVER/app/2014/photos/remote.jpg" << true;
    QTest::newRow("missing on the server") << "SERVER/app/2014/photos/nowhere.jpg" << false;
    QTest::newRow("refused") << "http://elsewhere.example/app/2014/photos/remote.jpg" << false;
    QTest::newRow("leaving the root") << "SERVER/app/2014/../secret.txt" << false;
}

void TestLocalImageResolver::fetchEndsOnceAndLater()
{
    QFETCH(QString, url);
    QFETCH(bool, stored);
    url.replace("SERVER", _server.baseUrl());
    QStringList errors;
    // The callback writes into a local list that has to outlive it, so the test waits for the
    // first entry before going on.
    LocalImageResolver::writeToAppStorage(url,
                                          [&errors](const QString &error) { errors << error; });
    QVERIFY(errors.isEmpty()); // never from inside the call
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 10000);
    // Keeps the event loop running a little longer, so that a second call of the callback would be
    // seen.
    QTest::qWait(100);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().isEmpty(), stored);
    // The refused row with the foreign host names this same file, so the check also shows that
    // nothing was stored under its name.
    QCOMPARE(QFileInfo::exists(storageFile("photos/remote.jpg")), stored);
}

void TestLocalImageResolver::fetchesOfOneFileShareADownload()
{
    // everyFormStartsAFetch requests the same clip from this server, so only log lines added after
    // this point may be counted.
    const QByteArray logBefore = _server.accessLog();
    int done = 0;
    // The event loop does not run between the three calls, so the later two meet the first while
    // it is unfinished and join it. Each caller still gets its own callback, hence the three
    // awaited below.
    for (int i = 0; i < 3; ++i) {
        LocalImageResolver::writeToAppStorage(_server.baseUrl() + "/app/2014/videos/clip.mp4",
                                              [&done](const QString &error) {
                                                  // When QVERIFY fails it leaves the lambda before the
                                                  // count goes up, so a download that ended in an
                                                  // error keeps done below three.
                                                  QVERIFY(error.isEmpty());
                                                  ++done;
                                              });
    }
    QTRY_COMPARE_WITH_TIMEOUT(done, 3, 10000);
    QCOMPARE(storedFiles(), QStringList{storageFile("videos/clip.mp4")});
    // The server logs a request once its answer has gone out, which may be after the
    // client has it; a second request for the clip would have gone out before the
    // sentinel's, whose line is awaited.
    QTRY_VERIFY_WITH_TIMEOUT(
        _server.accessLog().mid(logBefore.size()).contains("GET /app/2014/videos/clip.mp4"), 10000);
    fetchSentinel();
    QCOMPARE(_server.accessLog().mid(logBefore.size()).count("GET /app/2014/videos/clip.mp4"), 1);
}

// Needs no GUI: this main creates a QCoreApplication, whose event loop drives the downloads and
// the waiting macros.
QTEST_GUILESS_MAIN(TestLocalImageResolver)
#include "tst_localimageresolver.moc"
