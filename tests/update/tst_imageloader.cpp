/*
 * Checks the image loader by what a caller can observe: which signal arrives, how often, and with
 * what picture or error. initTestCase writes the pictures into a temporary content tree and starts
 * a server on the same directory, so a test can ask for one file as a native path, a file URL or
 * an HTTP address. Results come asynchronously, so a test attaches its signal spies before it
 * calls load() and then runs the event loop. Tests that expect silence first let comparable work
 * finish and only then count the signals.
 */
#include "platform/imageloader.h"
#include "server/contentserverprocess.h"
#include "server/contenttreefixture.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <memory>

// The tree and the server are shared and only read after initTestCase; each test makes its own
// loaders, so a late result of one test cannot reach the spies of another.
class TestImageLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void loads_data();
    void loads();
    void fitsInsideMaxSize_data();
    void fitsInsideMaxSize();
    void failures_data();
    void failures();
    void newerLoadReplacesTheOlder_data();
    void newerLoadReplacesTheOlder();
    void cancelledLoadDeliversNothing();

private:
    // Spells one file in three ways. For "photos/wide.jpg", "http" gives the server's base URL
    // followed by "/app/2014/photos/wide.jpg", "file url" a file: URL, and any other kind the
    // plain path.
    QString address(const QString &kind, const QString &relative) const
    {
        if (kind == "http")
            return _server.baseUrl() + "/app/2014/" + relative;
        if (kind == "file url")
            return QUrl::fromLocalFile(_tree->pathOf(relative)).toString();
        return _tree->pathOf(relative);
    }

    // Declared before the server and so destroyed after it: the directory still exists while the
    // server object is torn down.
    QTemporaryDir _dir;
    std::unique_ptr<ContentTreeFixture> _tree;
    ContentServerProcess _server;
};

namespace {

// Lets every decode under way finish and every result it posts be delivered, so that a
// result that should have been dropped would have arrived by now.
void settle()
{
    // The order matters: once the pool is idle no decode can post another result, so the events
    // sent next include the last one. Waiting for the pool does not run this thread's event loop,
    // hence the two calls after it.
    QThreadPool::globalInstance()->waitForDone(10000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A transfer that was not dropped would have ended by the time the same transfer made
// afresh has.
bool waitAsLongAsALoadOf(const QString &address)
{
    // A second loader, because a new load on the tested one would replace the load being watched.
    // The address must be one that loads: a failure emits no loaded signal, and the wait would run
    // its full ten seconds and return false.
    ImageLoader again;
    QSignalSpy loaded(&again, &ImageLoader::loaded);
    again.load(address);
    return loaded.wait(10000);
}

// The white quarter lets a test check the decoded content as well as the size. At 640 by 480 it
// covers 320 by 240 pixels from the top-left corner.
QImage picture(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, Qt::white);
    return image;
}

} // namespace

void TestImageLoader::initTestCase()
{
    QVERIFY(_dir.isValid());
    _tree = std::make_unique<ContentTreeFixture>(_dir.path());
    // QImage::save does not create folders, so this one must exist before the pictures are
    // written.
    QDir().mkpath(_tree->pathOf("photos"));
    QVERIFY(picture(640, 480, Qt::red).save(_tree->pathOf("photos/wide.jpg"), "JPG"));
    QVERIFY(picture(300, 900, Qt::blue).save(_tree->pathOf("photos/tall.png"), "PNG"));
    QVERIFY(picture(4000, 3000, Qt::green).save(_tree->pathOf("photos/huge.jpg"), "JPG", 95));
    // The extension promises a picture but the bytes are text, so this load has to fail in
    // decoding, not in finding the file.
    QVERIFY(_tree->write("photos/notapicture.jpg", "this is text, not a picture"));
    QVERIFY(_server.start(_dir.path()));
}

void TestImageLoader::loads_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QSize>("size");
    for (const QString kind : {"file url", "native path", "http"}) {
        QTest::addRow("%s jpeg", qPrintable(kind)) << kind << "photos/wide.jpg" << QSize(640, 480);
        QTest::addRow("%s png", qPrintable(kind)) << kind << "photos/tall.png" << QSize(300, 900);
    }
}

void TestImageLoader::loads()
{
    QFETCH(QString, kind);
    QFETCH(QString, relative);
    QFETCH(QSize, size);
    ImageLoader loader;
    QThread *deliveredOn = nullptr;
    connect(&loader, &ImageLoader::loaded, this, [&] { deliveredOn = QThread::currentThread(); });
    QSignalSpy loaded(&loader, &ImageLoader::loaded);
    QSignalSpy failed(&loader, &ImageLoader::failed);
    loader.load(address(kind, relative));
    // The flag must be set as soon as load() returns, before any event has been handled, and
    // cleared again once the result is delivered.
    QVERIFY(loader.isLoading());
    QVERIFY(loaded.wait(10000));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(loader.image().size(), size);
    QCOMPARE(loaded.first().first().value<QImage>().size(), size);
    // The top-left quarter is white, the rest the picture's colour.
    QVERIFY(qGray(loader.image().pixel(5, 5)) > 240);
    // Grey levels with wide margins, because JPEG does not keep exact colours: pure red has a
    // qGray of 87 and pure blue 39, both far below 200.
    QVERIFY(qGray(loader.image().pixel(size.width() - 5, size.height() - 5)) < 200);
    QCOMPARE(deliveredOn, thread());
    QVERIFY(!loader.isLoading());
}

