/*
 * Feeds JSON objects to ComparisonReply::parse() and checks the result: whether there is one, what
 * it holds and which names it lists as refused. Where cases form a table, a _data function fills
 * the rows and QtTest runs the function of the same name once per row. The tests separate a reply
 * that is malformed as a whole, which gives no value but an error text, from one with single bad
 * entries, which still parses without them. They share no state and can run in any order.
 */
#include "update/comparisonreply.h"

#include <QJsonDocument>
#include <QTest>

// Reading the comparison reply: what counts as a reply at all, the database rule, and the
// names that never become paths.
class TestComparisonReply : public QObject
{
    Q_OBJECT

private slots:
    void malformedRepliesAreRefused_data();
    void malformedRepliesAreRefused();
    void databaseRule_data();
    void databaseRule();
    void filesKeepTheirListedSizeAndDigest();
    void digestsOtherThanSixtyFourHexDigitsAreDropped_data();
    void digestsOtherThanSixtyFourHexDigitsAreDropped();
    void namesThatWouldLeaveTheFolderAreRefused_data();
    void namesThatWouldLeaveTheFolderAreRefused();

private:
    // Text that does not parse as a JSON object gives an empty object here and no failure, so a
    // typing error in a literal shows up only as missing keys in parse().
    static QJsonObject object(const char *json)
    {
        return QJsonDocument::fromJson(QByteArray(json)).object();
    }
};

void TestComparisonReply::malformedRepliesAreRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("complete") << QByteArray(R"({"update":{},"delete":{},"size":0,"filecount":0})")
                              << true;
    // PHP encodes an empty array as [] even where a filled one would become an object, so [] has
    // to pass as "no entries". The filled list in a later row is still refused, because it has
    // names but no folders.
    QTest::newRow("empty arrays, as PHP sends them")
        << QByteArray(R"({"update":[],"delete":[],"size":0,"filecount":0})") << true;
    QTest::newRow("no update") << QByteArray(R"({"delete":{},"size":0,"filecount":0})") << false;
    QTest::newRow("no delete") << QByteArray(R"({"update":{},"size":0,"filecount":0})") << false;
    QTest::newRow("no size") << QByteArray(R"({"update":{},"delete":{},"filecount":0})") << false;
    QTest::newRow("count as text")
        << QByteArray(R"({"update":{},"delete":{},"size":0,"filecount":"2"})") << false;
    QTest::newRow("negative size")
        << QByteArray(R"({"update":{},"delete":{},"size":-5,"filecount":0})") << false;
    // JSON has a single number type, so 1.5 is well-formed and parse() itself has to turn it down
    // as a count.
    QTest::newRow("fractional count")
        << QByteArray(R"({"update":{},"delete":{},"size":0,"filecount":1.5})") << false;
    QTest::newRow("update a list of names")
        << QByteArray(R"({"update":["a.jpg"],"delete":{},"size":0,"filecount":1})") << false;
    // An error message is a valid JSON object too; it is told from a reply by the keys it lacks.
    QTest::newRow("an error message") << QByteArray(R"({"error":"unknown action"})") << false;
}

void TestComparisonReply::malformedRepliesAreRefused()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, accepted);
    QString error;
    const auto reply = ComparisonReply::parse(QJsonDocument::fromJson(json).object(), &error);
    // The value and the error text must agree: an accepted reply leaves the text empty and a
    // refused one fills it, so a caller can go by either.
    QCOMPARE(bool(reply), accepted);
    QCOMPARE(error.isEmpty(), accepted);
}

