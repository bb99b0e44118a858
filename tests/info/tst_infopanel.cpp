// The info page on real catalogue databases: topics and their text, the selection's
// tint, the scroll rule, pictures and links in the text, the two switches with the data
// store and the scanned pricing cards, the update and scan buttons against the real
// updater and content server, rebuilds, and the drawer showing the page.

#include "infofixture.h"
#include "scanfixture.h"
#include "update/updatefixture.h"

#include "artwork/artwork.h"
#include "catalogue/scanpanel.h"
#include "content/database.h"
#include "content/htmlentities.h"
#include "content/htmlsanitizer.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "core/datastoreevent.h"
#include "core/navmanager.h"
#include "core/screenfactory.h"
#include "core/scriptcommands.h"
#include "core/updateservice.h"
#include "info/contactpanel.h"
#include "info/infobutton.h"
#include "info/infocopytext.h"
#include "info/infopanel.h"
#include "info/infopanellink.h"
#include "info/infoswitchrow.h"
#include "platform/clock.h"
#include "platform/imageframesource.h"
#include "platform/securestore.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "platform/systemservices.h"
#include "shell/sidepanel.h"
#include "toolkit/iphonescroll.h"
#include "toolkit/manualanimationdriver.h"
#include "toolkit/toggleswitch.h"
#include "update/updatemanager.h"
#include "update/updaterevent.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// Counts the notifications of one data-store key.
class KeyListener : public QObject
{
public:
    // Registers for one key, and keeps it so that event() can tell its notifications from others.
    explicit KeyListener(const QString &key) : _key(key) { DataStore::addDataListener(this, key); }
    int count = 0;

protected:
    bool event(QEvent *event) override
    {
        // is() has to come first, since the cast is only valid for a data-store event.
        if (DataStoreEvent::is(event) && static_cast<DataStoreEvent *>(event)->variable() == _key)
            ++count;
        // The event is counted but not consumed; QObject still handles it as usual.
        return QObject::event(event);
    }

private:
    QString _key;
};

// The info page on a stage of its own, on a catalogue with these sections.
struct InfoScreen
{
    CatalogueFixture fixture;
    Stage stage{QSize(1024, 768)};
    QGraphicsView *view = nullptr;
    InfoPanel *page = nullptr;

    // Writes the sections, opens the database and waits up to ten seconds for the page to build
    // them. A test that needs pictures or stored settings in place from the start has to prepare
    // them before this call.
    bool show(const QList<InfoRow> &rows)
    {
        InfoFixture::writeDatabase(fixture, rows);
        stage.setTickerRunning(false);
        view = stage.createView();
        view->show();
        if (!fixture.openDatabase())
            return false;
        page = new InfoPanel;
        // Set up before the page joins the stage, so that the signal cannot slip by; wait() then
        // needs it to arrive through the event loop.
        QSignalSpy built(page, &InfoPanel::sectionsBuilt);
        page->setParentItem(stage.root());
        return built.wait(10000);
    }
    // The page is deleted first, then the members go in reverse order: the stage, and last the
    // fixture with its database.
    ~InfoScreen() { delete page; }
};

QStringList topics(InfoPanel *page)
{
    QStringList list;
    for (InfoPanelLink *link : page->links())
        list << link->labelText();
    return list;
}

// Where a word of the text lies, in the text's own coordinates.
QPointF wordCentre(InfoCopyText *text, const QString &word)
{
    // find() returns the first match in the document, or a null cursor, which becomes a null point
    // that callers can test for.
    const QTextCursor found = text->document()->find(word);
    if (found.isNull())
        return {};
    const QTextBlock block = found.block();
    // The cursor counts from the start of the document but the layout from the start of its block.
    // In a block that starts at 40, a word found at 52 has position 12.
    const int start = found.selectionStart() - block.position();
    const int end = found.selectionEnd() - block.position();
    // The line is looked up from the word's first character only, so the word must not be broken
    // across two lines.
    const QTextLine line = block.layout()->lineForTextPosition(start);
    const QRectF blockRect = text->document()->documentLayout()->blockBoundingRect(block);
    // The middle of the word between its two cursor edges, at half the line's height, moved by the
    // block's place in the document.
    return QPointF(blockRect.left() + (line.cursorToX(start) + line.cursorToX(end)) / 2,
                   blockRect.top() + line.y() + line.height() / 2);
}

