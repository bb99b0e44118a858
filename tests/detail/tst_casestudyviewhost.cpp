/*
 * Drives a whole case study panel with simulated taps and drags and checks how the view host
 * places, clips, scrolls and swaps the section views. The usual course is to register a sized view
 * for a section, open a study, tap a footer button, let some time pass with settle() and then
 * compare the host's state. The time given to settle() matters: short values stop in the middle of
 * a fade, long ones let it finish. Each test gets a new screen, while one animation driver serves
 * them all.
 */
#include "studyscreen.h"

#include "core/constants.h"
#include "core/scriptcommands.h"
#include "detail/casestudybackdrop.h"
#include "detail/casestudycontenthost.h"
#include "detail/casestudyfooter.h"
#include "detail/casestudygeometry.h"
#include "detail/casestudypanel.h"
#include "detail/casestudysections.h"
#include "detail/casestudytext.h"
#include "detail/casestudytitlebox.h"
#include "detail/casestudyviewhost.h"
#include "detail/studyiconbutton.h"
#include "platform/stage.h"
#include "platform/tween.h"
#include "toolkit/filledrect.h"
#include "toolkit/glassfroster.h"
#include "toolkit/iphonescroll.h"
#include "toolkit/manualanimationdriver.h"
#include "toolkit/picturebutton.h"

#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace G = CaseStudyGeometry;

// The content views in the frosted region: clip, centring, scrolling and the fades
// between sections, driven by taps as a user would.
class TestCaseStudyViewHost : public QObject
{
    Q_OBJECT

    ManualAnimationDriver *_animation = nullptr;
    // Owns the screen under test. _panel is only borrowed from it and is valid between init() and
    // cleanup().
    std::unique_ptr<StudyScreen> _screen;
    CaseStudyPanel *_panel = nullptr;

    void settle(int ms = 1200) { _screen->settle(ms); }
    bool open(const QString &id, uint index, bool transition = false)
    {
        return _screen->open(id, index, transition);
    }
    void tap(QGraphicsItem *item) { _screen->tap(item); }

private slots:
    // The driver is created once and handed to every StudyScreen, so it has to outlive them; as a
    // child of the test object it does.
    void initTestCase() { _animation = new ManualAnimationDriver(this); }

    void init()
    {
        // Runs before every test and every data row, so no row sees the section or the scroll
        // position left by the one before.
        _screen = std::make_unique<StudyScreen>(_animation);
        QVERIFY(_screen->isReady());
        _panel = _screen->panel();
    }

    void cleanup()
    {
        // Cleared first so that the pointer never refers to a panel that went away with its
        // screen.
        _panel = nullptr;
        _screen.reset();
    }

