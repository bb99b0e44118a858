// The featured band: the strip and its copy pages, paging and its wrap jumps, drags,
// taps, keys, buttons, a single slide, and the frosted layer.

#include "cataloguefixture.h"
#include "heldfileserver.h"
#include "manualanimationdriver.h"

#include "artwork/artwork.h"
#include "catalogue/slide.h"
#include "catalogue/sliderbutton.h"
#include "catalogue/swipeslider.h"
#include "catalogue/toucharea.h"
#include "content/playgrounddata.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "core/navmanager.h"
#include "core/scriptcommands.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "toolkit/glassfroster.h"
#include "update/localimageresolver.h"

#include <QGraphicsView>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {
// Width of one page in points. Page n of the strip starts at n * W, so a viewport at 4 * W shows
// page 4.
constexpr qreal W = 969;

// A flat colour that identifies a slide by one pixel. Steps of 37 degrees share no factor with
// 360, so the hues of the twelve slides used here all differ: slide 1 has 37, slide 11 has 407 -
// 360 = 47.
QColor slideColour(int n)
{
    return QColor::fromHsv((n * 37) % 360, 200, 210);
}

// sort_order becomes the index that stripIndexes() reports and decides the place in the strip;
// linked_design_id is what a tap looks up.
QVariantMap featureRow(int n)
{
    return {{"image_url", CatalogueFixture::slidePath(n)},
            {"linked_design_id", QStringLiteral("d%1").arg(n)},
            {"sort_order", n}};
}

// A stage with a view, the band beside the sidebar and pictures for its slides.
struct Band
{
    // Members are destroyed in reverse order, so the fixture outlives the stage that shows its
    // pictures.
    CatalogueFixture fixture;
    Stage stage{QSize(1024, 768)};
    QGraphicsView *view = nullptr;
    SwipeSlider *slider = nullptr;
    SliderButton *prev = nullptr;
    SliderButton *next = nullptr;

    Band()
    {
        fixture.makeCatalogue({});
        // With the ticker stopped, a frame passes when a test calls advanceFrame(), which makes
        // the number of frames during a drag exact.
        stage.setTickerRunning(false);
        view = stage.createView();
        view->show();
        slider = new SwipeSlider(stage.root());
        slider->setX(Constants::SIDEBAR_WIDTH);
        prev = new SliderButton(QStringLiteral("catalogue/prev_button.svg"), stage.root());
        next = new SliderButton(QStringLiteral("catalogue/next_button.svg"), stage.root());
        // Scene coordinates, as both buttons are children of the root and not of the band. Taps at
        // (100, 340) and (970, 340) land on them.
        prev->setPos(75, 316);
        next->setPos(944, 316);
        prev->setZValue(5);
        next->setZValue(5);
        slider->init(prev, next);
    }
    // Runs before the members are destroyed, so the slider leaves a stage that still exists and is
    // not deleted a second time with its parent. The buttons are left to the root item.
    ~Band() { delete slider; }

    // All pictures are on disk before the first slide is handed over, so no load can start ahead
    // of its file. Slides get indexes 0 to count - 1.
    void addSlides(int count)
    {
        for (int n = 0; n < count; ++n)
            fixture.writePicture(CatalogueFixture::slidePath(n), QSize(969, 768), slideColour(n));
        for (int n = 0; n < count; ++n)
            slider->addSlide(featureRow(n));
    }
    // Counts slides that have joined the strip, not those that were added, so with a broken
    // picture among three slides the count to wait for is 2. Gives up after ten seconds.
    bool waitForSlides(int count)
    {
        return QTest::qWaitFor([&] { return slider->loadedCount() == count; }, 10000);
    }
    // Pointer input in scene coordinates, with a frame tick after each move.
    void drag(QPointF from, QPointF to, int steps = 4)
    {
        ScriptCommands::press(view, from);
        // Moves in equal parts and ends exactly on the target: -240 in four steps gives 60 points
        // a step. The cast keeps i / steps from being an integer division, which would give 0
        // until the last step.
        for (int i = 1; i <= steps; ++i) {
            ScriptCommands::moveTo(view, from + (to - from) * (qreal(i) / steps));
            stage.advanceFrame();
        }
        ScriptCommands::release(view, to);
    }
};
} // namespace

