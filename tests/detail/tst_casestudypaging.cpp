/*
 * Drives the case-study screen through page changes and failed loads and checks what is on show at
 * successive moments. A page step puts a snapshot of the old screen on top, PlaygroundData loads
 * the next design, the panel announces the picture with backgroundShown, and only then does the
 * snapshot fade. The tests follow that order: set the result group in DataStore, open a design,
 * create a signal spy, page, wait for the signal, then let the animations run with settle(). The
 * group has to be set before open(), and the spy has to exist before the action whose signal it is
 * to catch.
 */
#include "studyscreen.h"

#include "content/playgrounddata.h"
#include "content/playgrounddataevents.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "detail/casestudybackdrop.h"
#include "detail/casestudybackground.h"
#include "detail/casestudycontenthost.h"
#include "detail/casestudyfooter.h"
#include "detail/casestudynotice.h"
#include "detail/casestudypanel.h"
#include "detail/casestudysnapshot.h"
#include "detail/casestudytext.h"
#include "detail/casestudytitlebox.h"
#include "detail/casestudyviewhost.h"
#include "detail/studyiconbutton.h"
#include "platform/stage.h"
#include "toolkit/glassfroster.h"
#include "toolkit/itempainter.h"
#include "toolkit/manualanimationdriver.h"
#include "toolkit/picturebutton.h"

#include <QGraphicsView>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>
#include <cmath>
#include <memory>

// Paging through the result group with its snapshot transition, and what the screen
// shows when a photograph or a whole design cannot be opened.
class TestCaseStudyPaging : public QObject
{
    Q_OBJECT

    ManualAnimationDriver *_animation = nullptr;
    // Owns the screen under test. QtTest runs init() and cleanup() around each test function and
    // data row, so a row starts with a screen of its own.
    std::unique_ptr<StudyScreen> _screen;
    // Borrowed from _screen and valid only between init() and cleanup().
    CaseStudyPanel *_panel = nullptr;

    // The default of 1200 ms is long enough for a whole page transition: paging() finds the
    // snapshot gone after 500 and then 700 ms.
    void settle(int ms = 1200) { _screen->settle(ms); }
    bool open(const QString &id, uint index, bool transition = false)
    {
        return _screen->open(id, index, transition);
    }
    void tap(QGraphicsItem *item) { _screen->tap(item); }

private slots:
    // One driver serves all tests of the class. It is a child of the test object, so it outlives
    // the screens that init() builds with it.
    void initTestCase() { _animation = new ManualAnimationDriver(this); }

    // A QVERIFY that fails here returns before _panel is set, and QtTest then skips the test
    // function, so no test runs with a null panel.
    void init()
    {
        _screen = std::make_unique<StudyScreen>(_animation);
        QVERIFY(_screen->isReady());
        _panel = _screen->panel();
    }

    // The borrowed pointer is cleared before its owner is destroyed, so it does not dangle between
    // tests.
    void cleanup()
    {
        _panel = nullptr;
        _screen.reset();
    }

    void noCrossFadeWhenOpenedFromAList()
    {
        QVERIFY(open("1001", 0));
        QSignalSpy designs(_panel, &CaseStudyPanel::designShown);
        // Loads directly, as a list would, and not through page(), so no snapshot is taken first.
        PlaygroundData::loadPlaygroundData("1003", 2);
        // The 10000 ms is an upper limit; wait() returns as soon as the signal comes.
        QVERIFY(designs.wait(10000));
        // Until the photograph arrives the background is black, without a snapshot.
        QCOMPARE(StudyScreen::pixel(_panel->backdrop()->background()->bitmap(), 500, 400),
                 QColor(Qt::black));
        QVERIFY(!_panel->backdrop()->isSnapshotOnScreen());
        QVERIFY(!_panel->backdrop()->snapshot()->isVisible());
        // Made only after designShown. The wait below therefore also proves that the picture comes
        // later than the design, because a signal sent earlier would not be counted.
        QSignalSpy shown(_panel, &CaseStudyPanel::backgroundShown);
        QVERIFY(shown.wait(10000));
        QVERIFY(!_panel->backdrop()->isSnapshotOnScreen());
    }

