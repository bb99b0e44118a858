// The price slider driven by pointer input through a real view: steps, the handles'
// spacing, snapping, the change 250 ms after a release anywhere, reset and set values.

#include "catalogue/minmaxslider.h"
#include "catalogue/minmaxsliderhandle.h"
#include "core/scriptcommands.h"
#include "platform/accessibleitem.h"
#include "platform/clock.h"
#include "platform/keyboardfocus.h"
#include "platform/stage.h"

#include <QGraphicsView>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

namespace {

// A slider 400 points long (steps of 50) at (100, 200) of a shown stage, on 0 to 100000.
struct Fixture
{
    // Declared before the slider pointer and deleted after it: the destructor body removes the
    // slider while the stage it hangs on still exists.
    Stage stage{QSize(1024, 768)};
    QGraphicsView *view = nullptr;
    MinMaxSlider *slider = nullptr;

    Fixture()
    {
        // Stops the clock at 0 before the slider is built, so its 250 ms delay runs out when a
        // test calls Clock::advance() and not by real time.
        Clock::setManual(0);
        stage.setTickerRunning(false);
        view = stage.createView();
        view->show();
        slider = new MinMaxSlider(400, stage.root());
        slider->setPos(100, 200);
        slider->setRange(0, 100000);
    }
    ~Fixture()
    {
        // The clock is shared by the tests of this program, so it has to go back to real time when
        // a fixture ends.
        delete slider;
        Clock::setAutomatic();
    }
    // A window point at a distance along the track.
    QPointF at(qreal x, qreal dy = 0) const
    {
        // Goes from slider to scene to view: x = 150 on the track is the scene point (250, 200).
        // QGraphicsView gives the result in whole pixels.
        return view->mapFromScene(slider->mapToScene(QPointF(x, dy)));
    }
    // Sends a press, two moves and a release through the view. The halfway move stays on the
    // track; the last move and the release share one point, so drag(0, 100, 300) ends 300 points
    // below the track.
    void drag(qreal fromX, qreal toX, qreal releaseDy = 0)
    {
        ScriptCommands::press(view, at(fromX));
        ScriptCommands::moveTo(view, at((fromX + toX) / 2));
        ScriptCommands::moveTo(view, at(toX, releaseDy));
        ScriptCommands::release(view, at(toX, releaseDy));
    }
};

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the rows for the slot it
// is named after.
class TestMinMaxSlider : public QObject
{
    Q_OBJECT

private slots:
    // With 100000 spread over 400 points, one point is worth 250 and one step of 50 is worth
    // 12500; the expected values in the other tests follow from this.
    void startsOnTheMarkers()
    {
        Fixture f;
        QCOMPARE(f.slider->step(), 50.0);
        QCOMPARE(f.slider->minPosition(), 0.0);
        QCOMPARE(f.slider->maxPosition(), 400.0);
        QCOMPARE(f.slider->getValues().min, 0.0);
        QCOMPARE(f.slider->getValues().max, 100000.0);
        QVERIFY(f.slider->isOpen());
    }

    // Where a handle ends after a drag, and the values read there.
    void dragSnapsAndKeepsTheSpacing_data()
    {
        QTest::addColumn<bool>("maxHandle");
        QTest::addColumn<qreal>("to");
        QTest::addColumn<qreal>("position");
        QTest::addColumn<double>("value");
        QTest::newRow("left handle to a step") << false << 150.0 << 150.0 << 37500.0;
        QTest::newRow("left handle below half a step") << false << 124.0 << 100.0 << 25000.0;
        // Two and a half steps go up to three; 124 is 2.48 steps and goes down to two, which is
        // 100.
        QTest::newRow("left handle at half a step rounds up") << false << 125.0 << 150.0 << 37500.0;
        QTest::newRow("left handle pushed past the right one")
            << false << 600.0 << 350.0 << 87500.0;
        QTest::newRow("left handle pulled past its marker") << false << -80.0 << 0.0 << 0.0;
        QTest::newRow("right handle one step down") << true << 340.0 << 350.0 << 87500.0;
        QTest::newRow("right handle pushed past the left one") << true << -50.0 << 50.0 << 12500.0;
        QTest::newRow("right handle past its marker") << true << 900.0 << 400.0 << 100000.0;
    }
    void dragSnapsAndKeepsTheSpacing()
    {
        QFETCH(bool, maxHandle);
        QFETCH(qreal, to);
        QFETCH(qreal, position);
        QFETCH(double, value);
        Fixture f;
        f.drag(maxHandle ? 400 : 0, to);
        const qreal shown = maxHandle ? f.slider->maxPosition() : f.slider->minPosition();
        QCOMPARE(shown, position);
        const MinMaxSlider::Range values = f.slider->getValues();
        QCOMPARE(maxHandle ? values.max : values.min, value);
        QVERIFY(values.max - values.min >= 12500);
    }

    void handlesNeverComeCloserThanOneStep()
    {
        Fixture f;
        f.drag(0, 230); // 250
        // 100 lies below the left handle at 250, so the right one stops at 250 + 50 = 300.
        f.drag(400, 100);
        QCOMPARE(f.slider->maxPosition(), 300.0);
        // The press is at 250 because the left handle now sits there. It has no room left: 300 -
        // 50 = 250 is where it already is.
        f.drag(250, 500);
        QCOMPARE(f.slider->minPosition(), 250.0);
        QCOMPARE(f.slider->getValues().min, 62500.0);
        QCOMPARE(f.slider->getValues().max, 75000.0);
    }