// Manual time for a scan, given back at the end of the test whatever happens.
struct ManualClock
{
    // From here time moves only when a test advances it. The destructor hands the clock back even
    // when a failed QVERIFY returns from the test early.
    ManualClock() { Clock::setManual(1000000); }
    ~ManualClock() { Clock::setAutomatic(); }
};

// The updater the page asks, given back at the end of the test whatever happens.
struct UpdaterInstalled
{
    // The service is only borrowed, so this object has to be declared after the updater's owner;
    // it then goes first and no pointer to a dead updater is left behind.
    explicit UpdaterInstalled(UpdateService *service) { UpdateService::setInstance(service); }
    ~UpdaterInstalled() { UpdateService::setInstance(nullptr); }
};

// Goes from the item's own coordinates to the scene and then to the viewport, which is where the
// scripted finger presses.
QPoint inView(QGraphicsView *view, QGraphicsItem *item, QPointF local)
{
    return view->mapFromScene(item->mapToScene(local));
}

} // namespace

class TestInfoPanel : public QObject
{
    Q_OBJECT

    ManualAnimationDriver *_animations = nullptr;

private slots:
    void initTestCase()
    {
        Artwork::loadFonts();
        // Animations move only by advanceBy(), so a test can stop in the middle of a fade and
        // measure it. It is a child of the test object and serves every test in the class.
        _animations = new ManualAnimationDriver(this);
        SystemServices::instance()->setMode(SystemServices::Mode::Record);
    }
    // The record of opened addresses is shared, so each test starts with an empty one.
    void init() { SystemServices::instance()->clearOpened(); }

    void topicsInStoredOrderAndTheFirstShown()
    {
        InfoScreen screen;
        QVERIFY(
            screen.show({{"Zeta", InfoFixture::encoded("<p>Last of the alphabet &amp; first.</p>")},
                         {"Alpha <b>bold</b>", InfoFixture::encoded("<p>Second</p>")},
                         {"Mid &amp; more", InfoFixture::encoded("<p>Third</p>")}}));
        InfoPanel *page = screen.page;
        // The order is that of the rows, not the alphabet, and the topics arrive as plain text:
        // tags are gone and &amp; is a single character.
        QCOMPARE(topics(page), (QStringList{"Zeta", "Alpha bold", "Mid & more"}));
        const QList<InfoPanelLink *> links = page->links();
        QVERIFY(links.first()->isSelected());
        // The copy is decoded once: its entities become markup, entities inside the text stay.
        QCOMPARE(links.first()->contents(), QString("<p>Last of the alphabet &amp; first.</p>"));
        QCOMPARE(page->contentText()->toPlainText(), QString("Last of the alphabet & first."));
        // Long enough for the first selection's tint to finish.
        _animations->advanceBy(300);
        QCOMPARE(links.at(0)->tint(), 1.0);
        QCOMPARE(links.at(1)->tint(), 0.0);
        // Topics stand right-aligned beside the text.
        for (InfoPanelLink *link : links)
            QCOMPARE(
                link->mapRectToItem(page, link->boundingRect()).right(),
                qreal(InfoPanel::LIST_RIGHT + InfoPanelLink::MARK_GAP + InfoPanelLink::MARK_WIDTH));
    }

    void tappingATopicFadesTheTintOverAndShowsItsText()
    {
        InfoScreen screen;
        QVERIFY(screen.show({{"One", InfoFixture::encoded("<p>First text</p>")},
                             {"Two", InfoFixture::encoded("<p>Second text</p>")},
                             {"Three", InfoFixture::encoded("<p>Third text</p>")}}));
        const QList<InfoPanelLink *> links = screen.page->links();
        // Completes the opening fade first, so the first link starts at full tint and the values
        // below belong to the tap alone.
        _animations->advanceBy(300);

        QVERIFY(InfoFixture::tap(screen.view, links.at(2)));
        QVERIFY(links.at(2)->isSelected());
        // The text changes at once with the tap, before any animation time has passed; only the
        // tint takes time.
        QCOMPARE(screen.page->contentText()->toPlainText(), QString("Third text"));
        // Stops partway, where the old link and the new one must both lie strictly between 0 and
        // 1.
        _animations->advanceBy(125);
        QVERIFY(links.at(0)->tint() > 0 && links.at(0)->tint() < 1);
        QVERIFY(links.at(2)->tint() > 0 && links.at(2)->tint() < 1);
        // Now 325 ms after the tap, the fade is over and a single link is tinted.
        _animations->advanceBy(200);
        QCOMPARE(links.at(0)->tint(), 0.0);
        QCOMPARE(links.at(1)->tint(), 0.0);
        QCOMPARE(links.at(2)->tint(), 1.0);
    }

