/*
 * Launches videos and documents through the gallery panel and checks the outcome it returns,
 * together with what became visible, what was handed to the system and what was offered for
 * download. Files are first put in the sandbox's package, or left out on purpose to reach the
 * download offer. Loading, rendering and fading may finish after the launch call returns, so those
 * results are awaited with the QTRY macros, while outcomes are compared at once. The Android cases
 * differ only by a flag in DataStore, which the fixture sets back for the next test.
 */
#include "mediafixture.h"

#include "core/datastore.h"
#include "media/documentpane.h"
#include "media/gallerypanel.h"
#include "media/mediagesturearea.h"
#include "media/medialaunch.h"
#include "media/mediaviewer.h"
#include "platform/settings.h"
#include "platform/stage.h"
#include "platform/systemservices.h"
#include "support/testfiles.h"
#include "toolkit/picturebutton.h"
#include "update/updatemanager.h"
#include "update/updaterevent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <memory>

using Outcome = MediaLaunch::Outcome;

namespace {

// A PDF of a few pages, each with a black bar across its middle and its number.
void writePdf(const QString &file, int pages)
{
    // QPdfWriter does not create missing folders.
    QDir().mkpath(QFileInfo(file).path());
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int p = 0; p < pages; ++p) {
        // The writer starts out on its first page, so a new one is begun only between pages;
        // otherwise the file would open with a blank page.
        if (p > 0)
            writer.newPage();
        const QRect page = painter.viewport();
        // At the writer's default 1200 dots per inch, 800 units are two thirds of an inch, so the
        // bar still covers the middle row after the page is scaled down to the screen. darkShare()
        // reads that row.
        painter.fillRect(QRect(0, page.height() / 2 - 400, page.width(), 800), Qt::black);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 40));
        painter.drawText(page.adjusted(200, 200, 0, 0), QString::number(p + 1));
    }
}

// The share of dark pixels in the middle row of a picture.
double darkShare(const QImage &image)
{
    // Each comparison adds 0 or 1. A null image has width 0, so the loop does not run and the last
    // line returns 0 instead of dividing by zero.
    int dark = 0;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x)
        dark += qGray(image.pixel(x, y)) < 60;
    return image.width() > 0 ? double(dark) / image.width() : 0;
}

} // namespace

// Launching documents and videos: the application's viewer, the Android hand-over, the
// download offer for a file that is not on the device, and what the viewer shows.
class TestMediaLaunch : public QObject
{
    Q_OBJECT

    std::unique_ptr<MediaFixture> _fixture;
    std::unique_ptr<GalleryPanel> _panel;

    QString documentsDir() const { return _fixture->path("documents"); }

private slots:
    void init()
    {
        _fixture = std::make_unique<MediaFixture>();
        // Copies for the system go below this folder, so it has to point into the sandbox before
        // anything is launched.
        Settings::current().documentsDir = documentsDir();
        _panel = std::make_unique<GalleryPanel>();
        _panel->attach();
    }
    void cleanup()
    {
        // Taken down in the reverse order of use: the panel, then the update manager, then the
        // sandbox under both. The manager is a singleton and would otherwise carry a remembered
        // download into the next test.
        _panel.reset();
        UpdateManager::destroyInstance();
        _fixture.reset();
    }

