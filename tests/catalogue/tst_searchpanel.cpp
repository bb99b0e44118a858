// The search screen in a stage on a small real catalogue: its first showing, the pause
// after typing, the results and their tiles, the notice, pricing mode, the scroller and
// the frosted bar, a long result set, and Clear All with an ordinary word and with the
// maintenance word.

#include "cataloguefixture.h"
#include "searchcatalogue.h"

#include "artwork/artwork.h"
#include "catalogue/ageicon.h"
#include "catalogue/minmaxslider.h"
#include "catalogue/minmaxsliderhandle.h"
#include "catalogue/searchclearbutton.h"
#include "catalogue/searchdropdown.h"
#include "catalogue/searchkeywordfield.h"
#include "catalogue/searchpanel.h"
#include "catalogue/searchresultslist.h"
#include "catalogue/searchresulttile.h"
#include "content/database.h"
#include "content/databaseconnection.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "core/datastoreevent.h"
#include "core/resultlisting.h"
#include "core/scriptcommands.h"
#include "platform/accessibleitem.h"
#include "platform/clock.h"
#include "platform/keyboardfocus.h"
#include "platform/securestore.h"
#include "platform/settings.h"
#include "platform/stage.h"
#include "support/sqlitefiles.h"
#include "support/testfiles.h"
#include "toolkit/glassfroster.h"
#include "toolkit/iphonescroll.h"
#include "update/updaterevent.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPainter>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

namespace {

// Reads the shared paging list in its stored order, so comparing it with Screen::results() checks
// both the designs and their sequence. A row without a design_id gives an empty string instead of
// being skipped, which keeps a faulty row visible in the comparison.
QStringList pagingIds()
{
    QStringList ids;
    for (const QVariant &row : DataStore::getList(SearchPanel::PAGING_KEY))
        ids.append(row.toMap().value("design_id").toString());
    return ids;
}

// Returns every item as shown to the user, including the prompt at the front and the "any" item at
// the end. Callers that want only the catalogue's own values must take those two off first.
QStringList labels(SearchDropDown *dropDown)
{
    QStringList out;
    for (const SearchChoices::Choice &choice : dropDown->choices())
        out.append(choice.label);
    return out;
}

// An object that records the "data_changed" notifications it hears.
class Recorder : public QObject
{
public:
    // One entry per notification in order of arrival, repeats included. Comparing the whole list
    // with a single name therefore also proves that the change was told just once.
    QStringList heard;
    bool event(QEvent *e) override
    {
        // The type check has to come before the static_cast, which checks nothing at run time.
        // Other events go on to QObject so that its normal handling still works.
        if (DataStoreEvent::is(e)) {
            heard << static_cast<DataStoreEvent *>(e)->variable();
            return true;
        }
        return QObject::event(e);
    }
};

// The search screen shown in a stage on a catalogue.
struct Screen
{
    // Declared before the stage, so it is destroyed after it: members go in reverse order. The
    // destructor body deletes the panel before either, while the scene and the catalogue still
    // exist.
    CatalogueFixture fixture;
    Stage stage{QSize(1024, 768)};
    QGraphicsView *view = nullptr;
    SearchPanel *panel = nullptr;

    // The order matters: the catalogue is written, beforeOpening may then change files or
    // settings, and only after that is the database opened and the panel built. Returns false if
    // the database does not open or the first search is not answered in time; in the first case
    // panel stays null, which the destructor's delete accepts.
    bool show(const QList<SearchDesign> &designs = SearchCatalogue::sample(),
              const std::function<void()> &beforeOpening = {})
    {
        SearchCatalogue::write(fixture, designs);
        // The default argument is an empty std::function, and calling one of those throws.
        if (beforeOpening)
            beforeOpening();
        // With the ticker stopped, a test that needs animation steps it itself through
        // advanceFrame(), as the scrolling test does.
        stage.setTickerRunning(false);
        view = stage.createView();
        view->show();
        if (!fixture.openDatabase())
            return false;
        panel = new SearchPanel;
        panel->setParentItem(stage.root());
        return waitForAnswers();
    }
    // Every search started so far has answered.
    bool waitForAnswers()
    {
        // Polls while events are processed, so that answers can be delivered to the panel. The
        // first condition stops equal counters from passing before any search has begun, and the
        // last covers a typed word whose pause is still running and has not yet raised
        // lastSearch(). A true result means answered, not succeeded: a failed search counts too.
        // Other pauses, such as the slider's, are not covered, so callers must first see
        // lastSearch() rise.
        return QTest::qWaitFor(
            [this] {
                Database::waitForIdle(100);
                return panel->lastSearch() > 0 && panel->lastAnswered() == panel->lastSearch() &&
                       !panel->isKeywordPending();
            },
            10000);
    }
    bool searchFor(const QString &keyword)
    {
        // Setting the text from code starts no typing pause, so the search is started explicitly.
        // This gives one search per call and no wait for the pause.
        panel->keywordField()->setText(keyword);
        panel->search();
        return waitForAnswers();
    }
    QStringList results() const { return panel->resultIds(); }
    ~Screen() { delete panel; }
};

} // namespace