// Each test builds its own Band and moves animation time by hand through _animations. A page move
// is still running after 200 ms and finished after 400, so tests advance by 400 before they read a
// resting position; the same step settles the band after loading.
class TestSwipeSlider : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManualAnimationDriver> _animations;

private slots:
    void initTestCase() { Artwork::loadFonts(); }
    // QTest calls this before each test and each data row, so a new driver exists before the Band
    // is built. The Band is local to the test and is gone before cleanup() drops the driver.
    void init() { _animations = std::make_unique<ManualAnimationDriver>(); }
    void cleanup() { _animations.reset(); }

    void twelveSlidesStandInQueryOrderBeforeTheCopies()
    {
        Band band;
        band.addSlides(12);
        QVERIFY(band.waitForSlides(12));
        QList<int> expected;
        for (int n = 0; n < 12; ++n)
            expected.append(n);
        expected << SwipeSlider::COPY_INDEX_0 << SwipeSlider::COPY_INDEX_1;
        QCOMPARE(band.slider->stripIndexes(), expected);
        // pageCount() includes the two copies, so this covers 14 pages, the last one at 13 * 969 =
        // 12597 points.
        for (int page = 0; page < band.slider->pageCount(); ++page)
            QCOMPARE(band.slider->slideAt(page)->x(), page * W);
        // The copies repeat the first two slides in picture and in id, so a tap on a copy can open
        // the same design as a tap on the slide itself.
        QCOMPARE(band.slider->copy0()->bitmapData().pixel(10, 10), slideColour(0).rgb());
        QCOMPARE(band.slider->copy1()->bitmapData().pixel(10, 10), slideColour(1).rgb());
        QCOMPARE(band.slider->copy0()->id(), QStringLiteral("d0"));
        QCOMPARE(band.slider->copy1()->id(), QStringLiteral("d1"));
    }

    // Places in the strip follow sort_order, not the order in which pictures arrive.
    void aLateFirstSlideIsPutInFrontAndTheCopiesAreRedrawn()
    {
        Band band;
        // Slide 0 is only on the content server, which holds it back; slide 1 is packaged.
        QTemporaryDir serverRoot;
        const QString remote = QStringLiteral("/app/2014/remote/slide-0.png");
        QVERIFY(QDir().mkpath(serverRoot.filePath("app/2014/remote")));
        QImage picture(969, 768, QImage::Format_RGB32);
        picture.fill(slideColour(0));
        // mid(1) drops the leading slash; with it the path would count as absolute and not be
        // placed under the server root.
        QVERIFY(picture.save(serverRoot.filePath(remote.mid(1)), "PNG"));
        HeldFileServer server(serverRoot.path());
        // The hold is set before the slide is added, so the server cannot answer early.
        server.hold(remote);
        LocalImageResolver::setWebImageFolder(server.address());
        band.fixture.writePicture(CatalogueFixture::slidePath(1), QSize(969, 768), slideColour(1));
        QVariantMap first = featureRow(0);
        first["image_url"] = remote;

        band.slider->addSlide(first);
        band.slider->addSlide(featureRow(1));
        QVERIFY(band.waitForSlides(1));
        // With slide 1 alone in the strip, the first copy has to show slide 1 for the time being,
        // and one slide is not enough to page.
        QCOMPARE(band.slider->stripIndexes(), (QList<int>{1, 998, 999}));
        QCOMPARE(band.slider->slideAt(0)->x(), 0.0);
        QCOMPARE(band.slider->copy0()->bitmapData().pixel(5, 5), slideColour(1).rgb());
        QVERIFY(!band.slider->canPage());

        // Waiting for the request shows that slide 0 was really asked for, so its absence up to
        // here was due to the held answer.
        QTRY_VERIFY(server.requestCount(remote) >= 1);
        server.release(remote);
        QVERIFY(band.waitForSlides(2));
        // Slide 0 takes the first place and pushes slide 1 from 0 to 969 points. Both copies must
        // then change picture, and the first one its id too.
        QCOMPARE(band.slider->stripIndexes(), (QList<int>{0, 1, 998, 999}));
        QCOMPARE(band.slider->slideAt(0)->x(), 0.0);
        QCOMPARE(band.slider->slideAt(1)->x(), W);
        QCOMPARE(band.slider->copy0()->bitmapData().pixel(5, 5), slideColour(0).rgb());
        QCOMPARE(band.slider->copy1()->bitmapData().pixel(5, 5), slideColour(1).rgb());
        QCOMPARE(band.slider->copy0()->id(), QStringLiteral("d0"));
    }

    void aSlideThatFailsNeverJoins()
    {
        Band band;
        band.fixture.writePicture(CatalogueFixture::slidePath(0), QSize(969, 768), slideColour(0));
        band.fixture.writeBytes(CatalogueFixture::slidePath(1), "broken");
        band.fixture.writePicture(CatalogueFixture::slidePath(2), QSize(969, 768), slideColour(2));
        for (int n = 0; n < 3; ++n)
            band.slider->addSlide(featureRow(n));
        QVERIFY(band.waitForSlides(2));
        // The count of 2 may be reached before the broken slide has been dealt with; the pause
        // gives it time to show up if it were to join after all.
        QTest::qWait(100);
        QCOMPARE(band.slider->stripIndexes(), (QList<int>{0, 2, 998, 999}));
        // slideCount() counts what was added, including the failed slide, unlike loadedCount().
        QCOMPARE(band.slider->slideCount(), 3);
    }

    // Each letter in moves is one step, n for next and p for previous. The entry at the same
    // position in targets is the page the animation aims at, and in rests the page shown once it
    // has ended. The outermost pages 0 and 5 are replaced by their twins 4 and 1, which leaves a
    // neighbour on both sides for the next step.
    void pagingWrapsWithJumps_data()
    {
        QTest::addColumn<QString>("moves");
        QTest::addColumn<QList<qreal>>("targets");
        QTest::addColumn<QList<qreal>>("rests");
        // Six pages: slides 0-3, the copy of 0, the copy of 1; rest starts on page 4.
        QTest::newRow("next: to the copy of 1, then to slide 1")
            << "n" << QList<qreal>{5} << QList<qreal>{1};
        QTest::newRow("previous from the copy of 0: slide 3")
            << "p" << QList<qreal>{3} << QList<qreal>{3};
        QTest::newRow("next, then previous from slide 1: to 0, then the copy of 0")
            << "np" << QList<qreal>{5, 0} << QList<qreal>{1, 4};
        QTest::newRow("twice next") << "nn" << QList<qreal>{5, 2} << QList<qreal>{1, 2};
    }
    void pagingWrapsWithJumps()
    {
        QFETCH(QString, moves);
        QFETCH(QList<qreal>, targets);
        QFETCH(QList<qreal>, rests);
        Band band;
        band.addSlides(4);
        QVERIFY(band.waitForSlides(4));
        _animations->advanceBy(400);
        QCOMPARE(band.slider->pageCount(), 6);
        // Rest is on the copy of slide 0 at 4 * 969 = 3876 points, so previous() can move left to
        // slide 3 without a jump.
        QCOMPARE(band.slider->viewportX(), 4 * W);
        QVERIFY(!band.slider->isMoving());
        for (qsizetype i = 0; i < moves.size(); ++i) {
            if (moves[i] == QLatin1Char('n'))
                band.slider->next();
            else
                band.slider->previous();
            QVERIFY(band.slider->isMoving());
            QCOMPARE(band.slider->page(), targets[i]);
            _animations->advanceBy(200);
            // page() gives the target of the move and not the current position, so it stays the
            // same halfway through.
            QCOMPARE(band.slider->page(), targets[i]);
            _animations->advanceBy(200);
            QVERIFY(!band.slider->isMoving());
            // The jump to the twin page comes with the end of the animation, when both pages look
            // alike.
            QCOMPARE(band.slider->viewportX(), rests[i] * W);
        }
    }

    // Three slides make five pages with the rest on page 3. Next aims at page 4, the copy of slide
    // 1, and comes to rest on page 1.
    void buttonsAndKeysPage()
    {
        Band band;
        band.addSlides(3);
        QVERIFY(band.waitForSlides(3));
        _animations->advanceBy(400);
        QCOMPARE(band.slider->viewportX(), 3 * W);
        QVERIFY(band.next->isVisible() && band.prev->isVisible());

        ScriptCommands::tap(band.view, QPointF(970, 340));
        QCOMPARE(band.slider->page(), 4.0);
        // A tap on a button while the page moves is ignored.
        _animations->advanceBy(100);
        ScriptCommands::tap(band.view, QPointF(970, 340));
        ScriptCommands::tap(band.view, QPointF(100, 340));
        QCOMPARE(band.slider->page(), 4.0);
        // Together with the 100 ms above this completes the 400 ms of the first move, so the two
        // taps in between have neither restarted nor lengthened it.
        _animations->advanceBy(300);
        QCOMPARE(band.slider->viewportX(), 1 * W);

        QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
        QCoreApplication::sendEvent(band.view, &left);
        // Left from page 1 reaches slide 0 itself, whose twin is the copy on page 3; that is where
        // the viewport rests afterwards.
        QCOMPARE(band.slider->page(), 0.0);
        _animations->advanceBy(400);
        QCOMPARE(band.slider->viewportX(), 3 * W);
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(band.view, &right);
        QCOMPARE(band.slider->page(), 4.0);
        _animations->advanceBy(400);

        // Keys go to the screen on show: not to the band off the display, nor to the band
        // under the case study.
        band.stage.scene()->removeItem(band.slider);
        QCoreApplication::sendEvent(band.view, &right);
        // The viewport rests on page 1, but page() still names the last target, 4. An accepted key
        // would have changed it to 2, as the last key press of this test does.
        QCOMPARE(band.slider->page(), 4.0);
        // removeItem() handed the band over to the caller; setting the parent puts it back into
        // the scene.
        band.slider->setParentItem(band.stage.root());
        NavManager::STATE_MACHINE()->changeState(Constants::PANEL_CASE_STUDY);
        QCOMPARE(NavManager::STATE_MACHINE()->state(), Constants::PANEL_CASE_STUDY);
        QCoreApplication::sendEvent(band.view, &right);
        QCOMPARE(band.slider->page(), 4.0);
        NavManager::STATE_MACHINE()->changeState(Constants::PANEL_EXPLORE);
        QCoreApplication::sendEvent(band.view, &right);
        QCOMPARE(band.slider->page(), 2.0);
        _animations->advanceBy(400);
    }

    void dragPagesPastAQuarterOfThePage_data()
    {
        QTest::addColumn<qreal>("dx");
        QTest::addColumn<qreal>("target");
        QTest::addColumn<qreal>("rest");
        // 0.25 x 969 = 242.25 points.
        QTest::newRow("240 left snaps back") << -240.0 << 4.0 << 4.0;
        QTest::newRow("243 left goes to the next page") << -243.0 << 5.0 << 1.0;
        QTest::newRow("240 right snaps back") << 240.0 << 4.0 << 4.0;
        QTest::newRow("243 right goes to the previous page") << 243.0 << 3.0 << 3.0;
        // 600 points are about 0.62 of a page, yet the drag moves on by one page and no more.
        QTest::newRow("600 left, past the middle") << -600.0 << 5.0 << 1.0;
    }
    void dragPagesPastAQuarterOfThePage()
    {
        QFETCH(qreal, dx);
        QFETCH(qreal, target);
        QFETCH(qreal, rest);
        Band band;
        band.addSlides(4);
        QVERIFY(band.waitForSlides(4));
        _animations->advanceBy(400);
        // Starts on the side that leaves room for the drag: 600 to the left runs from 800 to 200
        // and stays on the stage.
        const QPointF from(dx < 0 ? 800 : 200, 300);
        band.drag(from, from + QPointF(dx, 0));
        // Snapping back is animated too, so the band is moving after every one of these releases,
        // even where the target is the page it started from.
        QVERIFY(band.slider->isMoving());
        QCOMPARE(band.slider->page(), target);
        _animations->advanceBy(400);
        QCOMPARE(band.slider->viewportX(), rest * W);
    }

    void dragFollowsTheFingerAndRefrostsOnlyPastTenPoints()
    {
        Band band;
        band.addSlides(2);
        QVERIFY(band.waitForSlides(2));
        _animations->advanceBy(400);
        // Created after the band has settled, so refrosts caused by loading are not counted.
        QSignalSpy refrosted(band.slider, &SwipeSlider::refrosted);
        ScriptCommands::press(band.view, QPointF(500, 300));
        ScriptCommands::moveTo(band.view, QPointF(492, 300));
        band.stage.advanceFrame();
        // Moving the finger 8 points left moves the viewport 8 points right along the strip, still
        // too little for a refrost.
        QCOMPARE(band.slider->viewportX(), 2 * W + 8);
        QCOMPARE(refrosted.count(), 0);
        ScriptCommands::moveTo(band.view, QPointF(380, 300));
        band.stage.advanceFrame();
        // The second frame has no new pointer position and refrosts all the same, which makes the
        // count 2.
        band.stage.advanceFrame();
        QCOMPARE(band.slider->viewportX(), 2 * W + 120);
        QCOMPARE(refrosted.count(), 2);
        ScriptCommands::release(band.view, QPointF(380, 300));
        _animations->advanceBy(400);
        // 120 points are less than a quarter page (242.25), so the band returns to page 2.
        QCOMPARE(band.slider->viewportX(), 2 * W);
    }

    void aQuickSwipeBetweenFramesStillPages()
    {
        Band band;
        band.addSlides(3);
        QVERIFY(band.waitForSlides(3));
        _animations->advanceBy(400);
        ScriptCommands::press(band.view, QPointF(800, 300));
        ScriptCommands::moveTo(band.view, QPointF(500, 300));
        ScriptCommands::release(band.view, QPointF(500, 300));
        // No frame passed between press and release, so the 300 points must be taken from the
        // pointer events themselves. That is more than a quarter page and leads from page 3 to
        // page 4.
        QCOMPARE(band.slider->page(), 4.0);
    }

    // A drag whose pointer is taken away (another item grabs it) settles on a page
    // instead of waiting for a finger that no longer reports.
    void aDragThatLosesThePointerSettles()
    {
        Band band;
        band.addSlides(3);
        QVERIFY(band.waitForSlides(3));
        _animations->advanceBy(400);
        ScriptCommands::press(band.view, QPointF(600, 300));
        ScriptCommands::moveTo(band.view, QPointF(500, 300));
        band.stage.advanceFrame();
        QVERIFY(band.slider->isFollowing());
        QCOMPARE(band.slider->viewportX(), 3 * W + 100);
        // An explicit grab by another item takes the pointer from the band in the middle of the
        // drag. The band has to stop following at once, without a release or a frame.
        band.prev->grabMouse();
        QVERIFY(!band.slider->isFollowing());
        _animations->advanceBy(400);
        // The drag had covered 100 points, below the quarter page, so it settles back on page 3.
        QCOMPARE(band.slider->viewportX(), 3 * W);
        ScriptCommands::release(band.view, QPointF(500, 300));
        // A grab made with grabMouse() is not ended by the button's release, so it is given back
        // explicitly.
        band.prev->ungrabMouse();
    }

    // The limit lies between 14 and 15 points and is the same in both directions.
    void tapOpensTheFeaturedDesignUnlessTheFingerDrifted_data()
    {
        QTest::addColumn<qreal>("drift");
        QTest::addColumn<bool>("opens");
        QTest::newRow("still") << 0.0 << true;
        QTest::newRow("14 left") << -14.0 << true;
        QTest::newRow("14 right") << 14.0 << true;
        QTest::newRow("15 left") << -15.0 << false;
        QTest::newRow("15 right") << 15.0 << false;
    }
    void tapOpensTheFeaturedDesignUnlessTheFingerDrifted()
    {
        QFETCH(qreal, drift);
        QFETCH(bool, opens);
        Band band;
        band.addSlides(3);
        QVERIFY(band.waitForSlides(3));
        _animations->advanceBy(400);
        band.slider->next(); // to the copy of slide 1, then slide 1 itself
        _animations->advanceBy(400);
        // The shown design stands second and third in the list, so index 1 can come neither from a
        // default of 0 nor from the last match.
        DataStore::set(QStringLiteral("caseStudiesSwipeGroupAll"),
                       QVariantList{QVariantMap{{"design_id", "d2"}},
                                    QVariantMap{{"design_id", "d1"}},
                                    QVariantMap{{"design_id", "d1"}}});
        band.drag(QPointF(500, 300), QPointF(500 + drift, 300), 2);
        QCOMPARE(NavManager::STATE_MACHINE()->state(),
                 opens ? Constants::PANEL_CASE_STUDY : Constants::PANEL_EXPLORE);
        if (opens) {
            QCOMPARE(DataStore::getString(QStringLiteral("current_playground_id")),
                     QStringLiteral("d1"));
            QCOMPARE(PlaygroundData::index(), 1u); // the first row of that design
        }
    }

    void tapOpensNothingWithoutADesignToOpen()
    {
        Band band;
        // No slide yet.
        ScriptCommands::tap(band.view, QPointF(500, 300));
        // -1 stands for no page at all, and the tap before it must cope with an empty strip.
        QCOMPARE(band.slider->pagePosition(), -1);
        band.addSlides(2);
        QVERIFY(band.waitForSlides(2));
        _animations->advanceBy(400);
        // The design is not in the explore list (it has no 'Default' picture, say).
        DataStore::set(QStringLiteral("caseStudiesSwipeGroupAll"),
                       QVariantList{QVariantMap{{"design_id", "elsewhere"}}});
        ScriptCommands::tap(band.view, QPointF(500, 300));
        QCOMPARE(NavManager::STATE_MACHINE()->state(), Constants::PANEL_EXPLORE);
        // The current design stays unset as well, so a failed lookup leaves nothing half done.
        QCOMPARE(DataStore::getString(QStringLiteral("current_playground_id")), QString());
    }

    void aSingleSlideShowsWithoutPaging()
    {
        Band band;
        band.addSlides(1);
        QVERIFY(band.waitForSlides(1));
        _animations->advanceBy(400);
        // One slide still gets both copies, which makes three pages.
        QCOMPARE(band.slider->pageCount(), 3);
        // At rest on the copy of slide 0, which shows its picture.
        QCOMPARE(band.slider->viewportX(), W);
        QCOMPARE(band.slider->copy0()->bitmapData().pixel(5, 5), slideColour(0).rgb());
        QVERIFY(!band.next->isVisible() && !band.prev->isVisible());
        band.slider->next();
        band.slider->previous();
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(band.view, &right);
        // 500 points are far beyond the quarter page, so it is the single slide that holds the
        // band in place and not the length of the drag.
        band.drag(QPointF(800, 300), QPointF(300, 300));
        QVERIFY(!band.slider->isMoving());
        QCOMPARE(band.slider->viewportX(), W);
        // Its tap still opens its design.
        DataStore::set(QStringLiteral("caseStudiesSwipeGroupAll"),
                       QVariantList{QVariantMap{{"design_id", "d0"}}});
        ScriptCommands::tap(band.view, QPointF(500, 300));
        QCOMPARE(NavManager::STATE_MACHINE()->state(), Constants::PANEL_CASE_STUDY);

        // A second slide brings the buttons in.
        band.fixture.writePicture(CatalogueFixture::slidePath(1), QSize(969, 768), slideColour(1));
        band.slider->addSlide(featureRow(1));
        QVERIFY(band.waitForSlides(2));
        _animations->advanceBy(400);
        // The opacity is checked after 400 ms, when the buttons must be fully shown.
        QVERIFY(band.next->isVisible() && band.next->opacity() == 1.0);
    }

    void frostedLayerShowsTheShownPageBelowTheEdge()
    {
        Band band;
        band.addSlides(2);
        QVERIFY(band.waitForSlides(2));
        _animations->advanceBy(400);
        GlassFroster *froster = band.slider->froster();
        QCOMPARE(GlassFroster::sharedId(), SwipeSlider::FROST_ID);
        QCOMPARE(froster->bitmap().size(), QSize(969, 768));
        // Three quarters of the way to white from the picture's colour.
        const QColor expected = slideColour(0);
        const QColor frosted = froster->bitmap().pixelColor(400, 400);
        // For slide 0 the red value is 210, so the expected value is (210 + 765) / 4 = 243. The
        // picture is one flat colour, so blurring does not shift it, and the tolerance of 2 covers
        // rounding.
        QVERIFY2(std::abs(frosted.red() - (expected.red() + 3 * 255) / 4) <= 2,
                 qPrintable(frosted.name()));
        QVERIFY(std::abs(frosted.blue() - (expected.blue() + 3 * 255) / 4) <= 2);

        band.slider->moveFrosted(600);
        // The region moves down to the given edge but keeps its full height of 768, so it reaches
        // past the foot of the picture.
        QCOMPARE(froster->frostedRegion(), QRect(0, 600, 969, 768));
        band.slider->moveFrosted(0);
        QCOMPARE(froster->frostedRegion(), QRect(0, 0, 969, 768));

        band.slider->next();
        _animations->advanceBy(400);
        // Slide 1 is on show now, so the frosted picture must have been renewed by paging and not
        // just by a drag.
        const QColor second = froster->bitmap().pixelColor(400, 400);
        QVERIFY(std::abs(second.red() - (slideColour(1).red() + 3 * 255) / 4) <= 2);
    }

    // Twelve slides decode a few at a time, and only the pages near the one on show
    // (going round the strip) keep their pictures; paging brings the next ones back
    // before they show, with their own pixels.
    void onlyPagesNearTheShownOneKeepTheirPictures()
    {
        Band band;
        band.addSlides(12);
        // Read before the event loop runs again, while no started load has joined yet, so both
        // counts are exact.
        QCOMPARE(band.slider->loadingCount(), SwipeSlider::MAX_LOADING);
        QCOMPARE(band.slider->waitingCount(), 12 - SwipeSlider::MAX_LOADING);
        QVERIFY(band.waitForSlides(12));
        QCOMPARE(band.slider->waitingCount(), 0);
        _animations->advanceBy(400);
        // At rest on the copy of slide 0 (page 12): slides 10, 11, 0, 1 and 2 are near.
        QCOMPARE(band.slider->viewportX(), 12 * W);
        // Walks the slides without the two copies and lists the indexes of those that hold a
        // picture, in strip order.
        const auto kept = [&band] {
            QList<int> indexes;
            for (int page = 0; page < band.slider->loadedCount(); ++page) {
                if (band.slider->slideAt(page)->hasPicture())
                    indexes.append(band.slider->slideAt(page)->index());
            }
            return indexes;
        };
        // Pictures come and go some time after the band has settled, so the list is polled until
        // it matches.
        QTRY_COMPARE(kept(), (QList<int>{0, 1, 2, 10, 11}));
        // Five pictures serve seven pages here, as the copies add none of their own.
        QCOMPARE(band.slider->decodedCount(), 5);

        // Five times back: slides 7 and 8 come, 11 and 10 go; the first two stay, as
        // the copies share their pictures.
        for (int i = 0; i < 5; ++i) {
            band.slider->previous();
            _animations->advanceBy(400);
        }
        // 12 - 5 = 7, so the near pages are now 5 to 9, two on each side.
        QCOMPARE(band.slider->viewportX(), 7 * W);
        QTRY_COMPARE(kept(), (QList<int>{0, 1, 5, 6, 7, 8, 9}));
        for (int page : {5, 6, 7, 8, 9}) {
            // With all slides loaded, page and slide index are the same number, so the page picks
            // the expected colour. This shows that a reloaded picture went to the right slide.
            QCOMPARE(band.slider->slideAt(page)->bitmapData().pixel(10, 10),
                     slideColour(page).rgb());
        }
        QCOMPARE(band.slider->copy0()->bitmapData().pixel(10, 10), slideColour(0).rgb());
    }

    // A designed page (969 points wide, a caption in the rows above the band's foot)
    // composed for pages of other widths: scaled up, the caption stays above the foot and
    // the top goes; scaled down, the page keeps its top.
    void pagesOfOtherWidthsKeepTheCaptionInView_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("as designed") << 969;
        QTest::newRow("16:10") << 1174;
        QTest::newRow("16:9") << 1310;
        QTest::newRow("narrower") << 860;
    }
    void pagesOfOtherWidthsKeepTheCaptionInView()
    {
        QFETCH(int, width);
        // RGB32 stores one QRgb for each pixel, which the row fills below rely on.
        QImage designed(Slide::DESIGN_WIDTH, 768, QImage::Format_RGB32);
        designed.fill(Qt::blue);
        // The caption fills the 60 rows directly above the foot, so even a small shift downwards
        // would push red below it.
        const int captionTop = Slide::BAND_FOOT - 60;
        for (int y = 0; y < 20; ++y)
            std::fill_n(reinterpret_cast<QRgb *>(designed.scanLine(y)), designed.width(),
                        qRgb(0, 200, 0)); // the sky
        for (int y = captionTop; y < Slide::BAND_FOOT; ++y)
            std::fill_n(reinterpret_cast<QRgb *>(designed.scanLine(y)), designed.width(),
                        qRgb(255, 0, 0));
        const QImage page = Slide::compose(designed, QSize(width, 768));
        QCOMPARE(page.size(), QSize(width, 768));
        const qreal scale = qreal(width) / Slide::DESIGN_WIDTH;
        // The whole caption, scaled, stands above the foot.
        int above = 0, below = 0;
        for (int y = 0; y < page.height(); ++y) {
            // Looks for pure red in the middle column. Rows blended with blue by the scaling do
            // not count, hence the two rows of tolerance below: at width 1174 the scale is about
            // 1.21, the caption 72 rows, and at least 70 must be found.
            if (QColor(page.pixel(width / 2, y)) == QColor(255, 0, 0))
                ++(y < Slide::BAND_FOOT ? above : below);
        }
        QCOMPARE(below, 0);
        QVERIFY2(above >= int(60 * scale) - 2, qPrintable(QString::number(above)));
        const bool skyKept = QColor(page.pixel(width / 2, 2)) == QColor(0, 200, 0);
        // Row 2 lies within the 20 green rows as long as the top is kept. Scaling up cuts the top
        // off, so the sky may be seen there at scale 1 or less and must be gone above it.
        QCOMPARE(skyKept, scale <= 1);
    }

    // The reset arrives 100 ms into a move from page 4 to page 3 and has to replace that move.
    void resetReturnsToTheFirstSlide()
    {
        Band band;
        band.addSlides(4);
        QVERIFY(band.waitForSlides(4));
        _animations->advanceBy(400);
        band.slider->previous();
        _animations->advanceBy(100);
        // Also in the middle of a page animation.
        band.slider->reset();
        _animations->advanceBy(400);
        // The target is page 0, but the viewport ends on its twin, the copy of slide 0 on page 4,
        // while page() goes on naming 0.
        QCOMPARE(band.slider->viewportX(), 4 * W);
        QCOMPARE(band.slider->page(), 0.0);
    }
};

QTEST_MAIN(TestSwipeSlider)
#include "tst_swipeslider.moc"