    void scrollRule_data()
    {
        QTest::addColumn<QString>("copy");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("short text") << "<p>Short.</p>" << false;
        QTest::newRow("text taller than the viewport") << InfoFixture::longCopy(20) << true;
        // A picture from a content path makes the page scroll whatever the height: this one is
        // only 20 high beside one short line.
        QTest::newRow("short text with a picture")
            << "<p><img src=\"/app/2014/info/p.png\" width=\"40\" height=\"20\"></p><p>Short.</p>"
            << true;
        // A picture from the web is never shown, so it does not count.
        QTest::newRow("short text with a web picture")
            << "<p><img src=\"https://example.com/p.png\"></p><p>Short.</p>" << false;
    }
    void scrollRule()
    {
        QFETCH(QString, copy);
        QFETCH(bool, scrolls);
        InfoScreen screen;
        // Written for all rows, though only one refers to it, and before show() so that it is
        // there when the text asks for it.
        screen.fixture.writePicture("/app/2014/info/p.png", QSize(40, 20), Qt::red);
        QVERIFY(screen.show({{"Topic", InfoFixture::encoded(copy)}}));
        InfoPanel *page = screen.page;
        QCOMPARE(page->isScrollable(), scrolls);

        // A finger pushing the text up moves it only when it scrolls.
        QGraphicsObject *holder = page->scroller()->target();
        // Starts on the text near its top, so the drag begins on the content itself.
        const QPoint start = inView(screen.view, page->contentText(), QPointF(100, 10));
        ScriptCommands::press(screen.view, start);
        // Ten moves of 20 pixels, 200 in all, in small steps as a finger would make them.
        for (int step = 1; step <= 10; ++step)
            ScriptCommands::moveTo(screen.view, start - QPoint(0, 20 * step));
        // With a 200 pixel push, a scrolling page must have followed by more than 100. The margin
        // allows for the part of the drag that may pass before scrolling begins.
        QCOMPARE(holder->y() < -100, scrolls);
        // The threshold alone would accept a small shift, so a page that does not scroll must not
        // have moved at all.
        if (!scrolls)
            QCOMPARE(holder->y(), 0.0);
        // Lifts the finger where the last step left it, 20 times 10 pixels up.
        ScriptCommands::release(screen.view, start - QPoint(0, 200));
    }

    void picturesComeOnlyFromContentPaths()
    {
        InfoScreen screen;
        screen.fixture.writePicture("/app/2014/info/p.png", QSize(300, 150), Qt::darkGreen);
        QVERIFY(screen.show(
            {{"Pictures", InfoFixture::encoded("<p><img src=\"/app/2014/info/p.png\"></p>"
                                               "<p><img src=\"file:///etc/hostname\"></p>"
                                               "<p><img src=\"/app/2014/info/missing.png\"></p>"
                                               "<p>Under the pictures</p>")}}));
        InfoCopyText *text = screen.page->contentText();
        // Attached while the pictures may still be loading, to catch the new layout that follows
        // their arrival.
        QSignalSpy resized(text, &InfoCopyText::resized);
        QStringList asked = text->pictures();
        // Sorted because the test is about which pictures are asked for, not in what order. The
        // file address is missing from the list: it is refused before any request.
        asked.sort();
        QCOMPARE(asked, (QStringList{"/app/2014/info/missing.png", "/app/2014/info/p.png"}));
        const qreal before = text->textHeight();
        // Below the height of the picture itself, so it cannot have been laid out yet and the
        // growth measured later is real.
        QVERIFY(before < 150);
        // The missing one goes to the (closed) server and fails; the other is laid out.
        QTRY_COMPARE(text->picturesLoading(), 0);
        QVERIFY(resized.count() >= 1);
        // The picture is 150 high; one pixel is allowed for rounding.
        QVERIFY2(text->textHeight() >= before + 149,
                 qPrintable(QString::number(text->textHeight())));
        const QImage shown =
            text->document()
                ->resource(QTextDocument::ImageResource, QUrl("/app/2014/info/p.png"))
                .value<QImage>();
        // The image is held in device pixels: at a ratio of 2 it measures 600 by 300 and still
        // fills 300 by 150 in the text.
        QCOMPARE(shown.size(), QSize(300, 150) * shown.devicePixelRatio());
    }