// Each test builds its own Screen on a newly written catalogue, so a test can be run alone and
// does not build on the results of the one before it.
class TestSearchPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Artwork::loadFonts(); }
    // Qt Test calls this after each test, also after one that failed and returned early. Without
    // it a test that switched to the manual clock would leave time standing still for the next
    // one.
    void cleanup() { Clock::setAutomatic(); }

    void firstShowingFillsTheDropDownsAndListsEveryDesign()
    {
        Screen screen;
        QVERIFY(screen.show());
        SearchPanel *panel = screen.panel;
        QCOMPARE(screen.results(), QStringList({"106", "104", "101", "103", "102", "105"}));
        QCOMPARE(pagingIds(), screen.results());
        QVERIFY(!panel->isNoResultsShown());

        // Decoded labels, trailing white space cut, each part once, framed by "any" items.
        QStringList systems = labels(panel->systemDropDown());
        // Taking the framing items off the two ends checks their positions and leaves only the
        // catalogue's values. These are then sorted, so the check does not depend on the order in
        // which the drop-down lists them.
        QCOMPARE(systems.takeFirst(), QString("Playsystem"));
        QCOMPARE(systems.takeLast(), QString("Any Playsystem"));
        systems.sort();
        QCOMPARE(systems, QStringList({"Featured", "Freestanding Net & Rope", "Modular Play",
                                       "Net & Rope"}));
        QStringList solutions = labels(panel->solutionDropDown());
        QCOMPARE(solutions.first(), QString("Solution Type"));
        QCOMPARE(solutions.last(), QString("All Types"));
        // The prompt and the "any" item, plus three solution types from the sample.
        QCOMPARE(solutions.size(), 2 + 3);
        for (SearchDropDown *dropDown :
             {panel->ageDropDown(), panel->systemDropDown(), panel->solutionDropDown()}) {
            QVERIFY(dropDown->isStyled());
            QVERIFY(!dropDown->comboBox()->isEditable());
            QCOMPARE(dropDown->currentIndex(), 0);
        }
        QCOMPARE(panel->keywordField()->text(), QString());
        QCOMPARE(panel->keywordField()->placeholder(), QString("Search Keyword or Design #"));

        // One tile per row, numbered by its row, in the rows of three the width holds.
        const QList<SearchResultTile *> tiles = panel->resultsList()->tiles();
        QCOMPARE(tiles.size(), 6);
        for (int i = 0; i < tiles.size(); ++i) {
            QCOMPARE(tiles[i]->id(), screen.results().at(i));
            QCOMPARE(tiles[i]->index(), uint(i));
        }
        // Columns are 316 apart and rows 186. Index 1 is row 0, column 1, hence (316, 0); index 3
        // is the first of the second row, hence (0, 186).
        QCOMPARE(tiles[1]->pos(), QPointF(316, 0));
        QCOMPARE(tiles[3]->pos(), QPointF(0, 186));
        QCOMPARE(panel->resultsList()->y(), qreal(SearchPanel::RESULTS_TOP));
        QVERIFY(panel->isListingShown());
        QCOMPARE(ResultListing::shown(), static_cast<ResultListing *>(panel));
    }

    // The field and the drop-downs are named for assistive technology by what they show,
    // with what is typed or chosen as their value; pressing one acts as a tap does.
    void controlsAreNamedWithTheirValues()
    {
        Screen screen;
        QVERIFY(screen.show());
        SearchPanel *panel = screen.panel;
        const AccessibleItem *field = AccessibleItem::of(panel->keywordField());
        QVERIFY(field);
        QCOMPARE(field->role(), QAccessible::EditableText);
        QCOMPARE(field->name(), QString("Search Keyword or Design #"));
        QCOMPARE(field->value(), QString());
        SearchDropDown *systems = panel->systemDropDown();
        AccessibleItem *list = AccessibleItem::of(systems);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::ComboBox);
        QCOMPARE(list->name(), QString("Playsystem"));
        QVERIFY(systems->chooseLabel("Net & Rope"));
        QCOMPARE(list->value(), QString("Net & Rope"));
        // Choosing a label starts a search, which must be answered before the test goes on to
        // compare counters further down.
        QVERIFY(screen.waitForAnswers());
        const QList<QGraphicsObject *> shown = AccessibleItem::shownItems(panel->scene(), false);
        QVERIFY(shown.contains(panel->keywordField()));
        QVERIFY(shown.contains(systems));
        QVERIFY(list->press());
        QVERIFY(QTest::qWaitFor([systems] { return systems->comboBox()->view()->isVisible(); }));
        systems->comboBox()->hidePopup();

        // The price slider's handles, shown in pricing mode, and stepped from the keyboard.
        const AccessibleItem *lowest = AccessibleItem::of(panel->slider()->minHandle());
        QVERIFY(!AccessibleItem::shownItems(panel->scene(), false)
                     .contains(panel->slider()->minHandle()));
        // Writing the shared value is all it takes to switch modes. The panel reacts within the
        // call, so the handle can be checked on the next line without running the event loop.
        DataStore::set(SearchPanel::PRICING_KEY, true);
        QVERIFY(AccessibleItem::shownItems(panel->scene(), false)
                    .contains(panel->slider()->minHandle()));
        QCOMPARE(lowest->name(), QString("Lowest price"));
        QCOMPARE(lowest->value(), QString("$0"));
        QCOMPARE(AccessibleItem::of(panel->slider()->maxHandle())->name(),
                 QString("Highest price"));
        // The handle must have keyboard focus, since the key is sent to the view and reaches the
        // item through the stage's focus handling.
        QVERIFY(screen.stage.keyboardFocus()->setFocusItem(panel->slider()->minHandle()));
        const quint64 before = panel->lastSearch();
        QTest::keyClick(screen.view, Qt::Key_Right);
        QCOMPARE(lowest->value(), QString("$12,500"));
        QCOMPARE(panel->priceCaption(), QString("$12,500 and up"));
        // The slider searches only after a pause, and waitForAnswers() does not know of that
        // pause. Called straight away, it would find the earlier search answered, for instance 3
        // of 3, and return with the old filters still in place. Waiting for the counter to pass
        // its old value closes that gap.
        QVERIFY(QTest::qWaitFor([&] { return panel->lastSearch() > before; }, 2000));
        QVERIFY(screen.waitForAnswers());
        QCOMPARE(panel->filters().minPrice, 12500.0);
    }

    void choosingAnItemSearchesAtOnce()
    {
        Screen screen;
        QVERIFY(screen.show());
        SearchDropDown *systems = screen.panel->systemDropDown();
        QVERIFY(systems->chooseLabel("Net & Rope"));
        // The item is chosen by its decoded label, but its value keeps the text as the catalogue
        // stores it, entity included. Decoding the value as well would make the filter differ from
        // the stored text.
        QCOMPARE(systems->value(), QString("Net &amp; Rope"));
        QVERIFY(screen.waitForAnswers());
        QCOMPARE(screen.results(), QStringList({"104", "101"}));
        QCOMPARE(pagingIds(), QStringList({"104", "101"}));
    }

    void tilesAreGreyAndShowTheAgeSearchedFor()
    {
        Screen screen;
        QVERIFY(screen.show());
        QVERIFY(screen.panel->ageDropDown()->chooseLabel("2-5 Years"));
        QVERIFY(screen.waitForAnswers());
        QCOMPARE(screen.panel->ageSearchType(), QString("2-5yr"));
        const QList<SearchResultTile *> tiles = screen.panel->resultsList()->tiles();
        QCOMPARE(tiles.size(), 2);
        // 103 lists only 2-5; 102 is featured, which its icon says whatever the age.
        QCOMPARE(tiles[0]->icon()->state(), AgeIcon::AGE_2_5);
        QCOMPARE(tiles[1]->icon()->state(), AgeIcon::FEATURED);
        // The searched age is written into both rows on the paging list, also that of 102, whose
        // icon shows the featured state instead.
        for (const QVariant &row : DataStore::getList(SearchPanel::PAGING_KEY))
            QCOMPARE(row.toMap().value("age_range").toString(), QString("2-5yr"));

        // The frame around the picture is 0x838383, its corners still transparent.
        QImage drawn(PlaygroundResult::WIDTH, PlaygroundResult::HEIGHT,
                     QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels. The transparent fill is what makes the corner check
        // below meaningful, because the tile must leave that pixel untouched.
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        // Painted directly, without a scene, so the tile's paint() has to manage with a null style
        // option and a null widget.
        tiles[0]->paint(&painter, nullptr, nullptr);
        painter.end();
        QCOMPARE(drawn.pixel(1, 85), QColor(0x83, 0x83, 0x83).rgba());
        QCOMPARE(drawn.pixel(150, 168), QColor(0x83, 0x83, 0x83).rgba());
        QCOMPARE(qAlpha(drawn.pixel(0, 0)), 0);
    }

    void keywordSearchesAfterThePause()
    {
        Screen screen;
        QVERIFY(screen.show());
        // Switched only after the first showing is complete. From here the pause moves on only
        // through Clock::advance(), which makes its exact length testable.
        Clock::setManual(0);
        SearchPanel *panel = screen.panel;
        QLineEdit *edit = panel->keywordField()->lineEdit();
        const quint64 before = panel->lastSearch();
        panel->keywordField()->focusField();
        QTest::keyClicks(edit, "map");
        Clock::advance(749);
        QCOMPARE(panel->lastSearch(), before);
        // Each keystroke starts the pause again: one search for the word.
        QTest::keyClicks(edit, "le");
        // By now 1498 ms have passed since "map" was typed, but only 749 since "le", so still
        // nothing may start. One more millisecond makes 750 after the last key, and the search
        // starts inside that advance() call.
        Clock::advance(749);
        QCOMPARE(panel->lastSearch(), before);
        Clock::advance(1);
        QCOMPARE(panel->lastSearch(), before + 1);
        QVERIFY(screen.waitForAnswers());
        QCOMPARE(screen.results(), QStringList({"101"}));

        // Emptied, the field searches without a keyword and shows its label as a placeholder.
        edit->selectAll();
        // With everything selected, one Backspace empties the field as a single edit, and an edit
        // to empty text starts the pause like any other.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(panel->isKeywordPending());
        Clock::advance(750);
        QVERIFY(screen.waitForAnswers());
        QCOMPARE(screen.results().size(), 6);
        QCOMPARE(edit->text(), QString());
        QCOMPARE(edit->placeholderText(), SearchKeywordField::DEFAULT_LABEL);
        // Text set from code is no edit.
        panel->keywordField()->setText("cedar");
        // Screen::searchFor() depends on this. If text set from code started the pause, each call
        // would leave a second search due and the counts of searches in these tests would no
        // longer hold.
        QVERIFY(!panel->isKeywordPending());
    }

    void nothingFoundShowsTheNoticeAndKeepsThePagingList()
    {
        Screen screen;
        QVERIFY(screen.show());
        QVERIFY(screen.searchFor("maple"));
        QCOMPARE(pagingIds(), QStringList({"101"}));
        QVERIFY(screen.searchFor("no such design"));
        QVERIFY(screen.panel->isNoResultsShown());
        QVERIFY(screen.results().isEmpty());
        QVERIFY(screen.panel->resultsList()->tiles().isEmpty());
        // The panel's own results are empty, but the shared paging list still holds the last
        // search that found something. It changes again only when the next successful search finds
        // designs, here 104.
        QCOMPARE(pagingIds(), QStringList({"101"}));
        QVERIFY(screen.panel->logo()->isVisible());
        QVERIFY(screen.searchFor("cedar"));
        QVERIFY(!screen.panel->isNoResultsShown());
        QCOMPARE(pagingIds(), QStringList({"104"}));
    }

    void failedSearchKeepsTheResults()
    {
        Screen screen;
        QVERIFY(screen.show());
        QVERIFY(screen.searchFor("maple"));
        Database::executeSQL("DROP TABLE case_study_search");
        // The table must be gone before the next search is queued, otherwise that search might
        // still succeed.
        Database::waitForIdle();
        // Has to be set before the search runs. It also makes the warning compulsory: Qt Test
        // fails the test if no such message arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("search failed"));
        QVERIFY(screen.searchFor("cedar"));
        // 101 comes from "maple". The failed search for "cedar", which would have given 104,
        // replaces nothing and does not raise the notice either.
        QCOMPARE(screen.results(), QStringList({"101"}));
        QVERIFY(!screen.panel->isNoResultsShown());
    }

    // A search that finds more than its first rows shows those first; the rest, read
    // while the database's worker is held, extends the list below the tiles on show
    // without touching them, and only then do the tiles take taps and the case study page
    // through the results. Should the rest fail, the first rows stay and are paged through.
    void firstRowsShowBeforeTheRest_data()
    {
        QTest::addColumn<bool>("restFails");
        QTest::newRow("the rest arrives") << false;
        QTest::newRow("the rest fails") << true;
    }
    void firstRowsShowBeforeTheRest()
    {
        QFETCH(bool, restFails);
        Screen screen;
        QVERIFY(screen.show(SearchCatalogue::many(150)));
        SearchPanel *panel = screen.panel;
        const QStringList everyDesign = screen.results();
        QCOMPARE(everyDesign.size(), 150);

        // The worker is held as soon as the first rows are back, before the rest is asked.
        QSemaphore hold;
        // If a check fails, the test returns early, and the worker would stay blocked on the
        // semaphore while the screen is torn down. The guard releases it on that path; the normal
        // path dismisses the guard and releases by hand.
        auto letGo = qScopeGuard([&hold] { hold.release(); });
        const auto holding =
            connect(panel, &SearchPanel::rowsArrived, panel, [&hold, restFails](quint64, int) {
                // The job takes the worker's turn ahead of the read for the remaining rows, which
                // must wait until hold is released. In the failing case the table is dropped in
                // this same job, after the release, so that read is certain to find it missing.
                // The semaphore is captured by reference and has to outlive the job.
                Database::run<int>([&hold, restFails](DatabaseConnection &connection) {
                    hold.acquire();
                    if (restFails)
                        connection.execute("DROP TABLE case_study_search");
                    return 0;
                });
            });
        QSignalSpy shown(panel, &SearchPanel::firstRowsShown);
        panel->keywordField()->setText("park 1");
        panel->search();
        QVERIFY(shown.wait(5000));
        // The semaphore is released only once. Were the connection kept, rows arriving later could
        // queue another job that waits for a release that never comes.
        disconnect(holding);
        QCOMPARE(shown.first().at(1).toInt(), SearchPanel::FIRST_ROWS);
        QCOMPARE(screen.results().size(), SearchPanel::FIRST_ROWS);
        QVERIFY(panel->isListingPending());
        QVERIFY(!panel->resultsList()->tilesTakeTaps());
        // The paging list still holds the 150 designs of the opening search: a partly loaded
        // result is not handed to other pages.
        QCOMPARE(pagingIds(), everyDesign);
        // The user moves the first rows before the rest is there.
        panel->scroller()->setPosition(-300);
        const int moved = panel->scroller()->position();
        QList<SearchResultTile *> onShow = panel->resultsList()->tiles();
        QVERIFY(!onShow.isEmpty());
        // Every tile on show must have its picture before listening starts below. A later
        // pictureShown from one of them can then only mean that it was bound again.
        QTRY_VERIFY(std::all_of(onShow.cbegin(), onShow.cend(),
                                [](SearchResultTile *tile) { return tile->isPictureShown(); }));
        // A tile bound again would tell of its picture once more.
        QList<SearchResultTile *> told;
        connect(panel->resultsList(), &SearchResultsList::pictureShown, panel,
                [&told](SearchResultTile *tile) { told.append(tile); });

        if (restFails)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("search failed"));
        letGo.dismiss();
        hold.release();
        QVERIFY(screen.waitForAnswers());
        const QStringList found = screen.results();
        if (restFails) {
            QCOMPARE(found.size(), SearchPanel::FIRST_ROWS);
        } else {
            // Park 100 to Park 199.
            QCOMPARE(found.size(), 100);
            QCOMPARE(found.mid(0, 3), QStringList({"100", "101", "102"}));
        }
        // The list is handed over once the search is settled, either with all 100 rows or, if the
        // rest failed, with the first rows alone.
        QCOMPARE(pagingIds(), found);
        QVERIFY(panel->resultsList()->tilesTakeTaps());
        QCOMPARE(panel->scroller()->position(), moved);
        QCOMPARE(panel->scroller()->explicitHeight(), panel->resultsList()->contentHeight() + 20);
        // New tiles may announce their pictures as they are built further down; what must not
        // appear here is a tile that was already on show.
        for (SearchResultTile *tile : std::as_const(told))
            QVERIFY(!onShow.contains(tile));
        for (SearchResultTile *tile : std::as_const(onShow)) {
            // Comparing pointers shows that the same tile object still stands at its index, not an
            // equal one built in its place.
            QCOMPARE(panel->resultsList()->tileAt(int(tile->index())), tile);
            QVERIFY(tile->isPictureShown());
            QCOMPARE(tile->id(), found.at(tile->index()));
        }
    }

    void pricingModeShowsTheSliderAndFiltersByIt()
    {
        Screen screen;
        QVERIFY(screen.show());
        SearchPanel *panel = screen.panel;
        QVERIFY(!panel->slider()->isVisible());
        QCOMPARE(panel->ageDropDown()->y(), qreal(SearchPanel::NON_PRICING_CBO_POSITION));

        DataStore::set(SearchPanel::PRICING_KEY, true);
        QVERIFY(panel->slider()->isVisible());
        for (SearchDropDown *d :
             {panel->ageDropDown(), panel->systemDropDown(), panel->solutionDropDown()})
            QCOMPARE(d->y(), qreal(SearchPanel::PRICING_CBO_POSITION));
        QCOMPARE(panel->priceCaption(), QString("Any price"));

        QVERIFY(panel->slider()->setValues(0, 87500));
        // The lower end is still at its minimum, so only the upper limit is named. With only the
        // lower end moved the caption reads the other way, such as "$12,500 and up".
        QCOMPARE(panel->priceCaption(), QString("Up to $87,500"));
        panel->search();
        QVERIFY(screen.waitForAnswers());
        QCOMPARE(screen.results(), QStringList({"104", "101", "103"}));

        // Switched off, the hidden range hides nothing; back on, it filters again.
        DataStore::set(SearchPanel::PRICING_KEY, false);
        // No search() is called here: switching the mode starts one itself, and at once, since
        // waitForAnswers() would otherwise accept the previous search and the count would stay at
        // three.
        QVERIFY(screen.waitForAnswers());
        QVERIFY(!panel->slider()->isVisible());
        QCOMPARE(screen.results().size(), 6);
        // Leaving pricing mode hides the slider without resetting it, which is why the same three
        // designs return when the mode is switched on again.
        QCOMPARE(panel->slider()->getValues().max, 87500.0);
        DataStore::set(SearchPanel::PRICING_KEY, true);
        QVERIFY(screen.waitForAnswers());
        QCOMPARE(screen.results(), QStringList({"104", "101", "103"}));
    }

    void sliderChangeSearches()
    {
        Screen screen;
        QVERIFY(screen.show());
        DataStore::set(SearchPanel::PRICING_KEY, true);
        Clock::setManual(0);
        MinMaxSlider *slider = screen.panel->slider();
        const quint64 before = screen.panel->lastSearch();
        // The upper handle rests at the right end of the track. The target is one step to its
        // left, and the positions go through the scene because the mouse commands take view
        // coordinates.
        const QPointF handle = slider->mapToScene(QPointF(slider->trackWidth(), 0));
        const QPointF target =
            slider->mapToScene(QPointF(slider->trackWidth() - slider->step(), 0));
        ScriptCommands::press(screen.view, screen.view->mapFromScene(handle));
        ScriptCommands::moveTo(screen.view, screen.view->mapFromScene(target));
        ScriptCommands::release(screen.view, screen.view->mapFromScene(target));
        // The slider's pause is 250 ms, shorter than the 750 of the keyword field: nothing at 249,
        // and the search at one more. It finds the same designs as a range of 0 to 87,500.
        Clock::advance(249);
        QCOMPARE(screen.panel->lastSearch(), before);
        Clock::advance(1);
        QVERIFY(screen.waitForAnswers());
        QCOMPARE(screen.results(), QStringList({"104", "101", "103"}));
    }

    void scrollsOnlyResultsTallerThan600()
    {
        {
            // The inner block destroys this screen before the second is built, so two of them
            // never share the database and the shared values at the same time.
            Screen screen;
            QVERIFY(screen.show());
            QVERIFY(!screen.panel->scroller()->isActive()); // two rows
        }
        Screen screen;
        // Twelve designs in threes make four rows: three row distances of 186 are 558, and the
        // last tile's 170 brings it to 728, above the limit of 600. The sample's two rows come to
        // 356.
        QVERIFY(screen.show(SearchCatalogue::many(12))); // four rows: 728 points
        QVERIFY(screen.panel->scroller()->isActive());
        QCOMPARE(screen.panel->scroller()->explicitHeight(),
                 screen.panel->resultsList()->contentHeight() + 20);
        QVERIFY(screen.searchFor("park 101"));
        QVERIFY(!screen.panel->scroller()->isActive());
    }

    void longResultsBuildOnlyTheTilesNearTheScreen()
    {
        Screen screen;
        QVERIFY(screen.show(SearchCatalogue::many(150))); // 50 rows
        SearchPanel *panel = screen.panel;
        QCOMPARE(panel->resultIds().size(), 150);
        QCOMPARE(pagingIds().size(), 150);
        const QList<SearchResultTile *> first = panel->resultsList()->tiles();
        // A bound, not an exact count: what matters is that far fewer than 150 tiles are built
        // although all the ids are known.
        QVERIFY2(first.size() < 40, qPrintable(QString::number(first.size())));
        QCOMPARE(first.first()->index(), 0u);

        // Far down the list: the tiles there exist with their rows' indexes, the first
        // ones are gone.
        panel->scroller()->setPosition(-5000);
        const QList<SearchResultTile *> later = panel->resultsList()->tiles();
        QVERIFY2(later.size() <= 45, qPrintable(QString::number(later.size())));
        QVERIFY(!panel->resultsList()->tileAt(0));
        // 5300 / 186 is 28 in whole numbers, and 28 * 3 gives index 84, the first tile of that
        // row. Its top is at 5208 in the list, so with the list at -5000 it lies 208 down the
        // screen, well inside the view.
        const int visible = int((5000 + 300) / 186) * 3;
        SearchResultTile *tile = panel->resultsList()->tileAt(visible);
        QVERIFY(tile);
        QCOMPARE(tile->index(), uint(visible));
        QCOMPARE(tile->id(), panel->resultIds().at(visible));
        QCOMPARE(tile->pos(), panel->resultsList()->tilePos(visible));
        // Back at the top, the first tile is made again.
        panel->scroller()->setPosition(SearchPanel::RESULTS_TOP);
        QVERIFY(panel->resultsList()->tileAt(0));
    }

    void scrollingSwitchesTheTilesTapsOff()
    {
        Screen screen;
        QVERIFY(screen.show(SearchCatalogue::many(30)));
        IPhoneScroll *scroller = screen.panel->scroller();
        const QPointF from = screen.view->mapFromScene(QPointF(500, 600));
        ScriptCommands::press(screen.view, from);
        // The drag goes up in twenty moves of 10, as a finger would, and stays pressed, so the
        // checks that follow see the list in mid-scroll.
        for (int dy = 10; dy <= 200; dy += 10)
            ScriptCommands::moveTo(screen.view, from - QPointF(0, dy));
        QVERIFY(scroller->isScrolling());
        QVERIFY(!screen.panel->resultsList()->tilesTakeTaps());
        for (SearchResultTile *tile : screen.panel->resultsList()->tiles())
            QVERIFY(!tile->takesTaps());
        ScriptCommands::release(screen.view, from - QPointF(0, 200));
        // The list may glide on after the release, and frames advance only by this loop. The limit
        // of 100 keeps a scroll that never settles from hanging the test; the next check then
        // fails instead.
        for (int i = 0; i < 100 && scroller->isScrolling(); ++i)
            screen.stage.advanceFrame();
        QVERIFY(!scroller->isScrolling());
        QVERIFY(screen.panel->resultsList()->tilesTakeTaps());
        QVERIFY(screen.panel->resultsList()->tiles().first()->takesTaps());
    }

    void frostedBarFollowsTheResults()
    {
        Screen screen;
        QVERIFY(screen.show(SearchCatalogue::many(30)));
        GlassFroster *bar = screen.panel->searchBarFroster();
        QCOMPARE(bar->frostedRegion(), QRect(0, 0, 1024, SearchPanel::SEARCH_BAR_HEIGHT));
        // Nothing lies under the bar yet: the frosted dark background, the same everywhere.
        const QRgb resting = bar->bitmap().pixel(300, 50);
        // Two distant points having the same colour shows that the bar is uniform at rest, which
        // makes one pixel enough as the reference for the later comparisons.
        QCOMPARE(bar->bitmap().pixel(900, 20), resting);
        // Tiles scrolled under it show through, blurred.
        screen.panel->scroller()->setPosition(-300);
        QVERIFY(bar->bitmap().pixel(300, 50) != resting);
        screen.panel->scroller()->setPosition(-1200);
        const QRgb scrolled = bar->bitmap().pixel(300, 50);
        // Results that leave it show the background again.
        QVERIFY(screen.searchFor("no such design"));
        // Equality with the resting colour shows that the bar is frosted afresh when the results
        // go, not only when they are scrolled.
        QCOMPARE(bar->bitmap().pixel(300, 50), resting);
        Q_UNUSED(scrolled);
    }

    void clearAllWithAnOrdinaryWordKeepsTheData()
    {
        Screen screen;
        QVERIFY(screen.show());
        SearchPanel *panel = screen.panel;
        DataStore::set(SearchPanel::PRICING_KEY, true);
        screen.fixture.store()->setBoolean("pricing_on", true);
        const QString downloaded = QDir(screen.fixture.storageDir()).filePath("app/2014/101/a.jpg");
        TestFiles::writeFile(downloaded, "jpeg");
        QVERIFY(panel->slider()->setValues(12500, 50000));
        QVERIFY(panel->ageDropDown()->chooseLabel("2-5 Years"));
        QVERIFY(screen.searchFor("purgx"));
        panel->keywordField()->focusField();

        panel->clearAll();
        QVERIFY(screen.waitForAnswers());
        QCOMPARE(panel->keywordField()->text(), QString());
        QVERIFY(!panel->keywordField()->hasFieldFocus());
        QCOMPARE(panel->ageDropDown()->currentIndex(), 0);
        // The range was narrowed to 12,500 to 50,000 above. Clearing opens it fully again, yet
        // pricing mode itself stays on, as the last check shows.
        QVERIFY(panel->slider()->isOpen());
        QCOMPARE(screen.results().size(), 6);
        QVERIFY(QFile::exists(downloaded));
        // Compared as an optional, so a flag that had been removed is told apart from one stored
        // as false.
        QCOMPARE(screen.fixture.store()->boolean("pricing_on"), std::optional<bool>(true));
        QVERIFY(DataStore::getBool(SearchPanel::PRICING_KEY));
    }

    void maintenanceWordBringsAFreshStart()
    {
        Screen screen;
        // What a used device holds: a downloaded database with a design of its own,
        // persisted flags, downloaded content and files of others in the storage folder.
        QVERIFY(screen.show(SearchCatalogue::sample(), [&screen] {
            const QString stored = screen.fixture.storedDb();
            // QFile::copy neither creates missing folders nor overwrites an existing file, so the
            // folder has to be made first. A QVERIFY failing in this lambda marks the test as
            // failed but leaves only the lambda; show() still goes on.
            QDir().mkpath(QFileInfo(stored).path());
            QVERIFY(QFile::copy(screen.fixture.packagedDb(), stored));
            DatabaseConnection connection;
            QVERIFY(connection.open(stored));
            QVERIFY(connection.execute(
                "INSERT INTO case_studies (design_id, design_title, design_type, age_range, "
                "price_approx) VALUES ('900', 'Downloaded Park', 'Custom', '5-12yr', 0)"));
            QVERIFY(connection.execute("INSERT INTO media (linked_design_id, media_type, url, "
                                       "thumbnail_url) VALUES ('900', 'Default', '', '')"));
            screen.fixture.store()->setText("dbVersion", Settings::current().version);
        }));
        SearchPanel *panel = screen.panel;
        const QString storage = screen.fixture.storageDir();
        SecureStore *store = screen.fixture.store();
        store->setBoolean("pricing_on", true);
        store->setBoolean("offline_mode", false);
        store->setText("appVersion", "1.6.8");
        DataStore::set(SearchPanel::PRICING_KEY, true);
        DataStore::set("caseStudiesGroup", QString("search"));
        const QString downloaded = QDir(storage).filePath("app/2014/900/tile.jpg");
        TestFiles::writeFile(downloaded, "jpeg");
        const QString other = QDir(storage).filePath("analytics/hits.db");
        TestFiles::writeFile(other, "queue");
        QVERIFY(screen.searchFor("park"));
        // Design 900 exists only in the stored copy, so finding it proves that this copy was
        // opened and not the packaged one. Its absence from the results after the fresh start is
        // then meaningful.
        QVERIFY(screen.results().contains("900"));

        Recorder pricing;
        // Registered once, before the fresh start, and not again afterwards: the later checks rely
        // on this registration surviving the reset of the shared values.
        DataStore::addDataListener(&pricing, SearchPanel::PRICING_KEY);
        QSignalSpy updates(UpdaterEvent::target(), &UpdaterEvent::raised);
        QSignalSpy done(panel, &SearchPanel::freshStartDone);
        QVERIFY(!Settings::current().maintenanceWord.isEmpty());
        panel->keywordField()->setText(Settings::current().maintenanceWord);
        const quint64 before = panel->lastSearch();
        panel->clearAll();
        // The fresh start goes on after clearAll() returns. Its signal has to be awaited first,
        // because until the new search starts the counters still match and waitForAnswers() could
        // return too early.
        QVERIFY(QTest::qWaitFor([&] { return done.size() == 1; }, 10000));
        QVERIFY(screen.waitForAnswers());

        // One search, with every filter back at the start.
        QCOMPARE(panel->lastSearch(), before + 1);
        // Nothing persisted but what the database opened again notes of itself: its
        // version and the stamp of the file as it was checked and prepared.
        QStringList keys = store->keys();
        keys.sort();
        QCOMPARE(keys, QStringList({"dbPrepared", "dbVersion"}));
        QVERIFY(!QFile::exists(downloaded));
        QVERIFY(QFileInfo(storage).isDir());
        // Only downloaded content is removed. The storage folder itself and files that other parts
        // keep in it must survive.
        QVERIFY(QFile::exists(other));
        QVERIFY(QFile::exists(screen.fixture.storedDb()));
        // The packaged catalogue, searched with every filter back to the start.
        QCOMPARE(screen.results(), QStringList({"106", "104", "101", "103", "102", "105"}));
        QVERIFY(updates.contains(QVariantList{UpdaterEvent::DATABASE_UPDATE}));
        // The shared values as at a start, heard by the listeners that were there.
        QVERIFY(!DataStore::getBool(SearchPanel::PRICING_KEY, true));
        QVERIFY(DataStore::getBool("offline_mode"));
        QCOMPARE(DataStore::getString("database_name"), TestSandbox::databaseName());
        QCOMPARE(DataStore::getString("caseStudiesGroup"), QString("search"));
        QVERIFY(pricing.heard.contains(SearchPanel::PRICING_KEY));
        QVERIFY(!panel->slider()->isVisible());
        // And they go on hearing: the screens still update.
        pricing.heard.clear();
        DataStore::set(SearchPanel::PRICING_KEY, true);
        // The exact list shows that the listener is still registered and registered only once; a
        // second registration would add a second entry.
        QCOMPARE(pricing.heard, QStringList({SearchPanel::PRICING_KEY}));
        QVERIFY(panel->slider()->isVisible());
    }

    void listingLeavesWithTheScreen()
    {
        Screen screen;
        QVERIFY(screen.show());
        QVERIFY(screen.panel->isListingShown());
        // removeItem() does not delete the item but hands it to the caller, so the panel stays
        // valid for the checks below and is freed by Screen's destructor.
        screen.stage.scene()->removeItem(screen.panel);
        QVERIFY(!screen.panel->isListingShown());
        QCOMPARE(ResultListing::shown(), nullptr);
    }
};

// Supplies main() with the application object that the widgets need. The moc file is included
// after it because a Q_OBJECT class defined in a .cpp file needs its generated code in the same
// file.
QTEST_MAIN(TestSearchPanel)
#include "tst_searchpanel.moc"
