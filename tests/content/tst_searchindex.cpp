// The keyword search's texts: folding as the user reads, joining without separators,
// and the table that keeps them in step with the designs on a real SQLite file, through
// a design table's changes, a rebuild by the importer and the application's openings.

#include "contentfixture.h"
#include "support/sqlitefiles.h"
#include "support/testfiles.h"

#include "content/database.h"
#include "content/databaseconnection.h"
#include "content/databasewriter.h"
#include "content/searchindex.h"
#include "platform/securestore.h"
#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Two designs chosen for their differences: 101 has an entity in its system type and a disclaimer,
// while 102 has accents written as entities, a signature type and a NULL story. The integer
// primary key is SQLite's rowid, which the texts are joined on.
const QString kDesigns = QStringLiteral(R"(
CREATE TABLE case_studies (id INTEGER PRIMARY KEY AUTOINCREMENT, design_id TEXT,
  design_title TEXT, design_type TEXT, age_range TEXT, system_type TEXT, solution_type TEXT,
  location_city TEXT, location_state TEXT, location_country TEXT, minimum_area TEXT,
  max_fall_height TEXT, price_approx INTEGER, ipema_csa TEXT, story TEXT, disclaimer TEXT,
  color_palette TEXT, partner_logo TEXT, partner_url TEXT, share_url TEXT, share2d_url TEXT,
  search_keywords TEXT);
INSERT INTO case_studies (design_id, design_title, design_type, system_type, location_city,
  location_state, story, disclaimer)
  VALUES ('101', 'Maple Park', 'Custom', 'Net &amp; Rope', 'Springfield', 'Ohio', 'Shady', 'x');
INSERT INTO case_studies (design_id, design_title, design_type, system_type, location_city,
  location_state, story)
  VALUES ('102', 'Parc du Mont', 'Signature Line', 'Modular', 'Montr&eacute;al', 'Qu&eacute;bec',
  NULL);
)");

// design_id to its search text, straight from the file.
QMap<QString, QString> texts(const QString &file)
{
    // The inner join drops a design without a text as well as a text whose design is gone, and the
    // map merges equal design ids. Leftover or doubled rows therefore show only in textCount().
    QMap<QString, QString> out;
    for (const QVariant &row :
         SqliteFiles::query(file, "SELECT cs.design_id AS id, s.search_text AS text FROM "
                                  "case_studies cs JOIN case_study_search s ON "
                                  "s.case_rowid = cs.rowid"))
        out.insert(row.toMap().value("id").toString(), row.toMap().value("text").toString());
    return out;
}

// Counts the text table alone, without the design table, so texts left behind by a removed design
// are included.
int textCount(const QString &file)
{
    return SqliteFiles::query(file, "SELECT count(*) AS n FROM case_study_search")
        .value(0)
        .toMap()
        .value("n")
        .toInt();
}

// Uses a connection of its own for each call, so a second call has to work from what the file
// holds and not from anything remembered in the first connection.
bool ensureOn(const QString &file)
{
    DatabaseConnection connection;
    QString error;
    const bool ok = connection.open(file) && SearchIndex::ensure(connection, &error);
    if (!ok)
        qWarning().noquote() << error;
    return ok;
}

// Changes the file without calling ensure(), leaving the texts behind until the test asks for
// them. The SQL may hold several statements. QVERIFY returns from this helper only, so after a
// failure the calling test still runs on.
void run(const QString &file, const QString &sql)
{
    DatabaseConnection connection;
    QVERIFY(connection.open(file));
    SQLError error;
    QVERIFY2(connection.execute(sql, {}, nullptr, &error), qPrintable(error.toString()));
}

} // namespace

