/*
 * Sends synthetic touch, mouse and wheel events to a real view's viewport and checks which signals
 * the gesture area emits, how often and with what values. Before each test a new fixture, area and
 * view are made, and the window must be exposed before input is sent. The spies are connected
 * ahead of the first event, so their counts cover the whole gesture. Tap timing runs on the manual
 * clock, which the cleanup hands back to automatic.
 */
#include "mediafixture.h"

#include "media/mediagesturearea.h"
#include "platform/clock.h"
#include "platform/stage.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// The overlay's touch area through a real view: a finger's drag, a two-finger pinch, a
// double tap with the mouse, and a wheel turn.
class TestMediaGestureArea : public QObject
{
    Q_OBJECT

    std::unique_ptr<MediaFixture> _fixture;
    std::unique_ptr<MediaGestureArea> _area;
    QGraphicsView *_view = nullptr;
    QPointingDevice *_touch = nullptr;

private slots:
    // One touch device serves all the tests; the fixture, area and view are made anew for each.
    void initTestCase() { _touch = QTest::createTouchDevice(); }

    void init()
    {
        _fixture = std::make_unique<MediaFixture>();
        _area = std::make_unique<MediaGestureArea>(QSizeF(1024, 768));
        // The scene takes ownership of the item although _area holds it too. This is why cleanup()
        // deletes the area first: the item then leaves the scene and is not deleted a second time
        // with it.
        _fixture->stage()->scene()->addItem(_area.get());
        _view = _fixture->stage()->createView();
        _view->show();
        QVERIFY(QTest::qWaitForWindowExposed(_view));
    }
    void cleanup()
    {
        _area.reset();
        _fixture.reset();
        // Done here and not at the end of the double-tap test, because a failing QCOMPARE returns
        // early and would leave the clock stopped for later tests.
        Clock::setAutomatic();
    }

    void fingerDrag()
    {
        QSignalSpy pressed(_area.get(), &MediaGestureArea::pressed);
        QSignalSpy moved(_area.get(), &MediaGestureArea::moved);
        QSignalSpy released(_area.get(), &MediaGestureArea::released);
        QSignalSpy tapped(_area.get(), &MediaGestureArea::tapped);
        QWidget *viewport = _view->viewport();
        // The temporary touch sequence sends its event when the statement ends, so these four
        // lines are four events. The shared id 0 makes them one finger.
        QTest::touchEvent(viewport, _touch).press(0, QPoint(600, 300));
        QTest::touchEvent(viewport, _touch).move(0, QPoint(500, 300));
        QTest::touchEvent(viewport, _touch).move(0, QPoint(300, 310));
        QTest::touchEvent(viewport, _touch).release(0, QPoint(300, 310));
        QCOMPARE(pressed.size(), 1);
        // Viewport and signal coordinates are expected to match, which needs the view to show the
        // area unscaled and from the same origin.
        QCOMPARE(pressed.at(0).at(0).toPointF(), QPointF(600, 300));
        QCOMPARE(moved.size(), 2);
        QCOMPARE(released.size(), 1);
        QCOMPARE(released.at(0).at(0).toPointF(), QPointF(300, 310));
        // A press that travelled 300 pixels must not also count as a tap when it ends.
        QCOMPARE(tapped.size(), 0);
    }

    void pinch()
    {
        QSignalSpy pinched(_area.get(), &MediaGestureArea::pinched);
        QSignalSpy released(_area.get(), &MediaGestureArea::released);
        QWidget *viewport = _view->viewport();
        // Chaining both points in one statement puts them in one event, so the fingers land and
        // move together.
        QTest::touchEvent(viewport, _touch).press(0, QPoint(400, 400)).press(1, QPoint(600, 400));
        QTest::touchEvent(viewport, _touch).move(0, QPoint(350, 400)).move(1, QPoint(650, 400));
        QTest::touchEvent(viewport, _touch).move(0, QPoint(300, 400)).move(1, QPoint(700, 400));
        QTest::touchEvent(viewport, _touch)
            .release(0, QPoint(300, 400))
            .release(1, QPoint(700, 400));
        QCOMPARE(pinched.size(), 2);
        // The centre lies midway between the fingers: (350 + 650) / 2 = 500.
        QCOMPARE(pinched.at(0).at(0).toPointF(), QPointF(500, 400));
        // Each signal carries the change since the one before, so the factors multiply: 300/200 =
        // 1.5, then 400/300 = 1.333, together 2. Factors measured from the start would give 1.5 *
        // 2 = 3 and fail.
        qreal total = 1;
        for (const QList<QVariant> &args : pinched)
            total *= args.at(1).toReal();
        // From 200 apart to 400 apart.
        QVERIFY(qAbs(total - 2.0) < 1e-6);
        // Lifting the fingers after a pinch must not look like the end of a drag.
        QCOMPARE(released.size(), 0);
    }

    void doubleTapWithTheMouse()
    {
        Clock::setManual(1000);
        QSignalSpy tapped(_area.get(), &MediaGestureArea::tapped);
        QSignalSpy doubled(_area.get(), &MediaGestureArea::doubleTapped);
        QTest::mouseClick(_view->viewport(), Qt::LeftButton, {}, QPoint(200, 200));
        // 50 ms inside the limit; the second click also lands 2 pixels right and 1 down, since two
        // taps rarely hit the same point.
        Clock::advance(MediaGestureArea::DOUBLE_TAP_MS - 50);
        QTest::mouseClick(_view->viewport(), Qt::LeftButton, {}, QPoint(202, 201));
        // The first click reports a tap at once, without waiting for a second; the second click
        // reports only the double tap.
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(doubled.size(), 1);
        // Too far apart in time: two single taps.
        Clock::advance(1000);
        QTest::mouseClick(_view->viewport(), Qt::LeftButton, {}, QPoint(200, 200));
        Clock::advance(MediaGestureArea::DOUBLE_TAP_MS + 50);
        QTest::mouseClick(_view->viewport(), Qt::LeftButton, {}, QPoint(200, 200));
        // The one tap from before plus two new ones; the count of double taps stays at 1.
        QCOMPARE(tapped.size(), 3);
        QCOMPARE(doubled.size(), 1);
    }

    void wheel()
    {
        QSignalSpy wheeled(_area.get(), &MediaGestureArea::wheeled);
        // An angle delta of 120 is one notch of a common wheel, positive when turned away from the
        // user.
        QWheelEvent up(QPointF(300, 300), _view->viewport()->mapToGlobal(QPointF(300, 300)),
                       QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                       false);
        QCoreApplication::sendEvent(_view->viewport(), &up);
        QCOMPARE(wheeled.size(), 1);
        // The second argument is the zoom factor; the test fixes only its direction, above 1 for
        // enlarging.
        QVERIFY(wheeled.at(0).at(1).toReal() > 1.0);
    }
};

QTEST_MAIN(TestMediaGestureArea)
#include "tst_mediagesturearea.moc"
