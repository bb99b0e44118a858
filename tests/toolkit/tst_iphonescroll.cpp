/*
 * Exercises a finger-driven scroller: how a list follows a drag, coasts after the release, springs
 * back into its range and reports the start and end of a gesture. Tests build a List on one shared
 * stage, feed the scroller presses, moves and releases by hand, and then read the target's
 * position, the velocity and the signal counts. The stage's own ticker is off and frames()
 * advances it instead, so decay and spring can be compared frame by frame. The stage outlives the
 * single test, so lists are deleted again, and several tests let the scroller settle before they
 * finish.
 */
#include "platform/displayobject.h"
#include "platform/stage.h"
#include "toolkit/eventconstants.h"
#include "toolkit/filledrect.h"
#include "toolkit/iphonescroll.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

// A list as the screens build it: a target holding one tall block of content and a
// hidden canvas of the visible area's size beside it.
struct List
{
    DisplayObject *target = nullptr;
    FilledRect *content = nullptr;
    FilledRect *canvas = nullptr;
    IPhoneScroll *scroller = nullptr;

    // Attaching puts the target at offsetY and hides the canvas, whose height then counts as the
    // visible height. Tall content can rest from visibleHeight - contentHeight up to offsetY: 3000
    // in 768 with offset 0 gives -2232 to 0. The direction has to be set because a new scroller is
    // horizontal.
    List(DisplayObject *root, qreal contentHeight, qreal visibleHeight, int offsetY)
    {
        target = new DisplayObject(root);
        content = new FilledRect(QSizeF(900, contentHeight), Qt::darkGray, target);
        canvas = new FilledRect(QSizeF(1024, visibleHeight), Qt::white, root);
        scroller = new IPhoneScroll(target);
        scroller->setOffsetY(offsetY);
        scroller->setTarget(target, canvas);
        scroller->setDir(IPhoneScroll::VERT);
    }
    ~List()
    {
        // The content is a child of the target, but the canvas hangs on the root and needs its own
        // delete; otherwise it would stay on the shared stage for the following tests.
        delete target;
        delete canvas;
    }
    qreal y() const { return target->y(); }
};

// The platform's drag distance: a drag moves the target only by what lies beyond it.
qreal dragDistance()
{
    // Read on each call instead of being kept in a constant: the platform chooses the value, and
    // the application object has to exist before it can be asked.
    return QGuiApplication::styleHints()->startDragDistance();
}

class TestIPhoneScroll : public QObject
{
    Q_OBJECT

    Stage *_stage = nullptr;

    // In a frame a held list halves its velocity and stays put, while a released one multiplies it
    // by 0.85 and moves by the result.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            _stage->advanceFrame();
    }
    // Drags by dy in steps of `step` pixels with one frame between moves.
    void drag(IPhoneScroll *s, qreal dy, qreal step, QPointF from = {500, 400})
    {
        s->press(from);
        QPointF p = from;
        // Rounded up so that no move is longer than step: 20 in steps of 3 becomes 7 moves of
        // about 2.86. A dy of 0 gives no moves, so the division in the loop is not reached.
        const int moves = int(std::ceil(std::abs(dy) / step));
        for (int i = 0; i < moves; ++i) {
            p.ry() += dy / moves;
            s->move(p);
            // No frame follows the last move, so a release right after drag() still has the full
            // velocity of that move; one more frame would halve it.
            if (i + 1 < moves)
                frames(1);
        }
    }
    // Frames until the scroller stops listening (bounded).
    int settle(IPhoneScroll *s, int limit = 400)
    {
        // The result is the number of frames used: 0 for a scroller that was idle already, and
        // limit for one that was still ticking when the count ran out.
        int n = 0;
        while (s->isTicking() && n < limit) {
            frames(1);
            ++n;
        }
        return n;
    }

