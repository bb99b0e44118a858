/*
 * Builds small content trees in temporary folders, has ContentInventory::list() read them and
 * checks the resulting map from folder name to file name to date text. list() adds to the map it
 * is given, so a test can start from an empty one or from a baseline. The options choose between
 * two sources of dates: a default date that the caller passes, or the files' own times. The stored
 * form is checked by a trip through toJson() and fromJson().
 */
#include "server/contenttreefixture.h"
#include "update/contentinventory.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using ContentInventory::Inventory;

// The inventory the device sends: dates as the server reads them, what is left out of a
// listing, the merge over the baseline and the stored form.
class TestContentInventory : public QObject
{
    Q_OBJECT

private slots:
    void dateTextHasNoSeconds();
    void androidFilesCarryTheDefaultDate_data();
    void androidFilesCarryTheDefaultDate();
    void desktopFilesCarryTheirLatestTime();
    void listingLeavesOutWhatIsNotContent();
    void listingGoesOnTopOfTheBaseline();
    void storedFormRoundTrips();
};

void TestContentInventory::dateTextHasNoSeconds()
{
    QCOMPARE(ContentInventory::dateText(ContentInventory::fixedDate()),
             QString("2016-03-11 00:00:00"));
    // 09:05:41 becomes 09:05:00: the seconds are cut, not rounded up to the next minute.
    const QDateTime time(QDate(2016, 7, 2), QTime(9, 5, 41), Qt::LocalTime);
    QCOMPARE(ContentInventory::dateText(time), QString("2016-07-02 09:05:00"));
    // The same moment given in UTC must read the same, so dateText() has to convert to local time
    // before it formats.
    QCOMPARE(ContentInventory::dateText(time.toUTC()), QString("2016-07-02 09:05:00"));
}

void TestContentInventory::androidFilesCarryTheDefaultDate_data()
{
    QTest::addColumn<QDateTime>("defaultDate");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no last update: the fixed date")
        << ContentInventory::fixedDate() << "2016-03-11 00:00:00";
    QTest::newRow("the last update")
        << QDateTime(QDate(2019, 12, 24), QTime(18, 30, 12), Qt::LocalTime)
        << "2019-12-24 18:30:00";
}

void TestContentInventory::androidFilesCarryTheDefaultDate()
{
    QFETCH(QDateTime, defaultDate);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    ContentTreeFixture tree(dir.path());
    // A modification time three days ahead would win if file times were looked at, so the expected
    // date proves that they are not.
    QVERIFY(tree.write("100/a.jpg", "a", QDateTime::currentDateTime().addDays(3)));
    QVERIFY(tree.write("_database/orv-db.db", "db"));
    Inventory inventory;
    // The fixture places its files under app/2014 of its folder, so that is the root to list. The
    // true in the options selects the default date for the files.
    ContentInventory::list(dir.filePath("app/2014"), {true, defaultDate}, inventory);
    QCOMPARE(inventory.value("100").value("a.jpg"), expected);
    QCOMPARE(inventory.value("_database").value("orv-db.db"), expected);
}

void TestContentInventory::desktopFilesCarryTheirLatestTime()
{
    QTemporaryDir dir;
    ContentTreeFixture tree(dir.path());
    // Two days ahead is later than the file's creation and the fixed date, whenever the test runs.
    // Its 30 seconds are cut, so the expected text ends in 09:05:00.
    const QDateTime later = QDateTime(QDate::currentDate().addDays(2), QTime(9, 5, 30));
    QVERIFY(tree.write("100/modified-later.jpg", "a", later));
    QVERIFY(
        tree.write("100/modified-long-ago.jpg", "b", QDateTime(QDate(2001, 1, 1), QTime(0, 0))));
    Inventory inventory;
    ContentInventory::list(dir.filePath("app/2014"), {}, inventory);
    // A modification after the file was made wins, to the minute.
    QCOMPARE(inventory.value("100").value("modified-later.jpg"),
             later.toString("yyyy-MM-dd HH:mm:00"));
    // An old modification time loses to the file's creation (when the system records
    // one) and always to the fixed date.
    const QFileInfo old(tree.pathOf("100/modified-long-ago.jpg"));
    // Not every file system records a creation time, so the expected value follows what this one
    // reports. The file was made a moment ago, which puts its creation after the fixed date in
    // 2016.
    const QDateTime expected =
        old.birthTime().isValid() ? old.birthTime() : ContentInventory::fixedDate();
    QCOMPARE(inventory.value("100").value("modified-long-ago.jpg"),
             ContentInventory::dateText(expected));
}