    // Between press and release the position is the pointer's own, unsnapped; the release does the
    // snapping and takes 137 (2.74 steps) to 150.
    void handleFollowsThePointerWhileDragged()
    {
        Fixture f;
        ScriptCommands::press(f.view, f.at(0));
        ScriptCommands::moveTo(f.view, f.at(73));
        QCOMPARE(f.slider->minPosition(), 73.0);
        ScriptCommands::moveTo(f.view, f.at(137, 80)); // off the track: along it only
        QCOMPARE(f.slider->minPosition(), 137.0);
        QCOMPARE(f.slider->minHandle()->y(), 0.0);
        ScriptCommands::release(f.view, f.at(137, 80));
        QCOMPARE(f.slider->minPosition(), 150.0);
    }

    void changeComes250msAfterTheRelease()
    {
        Fixture f;
        QSignalSpy change(f.slider, &MinMaxSlider::change);
        f.drag(0, 100, 300); // released far below the slider
        QVERIFY(!f.slider->minHandle()->isDragged());
        // Stops one millisecond short of the delay, so the two checks pin it to exactly 250 ms;
        // the further second shows that the change is not repeated.
        Clock::advance(249);
        QCOMPARE(change.size(), 0);
        Clock::advance(1);
        QCOMPARE(change.size(), 1);
        Clock::advance(1000);
        QCOMPARE(change.size(), 1);
    }

    void lostGrabEndsTheDrag()
    {
        Fixture f;
        QSignalSpy change(f.slider, &MinMaxSlider::change);
        ScriptCommands::press(f.view, f.at(400));
        ScriptCommands::moveTo(f.view, f.at(260));
        // Takes the grab away without a release. The slider must finish as it does after one: 260
        // is 5.2 steps and snaps to 250, and the change follows 250 ms later.
        f.slider->maxHandle()->ungrabMouse();
        QVERIFY(!f.slider->maxHandle()->isDragged());
        QCOMPARE(f.slider->maxPosition(), 250.0);
        Clock::advance(250);
        QCOMPARE(change.size(), 1);
        // The release that follows belongs to no drag.
        ScriptCommands::release(f.view, f.at(100));
        QCOMPARE(f.slider->maxPosition(), 250.0);
    }

    void resetAndSetValuesRaiseNoChange()
    {
        Fixture f;
        QSignalSpy change(f.slider, &MinMaxSlider::change);
        f.drag(0, 200);
        f.slider->reset(); // before the change was due
        QCOMPARE(f.slider->minPosition(), 0.0);
        QCOMPARE(f.slider->maxPosition(), 400.0);
        // 26000 / 12500 is 2.08 steps, so the lower value becomes two steps, 25000; 75000 is six
        // steps already.
        QVERIFY(f.slider->setValues(26000, 75000)); // to the nearest steps
        QCOMPARE(f.slider->getValues().min, 25000.0);
        QCOMPARE(f.slider->getValues().max, 75000.0);
        QVERIFY(!f.slider->isOpen());
        Clock::advance(1000);
        QCOMPARE(change.size(), 0);
    }

    // Named handles take the keyboard focus; the arrow keys move the focused one a step,
    // within the limits a drag has, and change() follows 250 ms after the last step.
    void arrowKeysStepTheFocusedHandle()
    {
        Fixture f;
        AccessibleItem::of(f.slider->minHandle())->setName(QStringLiteral("Lowest"));
        AccessibleItem::of(f.slider->maxHandle())->setName(QStringLiteral("Highest"));
        QSignalSpy change(f.slider, &MinMaxSlider::change);
        QTest::keyClick(f.view, Qt::Key_Tab);
        QCOMPARE(f.stage.keyboardFocus()->focusItem(), f.slider->minHandle());
        QTest::keyClick(f.view, Qt::Key_Left); // already at the bottom
        QCOMPARE(f.slider->minPosition(), 0.0);
        // The steps fall at 0, 100 and 200 ms and the clock then stands at 300. A delay counted
        // from the first step would have fired at 250; restarted by each step, it is due at 450,
        // after the 150 below.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(f.view, Qt::Key_Right);
            Clock::advance(100);
        }
        QCOMPARE(f.slider->getValues().min, 37500.0);
        QCOMPARE(change.size(), 0);
        Clock::advance(150);
        QCOMPARE(change.size(), 1);

        // The top handle stops one step above the other.
        QTest::keyClick(f.view, Qt::Key_Tab);
        QCOMPARE(f.stage.keyboardFocus()->focusItem(), f.slider->maxHandle());
        QCOMPARE(AccessibleItem::of(f.slider->maxHandle())->value(), QLocale().toString(100000));
        // Eight steps down from 100000 would reach 0. The lower handle at 37500 stops this one at
        // 37500 + 12500 = 50000, after four.
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(f.view, Qt::Key_Down);
        QCOMPARE(f.slider->getValues().max, 50000.0);
        QTest::keyClick(f.view, Qt::Key_Up);
        QCOMPARE(f.slider->getValues().max, 62500.0);
        // The clock stood still during the Down and Up steps, so they share one change.
        Clock::advance(250);
        QCOMPARE(change.size(), 2);
    }

    void setValuesRefusesWhatTheHandlesCannotShow_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::newRow("closer than one step") << 50000.0 << 55000.0;
        QTest::newRow("reversed") << 75000.0 << 25000.0;
        QTest::newRow("below the range") << -12500.0 << 50000.0;
        QTest::newRow("above the range") << 0.0 << 112500.0;
    }
    void setValuesRefusesWhatTheHandlesCannotShow()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        Fixture f;
        QVERIFY(!f.slider->setValues(min, max));
        // A refused call must not move the handles: isOpen() is still true, as it is at the full
        // range in startsOnTheMarkers().
        QVERIFY(f.slider->isOpen());
    }
};

QTEST_MAIN(TestMinMaxSlider)
#include "tst_minmaxslider.moc"