void TestComparisonReply::databaseRule_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QStringList>("files");
    // The _database entry says two things at once. Empty text means the database is current, a
    // missing key means it changed with no file named, and an object means it changed and names
    // the files.
    QTest::newRow("empty text: current")
        << QByteArray(R"({"update":{"_database":""},"delete":{},"size":0,"filecount":0})") << false
        << QStringList();
    QTest::newRow("absent: changed")
        << QByteArray(R"({"update":{},"delete":{},"size":0,"filecount":0})") << true
        << QStringList();
    QTest::newRow("listed")
        << QByteArray(
               R"({"update":{"_database":{"orv-db.db":{"size":10}}},"delete":{},"size":10,"filecount":1})")
        << true << QStringList{"orv-db.db"};
    // Both entries are empty objects, so the missing dot is the only thing that can keep README
    // out of the list.
    QTest::newRow("names without a dot are skipped")
        << QByteArray(
               R"({"update":{"_database":{"README":{},"orv-db.db":{}}},"delete":{},"size":0,"filecount":2})")
        << true << QStringList{"orv-db.db"};
}

void TestComparisonReply::databaseRule()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, changed);
    QFETCH(QStringList, files);
    // The error pointer may be null when the caller does not want the text.
    const auto reply = ComparisonReply::parse(QJsonDocument::fromJson(json).object(), nullptr);
    QVERIFY(reply);
    QCOMPARE(reply->databaseChanged, changed);
    QStringList names;
    for (const ComparisonReply::File &file : reply->databaseFiles)
        names << file.name;
    QCOMPARE(names, files);
    // Database files are reported apart from the ordinary ones and must not turn up in both lists.
    QVERIFY(reply->files.isEmpty());
}

void TestComparisonReply::filesKeepTheirListedSizeAndDigest()
{
    const QByteArray sha(64, 'A');
    // Folder 200 is written before 100, yet the checks below expect 100 first, because QJsonObject
    // hands out its keys sorted. The entry "noext" has no dot and is skipped, which leaves two
    // files.
    const auto reply =
        ComparisonReply::parse(object(R"({"update":{"_database":"","200":{"b.pdf":{}},
                   "100":{"a.jpg":{"size":1234,"sha256":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
                          "noext":{"size":5}}},
                   "delete":{"100":["old.jpg"]},"size":1239,"filecount":3})"),
                               nullptr);
    QVERIFY(reply);
    // The totals are kept as the server sent them and not recounted: 1234 + 5 = 1239 bytes and 3
    // files still include the skipped "noext".
    QCOMPARE(reply->size, 1239);
    QCOMPARE(reply->filecount, 3);
    QCOMPARE(reply->files.size(), 2);
    QCOMPARE(reply->files.at(0).folder, QString("100"));
    QCOMPARE(reply->files.at(0).name, QString("a.jpg"));
    QCOMPARE(reply->files.at(0).size, 1234);
    // The digest arrives in capitals and is kept in small letters.
    QCOMPARE(reply->files.at(0).sha256, sha.toLower());
    QCOMPARE(reply->files.at(1).name, QString("b.pdf"));
    // -1 means that no size was listed, which keeps it apart from a listed size of 0.
    QCOMPARE(reply->files.at(1).size, -1);
    QVERIFY(reply->files.at(1).sha256.isEmpty());
    QCOMPARE(reply->deletions.size(), 1);
    QCOMPARE(reply->deletions.first().name, QString("old.jpg"));
}

void TestComparisonReply::digestsOtherThanSixtyFourHexDigitsAreDropped_data()
{
    QTest::addColumn<QString>("sha256");
    const QString hex(64, QLatin1Char('a'));
    // A regular expression that ends in $ also matches before a final line feed, so a check
    // written that way would let this 65-character text through.
    QTest::newRow("line feed after") << hex + QStringLiteral("\n");
    QTest::newRow("line feed before") << QStringLiteral("\n") + hex;
    QTest::newRow("63 digits") << hex.left(63);
    QTest::newRow("65 digits") << hex + QStringLiteral("a");
    QTest::newRow("not hex") << hex.left(63) + QStringLiteral("g");
    QTest::newRow("space after") << hex + QStringLiteral(" ");
}

