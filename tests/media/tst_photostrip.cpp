/*
 * Drives the photo strip through its own press, move, release, tap and pinch calls, and once
 * through real mouse events on the overlay. Most cases first load coloured pictures from a local
 * server that holds each file back until it is released, which makes the arrival order, and with
 * it the page order, certain. They then compare the window position, counted in screen widths,
 * with the photograph on show. Movements are animated, so a position is read only after the strip
 * has come to rest, except where the movement itself is under test.
 */
#include "mediafixture.h"

#include "core/constants.h"
#include "heldfileserver.h"
#include "media/galleryitem.h"
#include "media/gallerypanel.h"
#include "media/photostrip.h"
#include "platform/stage.h"
#include "support/testfiles.h"
#include "update/localimageresolver.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// The width of a page and of the screen. Pages stand at whole multiples of it, starting at -W, so
// window positions below are written as multiples too.
constexpr qreal W = 1024;

// One gallery entry as setData() takes it. The url follows from the id alone, so the tests can
// write, hold and release a file knowing only its id; photo("A") gives /app/2014/d1/A.jpg.
QVariantMap photo(const QString &id)
{
    return {{"id", id},
            {"media_type", "photo"},
            {"url", QStringLiteral("/app/2014/d1/%1.jpg").arg(id)},
            {"thumbnail_url", QString()}};
}

} // namespace

// The endless strip: arrival order, copies, the wrap rule, drags and their threshold,
// fitting, a single photograph and zooming.
class TestPhotoStrip : public QObject
{
    Q_OBJECT

    std::unique_ptr<MediaFixture> _fixture;
    // The scene also holds this item and would delete it with the rest, so it has to go before the
    // fixture does.
    std::unique_ptr<PhotoStrip> _strip;

    // Photographs A, B, C... from the content server, arriving in list order: each is held
    // back until the one before it has arrived.
    void loadInOrder(const QStringList &ids)
    {
        const QString remote = _fixture->path("remote");
        HeldFileServer server(remote);
        LocalImageResolver::setWebImageFolder(server.address());
        QVariantList media;
        for (const QString &id : ids) {
            const QString url = photo(id).value("url").toString();
            QImage image(969, 768, QImage::Format_RGB32);
            // The hue moves on by 90 degrees for each photograph: 0, 90, 180, 270. A fifth would
            // ask for 360, which is outside the range QColor accepts, so the list may hold four at
            // most.
            image.fill(QColor::fromHsv(int(ids.indexOf(id)) * 90, 200, 200));
            TestFiles::writeImage(remote + url, image, "JPG");
            // Held before setData() starts the requests; otherwise a picture could arrive before
            // its turn.
            server.hold(url);
            media << photo(id);
        }
        // Loaded off screen, as the gallery view does before the overlay is launched.
        _strip->setVisible(false);
        _strip->setData(media);
        for (const QString &id : ids) {
            const QString url = photo(id).value("url").toString();
            // The request must have reached the server before its release, and the picture must be
            // in the strip before the next one is let go. That second wait is what fixes the
            // order.
            QTRY_VERIFY(server.requestCount(url) > 0);
            server.release(url);
            QTRY_VERIFY(_strip->loadedIds().contains(id));
        }
        QCOMPARE(_strip->loadedIds(), ids);
        _strip->setVisible(true);
    }

    // An empty string stands for no photograph on show, so a comparison with an id fails plainly
    // and does not follow a null pointer.
    QString shownId() const
    {
        GalleryItem *item = _strip->currentItem();
        return item ? item->imageId() : QString();
    }

    // A drag by dx from the middle of the screen, settled.
    void drag(qreal dx)
    {
        const QPointF start(W / 2, 300);
        _strip->pressAt(start);
        // The way is covered in two steps, so the strip sees movement before it reaches the final
        // point. The release is at that same point, which makes dx the whole distance of the drag.
        _strip->moveTo(start + QPointF(dx / 2, 0));
        _strip->moveTo(start + QPointF(dx, 0));
        _strip->releaseAt(start + QPointF(dx, 0));
        // After the release the strip still glides to its page; waiting here lets callers read
        // windowX() as a settled value.
        QTRY_VERIFY(!_strip->isMoving());
    }

private slots:
    void init()
    {
        _fixture = std::make_unique<MediaFixture>();
        _strip = std::make_unique<PhotoStrip>();
        _fixture->stage()->scene()->addItem(_strip.get());
    }
    void cleanup()
    {
        // The strip's destructor takes it out of the scene. In the other order the scene would
        // delete the strip first and the unique_ptr would delete it again.
        _strip.reset();
        _fixture.reset();
    }