    void hostileCopyIsShownSafely()
    {
        const QString tables = QString("<table><tr><td>").repeated(30) + "deep" +
                               QString("</td></tr></table>").repeated(30);
        InfoScreen screen;
        QVERIFY(screen.show({{"<script>x()</script>Topic",
                              InfoFixture::encoded("<p onclick=\"steal()\">Safe</p><script>alert(1)"
                                                   "</script><style>p{}</style>" +
                                                   tables)}}));
        InfoCopyText *text = screen.page->contentText();
        // The paragraph and the flattened table text stand on two lines, with nothing from the
        // script or the style between them.
        QCOMPARE(text->toPlainText(), QString("Safe\ndeep"));
        // Looks at the sanitised source, since the plain text would read the same with the tables
        // still there.
        QVERIFY(!text->contents().contains("table"));
        QCOMPARE(topics(screen.page), QStringList{"Topic"});
    }

    void linksOpenThroughTheSystemOnlyForKnownSchemes()
    {
        InfoScreen screen;
        QVERIFY(screen.show({{"Links", InfoFixture::encoded(
                                           "<p><a href=\"https://example.com/support\">web</a> and "
                                           "<a href=\"javascript:alert(1)\">scripted</a> and "
                                           "<a href=\"mailto:sales@example.com\">mail</a></p>")}}));
        InfoCopyText *text = screen.page->contentText();
        const auto links = text->links();
        // Three anchors were written, but the one with the javascript address is no longer a link.
        QCOMPARE(links.size(), 2);
        // Each link comes with its rectangle in the text's coordinates; its centre is mapped to
        // the view for the tap.
        for (const auto &link : links)
            ScriptCommands::tap(screen.view, inView(screen.view, text, link.second.center()));
        QCOMPARE(
            SystemServices::instance()->opened(),
            (QList<QUrl>{QUrl("https://example.com/support"), QUrl("mailto:sales@example.com")}));

        // The scripted link is plain text: tapping it opens nothing.
        SystemServices::instance()->clearOpened();
        const QPointF scripted = wordCentre(text, "scripted");
        // A null point means that the word was not found, and the tap below would then land in the
        // corner and prove nothing.
        QVERIFY(!scripted.isNull());
        // Asks the text directly as well, so a tap that merely missed the word cannot pass for a
        // link that was removed.
        QVERIFY(text->anchorAt(scripted).isEmpty());
        ScriptCommands::tap(screen.view, inView(screen.view, text, scripted));
        QVERIFY(SystemServices::instance()->opened().isEmpty());
    }