    void remoteAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("remote");
        QTest::newRow("http") << "http://127.0.0.1:9/app/2014/a/b.mp4" << true;
        QTest::newRow("https") << "https://cdn.example/app/2014/a/b.pdf" << true;
        QTest::newRow("a local file whose name mentions http")
            << "file:///data/app/2014/a/see-http://b.pdf" << false;
        QTest::newRow("a local file") << "file:///data/app/2014/a/b.pdf" << false;
    }
    void remoteAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, remote);
        QCOMPARE(MediaLaunch::isRemote(address), remote);
    }

    // 2D and 3D drawings and brochures are documents: each opens in the viewer on its
    // first page, rendered on white with the drawing on it.
    void documentsOpenInTheViewer_data()
    {
        QTest::addColumn<QString>("sample");
        // The values are name endings that copySample() looks up; the copy becomes, for example,
        // /app/2014/d1/doc-2d-top-view.pdf.
        QTest::newRow("2D drawing") << "-2d-top-view.pdf";
        QTest::newRow("3D drawing") << "-3d-view.pdf";
        QTest::newRow("brochure") << "-brochure.pdf";
    }
    void documentsOpenInTheViewer()
    {
        QFETCH(QString, sample);
        const QString path = "/app/2014/d1/doc" + sample;
        QVERIFY(!_fixture->copySample(sample, path).isEmpty());
        // Connected before the launch, so the signal is counted even if it comes during the call.
        QSignalSpy shown(_panel.get(), &GalleryPanel::mediumShown);
        QCOMPARE(_panel->launchFile(path), Outcome::Shown);
        QCOMPARE(_panel->mode(), GalleryPanel::Mode::Document);
        QTRY_COMPARE(shown.size(), 1);
        DocumentPane *pane = _panel->viewer()->document();
        // The samples' page counts are not fixed here, so the total is taken from the pane.
        QCOMPARE(pane->counterText(), QStringLiteral("1 / %1").arg(pane->pageCount()));
        const QImage page = pane->pagePixmap().toImage();
        QVERIFY(!page.isNull());
        // Looks at every fourth pixel in both directions, one in sixteen: an 800 by 600 page gives
        // 200 * 150 = 30000 samples. A blank white page would count none, so more than 50 darker
        // than grey 200 means that something was drawn.
        int inked = 0;
        for (int y = 0; y < page.height(); y += 4)
            for (int x = 0; x < page.width(); x += 4)
                inked += qGray(page.pixel(x, y)) < 200;
        QVERIFY2(inked > 50, "the page shows no drawing");
        // Nothing may reach the system while the application's own viewer can show the file.
        QVERIFY(SystemServices::instance()->opened().isEmpty());
        QTRY_VERIFY(_panel->isMediumShown());
        QCOMPARE(_panel->stateName(), QString("shown"));
        QCOMPARE(_panel->position(), 1);
    }

    void documentPages()
    {
        writePdf(_fixture->packagedFile("/app/2014/d1/three.pdf"), 3);
        QCOMPARE(_panel->launchFile("/app/2014/d1/three.pdf"), Outcome::Shown);
        DocumentPane *pane = _panel->viewer()->document();
        QTRY_VERIFY(pane->isShown());
        QCOMPARE(pane->counterText(), QString("1 / 3"));
        // The page's own background is transparent: it is shown on white.
        QCOMPARE(QColor(pane->pagePixmap().toImage().pixel(2, 2)), QColor(Qt::white));
        // The bar spans the printable width only, so the limit of 0.9 leaves room for the white
        // page margins.
        QVERIFY(darkShare(pane->pagePixmap().toImage()) > 0.9);

        // Raises the button's signal directly, without a mouse event.
        pane->nextButton()->clicked();
        // page() counts from 0 and the counter text from 1.
        QCOMPARE(pane->page(), 1);
        QCOMPARE(pane->counterText(), QString("2 / 3"));
        // The page number changes at once, but the picture may come later.
        QTRY_VERIFY(!pane->pagePixmap().isNull());
        // A swipe to the left turns on, one to the right back; the last page stays last.
        QSignalSpy pages(pane, &DocumentPane::pageChanged);
        // Emits the gesture area's signals itself, so what is tested is the pane's reaction and
        // not the recognition of touches. The drag starts in the middle; a negative dx goes left.
        const auto swipe = [pane](qreal dx) {
            MediaGestureArea *area = pane->gestureArea();
            const QPointF start(area->size().width() / 2, 200);
            emit area->pressed(start);
            emit area->moved(start + QPointF(dx, 0));
            emit area->released(start + QPointF(dx, 0));
        };
        // From page 1 the swipes lead to 2, stay at 2 because it is the last of three, stay at 2
        // because 40 pixels are too short to turn, and go back to 1.
        swipe(-300);
        QCOMPARE(pane->page(), 2);
        swipe(-300);
        QCOMPARE(pane->page(), 2);
        swipe(40);
        QCOMPARE(pane->page(), 2);
        swipe(300);
        QCOMPARE(pane->page(), 1);
        // Only the two real turns are reported. The button's turn came before the spy was
        // connected.
        QCOMPARE(pages.size(), 2);

        // Zoomed, a drag pans instead of turning the page; a double tap zooms back.
        emit pane->gestureArea()->doubleTapped(QPointF(400, 300));
        QCOMPARE(pane->zoomScale(), 2.5);
        // The same swipe that turned the page above must leave it alone while zoomed.
        swipe(-300);
        QCOMPARE(pane->page(), 1);
        emit pane->gestureArea()->wheeled(QPointF(400, 300), 1.2);
        // The wheel multiplies the present scale: 2.5 * 1.2 = 3.0.
        QCOMPARE(pane->zoomScale(), 3.0);
        // The zoomed page is rendered again at its new size.
        QTRY_VERIFY(pane->pagePixmap().width() >= int(pane->pageRect().width() * 2.9));
        // A double tap goes back to 1 from whatever zoom the wheel left, not just from its own
        // 2.5.
        emit pane->gestureArea()->doubleTapped(QPointF(400, 300));
        QCOMPARE(pane->zoomScale(), 1.0);
    }

    void pictureAsDocument()
    {
        // The data written is JPEG although the path ends in .png, so the picture must load by its
        // content. It counts as a document of one page.
        _fixture->writePhoto("/app/2014/d1/plan.png", QSize(600, 400), Qt::darkBlue);
        QCOMPARE(_panel->launchFile("/app/2014/d1/plan.png"), Outcome::Shown);
        QTRY_VERIFY(_panel->viewer()->document()->isShown());
        QCOMPARE(_panel->viewer()->document()->counterText(), QString("1 / 1"));
    }

    void unknownTypeGoesToTheSystem()
    {
        TestFiles::writeFile(_fixture->packagedFile("/app/2014/d1/plan.dwg"), "AC1027");
        QCOMPARE(_panel->launchFile("/app/2014/d1/plan.dwg"), Outcome::HandedOver);
        // Off Android the system gets the packaged file itself, not a copy.
        QCOMPARE(SystemServices::instance()->opened(),
                 QList<QUrl>{QUrl::fromLocalFile(_fixture->packagedFile("/app/2014/d1/plan.dwg"))});
        QVERIFY(!_panel->isShown());
    }

    void unreadableDocumentFails()
    {
        TestFiles::writeFile(_fixture->packagedFile("/app/2014/d1/broken.pdf"), "not a pdf");
        QSignalSpy failed(_panel->viewer(), &MediaViewer::failed);
        // The outcome is not compared, because the bad content is reported through the viewer's
        // failed signal, which may come after the call.
        _panel->launchFile("/app/2014/d1/broken.pdf");
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!_panel->isMediumShown());
    }

    // Not on the device: the update manager offers the download, nothing opens.
    void missingFileOffersTheDownload_data()
    {
        QTest::addColumn<bool>("video");
        QTest::newRow("video") << true;
        QTest::newRow("document") << false;
    }
    void missingFileOffersTheDownload()
    {
        QFETCH(bool, video);
        QSignalSpy events(UpdaterEvent::target(), &UpdaterEvent::raised);
        // Nothing is written at either path, so the file is missing from the package.
        const QString path = video ? "/app/2014/d9/gone.mp4" : "/app/2014/d9/gone.pdf";
        const Outcome outcome = video ? _panel->launchVideo(path, "D9") : _panel->launchFile(path);
        QCOMPARE(outcome, Outcome::DownloadOffered);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).at(0).toString(), UpdaterEvent::UPDATE_FILE);
        // The download address is the server's address with the content path appended as it is.
        QCOMPARE(UpdateManager::getInstance()->fileToDownload(),
                 Settings::current().serverUrl + path);
        QVERIFY(!_panel->isVisible());
        // The panel must not be left half open in video or document mode when there is nothing to
        // show.
        QCOMPARE(_panel->mode(), GalleryPanel::Mode::None);
        QVERIFY(SystemServices::instance()->opened().isEmpty());
    }

    void emptyPathOpensNothing()
    {
        QSignalSpy events(UpdaterEvent::target(), &UpdaterEvent::raised);
        QCOMPARE(_panel->launchFile(QString()), Outcome::Failed);
        // A path of blanks counts as empty. Both calls fail before the update manager is asked, so
        // no download of a nameless file is offered.
        QCOMPARE(_panel->launchVideo("  ", "D1"), Outcome::Failed);
        QVERIFY(events.isEmpty());
        QVERIFY(!_panel->isVisible());
    }

    // On Android a copy in the documents folder is handed to the system; a second launch
    // replaces it.
    void androidHandsOverACopy_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("folder");
        // Each kind has its own folder below the documents folder.
        QTest::newRow("video") << true << "video-temp";
        QTest::newRow("document") << false << "pdf-temp";
    }
    void androidHandsOverACopy()
    {
        QFETCH(bool, video);
        QFETCH(QString, folder);
        // Set after the fixture was built, since its constructor stores false.
        DataStore::set("isAndroid", true);
        // A name with a space: the copy keeps it as it is, not percent-encoded.
        const QString path = video ? "/app/2014/d1/site tour.mp4" : "/app/2014/d1/site plan.pdf";
        const QString source = _fixture->packagedFile(path);
        TestFiles::writeFile(source, "first");
        const auto launch = [&] {
            return video ? _panel->launchVideo(path, "D1") : _panel->launchFile(path);
        };
        QCOMPARE(launch(), Outcome::HandedOver);
        // For the video this is video-temp/site tour.mp4 in the documents folder.
        const QString copy =
            QDir(documentsDir()).filePath(folder + "/" + QFileInfo(source).fileName());
        QVERIFY2(QFile::exists(copy), qPrintable(copy));
        QCOMPARE(SystemServices::instance()->opened(), QList<QUrl>{QUrl::fromLocalFile(copy)});
        QVERIFY(!_panel->isVisible());

        // The new text differs in content and length, so a first copy left in place would show up
        // below.
        TestFiles::writeFile(source, "second, longer");
        QCOMPARE(launch(), Outcome::HandedOver);
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second, longer"));
        // Hidden files are listed as well, so a leftover temporary file beside the copy would fail
        // the test too.
        QCOMPARE(QDir(QFileInfo(copy).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(source).fileName()});
    }

    void androidCopyRefusesUnusableNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("hidden") << ".profile";
        // The name looks like a document, but the test makes a directory of it, which cannot be
        // copied as a file.
        QTest::newRow("a folder") << "folder.pdf";
    }
    void androidCopyRefusesUnusableNames()
    {
        QFETCH(QString, name);
        const QString source = _fixture->path("src/" + name);
        if (name.startsWith("folder"))
            QDir().mkpath(source);
        else
            TestFiles::writeFile(source, "x");
        QString error;
        // A refusal has two signs, an empty path and a filled error text. Calling the copy step
        // directly makes that text readable here.
        QVERIFY(MediaLaunch::copyForHandOver(source, MediaLaunch::Kind::Document, documentsDir(),
                                             &error)
                    .isEmpty());
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo(documentsDir() + "/pdf-temp/" + name).isFile());
    }

    void closeFadesOutAndStopsTakingTouches()
    {
        writePdf(_fixture->packagedFile("/app/2014/d1/one.pdf"), 1);
        _panel->launchFile("/app/2014/d1/one.pdf");
        QTRY_VERIFY(_panel->isMediumShown());
        QCOMPARE(GalleryPanel::shownOverlay(), _panel.get());
        QSignalSpy closed(_panel.get(), &GalleryPanel::closed);
        // The close button is hit by a real click, so this test needs a view; its centre is mapped
        // from the button to the scene and then to the view.
        QGraphicsView *view = _fixture->stage()->createView();
        PictureButton *button = _panel->closeButton();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->mapFromScene(button->mapToScene(button->boundingRect().center())));
        // These checks hold as soon as the click is handled, before the fade is over: the panel no
        // longer counts as the shown overlay and the viewer has dropped its medium.
        QVERIFY(_panel->isClosing());
        QVERIFY(!GalleryPanel::shownOverlay());
        QCOMPARE(_panel->viewer()->kind(), MediaViewer::Kind::None);
        // The signal marks the end of the fade; only then must the panel be invisible and its kind
        // back to none.
        QTRY_COMPARE(closed.size(), 1);
        QVERIFY(!_panel->isVisible());
        QCOMPARE(_panel->kindName(), QString("none"));
    }
};

QTEST_MAIN(TestMediaLaunch)
#include "tst_medialaunch.moc"