class TestSearchIndex : public QObject
{
    Q_OBJECT

private slots:
    void fold_data()
    {
        // Each row pairs a stored text with the form that is searched. Most rows isolate one rule,
        // so a failure names the rule that broke.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("folded");
        QTest::newRow("ascii case") << "Maple PARK"
                                    << "maple park";
        QTest::newRow("named entity") << "Net &amp; Rope"
                                      << "net & rope";
        // The entity has to be decoded before accents are removed: "&eacute;" becomes "é" and then
        // "e". In the other order the accent would survive.
        QTest::newRow("accented entity") << "Montr&eacute;al"
                                         << "montreal";
        QTest::newRow("numeric entity") << "Caf&#233;"
                                        << "cafe";
        QTest::newRow("precomposed accents")
            << QString::fromUtf8("ÉCOLE Élan Ñandú") << "ecole elan nandu";
        // An "e" followed by a separate accent mark must end up the same as the single precomposed
        // letter.
        QTest::newRow("combining accent") << QString::fromUtf8("Cafe\u0301") << "cafe";
        // One ligature character becomes the two letters "fi", so a folded text can be longer than
        // the stored one.
        QTest::newRow("ligature") << QString::fromUtf8("\uFB01eld") << "field";
        QTest::newRow("greek case") << QString::fromUtf8("ΑΘΗΝΑ") << QString::fromUtf8("αθηνα");
        // Curly and straight apostrophes must meet in one form, whether the curly one is stored as
        // a character, as here, or as an entity, as in the next row.
        QTest::newRow("typographic apostrophe") << QString::fromUtf8("O\u2019Brien") << "o'brien";
        QTest::newRow("apostrophe entity") << "O&rsquo;Brien"
                                           << "o'brien";
        // Carriage return and line feed each turn into a space, which is why two spaces are
        // expected and not one.
        QTest::newRow("line break") << "Maple\r\nPark"
                                    << "maple  park";
        // Both characters are wildcards in an SQL LIKE pattern. Folding leaves them as they are,
        // so a search with LIKE has to escape them itself.
        QTest::newRow("wildcards stay") << "50%_Off"
                                        << "50%_off";
        // An ampersand that starts no entity is kept, together with the letter after it.
        QTest::newRow("text that is no entity") << "AT&T"
                                                << "at&t";
    }
    void fold()
    {
        QFETCH(QString, stored);
        QFETCH(QString, folded);
        QCOMPARE(SearchIndex::fold(stored), folded);
    }

    void searchTextJoinsTheFieldsInOrderWithoutSeparator()
    {
        // A QVariantMap sorts by key, so color_palette comes first in the row but last in the
        // expected text. The order must therefore come from searchText() itself. The disclaimer is
        // there to show that it is left out.
        const QVariantMap row{{"search_keywords", "Shade"},
                              {"design_id", "101"},
                              {"design_title", "Maple"},
                              {"design_type", "Custom"},
                              {"system_type", "Net &amp; Rope"},
                              {"location_city", "Springfield"},
                              {"location_state", "Ohio"},
                              {"location_country", "USA"},
                              {"ipema_csa", "IPEMA"},
                              {"story", "Story"},
                              {"color_palette", "Red~Blue"},
                              {"disclaimer", "not searched"}};
        // Folding applies to the joined fields too: "Net &amp; Rope" appears as "net & rope", and
        // the "~" between colours is kept.
        QCOMPARE(SearchIndex::searchText(row),
                 QString("shade101maplecustomnet & ropespringfieldohiousaipemastoryred~blue"));
    }

    void ensureFillsEveryDesignOnce()
    {
        ContentFixture sandbox;
        const QString file = sandbox.path("designs.db");
        SqliteFiles::create(file, kDesigns);
        QVERIFY(ensureOn(file));
        const auto made = texts(file);
        QCOMPARE(made.size(), 2);
        // City and state touch, so this fragment is found only if the two are joined in that order
        // with nothing between them.
        QVERIFY(made.value("101").contains("springfieldohio"));
        QVERIFY(made.value("101").contains("net & rope"));
        QVERIFY(made.value("102").contains("montrealquebec"));
        QVERIFY(ensureOn(file));
        // The second call must add nothing. The count is taken from the table because a map keyed
        // by design id would hide duplicates.
        QCOMPARE(textCount(file), 2);
    }