    // The group holds three designs at indices 0 to 2. From 0 a step of -1 gives -1, which must
    // wrap to 2, design 1003; from 2 a step of 1 gives 3, which must wrap to 0, design 1001.
    void paging_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedIndex");
        QTest::newRow("next") << 0 << 1 << "1002" << 1;
        QTest::newRow("previous from the first wraps to the last") << 0 << -1 << "1003" << 2;
        QTest::newRow("next from the last wraps to the first") << 2 << 1 << "1001" << 0;
    }
    void paging()
    {
        QFETCH(int, from);
        QFETCH(int, step);
        QFETCH(QString, expected);
        QFETCH(int, expectedIndex);
        const QString start = StudyDesigns::all().at(from).id;
        QVERIFY(open(start, uint(from)));
        // A copy of the pixels, because the background goes on to show another design while this
        // picture is still needed for comparison.
        const QImage before = _panel->backdrop()->background()->bitmap().copy();

        QSignalSpy shown(_panel, &CaseStudyPanel::backgroundShown);
        // The sign of the step chooses the button, so a row tests the button together with the
        // direction it pages in.
        tap(step > 0 ? _panel->next_btn() : _panel->prev_btn());
        // The old screen stays on top, opaque, until the next photograph is there.
        QVERIFY(_panel->backdrop()->isSnapshotOnScreen());
        QCOMPARE(_panel->backdrop()->snapshot()->opacity(), 1.0);
        QVERIFY(_panel->backdrop()->snapshot()->zValue() >
                _panel->viewHost()->contentHost()->zValue());
        // The page buttons lie above the snapshot, so it does not cover them during the change.
        QVERIFY(_panel->next_btn()->zValue() > _panel->backdrop()->snapshot()->zValue());
        // The snapshot is in screen coordinates, while the photograph's bitmap starts at x 55 and
        // y -21.5. Screen point (500, 400) is therefore bitmap point (445, 421), with 421.5 cut to
        // a whole number.
        QVERIFY(StudyScreen::near(
            StudyScreen::pixel(_panel->backdrop()->snapshot()->bitmap(), 500, 400),
            StudyScreen::pixel(before, 500 - 55, int(400 + 21.5))));

        QVERIFY(shown.wait(10000));
        QCOMPARE(PlaygroundData::design_id(), expected);
        QCOMPARE(PlaygroundData::index(), uint(expectedIndex));
        // Paging asks for the transition by itself; opening from a list does not.
        QVERIFY(PlaygroundData::useTransition());
        // Stops part of the way through the fade: after 500 ms the snapshot must still be there
        // but no longer opaque. The 700 ms that follow bring the total to 1200, when it must be
        // gone.
        settle(500);
        QVERIFY(_panel->backdrop()->isSnapshotOnScreen());
        QVERIFY(_panel->backdrop()->snapshot()->opacity() < 1.0);
        settle(700);
        QVERIFY(!_panel->backdrop()->isSnapshotOnScreen());
        QVERIFY(!_panel->backdrop()->snapshot()->isVisible());
    }

    // From the first design a drag to the right means one step back, which wraps to the last
    // design, 1003.
    void swipesPage_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<QString>("expected");
        QTest::newRow("towards the left: next") << -200 << "1002";
        QTest::newRow("towards the right: previous") << 200 << "1003";
    }
    void swipesPage()
    {
        QFETCH(int, dx);
        QFETCH(QString, expected);
        QVERIFY(open("1001", 0));
        // Swipes work outside home too.
        tap(_panel->footer()->sectionButton("details"));
        settle(600);
        QCOMPARE(_panel->subState(), Constants::STUDY_DETAILS);
        // The swipe is sent as mouse events to a real view's viewport, so it passes through the
        // scene's own event delivery instead of calling page().
        QGraphicsView *view = _screen->fixture().stage()->createView();
        // Below the frosted content region, on the photograph.
        const QPoint from(500, 700);
        QSignalSpy shown(_panel, &CaseStudyPanel::backgroundShown);
        // With dx -200 the pointer is pressed at (500, 700), moves to (400, 702) and is released
        // at (300, 704). The few pixels of vertical drift show that a swipe need not be perfectly
        // level.
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(view->viewport(), from + QPoint(dx / 2, 2));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 4));
        QVERIFY(shown.wait(10000));
        QCOMPARE(PlaygroundData::design_id(), expected);
        // The swipe began in the details section, so this shows that changing the design also
        // leaves the section.
        QCOMPARE(_panel->subState(), Constants::STUDY_HOME);
    }

    // With one design in the group, a step either way wraps to index 0. The design is then loaded
    // again in full, snapshot and signal included, and is not skipped as already open.
    void groupOfOneReloadsWithTransition()
    {
        DataStore::set("caseStudiesSwipeGroupAll", StudyFixture::rows({StudyDesigns::pine()}));
        QVERIFY(open("1003", 0));
        QSignalSpy shown(_panel, &CaseStudyPanel::backgroundShown);
        _panel->page(1);
        QVERIFY(_panel->backdrop()->isSnapshotOnScreen());
        QVERIFY(shown.wait(10000));
        QCOMPARE(PlaygroundData::design_id(), QString("1003"));
        QVERIFY(PlaygroundData::useTransition());
        _panel->page(-1);
        QVERIFY(shown.wait(10000));
        // The spy keeps the signals of both steps, so two entries mean one picture per step.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(PlaygroundData::index(), 0u);
    }

    // A stored empty list and an invalid QVariant are different values, but both must end as an
    // empty resultGroup().
    void pagingWithoutAGroupDoesNothing_data()
    {
        QTest::addColumn<QVariant>("group");
        QTest::newRow("empty list") << QVariant(QVariantList());
        QTest::newRow("absent") << QVariant();
    }
    void pagingWithoutAGroupDoesNothing()
    {
        QFETCH(QVariant, group);
        DataStore::set("caseStudiesSwipeGroupAll", group);
        // Names the group explicitly, because an unknown name would leave the group chosen before
        // in use.
        DataStore::set("caseStudiesGroup", QString("all"));
        QVERIFY(open("1001", 0));
        QVERIFY(_panel->resultGroup().isEmpty());
        _panel->page(1);
        _panel->page(-1);
        // No wait is needed before these checks: page() puts its snapshot up before it returns, so
        // a step wrongly taken would show at once.
        QVERIFY(!PlaygroundData::isLoading());
        QVERIFY(!_panel->backdrop()->isSnapshotOnScreen());
        QCOMPARE(PlaygroundData::design_id(), QString("1001"));
    }

    // The name in caseStudiesGroup decides which stored list the panel pages through. Here
    // "search" selects a list of two, with 1003 at index 0 and 1001 at index 1.
    void resultGroupFollowsTheListScreen()
    {
        DataStore::set("caseStudiesSwipeGroupSearch",
                       StudyFixture::rows({StudyDesigns::pine(), StudyDesigns::harbour()}));
        DataStore::set("caseStudiesGroup", QString("search"));
        QVERIFY(open("1003", 0));
        QCOMPARE(_panel->resultGroup().size(), 2);
        // An unknown name keeps the group chosen before.
        DataStore::set("caseStudiesGroup", QString("elsewhere"));
        QVERIFY(open("1001", 1));
        // The list set up for "all" has three designs, so a size of two shows that the search list
        // is still in use.
        QCOMPARE(_panel->resultGroup().size(), 2);
        QSignalSpy shown(_panel, &CaseStudyPanel::backgroundShown);
        // From index 1 of two, the next step wraps to index 0, which is 1003.
        _panel->page(1);
        QVERIFY(shown.wait(10000));
        QCOMPARE(PlaygroundData::design_id(), QString("1003"));
    }

    // The design's record loads but its picture does not. The panel must still send
    // backgroundShown, since the snapshot waits for it and would otherwise stay on top.
    void failedPhotographLiftsTheSnapshot()
    {
        DataStore::set(
            "caseStudiesSwipeGroupAll",
            StudyFixture::rows({StudyDesigns::harbour(), StudyDesigns::brokenPicture()}));
        QVERIFY(open("1001", 0));
        QSignalSpy shown(_panel, &CaseStudyPanel::backgroundShown);
        _panel->page(1);
        QVERIFY(shown.wait(10000));
        // The signal carries the design id, which ties it to the broken design and not to the one
        // opened before.
        QCOMPARE(shown.first().first().toString(), QString("1004"));
        settle();
        // The previous design's picture is gone; the design stands on the placeholder: a
        // dark gradient, lighter in the middle, with the logo's orange mark below it.
        QVERIFY(!_panel->backdrop()->isSnapshotOnScreen());
        const QImage &bitmap = _panel->backdrop()->background()->bitmap();
        const QColor corner = StudyScreen::pixel(bitmap, 5, 5);
        const QColor middle = StudyScreen::pixel(bitmap, 512, 300);
        QVERIFY(corner.lightness() < 50);
        QVERIFY(middle.lightness() > corner.lightness() + 15);
        QVERIFY(middle.lightness() < 110);
        // This is the colour of the first design's photograph, so a match would mean the old
        // picture is still there.
        QVERIFY(!StudyScreen::near(middle, QColor(200, 60, 40), 40));
        // Counts orange pixels in the third quarter of the height, looking at every second pixel
        // both ways. A pixel counts when red exceeds green, and green exceeds blue, by more than
        // 30: (230, 140, 60) does, a grey of the gradient does not.
        int orange = 0;
        for (int y = bitmap.height() / 2; y < bitmap.height() * 3 / 4; y += 2) {
            for (int x = 0; x < bitmap.width(); x += 2) {
                const QColor c = bitmap.pixelColor(x, y);
                orange += c.red() > c.green() + 30 && c.green() > c.blue() + 30;
            }
        }
        QVERIFY2(orange > 20, qPrintable(QString::number(orange)));
        // The frosted layers share one blur under an id. The placeholder has its own, so they do
        // not keep the glass of the previous photograph.
        QCOMPARE(GlassFroster::sharedId(), CaseStudyBackdrop::NO_PICTURE_ID);
        QCOMPARE(_panel->titles()->title()->text(), QString("Lost Picture"));
        QVERIFY(_panel->backdrop()->takesTaps());
    }

    // The photograph is scaled and frosted off the UI thread; the layers show exactly what
    // frosting the background on this thread gives (first layer to the cache, the others
    // from it).
    void frostMadeAheadMatchesTheBackground()
    {
        QVERIFY(open("1001", 0));
        QVERIFY(open("1003", 2, true));
        CaseStudyBackdrop *backdrop = _panel->backdrop();
        CaseStudyBackground *background = backdrop->background();
        // Makes sure the new photograph is in place first; otherwise the comparison below could be
        // made on the old picture.
        QVERIFY(StudyScreen::near(StudyScreen::pixel(background->bitmap(), 500, 400),
                                  QColor(StudyDesigns::pine().colour), 40));
        // Both sides are cut to the same screen-sized rectangle, because QImage's comparison also
        // fails on a difference in size.
        const QRect screen(0, 0, 1024, 768);
        const QImage title = backdrop->titleLayer()->bitmap().copy(screen);
        const QImage footer = backdrop->footerLayer()->bitmap().copy(screen);
        const QImage content = backdrop->contentLayer()->bitmap().copy(screen);
        GlassFroster first, second;
        // The order matters: this call does the blur and stores it under "expected", and the next
        // one finds it there. The offset by the background's y applies to the title layer only.
        QVERIFY(first.frost(background, "expected", 1, true, QPoint(0, int(background->y()))));
        QVERIFY(second.frost(background, "expected", 1, true));
        QCOMPARE(title, first.bitmap().copy(screen));
        QCOMPARE(footer, second.bitmap().copy(screen));
        QCOMPARE(content, second.bitmap().copy(screen));
    }

    // While paging, the large titles stay above the snapshot (which leaves them out) and
    // change one after the other: the old ones fade out, then the new ones fade in.
    void titlesChangeOneAfterTheOther()
    {
        QVERIFY(open("1001", 0));
        CaseStudyText *title = _panel->titles()->title();
        const QString old = title->text();
        QSignalSpy shown(_panel, &CaseStudyPanel::backgroundShown);
        tap(_panel->next_btn());
        QVERIFY(shown.wait(10000));
        // At the moment the picture arrives the title change has not begun, so the old text is
        // still fully opaque.
        QCOMPARE(title->text(), old);
        QCOMPARE(title->opacity(), 1.0);
        QVERIFY(title->zValue() > _panel->backdrop()->snapshot()->zValue());

        // The snapshot's title area is glass only; the screen itself shows dark letters there.
        const QRect area = title->mapRectToItem(_panel, title->boundingRect()).toRect();
        QImage live(1024, 768, QImage::Format_RGB32);
        live.fill(Qt::black);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // pixels are read.
            QPainter painter(&live);
            ItemPainter::paint(&painter, _panel);
        }
        const auto darkPixels = [area](const QImage &image) {
            int dark = 0;
            // The loops include bottom() and right(), since for a QRect these are the last row and
            // column inside it.
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x)
                    dark += image.pixelColor(x, y).lightness() < 100;
            }
            return dark;
        };
        // Letters in the snapshot would show twice, once in it and once in the live title above
        // it.
        QCOMPARE(darkPixels(_panel->backdrop()->snapshot()->bitmap()), 0);
        QVERIFY(darkPixels(live) > 50);

        qreal last = 1;
        bool changed = false;
        // Looks at the title in 60 steps of 20 ms. While the old text stands its opacity may only
        // fall; the first step with new text must find the old one below 0.05 and the new one
        // below 0.5.
        for (int t = 0; t < 1200; t += 20) {
            settle(20);
            if (title->text() == old) {
                QVERIFY(!changed);
                QVERIFY(title->opacity() <= last + 1e-9);
                // A hidden title counts as fully faded, whatever opacity it still has.
                last = title->isVisible() ? title->opacity() : 0;
            } else if (!changed) {
                changed = true;
                // The new title starts from nothing, once the old one has gone.
                QVERIFY2(last < 0.05, qPrintable(QString::number(last)));
                QVERIFY(title->opacity() < 0.5);
            }
        }
        // Without this the loop would also pass if the title never changed.
        QVERIFY(changed);
        // With the snapshot gone, the titles are back below the views' content.
        QVERIFY(!_panel->backdrop()->isSnapshotOnScreen());
        QVERIFY(title->zValue() < _panel->viewHost()->contentHost()->zValue());
        QCOMPARE(title->text(), QString("Meadow\nCommons\nPark"));
        QVERIFY(title->isVisible());
        QCOMPARE(title->opacity(), 1.0);
        QCOMPARE(_panel->titles()->location()->opacity(), 1.0);
    }

    // A row fills either designId or error, and the test takes its path by which one is empty.
    void failedLoadShowsANoticeUntilTheNextDesign_data()
    {
        // A design to load that the record cannot give, or else a failure the record
        // announces as it words it.
        QTest::addColumn<QString>("designId");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("line");
        QTest::newRow("no such design")
            << "9999" << QString()
            << "This design could not be opened. It is not in the catalogue.";
        QTest::newRow("no default media row")
            << "1005" << QString()
            << "This design could not be opened. Its main picture is missing from the catalogue.";
        QTest::newRow("failing query")
            << QString()
            << "the media query of design 9999 failed: database disk image is malformed"
            << "This design could not be opened. The catalogue could not be read.";
        QTest::newRow("no reason for the reader") << QString() << "the record was reset"
                                                  << "This design could not be opened.";
    }
    void failedLoadShowsANoticeUntilTheNextDesign()
    {
        QFETCH(QString, designId);
        QFETCH(QString, error);
        QFETCH(QString, line);
        QVERIFY(open("1001", 0));
        CaseStudyNotice *notice = _panel->notice();
        QVERIFY(!notice->isVisible());

        if (designId.isEmpty()) {
            // Announces the failure without loading anything, so the wording of the notice can be
            // tested for errors that are hard to bring about.
            emit PlaygroundData::events()->loadFailed("9999", error);
        } else {
            PlaygroundData::loadPlaygroundData(designId, 0);
            // The load ends later, so this polls until it is over before looking at the notice.
            QTRY_VERIFY(!PlaygroundData::isLoading());
        }
        QVERIFY(notice->isShown());
        settle(600);
        QCOMPARE(notice->opacity(), 1.0);
        QCOMPARE(notice->text(), line);
        // One line, centred over the photograph in the content region, above everything.
        const QRectF box = notice->mapRectToScene(notice->boundingRect());
        QVERIFY(box.height() < 60);
        // The centre is the content region's left edge at 55 plus half its width, give or take one
        // pixel for rounding.
        QVERIFY(std::abs(box.center().x() - (55 + Constants::SCREEN_WIDTH / 2.0)) <= 1);
        QVERIFY(box.bottom() < 720 && box.left() > 55 && box.right() < 1024);
        QVERIFY(notice->zValue() > _panel->next_btn()->zValue());
        // The design on show stays as it was.
        QCOMPARE(_panel->titles()->title()->text(), QString("Harbour & Hill Park"));

        // The notice takes no touches: the next button below its row still pages, and the
        // design that opens then takes the notice away.
        QSignalSpy shown(_panel, &CaseStudyPanel::backgroundShown);
        tap(_panel->next_btn());
        QVERIFY(shown.wait(10000));
        QCOMPARE(PlaygroundData::design_id(), QString("1002"));
        // isShown() turns false as soon as the design opens, while the item stays visible until
        // its fade ends; hence the settle() before the next check.
        QVERIFY(!notice->isShown());
        settle(300);
        QVERIFY(!notice->isVisible());
    }

    void failedPagingLiftsTheSnapshot()
    {
        QVariantList group = StudyFixture::rows({StudyDesigns::harbour()});
        // A row with nothing but an id the record does not know: paging can step onto it, but
        // loading it fails.
        group << QVariantMap{{"design_id", "9999"}};
        DataStore::set("caseStudiesSwipeGroupAll", group);
        QVERIFY(open("1001", 0));
        _panel->page(1);
        QVERIFY(_panel->backdrop()->isSnapshotOnScreen());
        QTRY_VERIFY(_panel->notice()->isShown());
        QVERIFY(!PlaygroundData::isLoading());
        // No backgroundShown comes for a failed load, so this is the other way for the snapshot to
        // go: the failure itself must start the fade.
        settle(1100);
        // The screen under the snapshot still shows the design that was open.
        QVERIFY(!_panel->backdrop()->isSnapshotOnScreen());
        QVERIFY(!_panel->backdrop()->snapshot()->isVisible());
        QVERIFY(_panel->notice()->isShown());
        QCOMPARE(_panel->backdrop()->shownDesignId(), QString("1001"));
        QCOMPARE(_panel->titles()->title()->text(), QString("Harbour & Hill Park"));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below for its slots to be found.
QTEST_MAIN(TestCaseStudyPaging)
#include "tst_casestudypaging.moc"
