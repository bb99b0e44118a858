// Taps through the view: the slop a finger may drift, releases beside the object, lost
// grabs, cancelling, switching taps off (on the button or through a shared gate), other
// buttons and quick second taps.

#include "platform/displayobject.h"
#include "platform/stage.h"
#include "toolkit/filledrect.h"
#include "toolkit/tapbutton.h"
#include "toolkit/tapgate.h"
#include "toolkit/taphandler.h"

#include <QCoreApplication>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <memory>

namespace {
// A 60-point square button at (80, 80).
class Pad : public TapButton
{
public:
    // Covers 80 to 140 on both axes, so a press at 100,100 is well inside and a release at 143,100
    // is just outside.
    explicit Pad(QGraphicsItem *parent) : TapButton(parent) { setPos(80, 80); }
    using TapButton::setTakesTaps;
    using TapButton::tapHandler;
    QRectF boundingRect() const override { return QRectF(0, 0, 60, 60); }
    // Paints nothing: the tests depend on where the button is hit, which follows from its bounding
    // rectangle, not on how it looks.
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

// What lies below the button: counts the presses that reach it.
class Floor : public FilledRect
{
public:
    // Fills the whole 400 by 400 stage, so a press the button lets through lands here wherever it
    // is.
    explicit Floor(QGraphicsItem *parent) : FilledRect(QSizeF(400, 400), Qt::white, parent) {}
    int presses = 0;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        ++presses;
        // Accepting makes this item the mouse grabber, so the release that follows such a press
        // comes here too and not to the button.
        event->accept();
    }
};

// Delivers the event to the viewport before returning, so the caller can check the outcome
// straight away, without an event loop. Going through the view leaves hit testing and mouse grabs
// to the real scene.
void send(QGraphicsView *view, QEvent::Type type, QPointF pos, Qt::MouseButton button)
{
    // The buttons held once the event has happened: none after a release, since a case uses one
    // button at a time.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QWidget *target = view->viewport();
    QMouseEvent event(type, pos, pos, target->mapToGlobal(pos.toPoint()), button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}
} // namespace

// All cases share one stage, view and gate, while the items are made anew for each. Whatever a
// case changes on the shared objects it has to put back before it ends.
class TestTapHandler : public QObject
{
    Q_OBJECT

    Stage *_stage = nullptr;
    QGraphicsView *_view = nullptr;
    // Closing it in one case would silence the buttons of the cases after it, so taps() opens it
    // again at the end.
    TapGate *_gate = nullptr;

    // Runs steps separated by ";": "press x,y", "rightpress x,y", "move x,y",
    // "release x,y", "rightrelease x,y", "doubleclick x,y", "grab" (another item takes
    // the pointer), "hide", "disable", "cancel", "off" (the button takes no taps),
    // "gateclose" (the gate the button shares with others closes).
    void run(Pad *pad, QGraphicsObject *other, const QString &steps)
    {
        // Steps run in order and nothing is reset between calls, so a press in one call can be
        // moved or released by the next.
        for (const QString &step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Trimmed because the blank after each ";" would otherwise become an empty first word
            // and the verb would not be found.
            const QStringList words = step.trimmed().split(QLatin1Char(' '));
            const QString verb = words.first();
            QPointF at;
            // Steps without a point leave the position at 0,0, which their branches don't use.
            if (words.size() > 1) {
                const QStringList xy = words.at(1).split(QLatin1Char(','));
                at = QPointF(xy.at(0).toDouble(), xy.at(1).toDouble());
            }
            // Of all the steps only "grab" touches the other item, so a caller whose steps have no
            // "grab" may pass null for it.
            if (verb == "press")
                send(_view, QEvent::MouseButtonPress, at, Qt::LeftButton);
            else if (verb == "rightpress")
                send(_view, QEvent::MouseButtonPress, at, Qt::RightButton);
            else if (verb == "move")
                send(_view, QEvent::MouseMove, at, Qt::LeftButton);
            else if (verb == "release")
                send(_view, QEvent::MouseButtonRelease, at, Qt::LeftButton);
            else if (verb == "rightrelease")
                send(_view, QEvent::MouseButtonRelease, at, Qt::RightButton);
            else if (verb == "doubleclick")
                send(_view, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
            else if (verb == "grab")
                other->grabMouse();
            else if (verb == "hide")
                pad->hide();
            else if (verb == "disable")
                pad->setEnabled(false);
            else if (verb == "cancel")
                pad->tapHandler()->cancel();
            else if (verb == "off")
                pad->setTakesTaps(false);
            else if (verb == "gateclose")
                _gate->setOpen(false);
            else
                QFAIL(qPrintable("unknown step " + step));
        }
    }

private slots:
    void initTestCase()
    {
        _stage = new Stage(QSize(400, 400), this);
        _stage->setTickerRunning(false);
        _view = _stage->createView();
        _view->show();
        // The platform's distance, as the cases below assume.
        QGuiApplication::styleHints()->setStartDragDistance(10);
        _gate = new TapGate(this);
    }

    void taps_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<qreal>("slop"); // negative: the platform's drag distance (10)
        QTest::addColumn<int>("taps");
        QTest::addColumn<int>("floorPresses"); // presses that passed through the button
        QTest::newRow("still") << "press 100,100; release 100,100" << -1.0 << 1 << 0;
        // The drift ends 4 across and 5 down, about 6.4 points in a straight line.
        QTest::newRow("6 points of drift")
            << "press 100,100; move 103,103; move 104,105; release 104,105" << -1.0 << 1 << 0;
        // Exactly 10 points away is still a tap: only going beyond the slop ends it.
        QTest::newRow("up to the slop and back")
            << "press 100,100; move 100,110; move 100,101; release 100,100" << -1.0 << 1 << 0;
        // 8 points on each axis are both below 10, but together they make about 11.3, so the axes
        // may not be judged one by one.
        QTest::newRow("beyond the slop")
            << "press 100,100; move 108,108; release 108,108" << -1.0 << 0 << 0;
        // Once the slop has been exceeded the tap is lost for good, and coming back to the start
        // does not revive it.
        QTest::newRow("beyond the slop and back")
            << "press 100,100; move 100,120; move 100,100; release 100,100" << -1.0 << 0 << 0;
        // A drift of 7 is within the slop, but the button ends at 140, so the release has to be
        // over the button as well.
        QTest::newRow("released beside the button")
            << "press 136,100; move 143,100; release 143,100" << -1.0 << 0 << 0;
        QTest::newRow("lost grab") << "press 100,100; grab; release 100,100" << -1.0 << 0 << 0;
        QTest::newRow("hidden while pressed")
            << "press 100,100; hide; release 100,100" << -1.0 << 0 << 0;
        QTest::newRow("disabled while pressed")
            << "press 100,100; disable; release 100,100" << -1.0 << 0 << 0;
        QTest::newRow("cancelled") << "press 100,100; cancel; release 100,100" << -1.0 << 0 << 0;
        // The button took the press while taps were on, so the floor sees none. In the next case
        // taps are off beforehand, and the press falls through to the floor.
        QTest::newRow("taps switched off while pressed")
            << "press 100,100; off; release 100,100" << -1.0 << 0 << 0;
        QTest::newRow("taps switched off")
            << "off; press 100,100; release 100,100" << -1.0 << 0 << 1;
        QTest::newRow("gate closed while pressed")
            << "press 100,100; gateclose; release 100,100" << -1.0 << 0 << 0;
        QTest::newRow("gate closed")
            << "gateclose; press 100,100; release 100,100" << -1.0 << 0 << 1;
        QTest::newRow("right button")
            << "rightpress 100,100; rightrelease 100,100" << -1.0 << 0 << 1;
        // The second press of a quick pair arrives as a double click event and not as a press, and
        // it has to start a tap all the same.
        QTest::newRow("quick second tap")
            << "press 100,100; release 100,100; doubleclick 100,100; release 100,100" << -1.0 << 2
            << 0;
        // 14 points would be too far for the platform's 10, so this passes only if the button's
        // own slop replaces that distance.
        QTest::newRow("own slop of 15, 14 of drift")
            << "press 100,100; move 114,100; release 114,100" << 15.0 << 1 << 0;
        QTest::newRow("own slop of 15, 16 of drift")
            << "press 100,100; move 116,100; release 116,100" << 15.0 << 0 << 0;
    }