    // Which changes of the design table make a text again, and which keep it.
    void textsFollowTheDesignTable_data()
    {
        // The fragment is looked for in the text of the named design, while the count covers the
        // whole text table after the change.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("contains");
        QTest::addColumn<int>("count");
        // The fragment spans the new city and the unchanged state, so the whole text must have
        // been made again from the row.
        QTest::newRow("searched field changed")
            << "UPDATE case_studies SET location_city = 'Dayton' WHERE design_id = '101'"
            << "101"
            << "daytonohio" << 2;
        // Only 102 matches the pattern. Type and system type are neighbours in the text, so two
        // changed fields read as "featuredfeatured".
        QTest::newRow("signature filed as featured")
            << "UPDATE case_studies SET design_type = 'Featured', system_type = 'Featured' "
               "WHERE design_type LIKE '%Signature%'"
            << "102"
            << "featuredfeatured" << 2;
        // The disclaimer is not part of the text, so the old content must still be there.
        QTest::newRow("unsearched field changed")
            << "UPDATE case_studies SET disclaimer = 'new' WHERE design_id = '101'"
            << "101"
            << "springfieldohio" << 2;
        // Fields left NULL add nothing, so the id and the title make up the text: "103cedar
        // grove".
        QTest::newRow("design added") << "INSERT INTO case_studies (design_id, design_title) "
                                         "VALUES ('103', 'Cedar Grove')"
                                      << "103"
                                      << "103cedar grove" << 3;
        // The removed design cannot be looked up any more, so the count of 1 shows that its text
        // went, and 101 shows that the other one stayed.
        QTest::newRow("design removed") << "DELETE FROM case_studies WHERE design_id = '102'"
                                        << "101"
                                        << "maple park" << 1;
        // The new design 201 takes key 1, which belonged to 101, so matching by key alone would
        // keep Maple Park's text. The text of key 2 must go as well, and the new table lacks
        // several searched columns, which must not make ensure() fail.
        QTest::newRow("table rebuilt with the same keys")
            << "DROP TABLE case_studies; CREATE TABLE case_studies (id INTEGER PRIMARY KEY, "
               "design_id TEXT, design_title TEXT, location_city TEXT); INSERT INTO "
               "case_studies VALUES (1, '201', 'Birch Hollow', 'Leeds')"
            << "201"
            << "201birch hollowleeds" << 1;
    }
    void textsFollowTheDesignTable()
    {
        QFETCH(QString, change);
        QFETCH(QString, design);
        QFETCH(QString, contains);
        QFETCH(int, count);
        ContentFixture sandbox;
        const QString file = sandbox.path("designs.db");
        SqliteFiles::create(file, kDesigns);
        // The texts must exist before the change. Otherwise the second call would merely fill an
        // empty table and pass without following anything.
        QVERIFY(ensureOn(file));
        run(file, change);
        QVERIFY(ensureOn(file));
        QCOMPARE(textCount(file), count);
        QVERIFY2(texts(file).value(design).contains(contains),
                 qPrintable(texts(file).value(design)));
    }

    void unsearchedUpdateKeepsTheStoredText()
    {
        // The normalising statement of every opening rewrites every row; texts that did not
        // change are not made again.
        ContentFixture sandbox;
        const QString file = sandbox.path("designs.db");
        SqliteFiles::create(file, kDesigns);
        QVERIFY(ensureOn(file));
        // Puts a value into both texts that folding these designs could not produce. Where it
        // survives the text was kept, and where it is gone the text was made again.
        run(file, "UPDATE case_study_search SET search_text = 'marker'");
        // Rewrites both rows, but for 101 each value stays what it was.
        run(file, "UPDATE case_studies SET design_id = IfNull(design_id, ''), story = "
                  "IfNull(story, '')");
        QVERIFY(ensureOn(file));
        QCOMPARE(texts(file).value("101"), QString("marker"));
        // 102's story was NULL and is the empty text now: a change of value, made again.
        QVERIFY(texts(file).value("102").contains("montreal"));
    }

    void fileWithoutDesignsNeedsNoTexts()
    {
        ContentFixture sandbox;
        const QString file = sandbox.path("empty.db");
        SqliteFiles::create(file, "CREATE TABLE media (id INTEGER PRIMARY KEY, url TEXT);");
        // Having no design table counts as success, and no empty text table is left in the file.
        QVERIFY(ensureOn(file));
        QVERIFY(SqliteFiles::query(file, "SELECT name FROM sqlite_master WHERE name = "
                                         "'case_study_search'")
                    .isEmpty());
    }

