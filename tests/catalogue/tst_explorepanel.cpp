// The explore screen on real catalogue databases: sections and tiles, the paging list,
// readiness, the list's position rules, the band's frosted edge, rebuilds and taps.

#include "cataloguefixture.h"
#include "manualanimationdriver.h"
#include "update/updaterevent.h"

#include "artwork/artwork.h"
#include "catalogue/ageicon.h"
#include "catalogue/explorepanel.h"
#include "catalogue/explorescroller.h"
#include "catalogue/explorescrollersection.h"
#include "catalogue/playgroundresult.h"
#include "catalogue/slide.h"
#include "catalogue/sliderbutton.h"
#include "catalogue/swipeslider.h"
#include "content/database.h"
#include "content/databaseconnection.h"
#include "content/playgrounddata.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "core/navmanager.h"
#include "core/screenfactory.h"
#include "core/scriptcommands.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "shell/orvapp.h"
#include "toolkit/glassfroster.h"
#include "toolkit/iphonescroll.h"
#include "toolkit/recyclinglist.h"
#include "toolkit/tapgate.h"
#include "toolkit/tilelayout.h"
#include "toolkit/vbox.h"

#include <QGraphicsView>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

namespace {
// Sets only the address of the tile picture, derived from the id; Screen::write() draws the
// picture itself. Fields not named here keep the defaults of FixtureDesign.
FixtureDesign design(const QString &id, const QString &title, const QString &type,
                     const QString &ages)
{
    FixtureDesign d;
    d.id = id;
    d.title = title;
    d.type = type;
    d.ages = ages;
    d.thumbnail = CatalogueFixture::tilePath(id);
    return d;
}

// A catalogue of n designs in the 5-12 section, titled so that they sort by number.
QList<FixtureDesign> manyDesigns(int n)
{
    QList<FixtureDesign> list;
    // Starting at 100 gives every number three digits for up to 900 designs, so sorting the titles
    // as text matches sorting by number. Counting from 1 would put "Park 10" before "Park 2".
    for (int i = 0; i < n; ++i)
        list.append(design(QString::number(100 + i), QStringLiteral("Park %1").arg(100 + i),
                           "Custom", "5-12yr"));
    return list;
}

QStringList sectionTitles(ExploreScroller *list)
{
    QStringList titles;
    for (ExploreScrollerSection *s : list->sections())
        titles.append(s->title());
    return titles;
}

// Reads the published list from the DataStore instead of asking the panel, so the tests see what
// other screens would page through.
QStringList pagingIds()
{
    QStringList ids;
    for (const QVariant &row : DataStore::getList(QStringLiteral("caseStudiesSwipeGroupAll")))
        ids.append(row.toMap().value("design_id").toString());
    return ids;
}

// The explore screen in a stage, on a catalogue of designs with tile pictures.
struct Screen
{
    // Members are destroyed in reverse order, so the fixture with its files and database goes
    // last, after the stage.
    CatalogueFixture fixture;
    Stage stage{QSize(1024, 768)};
    QGraphicsView *view = nullptr;
    ExplorePanel *panel = nullptr;

    // Has to run before show(), which opens the database made here.
    void write(const QList<FixtureDesign> &designs, const QList<FixtureFeature> &features = {})
    {
        for (const FixtureDesign &d : designs) {
            // A picture that is already there is left alone, so a test can put bad bytes in its
            // place before calling write(). A design with an empty address gets no picture.
            if (!d.thumbnail.isEmpty() && !QFile::exists(fixture.packagedFile(d.thumbnail)))
                fixture.writePicture(d.thumbnail, QSize(294, 163), QColor(90, 140, 60));
        }
        for (const FixtureFeature &f : features)
            fixture.writePicture(f.image, QSize(969, 768), QColor(200, 120, 40));
        fixture.makeCatalogue(designs, features);
    }
    // Makes the panel only once the database is open. On false the panel is still null, so callers
    // must check the result before they call waitReady() or list().
    bool show(const QString &beforeSql = {})
    {
        // With the ticker stopped, frames pass only when a test calls advanceFrame(), which makes
        // scrolling repeatable.
        stage.setTickerRunning(false);
        view = stage.createView();
        view->show();
        if (!fixture.openDatabase())
            return false;
        // The statement is run to its end before the panel exists, so the panel's first query
        // already meets the changed tables.
        if (!beforeSql.isEmpty()) {
            Database::executeSQL(beforeSql);
            Database::waitForIdle();
        }
        panel = new ExplorePanel;
        panel->setParentItem(stage.root());
        return true;
    }
    // Runs the event loop while it polls, which lets query answers and pictures arrive, and gives
    // up after ten seconds.
    bool waitReady()
    {
        return QTest::qWaitFor([this] { return panel->isReady(); }, 10000);
    }
    // Twelve designs under a band of two slides, shown, ready, with both slides' pictures
    // loaded and the band's entrance finished.
    bool showTwoSlideBand(ManualAnimationDriver &animations)
    {
        // The designs are numbered 100 to 111, so the slides point at the first two. The last
        // value of each slide is its place in the band.
        write(manyDesigns(12), {{CatalogueFixture::slidePath(0), "100", 1},
                                {CatalogueFixture::slidePath(1), "101", 2}});
        if (!show() || !waitReady())
            return false;
        SwipeSlider *slider = panel->swipeSlider();
        // The slides are waited for on their own, because isReady() is not taken as proof that the
        // band's pictures are in.
        if (!QTest::qWaitFor([slider] { return slider->loadedCount() == 2; }, 10000))
            return false;
        // Comes after the slides have loaded, because it is the time for the entrance to run out.
        // The driver moves only when told to, so tests start from a band at rest.
        animations.advanceBy(400);
        return true;
    }
    ExploreScroller *list() const { return panel->exploreScroller(); }
    IPhoneScroll *scroller() const { return list()->scroller(); }
    // The body runs before the members are destroyed, so the panel goes while the stage and the
    // fixture still exist. In tests that never make a panel this deletes null, which does nothing.
    ~Screen() { delete panel; }
};
} // namespace

