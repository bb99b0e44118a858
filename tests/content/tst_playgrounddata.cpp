/*
 * Tests loading one design into the static playground record, with a catalogue written to a fresh
 * SQLite file for each run. loadPlaygroundData returns a job at once and its queries are answered
 * later, so the record's contents are read after Database::waitForIdle() or the job's own signal.
 * An outcome can show in three places: a data store announcement, loadFailed from the shared
 * events object, and the job's finished signal. The tests hold these against each other for good,
 * failing, overlapping and repeated loads.
 */
#include "contentfixture.h"
#include "support/sqlitefiles.h"

#include "content/database.h"
#include "content/playgrounddata.h"
#include "content/playgrounddataevents.h"
#include "content/playgroundloadjob.h"
#include "core/datastore.h"
#include "core/datastoreevent.h"
#include "platform/securestore.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Notes, at each announcement, the design the record then describes.
class RecordListener : public QObject
{
public:
    // Listens to this one key from construction on, so a test must create its listener before the
    // load it wants to observe.
    RecordListener() { DataStore::addDataListener(this, PlaygroundData::DATA_KEY); }

    // One entry per announcement in order of arrival, so the size counts announcements and the
    // text shows what the record held at that moment.
    QStringList seen;

    bool event(QEvent *e) override
    {
        // The type test has to come first: the cast is valid only for a DataStoreEvent, and &&
        // stops before it for other events.
        if (DataStoreEvent::is(e) &&
            static_cast<DataStoreEvent *>(e)->variable() == PlaygroundData::DATA_KEY) {
            // Reads the getters during delivery, not afterwards, which shows that the record is
            // already filled when it is announced. Design 1002 gives "1002 Meadow media=0
            // components=0".
            seen << QStringLiteral("%1 %2 media=%3 components=%4")
                        .arg(PlaygroundData::design_id(), PlaygroundData::design_title())
                        .arg(PlaygroundData::media().size())
                        .arg(PlaygroundData::components().size());
            return true;
        }
        // Other events still need QObject's own handling, for instance deferred deletion and
        // queued calls.
        return QObject::event(e);
    }
};

// Keeps one value per row in row order. A row without the field gives an empty string, so it shows
// up as a mismatch instead of shortening the list.
QStringList column(const QVariantList &rows, const QString &name)
{
    QStringList values;
    for (const QVariant &row : rows)
        values << row.toMap().value(name).toString();
    return values;
}

} // namespace

class TestPlaygroundData : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void completeLoadFillsEveryField();
    void designWithoutExtrasCompletesWithEmptyLists();
    void failedLoadKeepsThePreviousRecord_data();
    void failedLoadKeepsThePreviousRecord();
    void failingFirstLoadAnnouncesNothing_data();
    void failingFirstLoadAnnouncesNothing();
    void loadJobEndsOnceAfterTheCall();
    void coloursAreQueriedOncePerRun();
    void supersededLoadsReportNothing_data();
    void supersededLoadsReportNothing();
    void everyCompletedLoadNotifies();

private:
    // Qt Test calls init() and cleanup() around each data row as well, so a table dropped for one
    // row is back for the next.
    std::unique_ptr<ContentFixture> _f;
};

void TestPlaygroundData::init()
{
    _f = std::make_unique<ContentFixture>();
    // The tests below query without an opening step of their own, so the packaged file must be in
    // place before they start.
    SqliteFiles::create(_f->packagedDb(), ContentFixture::catalogueScript());
}

void TestPlaygroundData::cleanup()
{
    _f.reset();
}