    void outOfOrderArrivals()
    {
        const QString remote = _fixture->path("remote");
        HeldFileServer server(remote);
        LocalImageResolver::setWebImageFolder(server.address());
        QVariantList media;
        for (const QString &id : QStringList{"10", "20", "30"}) {
            const QString url = photo(id).value("url").toString();
            QImage image(800, 600, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            TestFiles::writeImage(remote + url, image, "JPG");
            server.hold(url);
            media << photo(id);
        }
        QSignalSpy loads(_strip.get(), &PhotoStrip::galleryLoad);
        _strip->setVisible(false);
        _strip->setData(media);
        // Released in an order that differs from the list, to show that pages follow arrival and
        // not the order given to setData().
        for (const QString &id : QStringList{"30", "10", "20"}) {
            const QString url = photo(id).value("url").toString();
            QTRY_VERIFY(server.requestCount(url) > 0);
            server.release(url);
            QTRY_VERIFY(_strip->loadedIds().contains(id));
        }
        QCOMPARE(_strip->loadedIds(), QStringList({"30", "10", "20"}));
        QCOMPARE(loads.size(), 3);
        QCOMPARE(loads.at(0).at(0).value<GalleryEvent>().imageId(), QString("30"));
        QCOMPARE(loads.at(0).at(0).value<GalleryEvent>().type(), QString("gallery_load"));

        // p0 at -W, p1 at 0, p2 at W, then the copies of p0 and p1.
        const QList<QGraphicsItem *> children = _strip->stripChildren();
        // Three photographs and two copies. With W = 1024 the five stand at -1024, 0, 1024, 2048
        // and 3072.
        QCOMPARE(children.size(), 5);
        QCOMPARE(children[0], _strip->item("30"));
        QCOMPARE(children[1], _strip->item("10"));
        QCOMPARE(children[2], _strip->item("20"));
        QVERIFY(dynamic_cast<QGraphicsPixmapItem *>(children[3]));
        QVERIFY(dynamic_cast<QGraphicsPixmapItem *>(children[4]));
        for (int k = 0; k < children.size(); ++k)
            QCOMPARE(children[k]->x(), (k - 1) * W);
        // The window starts at 0, where the second arrival stands, not the first.
        QCOMPARE(shownId(), QString("10"));
    }

    void wrapsBothWays()
    {
        loadInOrder({"A", "B", "C"});
        QCOMPARE(_strip->windowX(), 0.0);
        QCOMPARE(shownId(), QString("B"));
        // One pixel past the turning threshold: 0.15 * 1024 = 153.6, so the drag is 154.6 to the
        // left.
        const qreal far = -(0.15 * W + 1);
        drag(far);
        QCOMPARE(shownId(), QString("C"));
        QCOMPARE(_strip->windowX(), W);
        drag(far);
        // The copy of A: shown as A, no jump yet.
        QCOMPARE(_strip->windowX(), 2 * W);
        QCOMPARE(shownId(), QString("A"));
        drag(far);
        // The copy of B jumps to B itself.
        QCOMPARE(_strip->windowX(), 0.0);
        QCOMPARE(shownId(), QString("B"));
        // From B at 0 the strip turns back to A at -W, and from there the window jumps 3W on to
        // the copy at 2W. The same picture is on show at both places, but from the copy there are
        // pages on either side.
        drag(-far);
        // A, which jumps to the copy of A.
        QCOMPARE(_strip->windowX(), 2 * W);
        QCOMPARE(shownId(), QString("A"));
    }

    void dragThreshold_data()
    {
        QTest::addColumn<qreal>("dx");
        QTest::addColumn<qreal>("window");
        // The threshold itself does not turn the page: a drag of exactly 153.6 springs back and
        // only a longer one turns.
        QTest::newRow("15 % left springs back") << -0.15 * W << 0.0;
        QTest::newRow("one pixel more turns left") << -(0.15 * W + 1) << W;
        QTest::newRow("15 % right springs back") << 0.15 * W << 0.0;
        // To A, at -W, which the wrap rule turns into its copy at 3W.
        QTest::newRow("one pixel more turns right") << 0.15 * W + 1 << 3 * W;
        QTest::newRow("a short flick springs back") << -40.0 << 0.0;
    }
    void dragThreshold()
    {
        QFETCH(qreal, dx);
        // With four photographs A to D stand at -W, 0, W and 2W, and the copy of A at 3W. The
        // start is B at 0, so a turn left ends at W and a turn right at 3W.
        QFETCH(qreal, window);
        // Four photographs, so that no turn above lands on a page that wraps.
        loadInOrder({"A", "B", "C", "D"});
        drag(dx);
        QCOMPARE(_strip->windowX(), window);
    }

    void pressesIgnoredWhileMoving()
    {
        loadInOrder({"A", "B", "C"});
        _strip->pressAt({500, 300});
        _strip->moveTo({200, 300});
        // 300 to the left is well past the threshold, so the strip is now gliding to C. No events
        // are processed before the next checks, so the glide cannot advance between them.
        _strip->releaseAt({200, 300});
        QVERIFY(_strip->isMoving());
        const qreal before = _strip->windowX();
        // Had this press been taken, the move 400 to the right would shift the window at once and
        // could turn the strip back from C.
        _strip->pressAt({500, 300});
        _strip->moveTo({900, 300});
        QCOMPARE(_strip->windowX(), before);
        QTRY_VERIFY(!_strip->isMoving());
        QCOMPARE(shownId(), QString("C"));
    }

    void fitsTheScreen_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRectF>("shown");
        QTest::newRow("twice the screen: shrunk to it")
            << QSize(2048, 1536) << QRectF(0, 0, 1024, 768);
        QTest::newRow("smaller: own size, centred") << QSize(800, 600) << QRectF(112, 84, 800, 600);
        // The margins are (1024 - 801) / 2 = 111.5 and (768 - 601) / 2 = 83.5; both lose the half,
        // giving 111 and 83.
        QTest::newRow("odd margins round down") << QSize(801, 601) << QRectF(111, 83, 801, 601);
        // The height decides: 768 / 1536 = 0.5, so the width becomes 384 and the side margins
        // (1024 - 384) / 2 = 320.
        QTest::newRow("tall: fitted by height") << QSize(768, 1536) << QRectF(320, 0, 384, 768);
    }
    void fitsTheScreen()
    {
        QFETCH(QSize, picture);
        QFETCH(QRectF, shown);
        _fixture->writePhoto("/app/2014/d1/P.jpg", picture, Qt::red);
        _strip->setData({photo("P")});
        QTRY_COMPARE(_strip->loadedIds().size(), 1);
        GalleryItem *item = _strip->item("P");
        QCOMPARE(item->pictureRect(), shown);
        // Drawn where it is said to be: the picture's white band starts at its left edge.
        QImage screen(1024, 768, QImage::Format_RGB32);
        screen.fill(Qt::black);
        QPainter painter(&screen);
        _fixture->stage()->scene()->render(&painter, QRectF(0, 0, 1024, 768),
                                           QRectF(0, 0, 1024, 768));
        painter.end();
        // Four pixels in from the left edge and halfway down, which keeps the sample clear of the
        // edge itself.
        const QPoint inBand(int(shown.left()) + 4, int(shown.center().y()));
        QVERIFY(qGray(screen.pixel(inBand)) > 230);
        if (shown.left() > 2)
            QCOMPARE(screen.pixel(int(shown.left()) - 2, int(shown.center().y())), qRgb(0, 0, 0));
    }