    void taps()
    {
        QFETCH(QString, steps);
        QFETCH(qreal, slop);
        QFETCH(int, taps);
        QFETCH(int, floorPresses);
        // Owned here, so that a failed case leaves nothing behind for the next.
        std::unique_ptr<Floor> floor(new Floor(_stage->root()));
        // Made after the floor under the same parent, so it is stacked above it and gets presses
        // first.
        std::unique_ptr<Pad> pad(new Pad(_stage->root()));
        std::unique_ptr<FilledRect> other(new FilledRect(QSizeF(20, 20), Qt::red, _stage->root()));
        other->setPos(300, 300);
        pad->tapHandler()->setSlop(slop);
        // The gate has to be attached before the steps run, or "gateclose" would have no effect on
        // this button.
        pad->tapHandler()->setGate(_gate);
        QSignalSpy clicked(pad.get(), &TapButton::clicked);
        run(pad.get(), other.get(), steps);
        QCOMPARE(clicked.count(), taps);
        QCOMPARE(floor->presses, floorPresses);
        // Holds for every case: however the press ended, the button may not stay in its pressed
        // look.
        QVERIFY(!pad->isPressed());
        // A grab taken with grabMouse() outlasts the release and would swallow the closing tap
        // below. The check is needed because Qt warns when an item that isn't the grabber lets go.
        if (_stage->scene()->mouseGrabberItem() == other.get())
            other->ungrabMouse();

        // Whatever happened, the next plain tap is a tap again once taps are on.
        pad->show();
        // Undoes every switch a case may have thrown. For the button this proves it can recover;
        // for the gate it also protects the next case.
        pad->setEnabled(true);
        pad->setTakesTaps(true);
        _gate->setOpen(true);
        // Uses the same button, not a fresh one, so anything left over from the interrupted press
        // would show as a missing or extra click.
        run(pad.get(), other.get(), "press 100,100; release 100,100");
        QCOMPARE(clicked.count(), taps + 1);
    }

    // The pressed look follows the tap that can still happen.
    void pressedFollowsTheArmedTap()
    {
        std::unique_ptr<Pad> pad(new Pad(_stage->root()));
        QSignalSpy pressed(pad->tapHandler(), &TapHandler::pressedChanged);
        // 5 points of drift stay within the slop: the press gives one signal and the move none.
        // The button remains held for the next call.
        run(pad.get(), nullptr, "press 100,100; move 105,100");
        QVERIFY(pad->isPressed());
        QCOMPARE(pressed.count(), 1);
        // 15 points from the press is beyond 10, so the look goes while the finger is still down,
        // not only at the release.
        run(pad.get(), nullptr, "move 115,100");
        QVERIFY(!pad->isPressed());
        QCOMPARE(pressed.count(), 2);
        // The signal's first argument is the new state.
        QCOMPARE(pressed.last().first().toBool(), false);
        run(pad.get(), nullptr, "release 115,100");
        // The tap had already been given up, so the release changes nothing and must not signal a
        // second time.
        QCOMPARE(pressed.count(), 2);
    }
};

QTEST_MAIN(TestTapHandler)
#include "tst_taphandler.moc"
