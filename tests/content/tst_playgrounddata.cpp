#include "contentfixture.h"
#include "support/sqlitefiles.h"

#include "content/database.h"
#include "content/playgrounddata.h"
#include "platform/securestore.h"
#include "core/datastore.h"
#include "core/datastoreevent.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Notes, at each announcement, the design the record then describes.
class RecordListener : public QObject
{
public:
    RecordListener() { DataStore::addDataListener(this, PlaygroundData::DATA_KEY); }

    QStringList seen;

    bool event(QEvent *e) override
    {
        if (DataStoreEvent::is(e) &&
            static_cast<DataStoreEvent *>(e)->variable() == PlaygroundData::DATA_KEY) {
            seen << QStringLiteral("%1 %2 media=%3 components=%4")
                        .arg(PlaygroundData::design_id(), PlaygroundData::design_title())
                        .arg(PlaygroundData::media().size())
                        .arg(PlaygroundData::components().size());
            return true;
        }
        return QObject::event(e);
    }
};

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
    void incompleteLoadsAnnounceNothing_data();
    void incompleteLoadsAnnounceNothing();
    void failingQueryAnnouncesNothing();
    void coloursAreQueriedOncePerRun();
    void staleAnswersAreIgnored();
    void everyCompletedLoadNotifies();

private:
    std::unique_ptr<ContentFixture> _f;
};

void TestPlaygroundData::init()
{
    _f = std::make_unique<ContentFixture>();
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
    QCOMPARE(PlaygroundData::index(), 4u);
    QVERIFY(PlaygroundData::useTransition());
    QVERIFY(Database::waitForIdle());
    QCOMPARE(listener.seen.size(), 1);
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
    QCOMPARE(column(PlaygroundData::media(), "media_type"), QStringList({"video", "photo", "2d"}));
    QCOMPARE(column(PlaygroundData::components(), "component"),
             QStringList({"Spiral slide", "Rock wall", "Net"}));
    QCOMPARE(column(PlaygroundData::related(), "title"), QStringList{"2001~Tower"});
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
    QVERIFY(!PlaygroundData::story().isNull());
    QCOMPARE(PlaygroundData::location(), QStringLiteral("Bath, UK"));
    QCOMPARE(PlaygroundData::disclaimer(), QStringLiteral("Colours may vary."));
    QCOMPARE(PlaygroundData::price_approx(), 0);
    QCOMPARE(PlaygroundData::age_range_formatted(), QStringLiteral("6-23 Months"));
}

void TestPlaygroundData::incompleteLoadsAnnounceNothing_data()
{
    QTest::addColumn<QString>("designId");
    QTest::newRow("no such design") << "9999";
    QTest::newRow("no Default media row") << "1003";
    QTest::newRow("id that looks like SQL") << "1001' OR '1'='1";
}

void TestPlaygroundData::incompleteLoadsAnnounceNothing()
{
    QFETCH(QString, designId);
    RecordListener listener;
    PlaygroundData::loadPlaygroundData("1001", 0);
    QVERIFY(Database::waitForIdle());
    PlaygroundData::loadPlaygroundData(designId, 1);
    QVERIFY(Database::waitForIdle());
    QCOMPARE(listener.seen.size(), 1);
    // The previous design stays readable.
    QCOMPARE(PlaygroundData::design_id(), QStringLiteral("1001"));
    QCOMPARE(PlaygroundData::media().size(), 3);
    QCOMPARE(PlaygroundData::index(), 1u);
}

void TestPlaygroundData::failingQueryAnnouncesNothing()
{
    RecordListener listener;
    Database::executeSQL("DROP TABLE yml");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("related query failed"));
    PlaygroundData::loadPlaygroundData("1001", 0);
    QVERIFY(Database::waitForIdle());
    QVERIFY(listener.seen.isEmpty());
    QCOMPARE(PlaygroundData::design_id(), QString());
}

void TestPlaygroundData::coloursAreQueriedOncePerRun()
{
    RecordListener listener;
    PlaygroundData::loadPlaygroundData("1001", 0);
    QVERIFY(Database::waitForIdle());
    // A colour added behind the record's back is not seen: the chart is not read again.
    bool changed = false;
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

void TestPlaygroundData::staleAnswersAreIgnored()
{
    RecordListener listener;
    // Paging quickly: the first load's answers are still queued when the second starts.
    PlaygroundData::loadPlaygroundData("1001", 0, true);
    PlaygroundData::loadPlaygroundData("1002", 1, true);
    QVERIFY(PlaygroundData::isLoading());
    QVERIFY(Database::waitForIdle());
    QCOMPARE(listener.seen, QStringList{"1002 Meadow media=0 components=0"});
    QCOMPARE(PlaygroundData::index(), 1u);
    // The colour chart asked for by the first load still serves the second.
    QCOMPARE(PlaygroundData::colorTable().size(), 2);

    // And the other way round, after a completed load.
    PlaygroundData::loadPlaygroundData("1002", 1);
    PlaygroundData::loadPlaygroundData("1001", 0);
    QVERIFY(Database::waitForIdle());
    QCOMPARE(listener.seen.last(), QStringLiteral("1001 Harbour & Hill Park media=3 components=3"));
    QCOMPARE(listener.seen.size(), 2);
}

void TestPlaygroundData::everyCompletedLoadNotifies()
{
    RecordListener listener;
    PlaygroundData::loadPlaygroundData("1001", 2);
    QVERIFY(Database::waitForIdle());
    PlaygroundData::loadPlaygroundData("1001", 2);
    QVERIFY(Database::waitForIdle());
    QCOMPARE(listener.seen.size(), 2);
    QCOMPARE(listener.seen.at(0), listener.seen.at(1));
}

QTEST_GUILESS_MAIN(TestPlaygroundData)
#include "tst_playgrounddata.moc"