    void singlePhotograph()
    {
        loadInOrder({"A"});
        QVERIFY(!_strip->hasCopies());
        QCOMPARE(shownId(), QString("A"));
        // A lone photograph stays at -W, the place of the first arrival. The wrap rule must not
        // apply, as there is no copy to jump to.
        QCOMPARE(_strip->windowX(), -W);
        // A drag past the threshold each way and a short one: all of them have to spring back.
        for (qreal dx : {-(0.15 * W + 1), 0.15 * W + 1, 20.0}) {
            drag(dx);
            QCOMPARE(_strip->windowX(), -W);
            QCOMPARE(shownId(), QString("A"));
        }
        _strip->gotoSlide("A");
        QCOMPARE(_strip->windowX(), -W);
        QCOMPARE(shownId(), QString("A"));
    }

    void gotoSlide()
    {
        loadInOrder({"A", "B", "C"});
        // The position is compared straight after the call, so gotoSlide() has to set it at once
        // and not glide there.
        _strip->gotoSlide("C");
        QCOMPARE(_strip->windowX(), W);
        // A stands at -W: the wrap rule shows its copy instead.
        _strip->gotoSlide("A");
        QCOMPARE(_strip->windowX(), 2 * W);
        QCOMPARE(shownId(), QString("A"));
        // An id that is not in the strip leaves the window where it was.
        _strip->gotoSlide("unknown");
        QCOMPARE(_strip->windowX(), 2 * W);
    }