    void importedCatalogueComesWithItsTexts()
    {
        ContentFixture sandbox;
        const QString config = sandbox.path("config");
        // In each sheet the first line names the columns with their types and the data starts on
        // the third line. The "x" line between them yields no design, as the count of two below
        // shows.
        const QHash<QString, QByteArray> sheets = {
            {"case_studies", "design_id:text,design_title:text,location_city:text,"
                             "location_state:text,price_approx:integer\nx\n"
                             "301,Willow Bend,Montr&eacute;al,Qu&eacute;bec,0\n"
                             "302,Aspen Glen,Leeds,,0\n"},
            {"colors", "color_name:text,hex:text\nx\nRed,ff0000\n"},
            {"components", "linked_design_id:text,component:text\nx\n301,Slide\n"},
            {"contact", "label:text,url:text,sort_order:integer\nx\nMail,mailto:a@b.c,1\n"},
            {"features", "image_url:text,linked_design_id:text,sort_order:integer\nx\na,301,1\n"},
            {"media", "linked_design_id:text,media_type:text,url:text,thumbnail_url:text\nx\n"
                      "301,Default,a,b\n"},
            {"yml", "linked_design_id:text,title:text\nx\n301,Related\n"},
            {"info", "topic:text,copy:text\nx\nAbout,Text\n"}};
        for (auto it = sheets.cbegin(); it != sheets.cend(); ++it)
            TestFiles::writeFile(DatabaseWriter::sheetPath(config, it.key()), it.value());
        const QString target = sandbox.path("out/orv-db.db");
        QString error;
        QVERIFY2(DatabaseWriter::importToFile(config, target, &error), qPrintable(error));
        // Read without calling ensureOn() first, so the texts found here can only come from the
        // import.
        const auto made = texts(target);
        QCOMPARE(made.size(), 2);
        // The price is in the sheet but not in the text. For 302 the empty state leaves no gap
        // after the city.
        QCOMPARE(made.value("301"), QString("301willow bendmontrealquebec"));
        QCOMPARE(made.value("302"), QString("302aspen glenleeds"));
        // The media rows come with their index by design.
        QCOMPARE(SqliteFiles::query(target, "SELECT name FROM sqlite_master WHERE type = 'index' "
                                            "AND tbl_name = 'media'")
                     .value(0)
                     .toMap()
                     .value("name")
                     .toString(),
                 SearchIndex::MEDIA_INDEX);
    }

    void applicationOpeningMakesTheTexts()
    {
        ContentFixture sandbox;
        SqliteFiles::create(sandbox.packagedDb(), kDesigns);
        QVERIFY(sandbox.openDatabase());
        Database::waitForIdle();
        // Looks into the stored copy that the application works on, not the packaged file the
        // script was written to.
        const auto made = texts(sandbox.storedDb());
        QCOMPARE(made.size(), 2);
        // After the opening's normalisation: the signature design reads as featured.
        QVERIFY2(made.value("102").contains("featuredfeatured"), qPrintable(made.value("102")));
    }

    void restorePackagedStartsAgainFromThePackagedCopy()
    {
        ContentFixture sandbox;
        SqliteFiles::create(sandbox.packagedDb(), kDesigns);
        QVERIFY(sandbox.openDatabase());
        Database::waitForIdle();
        // A downloaded database with a design of its own, and other downloaded content.
        Database::executeSQL("INSERT INTO case_studies (design_id, design_title) VALUES ('900', "
                             "'Downloaded')");
        Database::waitForIdle();
        const QString picture = QDir(sandbox.storageDir()).filePath("app/2014/900/tile.jpg");
        TestFiles::writeFile(picture, "jpeg");
        // Without a noted version beforehand, finding one at the end proves that the restore wrote
        // it.
        sandbox.store()->removeItem("dbVersion");

        // Success is reported as an empty string, so the starting value must be something else to
        // show that the callback ran.
        QString answer = "not called";
        bool clearedWithFileReleased = false;
        const QString stored = sandbox.storedDb();
        Database::restorePackaged(
            TestSandbox::databaseName(),
            [&] {
                // Records whether the stored file is already gone when the clearing step runs,
                // which must happen before the packaged copy takes its place.
                clearedWithFileReleased = !QFile::exists(stored);
                QDir(QDir(sandbox.storageDir()).filePath("app/2014/900")).removeRecursively();
            },
            [&](const QString &error) { answer = error; });
        // The call returns with the database closed and the restore still to finish. The query
        // below is issued in that state and must be held until the restored file can answer it.
        QVERIFY(!Database::isOpen());
        QVariantList ids;
        Database::executeSQL("SELECT design_id FROM case_studies ORDER BY design_id",
                             [&](const SQLResult &r) { ids = r.rows(); });
        QVERIFY(Database::waitForIdle());
        QCOMPARE(answer, QString());
        QVERIFY(clearedWithFileReleased);
        QVERIFY(Database::isOpen());
        QVERIFY(!QFile::exists(picture));
        // Two ids and not three: the answer came from the packaged designs, and the downloaded 900
        // is gone.
        QCOMPARE(ids.size(), 2);
        // Noted as a first start notes it: a later start keeps what is stored then.
        QCOMPARE(sandbox.store()->text("dbVersion").value_or(QString()),
                 Settings::current().version);
        // The packaged file was written without texts, so finding two shows that they are made
        // again when the restored copy is opened.
        QCOMPARE(texts(sandbox.storedDb()).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "tst_searchindex.moc"