void TestComparisonReply::digestsOtherThanSixtyFourHexDigitsAreDropped()
{
    QFETCH(QString, sha256);
    QJsonObject file{{QStringLiteral("size"), 10}, {QStringLiteral("sha256"), sha256}};
    // Built from Qt objects and not from JSON text, so the line feeds reach parse() as they are,
    // without escaping.
    QJsonObject json{
        {QStringLiteral("update"),
         QJsonObject{{QStringLiteral("_database"), QString()},
                     {QStringLiteral("100"), QJsonObject{{QStringLiteral("a.jpg"), file}}}}},
        {QStringLiteral("delete"), QJsonObject()},
        {QStringLiteral("size"), 10},
        {QStringLiteral("filecount"), 1}};
    const auto reply = ComparisonReply::parse(json, nullptr);
    QVERIFY(reply);
    QCOMPARE(reply->files.size(), 1);
    // A file without a digest is fetched unchecked; one with a digest no download can
    // match would never be taken.
    QVERIFY(reply->files.first().sha256.isEmpty());
    // Only the digest is dropped; the entry and its size stay.
    QCOMPARE(reply->files.first().size, 10);
}

void TestComparisonReply::namesThatWouldLeaveTheFolderAreRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    // The refused entry as folder and name joined by a slash, in the form in which the reply lists
    // it.
    QTest::addColumn<QString>("refused");
    QTest::newRow("climbing file name")
        << QByteArray(
               R"({"update":{"100":{"../../../x.jpg":{}}},"delete":{},"size":0,"filecount":1})")
        << "100/../../../x.jpg";
    QTest::newRow("climbing folder")
        << QByteArray(R"({"update":{"..":{"x.jpg":{}}},"delete":{},"size":0,"filecount":1})")
        << "../x.jpg";
    QTest::newRow("absolute folder")
        << QByteArray(R"({"update":{"/etc":{"x.jpg":{}}},"delete":{},"size":0,"filecount":1})")
        << "/etc/x.jpg";
    // Nothing climbs here: the leading dot alone is enough for a refusal. Unfinished downloads
    // carry such names.
    QTest::newRow("hidden name")
        << QByteArray(R"({"update":{"100":{".x.jpg.part":{}}},"delete":{},"size":0,"filecount":1})")
        << "100/.x.jpg.part";
    // The two backslashes in the raw string are JSON's escape for one, and the expected text is an
    // ordinary literal that also means one. Windows takes a backslash as a separator, so the name
    // would climb there.
    QTest::newRow("backslash")
        << QByteArray(R"({"update":{"100":{"..\\x.jpg":{}}},"delete":{},"size":0,"filecount":1})")
        << "100/..\\x.jpg";
    // The name itself is plain; it is the folder that is refused, so a reply cannot have the
    // database deleted.
    QTest::newRow("database deleted")
        << QByteArray(
               R"({"update":{},"delete":{"_database":["orv-db.db"]},"size":0,"filecount":0})")
        << "_database/orv-db.db";
    QTest::newRow("deletion climbing")
        << QByteArray(
               R"({"update":{},"delete":{"100":["../_database/orv-db.db"]},"size":0,"filecount":0})")
        << "100/../_database/orv-db.db";
    QTest::newRow("database name climbing")
        << QByteArray(
               R"({"update":{"_database":{"../orv-db.db":{}}},"delete":{},"size":0,"filecount":1})")
        << "_database/../orv-db.db";
}

void TestComparisonReply::namesThatWouldLeaveTheFolderAreRefused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, refused);
    const auto reply = ComparisonReply::parse(QJsonDocument::fromJson(json).object(), nullptr);
    // A bad name costs only its own entry: the reply as a whole still parses, and the name is
    // listed once in refused.
    QVERIFY(reply);
    QVERIFY(reply->files.isEmpty());
    QVERIFY(reply->deletions.isEmpty());
    QVERIFY(reply->databaseFiles.isEmpty());
    QCOMPARE(reply->refused, QStringList{refused});
}

// The test class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestComparisonReply)
#include "tst_comparisonreply.moc"