private slots:
    void initTestCase()
    {
        // Qt Test runs this once before the tests, so they share this stage and must not leave
        // items on it.
        _stage = new Stage(QSize(1024, 768), this);
        // A running ticker would add frames of its own whenever events are processed, and the
        // exact frame counts and velocities below would no longer hold.
        _stage->setTickerRunning(false);
    }

    void constants()
    {
        QCOMPARE(EventConstants::SCROLL_START, QStringLiteral("scroll_start"));
        QCOMPARE(EventConstants::SCROLL_ENDED, QStringLiteral("scroll_ended"));
        QCOMPARE(IPhoneScroll::HORZ, QStringLiteral("horz"));
        QCOMPARE(IPhoneScroll::VERT, QStringLiteral("vert"));
        IPhoneScroll fresh;
        QCOMPARE(fresh.dir(), IPhoneScroll::HORZ);
        QCOMPARE(fresh.offsetY(), 0);
        // Zero means that no height is forced; the scroller then measures the content.
        QCOMPARE(fresh.explicitHeight(), 0.0);
    }

    void attachPlacesHidesAndUncaches()
    {
        auto *target = new DisplayObject(_stage->root());
        new FilledRect(QSizeF(100, 3000), Qt::gray, target);
        // Starts away from the offset and with a cache, so that the changes made by attaching can
        // be seen.
        target->setY(-250);
        target->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
        auto *canvas = new FilledRect(QSizeF(1024, 768), Qt::white, _stage->root());
        IPhoneScroll s;
        s.setOffsetY(120);
        s.setTarget(target, canvas);
        QCOMPARE(target->y(), 120.0);
        QVERIFY(!canvas->isVisible());
        QCOMPARE(target->cacheMode(), QGraphicsItem::NoCache);
        QVERIFY(s.isActive());
        // With a target attached, a new offset moves it at once, not at the next attach.
        s.setOffsetY(90);
        QCOMPARE(target->y(), 90.0);
        delete target;
        delete canvas;
    }

    void tapWithoutMovement()
    {
        // 600 is the top resting place, so a small step upwards stays inside the range and the
        // spring does not mix into the result.
        List list(_stage->root(), 3000, 768, 600);
        QSignalSpy started(list.scroller, &IPhoneScroll::scrollStarted);
        QSignalSpy ended(list.scroller, &IPhoneScroll::scrollEnded);
        QSignalSpy scrolled(list.scroller, &IPhoneScroll::scrolled);
        list.scroller->press({500, 700});
        list.scroller->release();
        // A release at zero velocity leaves -1. The next frame turns that into -0.85 and moves the
        // list by it; as this is below the coasting limit of 3, the scroller stops listening after
        // that one frame.
        QCOMPARE(list.scroller->velocity(), -1.0);
        frames(1);
        QCOMPARE(list.y(), 600 - 0.85);
        QCOMPARE(scrolled.count(), 1);
        QVERIFY(!list.scroller->isTicking());
        frames(5);
        QCOMPARE(scrolled.count(), 1);
        QCOMPARE(list.y(), 600 - 0.85);
        // A gesture starts when the velocity passes 1 in size. The -1 of a tap does not, so there
        // is no start and nothing to end.
        QCOMPARE(started.count(), 0);
        QCOMPARE(ended.count(), 0);
    }

    void dragFollowsFingerWithoutLimit()
    {
        List list(_stage->root(), 3000, 768, 0);
        list.scroller->press({500, 400});
        list.scroller->move({500, 900});
        // Dragging down past the top end is free while the finger is down.
        const qreal dragged = 500 - dragDistance();
        QCOMPARE(list.y(), dragged);
        // Velocity grows by 0.4 for a dragged pixel, and the pixels used up by the drag distance
        // do not count: with a distance of 10 this is 490 x 0.4 = 196.
        QCOMPARE(list.scroller->velocity(), dragged * IPhoneScroll::SPEED_SPRINGNESS);
        frames(3);
        QCOMPARE(list.y(), dragged);
        // Three frames halve it three times, 0.5 x 0.5 x 0.5 = 0.125. The position holds although
        // it is far past the top, because the spring waits for the release.
        QCOMPARE(list.scroller->velocity(), dragged * IPhoneScroll::SPEED_SPRINGNESS * 0.125);
        list.scroller->release();
    }

    // A finger drifts on every tap: nothing is dragged until it has moved more than the
    // platform's drag distance along the list, and then only by what lies beyond.
    void dragStartsPastTheDragDistance_data()
    {
        // Expected values are written with d where they depend on it. The fixed numbers rely on a
        // platform distance of at least 6 and below 20.
        const qreal d = dragDistance();
        QTest::addColumn<QString>("dir");
        QTest::addColumn<int>("platformDistance"); // -1: the platform's own
        QTest::addColumn<QList<QPointF>>("moves"); // from the press point
        QTest::addColumn<qreal>("moved");          // the target, along the direction
        QTest::addColumn<bool>("starts");
        const QString v = IPhoneScroll::VERT;
        const QString h = IPhoneScroll::HORZ;
        using Moves = QList<QPointF>;
        QTest::newRow("6 down") << v << -1 << Moves{{0, 2}, {0, 4}, {0, 6}} << 0.0 << false;
        QTest::newRow("6 down and back") << v << -1 << Moves{{0, 6}, {1, 0}} << 0.0 << false;
        QTest::newRow("up to the distance")
            << v << -1 << Moves{{0, -d / 2}, {0, -d}} << 0.0 << false;
        // Travel across the list's direction does not count towards the distance; the horizontal
        // row with 30 down checks the same for the other axis.
        QTest::newRow("30 sideways") << v << -1 << Moves{{15, 1}, {30, 2}} << 0.0 << false;
        // The velocity gets only the 10 beyond the distance: 4.
        QTest::newRow("20 down at once") << v << -1 << Moves{{0, 20}} << 20 - d << true;
        // With a distance of 10 the first two moves yield nothing and the next two 5 pixels each.
        // No frame runs between them, so the velocity adds up to -2 and then -4.
        QTest::newRow("20 up in four moves")
            << v << -1 << Moves{{0, -5}, {0, -10}, {0, -15}, {0, -20}} << -(20 - d) << true;
        QTest::newRow("horizontal, 20 right") << h << -1 << Moves{{20, 0}} << 20 - d << true;
        QTest::newRow("horizontal, 30 down") << h << -1 << Moves{{0, 30}} << 0.0 << false;
        // This row and the next replace the platform's value. 20 pixels stay below 25, while with
        // 0 all 3 pixels count and the velocity of 3 x 0.4 = 1.2 is just past 1, enough to start a
        // gesture.
        QTest::newRow("larger platform distance") << v << 25 << Moves{{0, 20}} << 0.0 << false;
        QTest::newRow("no platform distance") << v << 0 << Moves{{0, 3}} << 3.0 << true;
    }

    void dragStartsPastTheDragDistance()
    {
        QFETCH(QString, dir);
        QFETCH(int, platformDistance);
        QFETCH(QList<QPointF>, moves);
        QFETCH(qreal, moved);
        QFETCH(bool, starts);
        QStyleHints *hints = QGuiApplication::styleHints();
        // Kept for the end of the test: the hint belongs to the whole application, and
        // dragDistance() reads it in other tests too.
        const int platform = hints->startDragDistance();
        if (platformDistance >= 0)
            hints->setStartDragDistance(platformDistance);
        List list(_stage->root(), 5000, 768, 0);
        // Far from both ends of the range, -4232 to 0, so that the spring adds nothing to the
        // measured shift.
        list.scroller->setPosition(-2000);
        list.scroller->setDir(dir);
        QSignalSpy started(list.scroller, &IPhoneScroll::scrollStarted);
        const QPointF at = list.target->pos();
        const QPointF press(500, 400);
        list.scroller->press(press);
        for (const QPointF &move : moves)
            list.scroller->move(press + move);
        // Taken before the release, since coasting would carry the list further.
        const QPointF shift = list.target->pos() - at;
        QCOMPARE(dir == IPhoneScroll::VERT ? shift.y() : shift.x(), moved);
        QCOMPARE(dir == IPhoneScroll::VERT ? shift.x() : shift.y(), 0.0);
        QCOMPARE(started.count(), starts ? 1 : 0);
        list.scroller->release();
        settle(list.scroller);
        hints->setStartDragDistance(platform);
    }

    // A finger put on a list that still moves within a gesture takes it on at once.
    void catchingAMovingListDragsAtOnce()
    {
        List list(_stage->root(), 5000, 768, 0);
        list.scroller->setPosition(-2000);
        drag(list.scroller, -60, 30);
        list.scroller->release();
        // One frame lowers the release velocity by the factor 0.85, which leaves it well above 5,
        // so the gesture is still open when the finger comes back.
        frames(1);
        QVERIFY(list.scroller->isScrolling());
        list.scroller->press({500, 300});
        const qreal y = list.y();
        list.scroller->move({500, 296});
        // The full 4 pixels arrive, though a fresh press would have lost them to the drag
        // distance.
        QCOMPARE(list.y(), y - 4);
        list.scroller->release();
        settle(list.scroller);
    }

    void gestureFlags_data()
    {
        QTest::addColumn<qreal>("step"); // pixels per move, one frame between moves
        QTest::addColumn<qreal>("last"); // the final move before release
        QTest::addColumn<bool>("starts");
        QTest::addColumn<int>("endFrame"); // frame after release that ends it (0: never)
        // 1 px a frame: velocity tends to 0.8 and never passes 1.
        QTest::newRow("slow drag") << 1.0 << 1.0 << false << 0;
        // Velocity 0.4 x 30 = 12 at release, x 0.85 a frame: below 5 in the sixth frame.
        QTest::newRow("fast release") << 3.0 << 30.0 << true << 6;
        // Velocity about 4.4 at release: 3.7 after the first frame, below 5 at once.
        QTest::newRow("slow release") << 3.0 << 8.0 << true << 1;
    }

    void gestureFlags()
    {
        QFETCH(qreal, step);
        QFETCH(qreal, last);
        QFETCH(bool, starts);
        QFETCH(int, endFrame);
        List list(_stage->root(), 5000, 768, 0);
        list.scroller->setPosition(-2000);
        QSignalSpy started(list.scroller, &IPhoneScroll::scrollStarted);
        QSignalSpy ended(list.scroller, &IPhoneScroll::scrollEnded);
        drag(list.scroller, 20, step);
        // Halves what drag() has built up before the last move adds 0.4 x last, so the velocity at
        // release comes mainly from that last move.
        frames(1);
        list.scroller->move({500, 420 + last});
        QCOMPARE(started.count(), starts ? 1 : 0);
        // The drag distance is lost once, at the start of the drag, and not again for the last
        // move.
        QCOMPARE(list.y(), -2000 + 20 + last - dragDistance());
        list.scroller->release();
        int frame = 0;
        // The limit lets the row without a gesture leave the loop, since its signal does not come.
        while (ended.isEmpty() && frame < 100) {
            frames(1);
            ++frame;
        }
        if (endFrame == 0) {
            QCOMPARE(ended.count(), 0);
        } else {
            QCOMPARE(frame, endFrame);
            QCOMPARE(ended.count(), 1);
        }
        settle(list.scroller);
        // Counted again after the list has come to rest: coasting on below 5 must not report a
        // second start or end.
        QCOMPARE(started.count(), starts ? 1 : 0);
        QCOMPARE(ended.count(), starts ? 1 : 0);
        QVERIFY(!list.scroller->isScrolling());
    }

    void fastReleaseCoastsAfterGestureEnds()
    {
        List list(_stage->root(), 5000, 768, 0);
        list.scroller->setPosition(-2000);
        QSignalSpy ended(list.scroller, &IPhoneScroll::scrollEnded);
        drag(list.scroller, -60, 30); // two moves: velocity about -18 at release
        list.scroller->release();
        // A copy of the velocity that the loop decays in step with the scroller, to know the value
        // at which the signal came.
        qreal v = list.scroller->velocity();
        QVERIFY(v < -5);
        int frame = 0;
        while (ended.isEmpty()) {
            frames(1);
            ++frame;
            v *= IPhoneScroll::DECAY;
        }
        // The signal came in the first frame below 5: this value is below it, and the previous
        // one, found by dividing by DECAY, was not.
        QVERIFY(std::abs(v) < 5 && std::abs(v / IPhoneScroll::DECAY) >= 5);
        // "scroll_ended" below 5; coasting goes on until below 3.
        QVERIFY(list.scroller->isTicking());
        QVERIFY(list.scroller->velocity() != 0);
        settle(list.scroller);
        QCOMPARE(list.scroller->velocity(), 0.0);
        QVERIFY(!list.scroller->isTicking());
        QCOMPARE(ended.count(), 1);
    }

    void positionWrites_data()
    {
        QTest::addColumn<int>("offsetY");
        QTest::addColumn<qreal>("contentHeight");
        QTest::addColumn<int>("write");
        QTest::addColumn<qreal>("after");
        QTest::newRow("inside the range stays") << 600 << 3000.0 << 0 << 0.0;
        // A write beyond the range is corrected at once by 0.32 of the overshoot: 700 is 100 above
        // the top at 600, so 32 come off.
        QTest::newRow("above the top is pulled back 32 of 100") << 600 << 3000.0 << 700 << 668.0;
        // 1768 in a view of 768 rests at -1000 at the lowest, so -1100 is 100 too far and ends at
        // -1068.
        QTest::newRow("below the bottom is pulled up")
            << 0 << 1768.0 << -1100 << -1100 + 100 * 0.32;
        // Content shorter than the view has its top as the one resting place; -50 is pulled back
        // by 16 to -34.
        QTest::newRow("short content above its top") << 0 << 300.0 << -50 << -50 + 50 * 0.32;
        QTest::newRow("above the top, fractional") << 600 << 3000.0 << 601 << 601 - 0.32;
        QTest::newRow("short content, fractional") << 0 << 300.0 << -51 << -51 + 51 * 0.32;
    }

    void positionWrites()
    {
        QFETCH(int, offsetY);
        QFETCH(qreal, contentHeight);
        QFETCH(int, write);
        QFETCH(qreal, after);
        List list(_stage->root(), contentHeight, 768, offsetY);
        QSignalSpy scrolled(list.scroller, &IPhoneScroll::scrolled);
        QSignalSpy ended(list.scroller, &IPhoneScroll::scrollEnded);
        list.scroller->setPosition(write);
        // The write and its correction together raise one signal, so listeners do not see the
        // uncorrected place in between.
        QCOMPARE(scrolled.count(), 1);
        QCOMPARE(list.y(), after);
        // The target keeps the fraction, but position() cuts it off towards zero: 600.68 reads as
        // 600 and -34.68 as -34.
        QCOMPARE(list.scroller->position(), int(after));
        QCOMPARE(ended.count(), 0);
        // An idle scroller stays idle after a write.
        QVERIFY(!list.scroller->isTicking());
        frames(3);
        QCOMPARE(scrolled.count(), 1);
    }

    void positionIsAnimatable()
    {
        List list(_stage->root(), 3000, 768, 120);
        // setProperty() returns true for a declared, writable property and false for a name the
        // class does not have, so this proves that a property animation can drive the position.
        // -300 lies inside the range and comes back unchanged.
        QVERIFY(list.scroller->setProperty("position", -300));
        QCOMPARE(list.scroller->property("position").toInt(), -300);
    }

    void springReturnsInsideRange_data()
    {
        QTest::addColumn<qreal>("contentHeight");
        QTest::addColumn<int>("offsetY");
        QTest::addColumn<int>("start");
        QTest::addColumn<qreal>("pull");
        QTest::addColumn<qreal>("rest");
        QTest::newRow("pulled below the top") << 3000.0 << 600 << 600 << 200.0 << 600.0;
        // 768 - 3000 = -2232 is the lowest resting place, so the list starts at its bottom and is
        // pushed 150 upwards, less the drag distance.
        QTest::newRow("pushed past the bottom") << 3000.0 << 0 << -2232 << -150.0 << -2232.0;
        QTest::newRow("short content pushed up") << 300.0 << 0 << 0 << -120.0 << 0.0;
        // With equal heights the range shrinks to the single place 0, and the list must come back
        // to it exactly.
        QTest::newRow("content as tall as the view") << 768.0 << 0 << 0 << -120.0 << 0.0;
    }

    void springReturnsInsideRange()
    {
        QFETCH(qreal, contentHeight);
        QFETCH(int, offsetY);
        QFETCH(int, start);
        QFETCH(qreal, pull);
        QFETCH(qreal, rest);
        List list(_stage->root(), contentHeight, 768, offsetY);
        list.scroller->setPosition(start);
        // The start places are resting places themselves, so the write is not corrected.
        QCOMPARE(list.y(), qreal(start));
        // A slow pull, so that the release velocity is small and one correction would
        // leave most of the overshoot.
        drag(list.scroller, pull, 2);
        // Ten frames under a still finger bring the velocity down to about a thousandth, so what
        // follows the release is the work of the spring and not of coasting.
        frames(10);
        list.scroller->release();
        const int n = settle(list.scroller);
        // More than one frame shows that the return is gradual; fewer than 400 shows that the
        // scroller stopped by itself and not at the limit in settle().
        QVERIFY2(n > 1 && n < 400, qPrintable(QString::number(n)));
        QCOMPARE(list.y(), rest);
        QCOMPARE(list.scroller->contentHeight(), contentHeight);
    }

    void explicitHeightReplacesMeasure()
    {
        List list(_stage->root(), 3000, 768, 0);
        // The block is still 3000 high. Measured, -600 would lie inside the range and would not be
        // corrected.
        list.scroller->setExplicitHeight(1000);
        list.scroller->setPosition(-600);
        // With 1000 the bottom rests at -232: pulled up by (768 - 1000 + 600) x 0.32.
        QCOMPARE(list.y(), -600 + 368 * 0.32);
        QCOMPARE(list.scroller->contentHeight(), 1000.0);
    }

    void pressWhileCoastingHoldsContent()
    {
        List list(_stage->root(), 5000, 768, 0);
        list.scroller->setPosition(-2000);
        drag(list.scroller, -60, 30);
        list.scroller->release();
        frames(2);
        const qreal v = list.scroller->velocity();
        list.scroller->press({500, 300});
        const qreal y = list.y();
        frames(2);
        QCOMPARE(list.y(), y);
        // The press stops the movement but does not clear the velocity, which halves in each of
        // the two frames: 0.5 x 0.5 = 0.25.
        QCOMPARE(list.scroller->velocity(), v * 0.25);
        list.scroller->release();
        settle(list.scroller);
    }

    void reattachMovesBackToOffset()
    {
        List list(_stage->root(), 3000, 768, 600);
        drag(list.scroller, -400, 20);
        list.scroller->release();
        settle(list.scroller);
        // Makes sure that the list rests well away from its offset, so that the jump back to 600
        // can be seen.
        QVERIFY(list.y() < 300);
        list.scroller->setTarget(list.target, list.canvas);
        QCOMPARE(list.y(), 600.0);
        // Still listening for presses.
        list.scroller->press({500, 500});
        QVERIFY(list.scroller->isMouseDown());
        list.scroller->release();
        settle(list.scroller);

        // Another target: the first one is left alone.
        auto *other = new DisplayObject(_stage->root());
        new FilledRect(QSizeF(10, 2000), Qt::red, other);
        // The place of the first target is noted before the switch; the drag that follows must
        // reach the new target alone.
        const qreal firstAt = list.y();
        list.scroller->setTarget(other, list.canvas);
        QCOMPARE(other->y(), 600.0);
        drag(list.scroller, -100, 20);
        list.scroller->release();
        settle(list.scroller);
        QCOMPARE(list.y(), firstAt);
        QVERIFY(other->y() < 600);
        // The List deletes its own target and canvas, so this extra one has to be deleted here.
        delete other;
    }

    // New content put in while the old one still coasts starts at rest: it neither drifts
    // on with the old momentum nor leaves the gesture open.
    void reattachWhileCoastingStartsAtRest()
    {
        List list(_stage->root(), 5000, 768, 0);
        list.scroller->setPosition(-2000);
        QSignalSpy ended(list.scroller, &IPhoneScroll::scrollEnded);
        drag(list.scroller, -60, 30);
        list.scroller->release();
        frames(1);
        // At 5 or more the gesture is still open, so it is the attaching that has to close it.
        QVERIFY(std::abs(list.scroller->velocity()) >= 5);
        list.scroller->setTarget(list.target, list.canvas);
        QCOMPARE(ended.count(), 1);
        QVERIFY(!list.scroller->isTicking());
        // Left-over momentum would show here as a drift away from the offset 0.
        frames(5);
        QCOMPARE(list.y(), 0.0);
        QCOMPARE(list.scroller->velocity(), 0.0);
    }

    // Re-attached under a finger: the drag goes on from the resting position, without a jump.
    void reattachDuringADragContinuesFromRest()
    {
        List list(_stage->root(), 5000, 768, 200);
        list.scroller->press({500, 400});
        list.scroller->move({500, 300});
        QCOMPARE(list.y(), 100 + dragDistance());
        list.scroller->setTarget(list.target, list.canvas);
        QCOMPARE(list.y(), 200.0);
        QVERIFY(list.scroller->isMouseDown());
        // Measured from the finger's last place at 300, not from the press at 400: 20 further up
        // gives 180. The distance is not asked for a second time.
        list.scroller->move({500, 280});
        QCOMPARE(list.y(), 180.0);
        list.scroller->release();
        settle(list.scroller);
    }

    void horizontalModeFollowsButNeverCoasts()
    {
        List list(_stage->root(), 3000, 768, 0);
        list.scroller->setDir(IPhoneScroll::HORZ);
        QSignalSpy started(list.scroller, &IPhoneScroll::scrollStarted);
        QSignalSpy ended(list.scroller, &IPhoneScroll::scrollEnded);
        list.scroller->press({500, 400});
        // A diagonal move: the 60 across count, less the drag distance, and the 50 down are
        // ignored.
        list.scroller->move({560, 450});
        QCOMPARE(list.target->x(), 60 - dragDistance());
        QCOMPARE(list.y(), 0.0);
        QCOMPARE(started.count(), 1);
        list.scroller->release();
        const QPointF at = list.target->pos();
        // Frames after the release leave the target where it is, yet the gesture is closed and the
        // velocity cleared as in vertical mode.
        settle(list.scroller);
        QCOMPARE(list.target->pos(), at);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(list.scroller->velocity(), 0.0);
    }

    void deactivateStopsCoastingAndPresses()
    {
        List list(_stage->root(), 5000, 768, 0);
        list.scroller->setPosition(-2000);
        QSignalSpy started(list.scroller, &IPhoneScroll::scrollStarted);
        QSignalSpy ended(list.scroller, &IPhoneScroll::scrollEnded);
        drag(list.scroller, -60, 30);
        list.scroller->release();
        frames(1);
        const qreal y = list.y();
        // Switching off in mid-coast closes the open gesture itself, as no later frame would do
        // it.
        list.scroller->deactivate();
        QVERIFY(!list.scroller->isTicking());
        frames(5);
        QCOMPARE(list.y(), y);
        // The listeners get their tiles back.
        QCOMPARE(started.count(), 1);
        QCOMPARE(ended.count(), 1);
        list.scroller->press({500, 400});
        QVERIFY(!list.scroller->isMouseDown());

        list.scroller->activate();
        // A second call changes nothing; the scroller stays active.
        list.scroller->activate();
        QVERIFY(list.scroller->isActive());
        list.scroller->press({500, 400});
        QVERIFY(list.scroller->isMouseDown());
        // Switched off during a drag: the finger still moves the list, but nothing
        // follows the release.
        list.scroller->move({500, 380});
        list.scroller->deactivate();
        list.scroller->move({500, 300});
        // The whole way from 400 to 300, less one drag distance: the old gesture was closed by
        // deactivate(), so this press counts as a fresh one and not as a catch.
        const qreal dragged = y - 100 + dragDistance();
        QCOMPARE(list.y(), dragged);
        list.scroller->release();
        frames(5);
        QCOMPARE(list.y(), dragged);
        // One end for each deactivation with an open gesture; the release afterwards adds none.
        QCOMPARE(ended.count(), 2);
        QVERIFY(!list.scroller->isScrolling());
    }

    // Real mouse events through the view: the scroller takes presses on its target's
    // items, lets them through items that take no buttons, and not through others.
    void pressesArriveThroughTheScene()
    {
        QGraphicsView *view = _stage->createView();
        List list(_stage->root(), 3000, 768, 0);
        auto *tile = new FilledRect(QSizeF(200, 200), Qt::blue, list.target);
        tile->setPos(100, 100);
        auto *veil = new FilledRect(QSizeF(1024, 50), QColor(255, 255, 255, 100), _stage->root());
        veil->setPos(0, 150);
        veil->setAcceptedMouseButtons(Qt::NoButton);
        auto *bar = new FilledRect(QSizeF(1024, 100), Qt::black, _stage->root());
        bar->setPos(0, 600);

        // This point lies on the tile and under the veil, which spans 150 to 200. The veil takes
        // no buttons, so the scene passes the press on to the tile.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(150, 160));
        QVERIFY(list.scroller->isMouseDown());
        QTest::mouseMove(view->viewport(), QPoint(150, 120));
        // 40 pixels in the view move the list by 40 less the drag distance, so the comparison
        // relies on the view showing the stage unscaled.
        QCOMPARE(list.y(), -40 + dragDistance());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(150, 120));
        QVERIFY(!list.scroller->isMouseDown());
        settle(list.scroller);

        // The bar covers 600 to 700 and has kept its buttons, so the press does not reach the list
        // beneath it.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(150, 620));
        QVERIFY(!list.scroller->isMouseDown());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(150, 620));

        list.scroller->deactivate();
        // This time the point is on the list's own content, and it is the switched-off scroller
        // that ignores the press.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(150, 300));
        QVERIFY(!list.scroller->isMouseDown());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(150, 300));
        // Veil and bar are children of the root and not of the List, so they would otherwise stay
        // on the stage.
        delete veil;
        delete bar;
    }
};

// The application object is created before the test class runs, which the style hints and the view
// depend on.
QTEST_MAIN(TestIPhoneScroll)
#include "tst_iphonescroll.moc"
