/*
 * Covers the stage in three respects: display objects learn when they enter or leave its scene,
 * frames are signalled by a ticker or by hand, and the scene's size and scale follow from the
 * window. Each test builds its own Stage, which static calls such as instance() and renderScale()
 * then refer to. Tests that are not about frames stop the ticker first, so that no frame falls
 * between their checks. The view test draws real pixels and therefore needs a window that is
 * shown.
 */
#include "platform/displayobject.h"
#include "platform/stage.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

class TestStage : public QObject
{
    Q_OBJECT
private slots:
    void objectsHearWhenTheyJoinAndLeaveTheDisplay()
    {
        Stage stage(QSize(1024, 768));
        stage.setTickerRunning(false);
        auto *screen = new DisplayObject;
        // The child is attached while its parent is still off the stage, so it can only hear of
        // joining through the parent.
        auto *child = new DisplayObject(screen);
        QSignalSpy screenAdded(screen, &DisplayObject::addedToStage);
        QSignalSpy childAdded(child, &DisplayObject::addedToStage);
        QSignalSpy childRemoved(child, &DisplayObject::removedFromStage);

        screen->setParentItem(stage.root());
        QCOMPARE(screenAdded.count(), 1);
        QCOMPARE(childAdded.count(), 1); // children come along with their container
        QVERIFY(child->isOnStage());

        stage.scene()->removeItem(screen);
        QCOMPARE(childRemoved.count(), 1);
        QVERIFY(!child->isOnStage());
        // removeItem() hands the item back to the caller, who must delete it; the child goes with
        // its parent.
        delete screen;
    }

    void frameTickerAndRate()
    {
        Stage stage(QSize(1024, 768));
        QCOMPARE(Stage::instance(), &stage);
        QCOMPARE(stage.frameRate(), 30);
        QSignalSpy frames(&stage, &Stage::frame);
        // Three frames, not one, show that the ticker repeats. The check runs the event loop while
        // it waits.
        QTRY_VERIFY(frames.count() >= 3);

        QSignalSpy rate(&stage, &Stage::frameRateChanged);
        stage.setFrameRate(5);
        // Setting the rate it already has must not be announced, so two calls leave one signal.
        stage.setFrameRate(5);
        QCOMPARE(rate.count(), 1);
        QCOMPARE(stage.frameRate(), 5);

        stage.setTickerRunning(false);
        frames.clear();
        QTest::qWait(100);
        QCOMPARE(frames.count(), 0);
        // Frames can be stepped by hand while the ticker is stopped, one signal for each call.
        stage.advanceFrame();
        QCOMPARE(frames.count(), 1);
    }

    // The scene keeps the design's height and takes a wider screen's shape; the view
    // scales it to the window.
    void sceneFitsScreensOfAnyShape_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("scene");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("the design") << QSize(1024, 768) << QSize(1024, 768) << 1.0;
        QTest::newRow("4:3 at twice the size") << QSize(2048, 1536) << QSize(1024, 768) << 2.0;
        // The height stays 768 and the width follows the window: 1280 × 768 / 800 = 1228.8,
        // rounded to 1229.
        QTest::newRow("16:10 tablet") << QSize(1280, 800) << QSize(1229, 768) << 800.0 / 768;
        QTest::newRow("16:9 window") << QSize(1920, 1080) << QSize(1365, 768) << 1080.0 / 768;
        // A window below the design's size shrinks the view, not the scene: 320 / 1024 = 0.3125.
        QTest::newRow("smallest window") << QSize(320, 240) << QSize(1024, 768) << 320.0 / 1024;
        // The scene never gets narrower than 1024, so here the width sets the scale: 1024 / 1024 =
        // 1, although the height alone would allow 1000 / 768.
        QTest::newRow("taller than 4:3") << QSize(1024, 1000) << QSize(1024, 768) << 1.0;
    }
    void sceneFitsScreensOfAnyShape()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, scene);
        QFETCH(qreal, scale);
        QCOMPARE(Stage::sceneSizeFor(window), scene);
        Stage stage(Stage::sceneSizeFor(window), window);
        stage.setTickerRunning(false);
        QCOMPARE(stage.size(), scene);
        QCOMPARE(stage.scene()->sceneRect(), QRectF(QPointF(0, 0), QSizeF(scene)));
        // The tolerance absorbs the rounded width: for 1280 by 800 the width gives 1280 / 1229 ≈
        // 1.0415 and the height 800 / 768 ≈ 1.0417.
        QVERIFY(qAbs(Stage::scaleFor(window, scene) - scale) < 1e-3);
        QVERIFY(qAbs(stage.viewScale() - scale) < 1e-3);
        // The render scale has a floor of 1: the 320 by 240 window is shown at 0.3125 but still
        // expects 1.0.
        QVERIFY(qAbs(Stage::renderScale() - std::max(1.0, scale)) < 1e-3);
    }

    // Whatever the window's size, the whole scene is shown in it: its corners reach the
    // window's edges (or, for another shape, two of them), centred.
    void viewShowsTheWholeSceneWhenTheWindowChanges_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("as made") << QSize(2048, 1536);
        QTest::newRow("smaller, same shape") << QSize(800, 600);
        QTest::newRow("wider") << QSize(1600, 600);
        QTest::newRow("taller") << QSize(800, 900);
    }
    void viewShowsTheWholeSceneWhenTheWindowChanges()
    {
        QFETCH(QSize, window);
        // Made for a window twice the design's size, so the other rows must move away from a scale
        // of 2, not from 1.
        Stage stage(QSize(1024, 768), QSize(2048, 1536));
        stage.setTickerRunning(false);
        QGraphicsView *view = stage.createView();
        QCOMPARE(view->size(), QSize(2048, 1536));
        // Two marks in the scene's corners.
        for (const QPointF corner : {QPointF(0, 0), QPointF(1014, 758)})
            stage.scene()->addRect(QRectF(corner, QSizeF(10, 10)), Qt::NoPen, Qt::red);
        view->resize(window);
        view->show();
        // The picture is taken only after the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(view));
        const qreal scale = Stage::scaleFor(window, stage.size());
        QVERIFY(qAbs(stage.viewScale() - scale) < 1e-3);
        const QImage shot = view->grab().toImage();
        const QSizeF shown = QSizeF(stage.size()) * scale;
        // What the scene leaves free is split evenly. At 1600 by 600 the scale is 600 / 768 =
        // 0.78125, the scene covers 800 by 600 and begins at x = 400; at 800 by 900 it begins at y
        // = 150.
        const QPointF origin((window.width() - shown.width()) / 2,
                             (window.height() - shown.height()) / 2);
        const auto isRed = [&shot](QPointF p) {
            const QColor c = shot.pixelColor(p.toPoint());
            return c.red() > 200 && c.green() < 60 && c.blue() < 60;
        };
        // The sample points lie just inside the marks: at scale 0.78125 a mark of 10 units is
        // still about 7.8 pixels wide.
        QVERIFY(isRed(origin + QPointF(2, 2)));
        QVERIFY(isRed(origin + QPointF(shown.width() - 3, shown.height() - 3)));
        // A window point maps back into the scene where it was drawn.
        const QPointF inScene =
            view->mapToScene((origin + QPointF(shown.width() - 3, shown.height() - 3)).toPoint());
        // Three pixels in from the edge are about 3.8 scene units at that scale, so the point must
        // fall inside the second mark, which starts at 1014, 758.
        QVERIFY(inScene.x() > 1014 && inScene.y() > 758);
    }
};

QTEST_MAIN(TestStage)
#include "tst_stage.moc"