    void zoomedPhotographPans()
    {
        loadInOrder({"A", "B", "C"});
        GalleryItem *b = _strip->item("B");
        _strip->doubleTapAt({512, 384});
        QVERIFY(b->isZoomed());
        // Taken while zoomed and compared again once the zoom is undone, so the item's bounds in
        // the scene have to be the same in both states.
        const QRectF before = b->mapRectToScene(b->boundingRect());
        // 512 pixels, far more than the 153.6 that would turn the page of a fitted photograph.
        drag(-(0.5 * W));
        // The page did not turn; the picture moved.
        QCOMPARE(shownId(), QString("B"));
        QCOMPARE(_strip->windowX(), 0.0);
        QCOMPARE(b->zoomScale(), 2.5);
        _strip->doubleTapAt({512, 384});
        QVERIFY(!b->isZoomed());
        QCOMPARE(b->mapRectToScene(b->boundingRect()), before);
        _strip->pinchAt({512, 384}, 1.6);
        QCOMPARE(b->zoomScale(), 1.6);
        // The zoom stops at 4.0 however large the factor is. At the other end a factor of 0.01
        // stops at the fitted size, which counts as not zoomed.
        _strip->pinchAt({512, 384}, 100);
        QCOMPARE(b->zoomScale(), 4.0);
        // Turning away brings it back to its fitted size.
        _strip->pinchAt({512, 384}, 0.01);
        QVERIFY(!b->isZoomed());
        _strip->pinchAt({512, 384}, 2);
        _strip->gotoSlide("C");
        QVERIFY(!b->isZoomed());
    }

    void setDataStartsAgain()
    {
        loadInOrder({"A", "B"});
        QVERIFY(_strip->hasCopies());
        _strip->setData({});
        QVERIFY(_strip->loadedIds().isEmpty());
        QVERIFY(_strip->stripChildren().isEmpty());
        QCOMPARE(_strip->windowX(), 0.0);
        QVERIFY(!_strip->currentItem());
    }

    // A photograph whose picture has not arrived is outside the display tree; it goes
    // with the strip all the same.
    void waitingPhotographGoesWithTheStrip()
    {
        const QString remote = _fixture->path("remote");
        HeldFileServer server(remote);
        LocalImageResolver::setWebImageFolder(server.address());
        const QString url = photo("W").value("url").toString();
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        TestFiles::writeImage(remote + url, image, "JPG");
        server.hold(url);
        _strip->setData({photo("W")});
        // Makes sure the download is under way when the strip is destroyed; the file is never
        // released in this test.
        QTRY_VERIFY(server.requestCount(url) > 0);
        const QPointer<GalleryItem> waiting = _strip->item("W");
        QVERIFY(waiting);
        // Without a parent item it is not deleted along with the strip's children, so the strip
        // has to delete it itself. The QPointer turns null when that happens.
        QVERIFY(!waiting->parentItem());
        _strip.reset();
        QVERIFY(waiting.isNull());
    }

    // The overlay's own touch area drives the strip: a real drag through the view.
    void dragThroughTheOverlay()
    {
        GalleryPanel panel;
        panel.attach();
        QVariantList media;
        for (const QString &id : QStringList{"A", "B", "C"}) {
            _fixture->writePhoto(photo(id).value("url").toString(), QSize(969, 768), Qt::blue);
            media << photo(id);
        }
        panel.setData(media);
        QTRY_COMPARE(panel.loadedIds().size(), 3);
        panel.launch();
        panel.gotoSlide("B");
        // The overlay fades in; the drag starts once it is fully opaque.
        QTRY_COMPARE(panel.opacity(), 1.0);
        QGraphicsView *view = _fixture->stage()->createView();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(700, 400));
        for (int x = 650; x >= 300; x -= 50) {
            // Built by hand so that each move carries the left button as held down. The moves run
            // from 650 to 300, which with the press at 700 makes a drag of 400 to the left.
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 400),
                             view->viewport()->mapToGlobal(QPointF(x, 400)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &move);
        }
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(300, 400));
        QTRY_VERIFY(!panel.strip()->isMoving());
        // The next photograph in arrival order (the three load side by side).
        const int b = int(panel.loadedIds().indexOf("B"));
        // The remainder covers B arriving last: its index is then 2, and the next page is the
        // first one, index 0.
        QCOMPARE(panel.position(), (b + 1) % 3);
        QCOMPARE(panel.kindName(), QString("photo"));
    }
};

QTEST_MAIN(TestPhotoStrip)
#include "tst_photostrip.moc"