void TestContentInventory::listingLeavesOutWhatIsNotContent()
{
    QTemporaryDir dir;
    ContentTreeFixture tree(dir.path());
    QVERIFY(tree.write("100/a.jpg", "a"));
    QVERIFY(tree.write("100/.a.jpg.part", "half a download"));
    QVERIFY(tree.write("100/.a.jpg.part.etag", "\"tag\""));
    QVERIFY(tree.write(".hidden/b.jpg", "b"));
    // A file directly in the root has no folder to be listed under, so it is left out.
    QVERIFY(tree.write("in-the-root.txt", "r"));
    QVERIFY(tree.write("200/deeper/c.jpg", "c"));
    // A folder without files still gets a key, with no entries below it.
    QVERIFY(QDir().mkpath(tree.pathOf("empty")));
    Inventory inventory;
    ContentInventory::list(dir.filePath("app/2014"), {true, ContentInventory::fixedDate()},
                           inventory);
    // The keys are compared in order, so this also relies on Inventory handing them out sorted.
    // ".hidden" is absent together with the file in it.
    QCOMPARE(inventory.keys(), (QStringList{"100", "200", "deeper", "empty"}));
    QCOMPARE(inventory.value("100").keys(), QStringList{"a.jpg"});
    // A deeper folder is recorded under its own name.
    QVERIFY(inventory.value("200").isEmpty());
    QCOMPARE(inventory.value("deeper").keys(), QStringList{"c.jpg"});
    QVERIFY(inventory.value("empty").isEmpty());
}

void TestContentInventory::listingGoesOnTopOfTheBaseline()
{
    QTemporaryDir dir;
    ContentTreeFixture tree(dir.path());
    QVERIFY(tree.write("100/a.jpg", "a"));
    Inventory inventory;
    inventory["100"]["a.jpg"] = "2016-03-11 00:00:00";
    inventory["100"]["packaged-only.jpg"] = "2016-03-11 00:00:00";
    const QDateTime last(QDate(2020, 5, 1), QTime(12, 0), Qt::LocalTime);
    ContentInventory::list(dir.filePath("app/2014"), {true, last}, inventory);
    // a.jpg is on disk, so the listing overwrites its baseline date; packaged-only.jpg is not, and
    // its baseline entry must survive.
    QCOMPARE(inventory.value("100").value("a.jpg"), QString("2020-05-01 12:00:00"));
    QCOMPARE(inventory.value("100").value("packaged-only.jpg"), QString("2016-03-11 00:00:00"));
}

void TestContentInventory::storedFormRoundTrips()
{
    Inventory inventory;
    inventory["100"]["a \"quoted\" name.jpg"] = "2016-03-11 00:00:00";
    // operator[] inserts the key with an empty value: a folder without files must not get lost in
    // the stored form.
    inventory["empty"];
    inventory["_database"]["orv-db.db"] = "2017-01-02 03:04:00";
    const QByteArray json = ContentInventory::toJson(inventory);
    QCOMPARE(ContentInventory::fromJson(json), std::optional<Inventory>(inventory));
    // Unusable text gives no value at all, which a caller can tell from an empty inventory. The
    // three cases are a list at the top, a folder that is not an object, and text that is not
    // JSON.
    QVERIFY(!ContentInventory::fromJson("[1, 2]"));
    QVERIFY(!ContentInventory::fromJson("{\"100\": 3}"));
    QVERIFY(!ContentInventory::fromJson("not json"));
}

QTEST_GUILESS_MAIN(TestContentInventory)
#include "tst_contentinventory.moc"
