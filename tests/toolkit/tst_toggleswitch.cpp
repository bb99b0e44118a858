/*
 * Drives ToggleSwitch in three ways, by tap(), by writing its selected state and by mouse clicks
 * in a real view, and checks the state, the knob and the changed signal. Taps and clicks must emit
 * changed once each, while writes must emit nothing. The knob's destination can be read from
 * knobTarget() right away, but its actual x is waited for with QTRY_COMPARE.
 */
#include "toolkit/filledrect.h"
#include "toolkit/toggleswitch.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>

class TestToggleSwitch : public QObject
{
    Q_OBJECT

private slots:
    void startsOffWithKnobOnTheTrack()
    {
        ToggleSwitch toggle;
        QVERIFY(!toggle.selected());
        QCOMPARE(toggle.toggle()->width(), qreal(ToggleSwitch::KNOB_WIDTH));
        QCOMPARE(toggle.toggle()->x(), toggle.track()->x());
        QCOMPARE(toggle.toggle()->parentItem(), toggle.switchMc());
        QCOMPARE(toggle.track()->parentItem(), toggle.switchMc());
    }

    void tapsFlipAndAnnounce()
    {
        ToggleSwitch toggle;
        // Moving the track and the knob off zero shows that the knob's ends follow the track's x,
        // and that sliding leaves the knob's y alone.
        toggle.track()->setX(6);
        toggle.toggle()->setY(7);
        QSignalSpy changed(&toggle, &ToggleSwitch::changed);
        const qreal on = 6 + toggle.track()->width() - 20;
        toggle.tap();
        QVERIFY(toggle.selected());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(toggle.knobTarget(), on);
        QTRY_COMPARE(toggle.toggle()->x(), on);
        QCOMPARE(toggle.toggle()->y(), 7.0);

        // Two quick taps: two announcements, back where it was.
        toggle.tap();
        toggle.tap();
        QCOMPARE(changed.count(), 3);
        QVERIFY(toggle.selected());
        QTRY_COMPARE(toggle.toggle()->x(), on);
        // The fourth tap switches it off, and the knob returns to the track's x of 6, not to 0.
        toggle.tap();
        QTRY_COMPARE(toggle.toggle()->x(), 6.0);
        QCOMPARE(toggle.toggle()->y(), 7.0);
    }

    void writingSelectedIsSilent_data()
    {
        QTest::addColumn<bool>("start");
        QTest::addColumn<bool>("write");
        QTest::newRow("on when on") << true << true;
        QTest::newRow("off when on") << true << false;
        QTest::newRow("on when off") << false << true;
        QTest::newRow("off when off") << false << false;
    }

    void writingSelectedIsSilent()
    {
        QFETCH(bool, start);
        QFETCH(bool, write);
        ToggleSwitch toggle;
        // Set before the spy exists, so that the starting state cannot be counted as an
        // announcement.
        toggle.setSelected(start);
        QSignalSpy changed(&toggle, &ToggleSwitch::changed);
        toggle.setSelected(write);
        QCOMPARE(toggle.selected(), write);
        QCOMPARE(changed.count(), 0);
        const qreal end = write ? toggle.track()->width() - 20 : 0;
        QCOMPARE(toggle.knobTarget(), end);
        QTRY_COMPARE(toggle.toggle()->x(), end);
        // Writes the opposite value through the property system. This is a real change of state in
        // every data row, and it must be just as silent.
        QVERIFY(toggle.setProperty("selected", !write));
        QCOMPARE(changed.count(), 0);
    }

    void clickAnywhereOnTheSwitch()
    {
        QGraphicsScene scene(0, 0, 200, 100);
        QGraphicsView view(&scene);
        // The fixed size, the hidden scroll bars, the missing frame and the top left alignment
        // together make viewport points equal scene points, so the clicks below can use scene
        // coordinates.
        view.setFixedSize(200, 100);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setFrameShape(QFrame::NoFrame);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setSceneRect(0, 0, 200, 100);
        auto *toggle = new ToggleSwitch;
        scene.addItem(toggle);
        toggle->setPos(50, 40);
        QSignalSpy changed(toggle, &ToggleSwitch::changed);
        // On the knob, then on the far end of the track.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(60, 50));
        QCOMPARE(changed.count(), 1);
        // With the switch at (50, 40), this click lands at (40, 10) inside it; the one before
        // landed at (10, 10).
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(90, 50));
        QCOMPARE(changed.count(), 2);
        // Beside it: nothing.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(150, 50));
        QCOMPARE(changed.count(), 2);
        // The two clicks that hit cancel each other out.
        QVERIFY(!toggle->selected());
    }
};

QTEST_MAIN(TestToggleSwitch)
#include "tst_toggleswitch.moc"
