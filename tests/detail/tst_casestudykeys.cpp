// The case study's arrow keys: which key pages which way, and when keys are left alone
// (another screen on show, the screen off the display, the button of that direction
// faded out, a held key's repeats, a view of another scene); then the real screen paged
// by a key as by its next button.

#include "studyscreen.h"

#include "content/playgrounddata.h"
#include "core/constants.h"
#include "core/navmanager.h"
#include "detail/casestudybackdrop.h"
#include "detail/casestudyfooter.h"
#include "detail/casestudykeys.h"
#include "detail/casestudypanel.h"
#include "detail/studyiconbutton.h"
#include "platform/displayobject.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "toolkit/manualanimationdriver.h"
#include "toolkit/picturebutton.h"

#include <QGraphicsView>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <memory>

class TestCaseStudyKeys : public QObject
{
    Q_OBJECT

    ManualAnimationDriver *_animation = nullptr;

    // sendEvent() delivers before it returns, so the event can live on the stack and callers can
    // check the effect on the next line.
    static void press(QObject *target, int key, bool repeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(target, &event);
    }

private slots:
    void initTestCase() { _animation = new ManualAnimationDriver(this); }

    // The state machine is reached through static calls and outlives a test; without the reset,
    // states and the current screen would carry over into the next row.
    void cleanup() { NavManager::reset(); }

    void keysPageOnlyTheCaseStudyOnShow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("condition");
        // The exact list of steps the callback should receive: 1 for next, -1 for previous, empty
        // when the key must be left alone. A step reported twice fails as well.
        QTest::addColumn<QList<int>>("steps");
        const QString study = Constants::PANEL_CASE_STUDY;
        QTest::newRow("right: next") << int(Qt::Key_Right) << study << "" << QList<int>{1};
        QTest::newRow("left: previous") << int(Qt::Key_Left) << study << "" << QList<int>{-1};
        QTest::newRow("other keys") << int(Qt::Key_Up) << study << "" << QList<int>{};
        QTest::newRow("explore on show")
            << int(Qt::Key_Right) << Constants::PANEL_EXPLORE << "" << QList<int>{};
        QTest::newRow("screen off the display")
            << int(Qt::Key_Right) << study << "removed" << QList<int>{};
        QTest::newRow("screen hidden") << int(Qt::Key_Left) << study << "hidden" << QList<int>{};
        QTest::newRow("screen transparent")
            << int(Qt::Key_Left) << study << "transparent" << QList<int>{};
        QTest::newRow("next button faded out")
            << int(Qt::Key_Right) << study << "next faded" << QList<int>{};
        QTest::newRow("previous still shown while next is not")
            << int(Qt::Key_Left) << study << "next faded" << QList<int>{-1};
        QTest::newRow("held key repeats")
            << int(Qt::Key_Right) << study << "repeat" << QList<int>{};
        QTest::newRow("view of another scene")
            << int(Qt::Key_Right) << study << "other view" << QList<int>{};
    }
    void keysPageOnlyTheCaseStudyOnShow()
    {
        QFETCH(int, key);
        QFETCH(QString, state);
        QFETCH(QString, condition);
        QFETCH(QList<int>, steps);

        Stage stage(QSize(1024, 768));
        // With the ticker stopped, nothing on this stage moves by itself while the row runs.
        stage.setTickerRunning(false);
        QGraphicsView *view = stage.createView();
        auto *screen = new DisplayObject(stage.root());
        auto *previous = new PictureButton(QStringLiteral("detail/prev.svg"), QSize(), screen);
        auto *next = new PictureButton(QStringLiteral("detail/next.svg"), QSize(), screen);
        QList<int> paged;
        new CaseStudyKeys(screen, previous, next, [&paged](int step) { paged << step; });

        for (const QString &s : {Constants::PANEL_EXPLORE, Constants::PANEL_CASE_STUDY})
            NavManager::STATE_MACHINE()->addState(s, [] {}, {QStringLiteral("*")});
        NavManager::STATE_MACHINE()->changeState(state);
        // Guards the rows that expect no paging: had the state change failed, an empty list would
        // prove nothing about the condition under test.
        QCOMPARE(NavManager::STATE_MACHINE()->state(), state);

        // A second stage with a scene of its own; its view receives the key in the "other view"
        // row, while the case study stays on show in the first.
        Stage other(QSize(1024, 768));
        QObject *target = view;
        if (condition == "removed")
            stage.scene()->removeItem(screen);
        else if (condition == "hidden")
            screen->setVisible(false);
        else if (condition == "transparent")
            screen->setOpacity(0);
        else if (condition == "next faded")
            next->setVisible(false);
        else if (condition == "other view")
            target = other.createView();

        press(target, key, condition == "repeat");
        // The key reaches the view once; the scene and the items it passes on to do not
        // count it again.
        QCOMPARE(paged, steps);
        // removeItem() hands the item over to the caller, so the stage no longer deletes it. It
        // has to live until the key has been sent, because the buttons are its children.
        if (condition == "removed")
            delete screen;
    }

    void keyPagesTheScreenAsItsNextButtonDoes()
    {
        StudyScreen study(_animation);
        QVERIFY(study.isReady());
        CaseStudyPanel *panel = study.panel();
        QVERIFY(study.open("1001", 0));
        // open() loads the design but does not switch screens here; the keys work only while the
        // state machine names the case study.
        NavManager::STATE_MACHINE()->changeState(Constants::PANEL_CASE_STUDY);
        QGraphicsView *view = study.fixture().stage()->createView();

        QSignalSpy shown(panel, &CaseStudyPanel::backgroundShown);
        press(view, Qt::Key_Right);
        // Checked before any event loop runs: the key itself must put the snapshot of the old
        // design up for the transition.
        QVERIFY(panel->backdrop()->isSnapshotOnScreen());
        // wait() counts signals from now on, so the new background has to arrive through the event
        // loop and not during press(). Design 1002 follows 1001 in the swipe list.
        QVERIFY(shown.wait(10000));
        QCOMPARE(PlaygroundData::design_id(), QStringLiteral("1002"));
        study.settle(1300);

        // In a content view the paging buttons are gone, and so are the keys.
        study.tap(panel->footer()->sectionButton("details"));
        // Moves the tweens on by hand, so that the content view has opened and the paging buttons
        // have gone before the key is tried.
        study.settle(700);
        QCOMPARE(panel->subState(), Constants::STUDY_DETAILS);
        press(view, Qt::Key_Left);
        // An ignored key leaves two traces to check: no snapshot was taken, and the current design
        // is still 1002.
        QVERIFY(!panel->backdrop()->isSnapshotOnScreen());
        QCOMPARE(PlaygroundData::design_id(), QStringLiteral("1002"));

        study.tap(panel->footer()->sectionButton("home"));
        study.settle(700);
        press(view, Qt::Key_Left);
        // The earlier signal does not satisfy this wait; a new background must be shown, the one
        // for 1001.
        QVERIFY(shown.wait(10000));
        QCOMPARE(PlaygroundData::design_id(), QStringLiteral("1001"));
    }
};

QTEST_MAIN(TestCaseStudyKeys)
#include "tst_casestudykeys.moc"