// Most tests write a catalogue with Screen::write(), show it, wait until the panel is ready and
// then measure or touch it. The paging list, the navigation state and the screen size are reached
// through static calls, not through Screen, so they do not belong to one screen and a test that
// depends on them sets or resets them itself.
class TestExplorePanel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the fonts are loaded before any panel is
    // built.
    void initTestCase() { Artwork::loadFonts(); }

    // Five designs give four tiles: design 2 stands in two sections, design 4 has only an unknown
    // code, and design 5 is left out for want of a default picture.
    void listShowsEveryDesignInItsSections()
    {
        Screen screen;
        FixtureDesign noPicture = design("5", "Eagle Park", "Custom", "5-12yr");
        // Its age code is a good one, so the missing default picture is the one thing that can
        // keep this design out.
        noPicture.hasDefault = false;
        screen.write({design("1", "Birch Park", "Featured", "2-5yr~5-12yr"),
                      design("2", "Aspen Park", "Custom", "6-23mo~2-5yr"),
                      design("3", "Cedar Park", "Modular", "5-12yr"),
                      design("4", "Dune Park", "Custom", "toddler"), noPicture});
        QVERIFY(screen.show());
        QVERIFY(screen.waitReady());
        ExploreScroller *list = screen.list();
        QCOMPARE(sectionTitles(list),
                 (QStringList{"Featured Designs", "5-12 Years", "2-5 Years", "6-23 Months"}));
        // Ordered by title inside each section; one tile per section a design stands in.
        QCOMPARE(pagingIds(), (QStringList{"1", "3", "2", "2"}));
        // The tiles run through the sections in the same order as the paging list, which is why a
        // tile's index can serve as its place there.
        const QList<PlaygroundResult *> tiles = list->tiles();
        QCOMPARE(tiles.size(), 4);
        // The last two icons belong to the same design. Each of its tiles shows the emblem of the
        // section it stands in.
        const QStringList icons{AgeIcon::FEATURED, AgeIcon::AGE_5_12, AgeIcon::AGE_2_5,
                                AgeIcon::AGE_6_23};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(tiles[i]->index(), uint(i));
            QCOMPARE(tiles[i]->icon()->state(), icons[i]);
            QCOMPARE(tiles[i]->scale(), Constants::SCREEN_SCALE);
        }

        // Layout numbers: the box beside the sidebar, rows of three tiles, the rule as
        // wide as a row, the list at rest 600 down.
        QCOMPARE(list->sectionBox()->pos(), QPointF(57, 10));
        QCOMPARE(list->sectionBox()->width(), qreal(Constants::SCREEN_WIDTH));
        ExploreScrollerSection *first = list->sections().first();
        // Three tiles of 300 with two gaps of 16 make 932.
        QCOMPARE(first->ruleWidth(), 2.0 * 16 + 3 * 300);
        QCOMPARE(first->tilePane()->rowWidth(), 940.0);
        QCOMPARE(screen.scroller()->position(), 600);
        QCOMPARE(screen.panel->swipeSlider()->x(), 55.0);
        // The frosted part of the band begins where the list begins, so this has to equal the
        // scroller's position.
        QCOMPARE(screen.panel->swipeSlider()->froster()->frostedRegion().top(), 600);
        // The sections stand 30 apart, centred in the box.
        ExploreScrollerSection *second = list->sections().at(1);
        // childrenBoundingRect() is in the first section's own coordinates, so that section's y is
        // added before the gap is measured.
        QCOMPARE(second->y() - (first->y() + first->childrenBoundingRect().bottom()), 30.0);
        QCOMPARE(first->y(), 20.0);
    }

    // Every section of the first look must be a true beginning of the same section in the whole
    // list. That rule lets the whole list replace the first look without moving tiles the user
    // already sees. Both are read here straight from the database, with no panel.
    void firstLookStartsEverySectionAsTheWholeList()
    {
        // More designs in each section than a first look reads, with what could set the
        // two apart: ties in title, a code given twice, codes in several sections, a
        // code that merely contains another, featured in other letter cases, rows
        // without a default picture and signature designs, which the opening features.
        Screen screen;
        QList<FixtureDesign> designs;
        // Every second hidden row is left out for want of a default picture, so with L rows in a
        // first look 2L + 3 designs leave L + 1 of them, still one more than a first look reads.
        const int n = 2 * ExploreScroller::FIRST_LOOK_ROWS + 3;
        for (int i = 0; i < n; ++i) {
            const QString k = QString::number(1000 + i);
            // Taking the remainder makes titles repeat often, here every nine rows. Rows with
            // equal titles must still come in the same order from both queries.
            designs.append(design("f" + k, "Park " + QString::number(i % 9),
                                  i % 3 ? "Featured" : "FEATURED", "5-12yr"));
            // The code "15-12yr" contains "5-12yr", so a query that searches for the bare text
            // would put the row in the wrong section. The repeated code has to give two rows in
            // both readings.
            designs.append(design("a" + k, "Park " + QString::number(i % 7), "Custom",
                                  i % 4 == 0   ? "2-5yr~5-12yr"
                                  : i % 4 == 1 ? "5-12yr~5-12yr"
                                  : i % 4 == 2 ? "15-12yr~6-23mo"
                                               : "5-12yr"));
            FixtureDesign hidden =
                design("h" + k, "Park " + QString::number(i % 5), "Custom", "6-23mo~2-5yr");
            hidden.hasDefault = i % 2;
            designs.append(hidden);
        }
        designs.append(design("s1", "Park 3", "Signature Line", "2-5yr"));
        screen.write(designs);
        QVERIFY(screen.fixture.openDatabase());
        QVERIFY(Database::waitForIdle());

        // A connection of the test's own, opened read-only, so both readings are made directly and
        // nothing in the file can change between them through it.
        DatabaseConnection connection;
        QVERIFY(connection.openReadOnly(screen.fixture.storedDb()));
        QList<ExploreGrouping::Section> whole, look;
        SQLError error;
        // The flag chooses the reading: false for the whole list, true for the first look.
        QVERIFY2(ExploreScroller::readSections(connection, false, &whole, &error),
                 qPrintable(error.toString()));
        QVERIFY2(ExploreScroller::readSections(connection, true, &look, &error),
                 qPrintable(error.toString()));
        // Checked before the loop, which uses one index for both lists.
        QCOMPARE(look.size(), whole.size());
        QCOMPARE(whole.size(), 4);
        for (int s = 0; s < whole.size(); ++s) {
            QCOMPARE(look[s].ageCode, whole[s].ageCode);
            QVERIFY(!look[s].rows.isEmpty());
            // Strictly fewer rows proves that the limit took effect; with equal sizes the
            // comparison below would say nothing about a cut. It also keeps whole[s].rows[r] in
            // range.
            QVERIFY(look[s].rows.size() < whole[s].rows.size());
            // Compares whole rows, not just ids, so a difference in any column is caught too.
            for (int r = 0; r < look[s].rows.size(); ++r)
                QCOMPARE(look[s].rows[r].toMap(), whole[s].rows[r].toMap());
        }
    }

    // The panel starts on prefetched rows while the worker is blocked, so it becomes ready on the
    // first look. The whole list is then let in during a drag, and must wait until the list has
    // come to rest.
    void wholeListReplacesTheFirstLookAtRest()
    {
        Screen screen;
        const int n = 2 * ExploreScroller::FIRST_LOOK_ROWS + 3;
        screen.write(manyDesigns(n));
        QVERIFY(screen.fixture.openDatabase());
        // Must be answered before the worker is blocked below, or the panel would have no rows to
        // start with.
        ExploreScroller::prefetch();
        QVERIFY(Database::waitForIdle());
        // The database's worker is held, so the whole list is asked for but not read.
        QSemaphore hold;
        // The job sits in acquire() on the worker, so queries asked for later queue up behind it
        // until the semaphore is released.
        Database::run<int>([&hold](DatabaseConnection &) {
            hold.acquire();
            return 0;
        });
        // The screen as show() makes it, on the database opened above.
        screen.stage.setTickerRunning(false);
        screen.view = screen.stage.createView();
        screen.view->show();
        screen.panel = new ExplorePanel;
        screen.panel->setParentItem(screen.stage.root());
        // Should a check below fail, the worker is let go all the same.
        auto letGo = qScopeGuard([&hold] { hold.release(); });
        // Readiness comes although the whole list is still unread: the first look is enough for
        // it.
        QVERIFY(screen.waitReady());
        ExploreScroller *list = screen.list();
        QVERIFY(!list->hasWholeList());
        // The designs all stand in one section, so the paging list is exactly as long as one
        // section's first look.
        QCOMPARE(pagingIds().size(), ExploreScroller::FIRST_LOOK_ROWS);
        const QStringList firstScreen = pagingIds().mid(0, 6);
        // A first look's tiles take no taps: their paging list is not the whole one.
        QVERIFY(!list->recyclingList()->taps()->isOpen());

        // The whole list comes while the list is being dragged: it waits for the rest.
        IPhoneScroll *scroller = screen.scroller();
        // Drives the scroller directly, not through the view: ten moves of 10 upwards with a frame
        // after each, which is enough to count as scrolling.
        scroller->press({540, 700});
        for (int y = 690; y >= 600; y -= 10) {
            scroller->move({540, qreal(y)});
            screen.stage.advanceFrame();
        }
        QVERIFY(scroller->isScrolling());
        // The guard is called off before the release by hand, so the semaphore is released once
        // and not twice.
        letGo.dismiss();
        hold.release();
        QVERIFY(Database::waitForIdle());

        // The query has been answered by now, so it is the drag alone that holds the new list
        // back.
        QVERIFY(!list->hasWholeList());
        scroller->release();
        // The list coasts and settles, frame by frame.
        for (int i = 0; i < 600 && scroller->isScrolling(); ++i)
            screen.stage.advanceFrame();
        QVERIFY(!scroller->isScrolling());
        QVERIFY(list->hasWholeList());
        QCOMPARE(pagingIds().size(), n);
        // The first six tiles are the same before and after, so the exchange does not show.
        QCOMPARE(pagingIds().mid(0, 6), firstScreen);
        QVERIFY(list->recyclingList()->taps()->isOpen());
    }

    // The title is changed after the prefetch has been answered, so the order tells which rows
    // were used. Old titles give Aspen, Birch, Cedar, that is 2, 1, 3; new ones give Birch, Cedar,
    // Zinnia, that is 1, 3, 2.
    void firstListTakesThePrefetchedRows()
    {
        Screen screen;
        screen.write({design("1", "Birch Park", "Custom", "5-12yr"),
                      design("2", "Aspen Park", "Custom", "5-12yr"),
                      design("3", "Cedar Park", "Custom", "5-12yr")});
        QVERIFY(screen.fixture.openDatabase());
        // Asked for at start-up, answered before the screen exists.
        ExploreScroller::prefetch();
        QVERIFY(Database::waitForIdle());
        Database::executeSQL(QStringLiteral(
            "UPDATE case_studies SET design_title = 'Zinnia Park' WHERE design_id = '2'"));
        QVERIFY(Database::waitForIdle());
        // show() opens the fixture's database a second time, and the prefetched rows have to
        // outlast that.
        QVERIFY(screen.show());
        QVERIFY(screen.waitReady());
        QCOMPARE(pagingIds(), (QStringList{"2", "1", "3"}));
        QCOMPARE(screen.list()->tiles().size(), 3);

        // Every later build asks again.
        screen.list()->reload();
        // Polled, because reload() asks the database again and the answer comes later.
        QVERIFY(QTest::qWaitFor([] { return pagingIds() == QStringList({"1", "3", "2"}); }, 10000));
    }

    void tilesStandInRowsOfThree_data()
    {
        QTest::addColumn<QSize>("screenSize");
        QTest::newRow("designed screen") << QSize(1024, 768);
        QTest::newRow("wide screen") << QSize(1366, 768);
        QTest::newRow("twice the designed screen") << QSize(2048, 1536);
    }
    void tilesStandInRowsOfThree()
    {
        QFETCH(QSize, screenSize);
        Screen screen;
        // Set before show(), because the panel and its tiles take their scale while they are
        // built. The scale is read only after this for the same reason.
        Constants::setScreenSize(screenSize.width(), screenSize.height());
        const qreal s = Constants::SCREEN_SCALE;
        screen.write(manyDesigns(7));
        QVERIFY(screen.show());
        QVERIFY(screen.waitReady());
        const QList<PlaygroundResult *> tiles = screen.list()->tiles();
        QCOMPARE(tiles.size(), 7);
        QCOMPARE(tiles[0]->scale(), s);
        // A column is 300 wide plus a gap of 16, so at scale 1 the tiles start at 0, 316 and 632.
        // The fourth begins a new row 186 down.
        QCOMPARE(tiles[1]->pos(), QPointF(316 * s, 0));
        QCOMPARE(tiles[2]->pos(), QPointF(632 * s, 0));
        QCOMPARE(tiles[3]->pos(), QPointF(0, 186 * s));
        ExploreScrollerSection *section = screen.list()->sections().first();
        QCOMPARE(section->ruleWidth(), 932 * s);
        // The row of three is inside the content area beside the sidebar.
        const QRectF row = tiles[0]->mapRectToScene(tiles[0]->boundingRect()) |
                           tiles[2]->mapRectToScene(tiles[2]->boundingRect());
        QVERIFY(row.left() >= Constants::SIDEBAR_WIDTH);
        QVERIFY(row.right() <= Constants::SCREEN_WIDTH_FULL);
        // The size is kept in Constants, not in Screen, so destroying the screen would not put it
        // back.
        Constants::resetScreenSize();
    }

    // The number of tiles follows the rows, not the pictures: a tile with a broken picture or no
    // address is still made and must not hold readiness up.
    void readiness_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<int>("tiles");
        QTest::newRow("pictures load") << "ok" << 3;
        QTest::newRow("a broken picture") << "broken" << 3;
        QTest::newRow("a missing picture, server unreachable") << "missing" << 3;
        QTest::newRow("a row without a picture address") << "noaddress" << 3;
        QTest::newRow("no rows at all") << "empty" << 0;
        QTest::newRow("no design table") << "notable" << 0;
    }
    void readiness()
    {
        QFETCH(QString, catalogue);
        QFETCH(int, tiles);
        Screen screen;
        QList<FixtureDesign> designs = catalogue == "empty" || catalogue == "notable"
                                           ? QList<FixtureDesign>{}
                                           : manyDesigns(3);
        // Written before write(), which leaves an existing file alone, so the bad bytes stay in
        // place.
        if (catalogue == "broken")
            screen.fixture.writeBytes(designs[1].thumbnail, "not a picture");
        if (catalogue == "missing")
            designs[1].thumbnail = QStringLiteral("/app/2014/gone/tile.png");
        // With an empty address write() draws no picture for this design.
        if (catalogue == "noaddress")
            designs[1].thumbnail.clear();
        screen.write(designs);
        QVERIFY(screen.show(catalogue == "notable" ? QStringLiteral("DROP TABLE case_studies")
                                                   : QString()));
        // Qt Test also fails the test when an expected message never comes, so this is set just
        // for the row in which the query must fail.
        if (catalogue == "notable")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("explore query failed"));
        // The spy is attached once the panel exists, so the test relies on ready being emitted
        // later from the event loop and not during construction.
        QSignalSpy ready(screen.panel, &ExploreScreen::ready);
        QVERIFY(ready.wait(10000));
        QVERIFY(screen.panel->isReady());
        QCOMPARE(screen.list()->tiles().size(), tiles);
        // A picture that fails is counted as dealt with. Were it not, the two counts would never
        // meet and the screen would never become ready.
        QCOMPARE(screen.list()->resultsLoaded(), screen.list()->resultsToLoad());
        // Leaves time for a second signal, so the count below shows that ready is emitted once.
        QTest::qWait(100);
        QCOMPARE(ready.count(), 1);
        if (catalogue == "empty") {
            QVERIFY(screen.list()->sections().isEmpty());
            // With no rows the paging list is still stored as an empty list, so that an older one
            // is not left behind for other screens.
            QVERIFY(DataStore::get(QStringLiteral("caseStudiesSwipeGroupAll")).isValid());
            QCOMPARE(pagingIds(), QStringList{});
        }
        if (catalogue == "ok") {
            for (PlaygroundResult *tile : screen.list()->tiles())
                QVERIFY(tile->isPictureShown());
        }
    }

    // Ties readiness to the pictures: at the moment of the snapshot the panel may be ready only if
    // all six have been dealt with.
    void readyOnlyWhenEveryPictureHasArrived()
    {
        Screen screen;
        screen.write(manyDesigns(6));
        QVERIFY(screen.show());
        QVERIFY(QTest::qWaitFor([&] { return screen.list()->resultsToLoad() == 6; }, 10000));
        // No events run between this line and the next, so the count and the readiness belong to
        // the same moment. The check holds whether few or all of the pictures have arrived.
        const int loaded = screen.list()->resultsLoaded();
        QCOMPARE(screen.panel->isReady(), loaded == 6);
        QVERIFY(screen.waitReady());
        int shown = 0;
        for (PlaygroundResult *tile : screen.list()->tiles())
            shown += tile->isPictureShown();
        QCOMPARE(shown, 6);
    }

    // scrollTop() acts only while the list is pushed above its rest position of 600, whereas
    // reset() brings back both the list and the band.
    void scrollTopAndReset()
    {
        // Declared before the screen, so it is destroyed after it and is there for as long as the
        // panel's animations are.
        ManualAnimationDriver animations;
        Screen screen;
        QVERIFY(screen.showTwoSlideBand(animations));
        SwipeSlider *slider = screen.panel->swipeSlider();
        IPhoneScroll *scroller = screen.scroller();

        // At rest: nothing.
        screen.panel->scrollTop();
        QCOMPARE(scroller->position(), 600);
        // Pulled down past rest: nothing.
        scroller->setPosition(700);
        // Read back and not assumed to be 700, so the test does not depend on how far the scroller
        // lets itself be pulled.
        const int pulled = scroller->position();
        screen.panel->scrollTop();
        QCOMPARE(scroller->position(), pulled);
        // Pushed up: the list's beginning goes to the top of the screen.
        scroller->setPosition(200);
        screen.panel->scrollTop();
        QCOMPARE(scroller->position(), 0);
        QCOMPARE(slider->froster()->frostedRegion().top(), 0);

        slider->next();
        animations.advanceBy(400);
        // Makes sure the band really left its first slide; otherwise the check after reset() would
        // prove nothing.
        QVERIFY(slider->viewportX() != 2 * slider->pageWidth());
        screen.panel->reset();
        animations.advanceBy(400);
        QCOMPARE(scroller->position(), 600);
        QCOMPARE(slider->viewportX(), 2 * slider->pageWidth()); // the copy of the first slide
        QCOMPARE(slider->froster()->frostedRegion().top(), 600);
    }

    // The list's position drives three things here: where the frosted part of the band begins,
    // whether the arrow buttons show, and whether the tiles take taps.
    void bandFollowsTheListTopEdge()
    {
        ManualAnimationDriver animations;
        Screen screen;
        QVERIFY(screen.showTwoSlideBand(animations));
        SwipeSlider *slider = screen.panel->swipeSlider();
        IPhoneScroll *scroller = screen.scroller();
        SliderButton *next = screen.list()->nextButton();
        QVERIFY(next->isShown());

        scroller->setPosition(420);
        QCOMPARE(slider->froster()->frostedRegion(), QRect(0, scroller->position(), 969, 768));
        QVERIFY(next->isShown());
        // Over the buttons: they go, and come back when the list leaves them.
        scroller->setPosition(300);
        QVERIFY(!next->isShown());
        // isShown() changes at once, but the button stays visible until its fade has run, which
        // needs time from the driver.
        animations.advanceBy(300);
        QVERIFY(!next->isVisible());
        // The list is now above the top of the screen, and the frosted part stops at 0 instead of
        // following it to -400.
        scroller->setPosition(-400);
        QCOMPARE(slider->froster()->frostedRegion().top(), 0);
        scroller->setPosition(600);
        QVERIFY(next->isShown());

        // While the list moves its tiles take no taps.
        QSignalSpy started(scroller, &IPhoneScroll::scrollStarted);
        QSignalSpy ended(scroller, &IPhoneScroll::scrollEnded);
        screen.stage.setTickerRunning(false);
        // The list rests at 600, so a press at 700 lands on the list and not on the open part of
        // the band.
        ScriptCommands::press(screen.view, QPointF(300, 700));
        ScriptCommands::moveTo(screen.view, QPointF(300, 650));
        ScriptCommands::moveTo(screen.view, QPointF(300, 600));
        QCOMPARE(started.count(), 1);
        // Disabled sections get no mouse events, which is how a drag is kept from ending as a tap
        // on a tile.
        for (ExploreScrollerSection *section : screen.list()->sections())
            QVERIFY(!section->isEnabled());
        ScriptCommands::release(screen.view, QPointF(300, 600));
        // At most 200 frames, so a list that keeps moving fails the count below instead of hanging
        // the test.
        for (int i = 0; i < 200 && ended.isEmpty(); ++i)
            screen.stage.advanceFrame();
        QCOMPARE(ended.count(), 1);
        for (ExploreScrollerSection *section : screen.list()->sections())
            QVERIFY(section->isEnabled());
        // The drag moved the list, not the band.
        QVERIFY(!slider->isFollowing());
        QCOMPARE(slider->viewportX(), 2 * slider->pageWidth());
    }

    // The tiles are design 1 under 5-12, then designs 1 and 2 under 2-5. Tapping the second tile
    // must store index 1; a search by id would find the first tile and store 0.
    void tapOnATileOpensItsOccurrence()
    {
        Screen screen;
        screen.write({design("1", "Aspen Park", "Custom", "5-12yr~2-5yr"),
                      design("2", "Birch Park", "Custom", "2-5yr")});
        QVERIFY(screen.show());
        QVERIFY(screen.waitReady());
        // Push the list up so the 2-5 section is on screen, then tap its first tile.
        screen.scroller()->setPosition(0);
        PlaygroundResult *tile = screen.list()->tiles().at(1);
        QCOMPARE(tile->id(), QStringLiteral("1"));
        // Worked out after setPosition(), because the tile's place in the scene moves with the
        // list.
        const QPointF centre = tile->mapToScene(tile->boundingRect().center());
        ScriptCommands::tap(screen.view, centre);
        QCOMPARE(NavManager::STATE_MACHINE()->state(), Constants::PANEL_CASE_STUDY);
        QCOMPARE(DataStore::getString(QStringLiteral("current_playground_id")),
                 QStringLiteral("1"));
        QCOMPARE(PlaygroundData::index(), 1u);
    }

    // A finger drifts a little on every tap: the tile still opens its design. A move past
    // the platform's drag distance (10 points) scrolls the list instead, and a slow one
    // that never becomes a scroll gesture is no tap either.
    void tileTapSurvivesADriftButAMoveScrolls_data()
    {
        QTest::addColumn<QPointF>("drift");
        // The number of moves sets the speed: 20 points in 4 moves is 5 a frame, but in 20 moves
        // only 1 a frame.
        QTest::addColumn<int>("moves"); // one frame between moves
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("still") << QPointF(0, 0) << 0 << true << false;
        QTest::newRow("6 down") << QPointF(0, 6) << 3 << true << false;
        QTest::newRow("6 up") << QPointF(0, -6) << 3 << true << false;
        QTest::newRow("6 sideways") << QPointF(6, 0) << 3 << true << false;
        QTest::newRow("20 down") << QPointF(0, 20) << 4 << false << true;
        QTest::newRow("20 up") << QPointF(0, -20) << 4 << false << true;
        // The finger passes the drag distance, so the list follows it and the tap is off, but it
        // is too slow for scrollStarted to be emitted.
        QTest::newRow("20 up, a point a frame") << QPointF(0, -20) << 20 << false << false;
    }
    void tileTapSurvivesADriftButAMoveScrolls()
    {
        QFETCH(QPointF, drift);
        QFETCH(int, moves);
        QFETCH(bool, opens);
        QFETCH(bool, scrolls);
        Screen screen;
        screen.write(manyDesigns(12));
        QVERIFY(screen.show());
        QVERIFY(screen.waitReady());
        // Platforms differ in their default distance, so it is fixed here to the 10 that the
        // expected values are built on.
        QGuiApplication::styleHints()->setStartDragDistance(10);
        IPhoneScroll *scroller = screen.scroller();
        // Raises the list so the tile is on screen. Starting from 0 also lets the final position
        // be read as the distance moved.
        scroller->setPosition(0);
        QSignalSpy started(scroller, &IPhoneScroll::scrollStarted);
        // The middle tile of the second row, with index 4.
        PlaygroundResult *tile = screen.list()->tiles().at(4);
        const QPointF from = tile->mapToScene(tile->boundingRect().center());
        ScriptCommands::press(screen.view, from);
        // Spreads the drift evenly, so 20 in 4 moves goes through 5, 10, 15 and 20. With no moves
        // the loop is skipped and nothing is divided by zero.
        for (int i = 1; i <= moves; ++i) {
            screen.stage.advanceFrame();
            ScriptCommands::moveTo(screen.view, from + drift * (qreal(i) / moves));
        }
        ScriptCommands::release(screen.view, from + drift);

        QCOMPARE(NavManager::STATE_MACHINE()->state() == Constants::PANEL_CASE_STUDY, opens);
        if (opens) {
            QCOMPARE(DataStore::getString(QStringLiteral("current_playground_id")), tile->id());
            QCOMPARE(PlaygroundData::index(), 4u);
        }
        QCOMPARE(started.count(), scrolls ? 1 : 0);
        // The list moved only by what lies beyond the drag distance.
        const qreal beyond = std::max(0.0, std::abs(drift.y()) - 10);
        QCOMPARE(std::abs(scroller->position()), int(beyond));
    }

    // The sort values 30, 10 and 20 are given out of order, so the slides can only come as 100,
    // 101, 102 if the sort value decides and not the order of insertion.
    void bandSlidesComeInSortOrder()
    {
        Screen screen;
        screen.write(manyDesigns(3), {{CatalogueFixture::slidePath(0), "102", 30},
                                      {CatalogueFixture::slidePath(1), "100", 10},
                                      {CatalogueFixture::slidePath(2), "101", 20}});
        QVERIFY(screen.show());
        SwipeSlider *slider = screen.panel->swipeSlider();
        QVERIFY(QTest::qWaitFor([&] { return slider->loadedCount() == 3; }, 10000));
        QCOMPARE(slider->slideAt(0)->id(), QStringLiteral("100"));
        QCOMPARE(slider->slideAt(1)->id(), QStringLiteral("101"));
        QCOMPARE(slider->slideAt(2)->id(), QStringLiteral("102"));
    }

    void updatesRebuildTheList_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("rebuilds");
        QTest::newRow("database_update") << "database_update" << true;
        QTest::newRow("update_complete") << "update_complete" << true;
        QTest::newRow("no_app_update") << "no_app_update" << false;
    }
    void updatesRebuildTheList()
    {
        QFETCH(QString, event);
        QFETCH(bool, rebuilds);
        Screen screen;
        screen.write(manyDesigns(5));
        QVERIFY(screen.show());
        QVERIFY(screen.waitReady());
        // Moved away from rest, so that a return to 600 shows the rebuild and a position of 100
        // shows that nothing happened.
        screen.scroller()->setPosition(100);
        QSignalSpy complete(screen.list(), &ExploreScroller::complete);
        // Of designs 100 to 104 the first two go and the last is renamed to sort first, so a
        // rebuilt list must read 104, 102, 103.
        Database::executeSQL(
            QStringLiteral("DELETE FROM case_studies WHERE design_id IN ('100', '101')"));
        Database::executeSQL(QStringLiteral(
            "UPDATE case_studies SET design_title = 'Aaa first' WHERE design_id = '104'"));
        // The changes must be finished before the event is raised, or the rebuild could read the
        // old rows.
        QVERIFY(Database::waitForIdle());

        // Raised where the updater raises it, as the application hears it.
        UpdaterEvent::raise(event);
        // This second wait is for the query that the rebuild itself sends.
        QVERIFY(Database::waitForIdle());
        // The database has changed here too, but without a rebuild the list must go on showing its
        // five old rows.
        if (!rebuilds) {
            QCOMPARE(pagingIds().size(), 5);
            QCOMPARE(screen.scroller()->position(), 100);
            return;
        }
        QCOMPARE(pagingIds(), (QStringList{"104", "102", "103"}));
        QCOMPARE(screen.list()->tiles().size(), 3);
        QCOMPARE(screen.list()->tiles().first()->index(), 0u);
        QCOMPARE(screen.list()->tiles().first()->id(), QStringLiteral("104"));
        QCOMPARE(screen.scroller()->position(), 600);
        QCOMPARE(screen.panel->swipeSlider()->froster()->frostedRegion().top(), 600);
        // The pictures may all have arrived while the database went idle.
        QTRY_VERIFY_WITH_TIMEOUT(!complete.isEmpty(), 10000);
        QCOMPARE(screen.list()->resultsToLoad(), 3);
    }

    void shellLeavesTheStartUpScreenWhenExploreIsReady_data()
    {
        QTest::addColumn<int>("designs");
        QTest::newRow("sample-sized catalogue") << 9;
        QTest::newRow("empty catalogue") << 0;
    }
    // Here the application shell makes the explore panel through the screen factory, so show() is
    // not called and screen.panel stays null.
    void shellLeavesTheStartUpScreenWhenExploreIsReady()
    {
        QFETCH(int, designs);
        Screen screen;
        screen.write(manyDesigns(designs));
        // Other tests here open a design and so change the navigation state; the shell has to
        // start from a fresh one.
        NavManager::reset();
        ScreenFactory::registerCreator(ScreenFactory::Kind::Explore,
                                       [] { return new ExplorePanel; });
        AppServices services;
        services.openDatabase = [](std::function<void()> ready) {
            // Connected before the database is asked to open, so the signal cannot be missed.
            // Being single-shot, it does not call ready again should the database be opened once
            // more.
            QObject::connect(Database::getInstance(), &DatabaseNotifier::opened, qApp, ready,
                             Qt::SingleShotConnection);
            Database::connect(QStringLiteral("orv-db.db"));
        };
        auto *app = new ORVApp(services);
        app->setParentItem(screen.stage.root());
        QVERIFY(QTest::qWaitFor([&] { return app->isRunning(); }, 10000));
        // Checked as soon as the shell reports that it is running, so leaving the start-up screen
        // too early would show here. An empty catalogue must get this far as well.
        QCOMPARE(app->explorePanel()->isReady(), true);
        QCOMPARE(pagingIds().size(), designs);
        // Deleted by hand while the stage that holds its parent item still exists.
        delete app;
        // The creator is registered through a static call and would otherwise outlive this test.
        ScreenFactory::clear();
    }
};

QTEST_MAIN(TestExplorePanel)
#include "tst_explorepanel.moc"