    void viewRegionAndScrolling_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QSize>("clip");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("small") << QSizeF(660, 300) << QSize(660, 300) << false;
        // The clip is at most 640 high, but scrolling needs more than 5 units of excess: 645 - 640
        // = 5 leaves the scroller off, 646 - 640 = 6 turns it on.
        QTest::newRow("645 high is clipped, no scrolling")
            << QSizeF(720, 645) << QSize(720, 640) << false;
        QTest::newRow("646 high scrolls") << QSizeF(720, 646) << QSize(720, 640) << true;
    }
    void viewRegionAndScrolling()
    {
        QFETCH(QSizeF, size);
        QFETCH(QSize, clip);
        QFETCH(bool, scrolls);
        auto *view = new SizedView(size);
        // The view is registered before the study is opened and the section tapped, so the tap
        // finds this view of known size.
        _panel->setView(CaseStudySections::DETAILS, view);
        QVERIFY(open("1001", 0));
        tap(_panel->footer()->sectionButton("details"));
        QCOMPARE(_panel->subState(), Constants::STUDY_DETAILS);
        // After 260 ms the view has been swapped in and activated, but the fade is not yet
        // expected to be over. The opacities are compared only after a further 600 ms.
        settle(260);
        QCOMPARE(_panel->viewHost()->currentView(), view);
        QCOMPARE(view->activations, 1);
        QCOMPARE(view->parentItem(), _panel->viewHost()->contentHost());
        // The view sits 55 in from the left of the content host, and the mask below starts at the
        // same 55, so the two offsets have to change together.
        QCOMPARE(view->x(), 55.0);
        // The position follows from the clipped size, not from the view's own: a view 646 high is
        // placed like one 640 high.
        const QPoint at = G::hostPosition(clip);
        QCOMPARE(_panel->viewHost()->contentHost()->pos(), QPointF(at));
        QCOMPARE(_panel->viewHost()->contentHost()->maskRect(),
                 QRectF(QPointF(55, 0), QSizeF(clip)));
        QCOMPARE(_panel->viewHost()->scroller()->isActive(), scrolls);
        // The frost arrives at the view's size, then the view fades in.
        QCOMPARE(_panel->viewHost()->contentLayer()->frostedRegion(), QRect(at, clip));
        settle(600);
        QCOMPARE(_panel->viewHost()->contentLayer()->maskRect(), QRectF(QRect(at, clip)));
        QCOMPARE(_panel->viewHost()->contentLayer()->opacity(), 1.0);
        QCOMPARE(view->opacity(), 1.0);
        // An open section takes the paging button and the large title away, and the footer's title
        // stands in for the latter.
        QVERIFY(!_panel->prev_btn()->isVisible());
        QVERIFY(!_panel->titles()->title()->isVisible());
        QCOMPARE(_panel->footer()->title()->opacity(), 1.0);
    }

    void viewResizeRefitsTheRegion()
    {
        auto *view = new SizedView(QSizeF(660, 200));
        _panel->setView(CaseStudySections::DETAILS, view);
        QVERIFY(open("1001", 0));
        tap(_panel->footer()->sectionButton("details"));
        settle(900);
        QVERIFY(!_panel->viewHost()->scroller()->isActive());
        // Growing from 200 to 900 crosses the 640 limit while the view is showing. Position, clip
        // and scroller are compared straight afterwards, so the refit may not wait for an
        // animation; only the layer's mask gets 300 ms to follow.
        view->grow(QSizeF(660, 900));
        const QPoint at = G::hostPosition(QSize(660, 640));
        QCOMPARE(_panel->viewHost()->contentHost()->pos(), QPointF(at));
        QCOMPARE(_panel->viewHost()->clipArea()->size(), QSizeF(660, 640));
        QVERIFY(_panel->viewHost()->scroller()->isActive());
        settle(300);
        QCOMPARE(_panel->viewHost()->contentLayer()->maskRect(),
                 QRectF(QRect(at, QSize(660, 640))));
    }

    void homeDuringTheFadeLeavesTheHostEmpty()
    {
        auto *view = new SizedView(QSizeF(660, 300));
        _panel->setView(CaseStudySections::DETAILS, view);
        QVERIFY(open("1001", 0));
        tap(_panel->footer()->sectionButton("details"));
        // 100 ms is before the swap: the view is not activated yet, whereas
        // viewRegionAndScrolling() finds it activated after 260 ms.
        settle(100);
        tap(_panel->footer()->sectionButton("home"));
        settle(600);
        QCOMPARE(_panel->subState(), Constants::STUDY_HOME);
        // Going home must also cancel the pending swap. If it still ran, the view would be
        // attached to the host and activated after the panel had returned home.
        QVERIFY(!_panel->viewHost()->currentView());
        QVERIFY(!view->parentItem());
        QCOMPARE(view->activations, 0);
        // With no view showing, the frosted region goes back to the full 1024 by 768 area instead
        // of keeping the size of the abandoned section.
        QCOMPARE(_panel->viewHost()->contentLayer()->frostedRegion(), QRect(0, 0, 1024, 768));
        QVERIFY(!_panel->viewHost()->contentLayer()->isVisible());
        QCOMPARE(_panel->prev_btn()->opacity(), 1.0);
    }

    void anotherSectionDuringTheFadeShowsOnlyThatOne()
    {
        auto *details = new SizedView(QSizeF(660, 300));
        auto *components = new SizedView(QSizeF(720, 400));
        _panel->setView(CaseStudySections::DETAILS, details);
        _panel->setView(CaseStudySections::COMPONENTS, components);
        QVERIFY(open("1001", 0));
        tap(_panel->footer()->sectionButton("details"));
        settle(100);
        // The second tap comes while the first section is still waiting to be swapped in. Only the
        // later request may be carried out, so details is never activated and gets no parent.
        tap(_panel->footer()->sectionButton("components"));
        settle(900);
        QCOMPARE(_panel->viewHost()->currentView(), components);
        QCOMPARE(details->activations, 0);
        QVERIFY(!details->parentItem());
        QCOMPARE(_panel->viewHost()->contentLayer()->frostedRegion(),
                 QRect(G::hostPosition(QSize(720, 400)), QSize(720, 400)));
    }

    void sectionAfterQuickHomeKeepsItsGlass()
    {
        auto *view = new SizedView(QSizeF(660, 300));
        _panel->setView(CaseStudySections::DETAILS, view);
        QVERIFY(open("1001", 0));
        tap(_panel->footer()->sectionButton("details"));
        settle(900);
        tap(_panel->footer()->sectionButton("home"));
        // 150 ms into the return home the glass is still on its way out. The tap that follows must
        // stop that fade, or its end would hide the layer under the section just reopened.
        settle(150);
        tap(_panel->footer()->sectionButton("details"));
        settle(1000);
        QCOMPARE(_panel->viewHost()->currentView(), view);
        QVERIFY(_panel->viewHost()->contentLayer()->isVisible());
        QCOMPARE(_panel->viewHost()->contentLayer()->opacity(), 1.0);
    }

    void tappingTheCurrentSectionAgainChangesNothing()
    {
        auto *view = new SizedView(QSizeF(660, 300));
        _panel->setView(CaseStudySections::DETAILS, view);
        QVERIFY(open("1001", 0));
        tap(_panel->footer()->sectionButton("details"));
        settle(900);
        tap(_panel->footer()->sectionButton("details"));
        settle(900);
        // The count stays at 1, so the second tap neither activated the view again nor restarted
        // its fade.
        QCOMPARE(view->activations, 1);
        QCOMPARE(_panel->viewHost()->currentView(), view);
        QCOMPARE(view->opacity(), 1.0);
        // At home, home again only brings the paging buttons back.
        tap(_panel->footer()->sectionButton("home"));
        settle(900);
        // Hides the paging button at once without leaving home. The sub-state is then the same
        // before and after the tap, so only the button's opacity shows that the tap had an effect.
        Tween::fadeOut(_panel->prev_btn(), 0);
        tap(_panel->footer()->sectionButton("home"));
        settle(600);
        QCOMPARE(_panel->subState(), Constants::STUDY_HOME);
        QCOMPARE(_panel->prev_btn()->opacity(), 1.0);
    }

    void tapOnThePhotographReturnsHome()
    {
        auto *view = new SizedView(QSizeF(400, 200));
        _panel->setView(CaseStudySections::DETAILS, view);
        QVERIFY(open("1001", 0));
        tap(_panel->footer()->sectionButton("details"));
        settle(900);
        // The test relies on the point (150, 100) missing the 400 by 200 view, so that the click
        // reaches what lies behind it.
        QGraphicsView *gv = _screen->fixture().stage()->createView();
        QTest::mouseClick(gv->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
        QCOMPARE(_panel->subState(), Constants::STUDY_HOME);
        // A tap on the view itself stays in the view.
        tap(_panel->footer()->sectionButton("details"));
        settle(900);
        // tap() aims at the middle of the item, which is inside the view, so the section must stay
        // open.
        tap(view);
        QCOMPARE(_panel->subState(), Constants::STUDY_DETAILS);
    }

    void scrollingSwitchesTheViewsTouchesOff()
    {
        auto *view = new SizedView(QSizeF(720, 1400));
        // As a child of the view the button moves with the scrolled content. At 1400 high the view
        // is well over the limit for scrolling.
        auto *button = new PictureButton("detail/ipema_logo.svg", QSize(), view);
        button->setTappable(true);
        button->setPos(300, 200);
        QSignalSpy taps(button, &PictureButton::clicked);
        _panel->setView(CaseStudySections::DETAILS, view);
        QVERIFY(open("1001", 0));
        tap(_panel->footer()->sectionButton("details"));
        settle(900);
        QVERIFY(_panel->viewHost()->scroller()->isActive());
        // A plain tap comes first to prove that the button responds. Only then does an unchanged
        // count after the drag show that the drag was not taken for a tap.
        tap(button);
        QCOMPARE(taps.size(), 1);

        // A drag that starts on the button scrolls the view and is no tap.
        QGraphicsView *gv = _screen->fixture().stage()->createView();
        const QPointF start = gv->mapFromScene(button->mapToScene(button->boundingRect().center()));
        ScriptCommands::press(gv, start);
        // Ten steps of 15 move the pointer 150 upwards. Steps rather than one jump let the
        // scroller recognise a drag before the release.
        for (int i = 1; i <= 10; ++i)
            ScriptCommands::moveTo(gv, start - QPointF(0, 15 * i));
        QVERIFY(_panel->viewHost()->scroller()->isScrolling());
        QVERIFY(!view->childrenTakeTouches());
        ScriptCommands::release(gv, start - QPointF(0, 150));
        QCOMPARE(taps.size(), 1);
        // The bound is looser than the 150 dragged, so the check does not depend on the exact
        // distance at which scrolling sets in.
        QVERIFY(view->y() < -100);
        // Scrolling may go on after the release, so frames are advanced until it stops. The limit
        // of 60 makes a scroll that never ends fail at the check below instead of hanging the
        // test.
        for (int i = 0; i < 60 && _panel->viewHost()->scroller()->isScrolling(); ++i)
            _screen->fixture().stage()->advanceFrame();
        QVERIFY(view->childrenTakeTouches());
    }
};

// A full application object is needed, because the tests create QGraphicsView widgets and send
// them mouse events.
QTEST_MAIN(TestCaseStudyViewHost)
#include "tst_casestudyviewhost.moc"