void TestPlaygroundData::completeLoadFillsEveryField()
{
    RecordListener listener;
    PlaygroundData::loadPlaygroundData("1001", 4, true);
    // Index and transition are set by the call itself, hence the check before waiting; the fields
    // checked further down need the queries' answers.
    QCOMPARE(PlaygroundData::index(), 4u);
    QVERIFY(PlaygroundData::useTransition());
    QVERIFY(Database::waitForIdle());
    QCOMPARE(listener.seen.size(), 1);
    // The store holds only the token object under the key. The values themselves are read through
    // the static getters.
    QCOMPARE(DataStore::get(PlaygroundData::DATA_KEY).value<QObject *>(), PlaygroundData::token());

    QCOMPARE(PlaygroundData::design_id(), QStringLiteral("1001"));
    QCOMPARE(PlaygroundData::design_title(), QStringLiteral("Harbour & Hill Park"));
    QCOMPARE(PlaygroundData::design_type(), QStringLiteral("Custom"));
    QCOMPARE(PlaygroundData::system_type(), QStringLiteral("Rope & Net"));
    QCOMPARE(PlaygroundData::minimum_area(), QString::fromUtf8("40 \xC3\x97 30 ft"));
    QCOMPARE(PlaygroundData::max_fall_height(), QStringLiteral("8'"));
    QCOMPARE(PlaygroundData::story(), QString::fromUtf8("A story \xE2\x80\x9Ctold\xE2\x80\x9D."));
    QCOMPARE(PlaygroundData::price_approx(), 125000);
    QCOMPARE(PlaygroundData::ipema_csa(), QStringLiteral("IPEMA"));
    QCOMPARE(PlaygroundData::share_url(), QStringLiteral("http://x/1001"));
    QCOMPARE(PlaygroundData::thumbnail_url(), QStringLiteral("/app/2014/1001/tile.jpg"));
    QCOMPARE(PlaygroundData::full_background_url(), QStringLiteral("/app/2014/1001/bg.jpg"));
    QCOMPARE(PlaygroundData::location(), QStringLiteral("Lakeside, Ontario"));
    QCOMPARE(PlaygroundData::age_range_formatted(), QStringLiteral("2-5 Years\n5-12 Years"));
    // Comparing whole lists also fixes the order of the rows, not just their presence.
    QCOMPARE(column(PlaygroundData::media(), "media_type"), QStringList({"video", "photo", "2d"}));
    QCOMPARE(column(PlaygroundData::components(), "component"),
             QStringList({"Spiral slide", "Rock wall", "Net"}));
    QCOMPARE(column(PlaygroundData::related(), "title"), QStringList{"2001~Tower"});
    // Colour names are keyed with underscores in place of spaces, and the hex values carry no
    // leading #.
    const QHash<QString, QString> colours = PlaygroundData::colorTable();
    QCOMPARE(colours.size(), 2);
    QCOMPARE(colours.value("Forest_Green"), QStringLiteral("228B22"));
    QCOMPARE(colours.value("Sky_Blue"), QStringLiteral("87CEEB"));
}

void TestPlaygroundData::designWithoutExtrasCompletesWithEmptyLists()
{
    RecordListener listener;
    PlaygroundData::loadPlaygroundData("1002", 0);
    QVERIFY(Database::waitForIdle());
    QCOMPARE(listener.seen, QStringList{"1002 Meadow media=0 components=0"});
    QVERIFY(!PlaygroundData::useTransition());
    QVERIFY(PlaygroundData::related().isEmpty());
    // NULL system type and story read as empty; a featured design reports its type.
    QCOMPARE(PlaygroundData::system_type(), QStringLiteral("Featured"));
    QCOMPARE(PlaygroundData::story(), QString());
    // An empty and a null QString compare equal, so the line above cannot tell them apart; this
    // check can.
    QVERIFY(!PlaygroundData::story().isNull());
    QCOMPARE(PlaygroundData::location(), QStringLiteral("Bath, UK"));
    QCOMPARE(PlaygroundData::disclaimer(), QStringLiteral("Colours may vary."));
    QCOMPARE(PlaygroundData::price_approx(), 0);
    QCOMPARE(PlaygroundData::age_range_formatted(), QStringLiteral("6-23 Months"));
}

void TestPlaygroundData::failedLoadKeepsThePreviousRecord_data()
{
    QTest::addColumn<QString>("designId");
    QTest::addColumn<QString>("setupSql");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("no such design")
        << "9999"
        << "" << int(PlaygroundLoadJob::NoSuchDesign) << "there is no design 9999";
    QTest::newRow("no Default media row")
        << "1003"
        << "" << int(PlaygroundLoadJob::NoDefaultMedia) << "design 1003 has no 'Default' media row";
    // The id must be compared as one whole value. Were it pasted into the SQL text, its quote
    // would end the literal and the OR would match every design, giving a different outcome from
    // NoSuchDesign.
    QTest::newRow("id that looks like SQL")
        << "1001' OR '1'='1"
        << "" << int(PlaygroundLoadJob::NoSuchDesign) << "there is no design";
    // Design 1001 itself exists, so the load gets past the design lookup and fails on the dropped
    // table.
    QTest::newRow("failing query") << "1001"
                                   << "DROP TABLE components" << int(PlaygroundLoadJob::QueryFailed)
                                   << "the components query of design 1001 failed";
}