    void switchesPersistAndSetTheirSharedFlags_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shared");
        QTest::addColumn<QString>("persisted");
        QTest::addColumn<bool>("initial");
        QTest::newRow("offline, on to off") << "offline"
                                            << "offline_mode"
                                            << "offline_mode" << true;
        QTest::newRow("offline, off to on") << "offline"
                                            << "offline_mode"
                                            << "offline_mode" << false;
        // The two names differ for pricing: the running application shares one key while the store
        // keeps the choice under another. For offline both are the same.
        QTest::newRow("pricing, off to on") << "pricing"
                                            << "is_pricing_turned_on"
                                            << "pricing_on" << false;
        QTest::newRow("pricing, on to off") << "pricing"
                                            << "is_pricing_turned_on"
                                            << "pricing_on" << true;
    }
    void switchesPersistAndSetTheirSharedFlags()
    {
        QFETCH(QString, name);
        QFETCH(QString, shared);
        QFETCH(QString, persisted);
        QFETCH(bool, initial);
        InfoScreen screen;
        // Set for every row of data, since a tap needs the pricing row to be visible.
        DataStore::set("pricing_enabled", true);
        // Has to come before show(), as the page reads the initial switch position from the shared
        // flag.
        DataStore::set(shared, initial);
        QVERIFY(screen.show({}));
        InfoSwitchRow *row =
            name == "offline" ? screen.page->offlineRow() : screen.page->pricingRow();
        QVERIFY(row->isVisible());
        QCOMPARE(row->toggle()->selected(), initial);

        // Created after the initial value is set, so that only changes from here on are counted.
        KeyListener listener(shared);
        // The row is the target, not only the small switch.
        ScriptCommands::tap(screen.view, inView(screen.view, row, QPointF(20, 10)));
        QCOMPARE(row->toggle()->selected(), !initial);
        QCOMPARE(DataStore::get(shared), QVariant(!initial));
        // The store answers with an optional, so a key that was never written would not pass for
        // false.
        QCOMPARE(screen.fixture.store()->boolean(persisted), std::optional<bool>(!initial));
        // Exactly one notification: the switch must not write the flag again when it hears of its
        // own change.
        QCOMPARE(listener.count, 1);

        // A change from elsewhere moves the switch, and nothing more.
        DataStore::set(shared, initial);
        QCOMPARE(row->toggle()->selected(), initial);
        // The stored value still holds what the user chose by tapping; a change of the shared flag
        // from elsewhere is not saved.
        QCOMPARE(screen.fixture.store()->boolean(persisted), std::optional<bool>(!initial));
        // One more for the outside change. A switch that answered by setting the flag again would
        // raise the count further.
        QCOMPARE(listener.count, 2);
    }

    void pricingSwitchFollowsTheScannedCards()
    {
        ScanFixture fixture;
        // The first card turns pricing on and the second turns it off; scan() picks them by these
        // numbers.
        fixture.makeScanCatalogue(
            {ScanFixture::design("1001")},
            {{"pricing-on.ref", "SHOWON_TARIFFS", 1}, {"pricing-off.ref", "HIDEOFF_TARIFFS", 2}});
        QVERIFY(fixture.openDatabase());
        Stage stage(QSize(1024, 768));
        stage.setTickerRunning(false);
        ManualClock clock;
        // A fresh install: nothing stored, so pricing is off and its switch hidden.
        InfoPanel page;
        QVERIFY(!page.pricingRow()->isVisible());
        QVERIFY(!page.pricingToggle()->selected());

        // Runs one complete scan of a printed card and tells whether it succeeded. The page under
        // test is not touched, so whatever changes there comes from the scan's effect on shared
        // state.
        const auto scan = [&](int card) {
            auto *screen = new ScanPanel(new ImageFrameSource(fixture.printFile(card)));
            QSignalSpy loaded(screen, &ScanPanel::referencesLoaded);
            QSignalSpy ended(screen, &ScanPanel::scanEnded);
            screen->setParentItem(stage.root());
            // The references have to be loaded before the scan starts, as there would be nothing
            // to compare the frames with.
            bool ok = loaded.wait(10000);
            screen->startScan();
            // At most 30 rounds of 200 ms, six seconds of manual time, ending early once the scan
            // has ended. A failed load skips the loop.
            for (int t = 0; ok && t < 6000 && ended.isEmpty(); t += 200) {
                // The clock moves first, so the frame is handled at the new time; then queued
                // events run, so that a result delivered through them is seen by the loop's
                // condition.
                Clock::advance(200);
                stage.advanceFrame();
                QCoreApplication::processEvents();
            }
            // The first argument of the signal says whether a card was recognised; merely ending
            // is not enough.
            ok = ok && !ended.isEmpty() && ended.first().first().toBool();
            delete screen;
            // Lets the pricing row's fade finish, so that visibility and opacity can be compared
            // with final values.
            _animations->advanceBy(300);
            return ok;
        };

        QVERIFY(scan(1));
        QVERIFY(page.pricingRow()->isVisible());
        QCOMPARE(page.pricingRow()->opacity(), 1.0);
        QVERIFY(page.pricingToggle()->selected());

        QVERIFY(scan(2));
        QVERIFY(!page.pricingRow()->isVisible());
        QVERIFY(!page.pricingToggle()->selected());
    }

    void updateButton_data()
    {
        QTest::addColumn<bool>("downloading");
        QTest::newRow("nothing under way: a forced check") << false;
        QTest::newRow("content download under way: nothing") << true;
    }
    void updateButton()
    {
        QFETCH(bool, downloading);
        UpdateFixture f;
        QVERIFY(f.openDeviceDatabase("Park"));
        QVERIFY(f.server().write("f1/a.jpg", ContentTreeFixture::bytes(40000, 1),
                                 QDateTime(QDate(2020, 6, 1), QTime(12, 0))));
        // Slow files, so the download is still running when the button is tapped.
        QVERIFY(f.startServer({"--fault-stall", "5000:/app/2014/f*"}));
        // Declared after the fixture, so it is destroyed before it and the global pointer is reset
        // while the manager still exists.
        UpdaterInstalled installed(f.manager());
        // A check was just made, so only a forced one goes out.
        f.setLastUpdate(Clock::now());
        if (downloading) {
            // The first check has to be forced as well, because the last update was just set to
            // now.
            f.manager()->checkForUpdate(true);
            // The comparison must be answered before the files can start; the alert tells that an
            // update was found.
            QVERIFY(f.sendComparison() && f.waitForEvent(UpdaterEvent::UPDATE_ALERT));
            f.manager()->startFilesUpdate();
            QVERIFY(f.manager()->updating());
        }
        Stage stage(QSize(1024, 768));
        stage.setTickerRunning(false);
        stage.createView()->show();
        auto *page = new InfoPanel;
        page->setParentItem(stage.root());
        QCoreApplication::processEvents();
        // The button reflects the updater's state when the page appears: it is unusable while
        // content is downloading.
        QCOMPARE(page->updateButton()->isUsable(), !downloading);

        // The preparation may have raised a check of its own, which must not be taken for the
        // button's.
        f.events().clear();
        // For the same reason only log entries after this point count as requests made by the tap.
        const qsizetype logStart = f.process().accessLog().size();
        const auto asked = [&f, logStart] {
            return f.process().accessLog().mid(logStart).contains("GET /metadata.json");
        };
        InfoButton *button = page->updateButton();
        ScriptCommands::tap(stage.view(),
                            inView(stage.view(), button, button->boundingRect().center()));
        if (downloading) {
            // Nothing is expected, so there is no event to wait for; the pause gives an unwanted
            // check time to show itself.
            QTest::qWait(300);
            QVERIFY(!f.events().contains(UpdaterEvent::UPDATE_CHECKING));
            QVERIFY(!asked());
            QVERIFY(f.manager()->updating());
        } else {
            QVERIFY(f.waitForEvent(UpdaterEvent::UPDATE_CHECKING));
            // The request travels to a separate server process, so its log is polled.
            QTRY_VERIFY(asked());
        }
        // The page goes before the stage and the updater it refers to.
        delete page;
    }

    void scanButtonGoesToTheScanScreen()
    {
        InfoScreen screen;
        // The real scan screen is not needed; a state with an empty action is enough to see where
        // the button leads.
        NavManager::STATE_MACHINE()->addState(Constants::PANEL_SCAN, [] {}, {"*"});
        QVERIFY(screen.show({}));
        QVERIFY(InfoFixture::tap(screen.view, screen.page->scanButton()));
        QCOMPARE(NavManager::STATE_MACHINE()->state(), Constants::PANEL_SCAN);
    }

    void rebuildsAfterADatabaseUpdateFromTheNewestRows()
    {
        InfoScreen screen;
        QVERIFY(screen.show({{"Old one", InfoFixture::encoded("<p>Old</p>")},
                             {"Old two", InfoFixture::encoded("<p>Old two</p>")}}));
        // Selects the second topic, so that the return to the first after the rebuild is visible.
        QVERIFY(InfoFixture::tap(screen.view, screen.page->links().at(1)));

        QSignalSpy built(screen.page, &InfoPanel::sectionsBuilt);
        Database::executeSQL("DELETE FROM info");
        Database::executeSQL(
            "INSERT INTO info (topic, copy) VALUES ('New one', '&lt;p&gt;New&lt;/p&gt;')");
        UpdaterEvent::raise(UpdaterEvent::DATABASE_UPDATE);
        // Placed between the two updates: a page built from the rows of the first one alone would
        // lack this topic.
        Database::executeSQL("INSERT INTO info (topic, copy) VALUES ('New two', 'Two')");
        UpdaterEvent::raise(UpdaterEvent::DATABASE_UPDATE);
        QVERIFY(Database::waitForIdle());
        // Two updates in a row build once, from the newer rows.
        QCOMPARE(built.count(), 1);
        QCOMPARE(topics(screen.page), (QStringList{"New one", "New two"}));
        QVERIFY(screen.page->links().first()->isSelected());
        QCOMPARE(screen.page->contentText()->toPlainText(), QString("New"));

        // Other updater events leave the page alone.
        UpdaterEvent::raise(UpdaterEvent::UPDATE_COMPLETED);
        // The queue has to run dry before the count means anything, since a wrong rebuild would
        // arrive later.
        QVERIFY(Database::waitForIdle());
        QCOMPARE(built.count(), 1);
    }

    void aPageNeverShownLoadsNothing()
    {
        CatalogueFixture fixture;
        InfoFixture::writeDatabase(fixture, {{"Topic", "Copy"}});
        QVERIFY(fixture.openDatabase());
        // Never given a parent item, so it is on no stage. Even an update event must not make it
        // query the database.
        InfoPanel page;
        QSignalSpy built(&page, &InfoPanel::sectionsBuilt);
        UpdaterEvent::raise(UpdaterEvent::DATABASE_UPDATE);
        QVERIFY(Database::waitForIdle());
        QVERIFY(!page.isLoaded());
        QCOMPARE(built.count(), 0);
    }

    void theDrawerShowsTheRegisteredPages()
    {
        CatalogueFixture fixture;
        InfoFixture::writeDatabase(fixture, {{"Topic", "Copy"}}, {{"Sales", "tel:+1555", 1}});
        QVERIFY(fixture.openDatabase());
        // The state machine must know both states before the drawer can be sent to them.
        for (const QString &state : {Constants::PANEL_INFO, Constants::PANEL_CONTACT})
            NavManager::STATE_MACHINE()->addState(state, [] {}, {"*"});
        // The drawer gets its pages through these creators, so they are registered before it
        // exists and before the first change of state.
        ScreenFactory::registerCreator(ScreenFactory::Kind::InfoPage, [] { return new InfoPanel; });
        ScreenFactory::registerCreator(ScreenFactory::Kind::ContactPage,
                                       [] { return new ContactPanel; });
        Stage stage(QSize(1024, 768));
        stage.setTickerRunning(false);
        auto *drawer = new SidePanel(stage.root());
        NavManager::STATE_MACHINE()->changeState(Constants::PANEL_INFO);
        // The cast gives null when the drawer shows a page of another type, which the check below
        // reports.
        auto *info = qobject_cast<InfoPanel *>(drawer->currentPage());
        QVERIFY(info);
        QTRY_VERIFY(info->isLoaded());
        NavManager::STATE_MACHINE()->changeState(Constants::PANEL_CONTACT);
        auto *contact = qobject_cast<ContactPanel *>(drawer->currentPage());
        QVERIFY(contact);
        QTRY_COMPARE(contact->entries().size(), 1);
        // Back to info: the same page, as it was.
        NavManager::STATE_MACHINE()->changeState(Constants::PANEL_INFO);
        // Compares the pointers, so a new page with equal content would not pass.
        QCOMPARE(drawer->currentPage(), info);
        // The drawer goes while its stage still exists; the creators are global and are cleared so
        // that they do not outlast the test.
        delete drawer;
        ScreenFactory::clear();
    }
};

QTEST_MAIN(TestInfoPanel)
#include "tst_infopanel.moc"