void TestImageLoader::fitsInsideMaxSize_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QSize>("maxSize");
    QTest::addColumn<QSize>("expected");
    // The width is the tighter side: 4000 to 400 is a factor of 0.1, which makes the height 300.
    QTest::newRow("landscape into a square")
        << "photos/huge.jpg" << QSize(400, 400) << QSize(400, 300);
    // Here the height limits: 900 to 200 turns a width of 300 into 66.7, rounded to 67.
    QTest::newRow("portrait into a band") << "photos/tall.png" << QSize(200, 200) << QSize(67, 200);
    QTest::newRow("never enlarged") << "photos/wide.jpg" << QSize(2000, 2000) << QSize(640, 480);
}

void TestImageLoader::fitsInsideMaxSize()
{
    QFETCH(QString, relative);
    QFETCH(QSize, maxSize);
    QFETCH(QSize, expected);
    ImageLoader loader;
    QSignalSpy loaded(&loader, &ImageLoader::loaded);
    loader.load(address("http", relative), maxSize);
    QVERIFY(loaded.wait(10000));
    // One pixel of tolerance on each side allows for either rounding of a fractional size; on
    // failure the message shows the actual size.
    QVERIFY2(qAbs(loader.image().width() - expected.width()) <= 1 &&
                 qAbs(loader.image().height() - expected.height()) <= 1,
             qPrintable(QString("%1x%2").arg(loader.image().width()).arg(loader.image().height())));
}

void TestImageLoader::failures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("relative");
    QTest::newRow("missing file") << "native path"
                                  << "photos/none.jpg";
    QTest::newRow("missing file url") << "file url"
                                      << "photos/none.jpg";
    QTest::newRow("not a picture") << "native path"
                                   << "photos/notapicture.jpg";
    QTest::newRow("not a picture over http") << "http"
                                             << "photos/notapicture.jpg";
    QTest::newRow("missing on the server") << "http"
                                           << "photos/none.jpg";
    QTest::newRow("no address") << "empty"
                                << "";
}

void TestImageLoader::failures()
{
    QFETCH(QString, kind);
    QFETCH(QString, relative);
    ImageLoader loader;
    QSignalSpy loaded(&loader, &ImageLoader::loaded);
    QSignalSpy failed(&loader, &ImageLoader::failed);
    // The "empty" kind never reaches address(), which would make a path of it; the loader gets an
    // empty string and must still report a failure.
    loader.load(kind == "empty" ? QString() : address(kind, relative));
    QCOMPARE(failed.count(), 0); // delivered later, never inside load()
    QVERIFY(failed.wait(10000));
    // Leaves time for a second failure or a stray loaded signal to show up before the counts are
    // compared.
    QTest::qWait(50);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(loaded.count(), 0);
    QVERIFY(loader.image().isNull());
    QVERIFY(!loader.errorString().isEmpty());
}

void TestImageLoader::newerLoadReplacesTheOlder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("file") << "native path";
    QTest::newRow("http") << "http";
}

void TestImageLoader::newerLoadReplacesTheOlder()
{
    QFETCH(QString, kind);
    ImageLoader loader;
    QSignalSpy loaded(&loader, &ImageLoader::loaded);
    QSignalSpy failed(&loader, &ImageLoader::failed);
    // The big picture takes longest to decode; it would arrive last if not dropped.
    loader.load(address(kind, "photos/huge.jpg"));
    // This load would fail if it were allowed to end, so a replaced load is noticed either way: by
    // a failed signal from this one or a second loaded signal from the first.
    loader.load(address(kind, "photos/none.jpg"));
    loader.load(address(kind, "photos/tall.png"));
    QVERIFY(loaded.wait(10000));
    QVERIFY(waitAsLongAsALoadOf(address(kind, "photos/huge.jpg")));
    settle();
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(loaded.first().first().value<QImage>().size(), QSize(300, 900));
    QCOMPARE(loader.address(), address(kind, "photos/tall.png"));
}

void TestImageLoader::cancelledLoadDeliversNothing()
{
    ImageLoader loader;
    QSignalSpy loaded(&loader, &ImageLoader::loaded);
    QSignalSpy failed(&loader, &ImageLoader::failed);
    // Both routes are cancelled in turn on the same loader, a local file first and an HTTP
    // transfer second, and the spies cover the two together.
    loader.load(address("native path", "photos/huge.jpg"));
    loader.cancel();
    QVERIFY(!loader.isLoading());
    loader.load(address("http", "photos/wide.jpg"));
    loader.cancel();
    QVERIFY(waitAsLongAsALoadOf(address("http", "photos/wide.jpg")));
    settle();
    QCOMPARE(loaded.count() + failed.count(), 0);

    // Destroyed while decoding: nothing is delivered to a loader that is gone.
    auto *doomed = new ImageLoader;
    // The spies above watch the other loader, so nothing is counted here: the step passes if the
    // pool and the event queue run to their end without a crash.
    doomed->load(address("native path", "photos/huge.jpg"));
    delete doomed;
    settle();
}

QTEST_MAIN(TestImageLoader)
#include "tst_imageloader.moc"