void TestPlaygroundData::failedLoadKeepsThePreviousRecord()
{
    QFETCH(QString, designId);
    QFETCH(QString, setupSql);
    QFETCH(int, error);
    QFETCH(QString, text);
    RecordListener listener;
    // The first load of 1002 provides the record that must survive. The setup SQL runs only after
    // that load has ended, so just the second load meets the damage.
    QSignalSpy failed(PlaygroundData::events(), &PlaygroundDataEvents::loadFailed);
    PlaygroundData::loadPlaygroundData("1002", 0);
    QVERIFY(Database::waitForIdle());
    if (!setupSql.isEmpty())
        Database::executeSQL(setupSql);

    // Must precede the load. Qt Test also fails the test if an announced message never appears, so
    // this checks that the warning is written.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("playground record not loaded"));
    PlaygroundLoadJob *job = PlaygroundData::loadPlaygroundData(designId, 1);
    // The job would otherwise delete itself after reporting, and its error is read below. In
    // return the test owns it and deletes it at the end.
    job->setAutoDelete(false);
    QSignalSpy finished(job, &ContentJob::finished);
    QVERIFY(PlaygroundData::isLoading());
    QVERIFY(Database::waitForIdle());

    // The load has ended: nothing is loading, the case study hears of the failure.
    QVERIFY(!PlaygroundData::isLoading());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(job->error(), error);
    QVERIFY2(job->errorText().contains(text), qPrintable(job->errorText()));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(0).toString(), designId);
    QCOMPARE(failed.first().at(1).toString(), job->errorText());
    // Nothing was announced, and the previous design stays readable.
    QCOMPARE(listener.seen, QStringList{"1002 Meadow media=0 components=0"});
    QCOMPARE(PlaygroundData::design_id(), QStringLiteral("1002"));
    QCOMPARE(PlaygroundData::disclaimer(), QStringLiteral("Colours may vary."));
    // The index belongs to the latest request and stays at 1 even though the record still
    // describes 1002.
    QCOMPARE(PlaygroundData::index(), 1u);
    delete job;

    // The next good load still completes.
    if (setupSql.isEmpty()) {
        // Skipped for the row that dropped components, since that table would make this load fail
        // too. The listener then has two entries, one for 1002 and one for 1001.
        PlaygroundData::loadPlaygroundData("1001", 2);
        QVERIFY(Database::waitForIdle());
        QCOMPARE(PlaygroundData::design_id(), QStringLiteral("1001"));
        QCOMPARE(listener.seen.size(), 2);
    }
}

void TestPlaygroundData::failingFirstLoadAnnouncesNothing_data()
{
    // The table name serves twice: it is dropped before the load, and it must appear in the error
    // text.
    QTest::addColumn<QString>("dropped");
    QTest::newRow("related items") << "yml";
    QTest::newRow("colour chart") << "colors";
    QTest::newRow("design table") << "case_studies";
}

void TestPlaygroundData::failingFirstLoadAnnouncesNothing()
{
    QFETCH(QString, dropped);
    RecordListener listener;
    QSignalSpy failed(PlaygroundData::events(), &PlaygroundDataEvents::loadFailed);
    // Issued ahead of the load, so the load's queries find the table gone.
    Database::executeSQL("DROP TABLE " + dropped);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("query of design 1001 failed"));
    PlaygroundData::loadPlaygroundData("1001", 0);
    QVERIFY(Database::waitForIdle());
    QVERIFY(listener.seen.isEmpty());
    QVERIFY(!PlaygroundData::isLoading());
    QCOMPARE(failed.count(), 1);
    QVERIFY2(failed.first().at(1).toString().contains(dropped),
             qPrintable(failed.first().at(1).toString()));
    // With no earlier design to keep, the record stays empty and is not left partly filled.
    QCOMPARE(PlaygroundData::design_id(), QString());
}

void TestPlaygroundData::loadJobEndsOnceAfterTheCall()
{
    PlaygroundLoadJob *job = PlaygroundData::loadPlaygroundData("1001", 0);
    QSignalSpy finished(job, &ContentJob::finished);
    QSignalSpy destroyed(job, &QObject::destroyed);
    bool recordCurrent = false;
    // The lambda runs while the signal is being emitted, so it captures the state a caller would
    // see there. Checking after the wait would not prove that order.
    QObject::connect(job, &ContentJob::finished, [&](ContentJob *j) {
        // The record is current by the time the caller hears the job end.
        recordCurrent = j->error() == ContentJob::NoError &&
                        PlaygroundData::design_id() == QLatin1String("1001") &&
                        !PlaygroundData::isLoading();
    });
    // Still zero here: the call never reports before returning, which gives callers time to
    // connect to the job.
    QCOMPARE(finished.count(), 0);
    QVERIFY(finished.wait(5000));
    QVERIFY(recordCurrent);
    QVERIFY(destroyed.wait(1000)); // a job deletes itself once it has reported
    QCOMPARE(finished.count(), 1);
}

