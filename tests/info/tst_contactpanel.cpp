// The contact page on real catalogue databases: the order of its entries, a tap that is
// reported to the analytics collector on 127.0.0.1 and then opened, links that are not
// opened, labels from hostile markup, an empty table and rebuilds.

#include "analyticsfixture.h"
#include "infofixture.h"

#include "analytics/analyticstracker.h"
#include "artwork/artwork.h"
#include "content/database.h"
#include "core/scriptcommands.h"
#include "info/contactpagelink.h"
#include "info/contactpanel.h"
#include "platform/stage.h"
#include "platform/systemservices.h"
#include "support/testsandbox.h"
#include "update/updaterevent.h"

#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>

namespace {

// The contact page on a stage of its own, on the sandbox's catalogue.
struct ContactScreen
{
    Stage stage{QSize(1024, 768)};
    QGraphicsView *view = nullptr;
    ContactPanel *page = nullptr;

    // Writes the rows before the database is opened, then waits up to ten seconds for the page's
    // entries. False means that the database did not open or that the entries were not built in
    // time.
    bool show(const TestSandbox &sandbox, const QList<ContactRow> &rows)
    {
        InfoFixture::writeDatabase(sandbox, {}, rows);
        stage.setTickerRunning(false);
        view = stage.createView();
        view->show();
        if (!sandbox.openDatabase())
            return false;
        page = new ContactPanel;
        // The spy has to exist before the page joins the stage, or the signal could be missed.
        // wait() only counts signals that arrive while it runs, so the entries must be built from
        // the event loop, not inside setParentItem().
        QSignalSpy built(page, &ContactPanel::entriesBuilt);
        page->setParentItem(stage.root());
        return built.wait(10000);
    }
    QStringList labels() const
    {
        QStringList list;
        for (ContactPageLink *entry : page->entries())
            list << entry->labelText();
        return list;
    }
    // A finger on the entry's centre, whatever takes it.
    void tap(ContactPageLink *entry)
    {
        ScriptCommands::tap(view,
                            view->mapFromScene(entry->mapToScene(entry->boundingRect().center())));
    }
    // The body runs before the members are destroyed, so the page goes while its stage still
    // exists. When show() gave up early, page is null and the delete does nothing.
    ~ContactScreen() { delete page; }
};

} // namespace

class TestContactPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Artwork::loadFonts();
        // In this mode the tests read the addresses handed to the system back from opened().
        SystemServices::instance()->setMode(SystemServices::Mode::Record);
    }
    // The services object is shared by all tests here, so addresses from an earlier test would
    // otherwise count in the next.
    void init() { SystemServices::instance()->clearOpened(); }

    void entriesFollowTheirPositionsAsNumbers_data()
    {
        QTest::addColumn<QVariantList>("positions");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("stored 3, 1, 2") << QVariantList{3, 1, 2} << QStringList{"1", "2", "3"};
        // Sorted as text these would come out as 10, 2, 9; the expected order shows that text
        // positions are compared by value.
        QTest::newRow("positions stored as text")
            << QVariantList{"10", "9", "2"} << QStringList{"2", "9", "10"};
        // Rows 0 and 2 share position 2 and row 1 comes first, so the expected order of rows is 1,
        // 0, 2.
        QTest::newRow("equal positions keep the stored order")
            << QVariantList{2, 1, 2} << QStringList{"1", "2", "2"};
    }
    void entriesFollowTheirPositionsAsNumbers()
    {
        QFETCH(QVariantList, positions);
        QFETCH(QStringList, labels);
        TestSandbox sandbox;
        QList<ContactRow> rows;
        // The label repeats the position and the address carries the row's index, so entries with
        // equal labels can still be told apart.
        for (int i = 0; i < positions.size(); ++i)
            rows.append({positions.at(i).toString(), "https://example.com/" + QString::number(i),
                         positions.at(i)});
        ContactScreen screen;
        QVERIFY(screen.show(sandbox, rows));
        QCOMPARE(screen.labels(), labels);
        // Right-aligned in one column.
        const QList<ContactPageLink *> entries = screen.page->entries();
        for (ContactPageLink *entry : entries)
            QCOMPARE(entry->mapRectToScene(entry->boundingRect()).right(),
                     entries.first()->mapRectToScene(entries.first()->boundingRect()).right());
        // Of two entries at one position, the one stored first comes first.
        if (labels.at(1) == labels.at(2))
            QCOMPARE(entries.at(1)->url(), QString("https://example.com/0"));
    }

    void aTapIsReportedAndThenOpened()
    {
        AnalyticsFixture analytics;
        QVERIFY(analytics.start());
        ContactScreen screen;
        QVERIFY(
            screen.show(analytics.sandbox(),
                        {{"<b>Find a</b> Representative", "https://example.com/find-a-rep", 1},
                         {"E-mail <b>Sales</b>", "mailto:sales@example.com", 2},
                         {"<b>Customer Service</b><br/>1-800-555-0142", "tel:+18005550142", 3}}));
        const QList<ContactPageLink *> entries = screen.page->entries();
        QCOMPARE(entries.size(), 3);

        // Stays at -1 if nothing is ever opened, which the comparison with 3 then catches.
        int queuedWhenOpened = -1;
        // Each opening overwrites the count, so the last one decides. With the hit queued first,
        // the third opening sees 3; with the order reversed it would see only 2.
        const auto connection = QObject::connect(
            SystemServices::instance(), &SystemServices::urlOpened,
            [&queuedWhenOpened] { queuedWhenOpened = AnalyticsFixture::queued(); });
        for (ContactPageLink *entry : entries) {
            QVERIFY(entry->isOpenable());
            QVERIFY(InfoFixture::tap(screen.view, entry));
        }
        // The lambda refers to a local variable and has no receiver object that would end the
        // connection, so it is cut by its handle.
        QObject::disconnect(connection);
        QCOMPARE(SystemServices::instance()->opened(),
                 (QList<QUrl>{QUrl("https://example.com/find-a-rep"),
                              QUrl("mailto:sales@example.com"), QUrl("tel:+18005550142")}));
        // The hit was made before the address went to the system.
        QCOMPARE(queuedWhenOpened, 3);

        // Nothing has been sent up to here, which is why the queue could be counted; now the three
        // hits go out and the collector is polled until it has them.
        AnalyticsTracker::forceDispatchHits();
        QTRY_COMPARE(analytics.collector().accepted().size(), 3);
        // The action is the label's plain text in lower case with dashes for spaces. A line break
        // adds no dash, hence "service1-800".
        QCOMPARE(analytics.collector().acceptedField("ea"),
                 (QStringList{"find-a-representative-click", "e-mail-sales-click",
                              "customer-service1-800-555-0142-click"}));
    }

    void linksOfOtherSchemesAreNotOpened_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("javascript") << "javascript:alert(document.cookie)";
        // Covers a check that compares the scheme without trimming it or ignoring its case.
        QTest::newRow("javascript in capitals, behind spaces") << "  JAVASCRIPT:alert(1)";
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("relative") << "/find-a-rep";
        QTest::newRow("empty") << "";
    }
    void linksOfOtherSchemesAreNotOpened()
    {
        QFETCH(QString, url);
        TestSandbox sandbox;
        ContactScreen screen;
        QVERIFY(screen.show(sandbox, {{"Sales", url, 1}, {"Web", "https://example.com", 2}}));
        ContactPageLink *entry = screen.page->entries().first();
        QVERIFY(!entry->isOpenable());
        QCOMPARE(entry->labelText(), QString("Sales"));
        // Both ways in are tried, the finger and the direct call, so the refusal cannot rest on
        // the tap handling alone.
        screen.tap(entry);
        screen.page->openEntry(entry);
        QVERIFY(SystemServices::instance()->opened().isEmpty());
        // The other entry still opens.
        screen.tap(screen.page->entries().at(1));
        QCOMPARE(SystemServices::instance()->opened(), QList<QUrl>{QUrl("https://example.com")});
    }

    void labelsAreSanitised()
    {
        TestSandbox sandbox;
        ContactScreen screen;
        // The script goes with its content, the picture leaves nothing, and the table is reduced
        // to its cell text, whose leading space separates the two words.
        QVERIFY(screen.show(sandbox, {{"<script>steal()</script><b>Sales</b><img src=x "
                                       "onerror=alert(1)><table><tr><td> Office</td></tr></table>",
                                       "https://example.com", 1}}));
        QCOMPARE(screen.labels(), QStringList{"Sales Office"});
    }

    void anEmptyTableGivesAnEmptyPage()
    {
        TestSandbox sandbox;
        ContactScreen screen;
        // show() waits for entriesBuilt, so this also proves that the signal comes when there are
        // no rows.
        QVERIFY(screen.show(sandbox, {}));
        QVERIFY(screen.page->isLoaded());
        QVERIFY(screen.page->entries().isEmpty());
    }

    void rebuildsAfterADatabaseUpdate()
    {
        TestSandbox sandbox;
        ContactScreen screen;
        QVERIFY(screen.show(sandbox, {{"Old", "https://example.com/old", 1}}));
        QSignalSpy built(screen.page, &ContactPanel::entriesBuilt);
        // The new rows are inserted in the reverse of their positions, so the expected labels also
        // show that a rebuild sorts again.
        Database::executeSQL("DELETE FROM contact");
        Database::executeSQL("INSERT INTO contact (label, url, sort_order) VALUES "
                             "('New b', 'https://example.com/b', 2), ('New a', 'tel:1', 1)");
        UpdaterEvent::raise(UpdaterEvent::DATABASE_UPDATE);
        QVERIFY(built.wait(10000));
        QCOMPARE(screen.labels(), (QStringList{"New a", "New b"}));

        // A failed query keeps what is shown.
        Database::executeSQL("DROP TABLE contact");
        UpdaterEvent::raise(UpdaterEvent::DATABASE_UPDATE);
        // Waits for the database to finish instead of for a signal, so that the labels are
        // compared after the failing query has had its chance to change them.
        QVERIFY(Database::waitForIdle());
        QCOMPARE(screen.labels(), (QStringList{"New a", "New b"}));
    }
};

QTEST_MAIN(TestContactPanel)
#include "tst_contactpanel.moc"