void TestPlaygroundData::coloursAreQueriedOncePerRun()
{
    RecordListener listener;
    PlaygroundData::loadPlaygroundData("1001", 0);
    QVERIFY(Database::waitForIdle());
    // A colour added behind the record's back is not seen: the chart is not read again.
    bool changed = false;
    // The callback confirms that one row really was added. Without it, an insert that failed would
    // also leave the colour table at two entries and the test would prove nothing.
    Database::executeSQL("INSERT INTO colors (color_name, hex) VALUES ('Sunny Yellow', 'FFD700')",
                         [&](const SQLResult &r) { changed = r.rowsAffected == 1; });
    PlaygroundData::loadPlaygroundData("1002", 1);
    QVERIFY(Database::waitForIdle());
    QVERIFY(changed);
    QCOMPARE(listener.seen.size(), 2);
    QCOMPARE(PlaygroundData::design_id(), QStringLiteral("1002"));
    QCOMPARE(PlaygroundData::colorTable().size(), 2);
    QVERIFY(!PlaygroundData::colorTable().contains("Sunny_Yellow"));
}

void TestPlaygroundData::supersededLoadsReportNothing_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("announced");
    QTest::addColumn<QStringList>("failures");
    QTest::newRow("good, then good")
        << "1001"
        << "1002" << QStringList{"1002 Meadow media=0 components=0"} << QStringList{};
    QTest::newRow("good, then missing") << "1001"
                                        << "9999" << QStringList{} << QStringList{"9999"};
    QTest::newRow("missing, then good")
        << "9999"
        << "1002" << QStringList{"1002 Meadow media=0 components=0"} << QStringList{};
    // Even with equal ids the earlier job is replaced, so one announcement is expected and not
    // two.
    QTest::newRow("same design twice")
        << "1001"
        << "1001" << QStringList{"1001 Harbour & Hill Park media=3 components=3"} << QStringList{};
}

void TestPlaygroundData::supersededLoadsReportNothing()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QStringList, announced);
    QFETCH(QStringList, failures);
    RecordListener listener;
    QSignalSpy failed(PlaygroundData::events(), &PlaygroundDataEvents::loadFailed);
    // Registered only when a failure is expected, because an ignored message that never comes
    // would fail the test.
    if (!failures.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("playground record not loaded"));
    // Paging quickly: the first load's answers are still queued when the second starts.
    PlaygroundLoadJob *earlier = PlaygroundData::loadPlaygroundData(first, 0, true);
    // Set before any waiting, so that the job is still there when its error is read.
    earlier->setAutoDelete(false);
    QSignalSpy earlierFinished(earlier, &ContentJob::finished);
    PlaygroundData::loadPlaygroundData(second, 1, true);
    QVERIFY(PlaygroundData::isLoading());
    QVERIFY(Database::waitForIdle());

    // The replaced job still ends exactly once for whoever holds it, with Abandoned. It adds
    // nothing to loadFailed or to the announcements, even when its own design is missing.
    QCOMPARE(earlierFinished.count(), 1);
    QCOMPARE(earlier->error(), int(ContentJob::Abandoned));
    QVERIFY2(earlier->errorText().contains("superseded"), qPrintable(earlier->errorText()));
    QVERIFY(!PlaygroundData::isLoading());
    QCOMPARE(listener.seen, announced);
    QStringList failedIds;
    for (const QList<QVariant> &args : failed)
        failedIds << args.at(0).toString();
    QCOMPARE(failedIds, failures);
    QCOMPARE(PlaygroundData::index(), 1u);
    // The colour chart is read once the latest load completes, whoever asked first.
    QCOMPARE(PlaygroundData::colorTable().size(), announced.isEmpty() ? 0 : 2);
    delete earlier;
}

void TestPlaygroundData::everyCompletedLoadNotifies()
{
    RecordListener listener;
    PlaygroundData::loadPlaygroundData("1001", 2);
    QVERIFY(Database::waitForIdle());
    // Same design and same index on purpose: if unchanged data were not announced again, only one
    // entry would be seen.
    PlaygroundData::loadPlaygroundData("1001", 2);
    QVERIFY(Database::waitForIdle());
    QCOMPARE(listener.seen.size(), 2);
    QCOMPARE(listener.seen.at(0), listener.seen.at(1));
}

// Creates a QCoreApplication, which supplies the event loop that queued answers need without
// requiring a display. The moc include that follows is needed because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPlaygroundData)
#include "tst_playgrounddata.moc"
