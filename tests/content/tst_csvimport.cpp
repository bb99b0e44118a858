/*
 * Exercises the way from a CSV sheet to an SQLite table at three levels: splitting text into
 * lines, writing one sheet through a connection, and importing a whole folder, into a separate
 * file or into the application's database through a job. Apart from the line splitting test, each
 * test builds a ContentFixture, writes its sheets and databases below the fixture's paths, runs
 * the import and reads the outcome back from the file. Before that, the importing connection is
 * closed or the application's queue is drained. The refusal tests start from a table with a known
 * row and expect to find just that row afterwards, since a failed import may cost no data.
 */
#include "contentfixture.h"
#include "support/sqlitefiles.h"
#include "support/testfiles.h"

#include "content/contentschema.h"
#include "content/csvimportjob.h"
#include "content/csvloader.h"
#include "content/database.h"
#include "content/databaseconnection.h"
#include "content/databaseopenjob.h"
#include "content/databasewriter.h"
#include "content/sheetplan.h"
#include "content/sheetwriter.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

namespace {

// Each row as "column=value|..." in column order, without the key; values show their
// storage type: integers bare, texts in single quotes.
QStringList describe(const QString &file, const QString &table)
{
    QStringList out;
    // Opens a connection of its own, so what is shown comes from the file and not from the
    // connection under test.
    DatabaseConnection connection;
    SQLResult columns, rows;
    // The steps stop at the first failure. For a missing table, table_info gives no rows and no
    // error, but the SELECT fails. The marker returned then equals no expected row, so the
    // comparison in the test fails and shows why.
    if (!connection.open(file) ||
        !connection.execute(QStringLiteral("PRAGMA table_info(%1)").arg(table), {}, &columns) ||
        !connection.execute(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table), {}, &rows))
        return {QStringLiteral("<unreadable>")};
    // A row arrives as a QVariantMap, which sorts by key, so the declared order of the columns has
    // to come from table_info.
    QStringList names;
    for (const QVariant &c : columns.rows()) {
        const QString name = c.toMap().value("name").toString();
        if (name != QLatin1String("id"))
            names << name;
    }
    for (const QVariant &r : rows.rows()) {
        const QVariantMap row = r.toMap();
        QStringList cells;
        for (const QString &name : names) {
            // Without the quotes a stored '3' and a stored 3 would look the same. An empty text
            // shows as '' while an invalid value shows nothing after the equals sign.
            const QVariant v = row.value(name);
            const QString shown = v.metaType().id() == QMetaType::QString
                                      ? QLatin1Char('\'') + v.toString() + QLatin1Char('\'')
                                      : v.toString();
            cells << name + QLatin1Char('=') + shown;
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Keeps the key column, unlike describe, so a test can check that id exists and comes first. A
// missing table gives an empty list.
QStringList tableColumns(const QString &file, const QString &table)
{
    QStringList names;
    for (const QVariant &c :
         SqliteFiles::query(file, QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        names << c.toMap().value("name").toString();
    return names;
}

// A sheet per table with one row each, marked with the given word.
void writeAllSheets(const QString &configDir, const QString &word)
{
    // A QHash has no fixed order, which does not matter here because each sheet goes to a file of
    // its own. These are the eight sheets a plain import counts; image_recognition is written only
    // by the test that needs it.
    const QHash<QString, QByteArray> headers = {
        {"case_studies", "design_id:text,design_title:text,price_approx:integer"},
        {"colors", "color_name:text,hex:text"},
        {"components", "linked_design_id:text,component_type:text,component:text"},
        {"contact", "label:text,url:text,sort_order:integer"},
        {"features", "image_url:text,linked_design_id:text,sort_order:integer"},
        {"media", "linked_design_id:text,media_type:text,url:text,thumbnail_url:text"},
        {"yml",
         "linked_design_id:text,title:text,design_url:text,price_approx:text,thumbnail_url:text"},
        {"info", "topic:text,copy:text"}};
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        // One cell more than there are commas: "color_name:text,hex:text" has one comma and two
        // cells.
        const int cells = int(it.value().count(',')) + 1;
        QByteArrayList values;
        // Integer cells get 1 instead of the word. The importer skips a row whose integer cell is
        // not a number, and each sheet has only this one row.
        for (int i = 0; i < cells; ++i)
            values << (it.value().split(',').at(i).endsWith(":integer") ? QByteArray("1")
                                                                        : word.toUtf8());
        // The importer never takes the second line of a sheet, so the filler line must stand there
        // or the values would be lost. Asking sheetPath for the name puts the file where the
        // import looks for it.
        TestFiles::writeFile(DatabaseWriter::sheetPath(configDir, it.key()),
                             it.value() + "\ncomment line\n" + values.join(',') + "\n");
    }
}

// An empty table and an empty cell both give the empty text, so compare the result with a word
// that is not empty. Table and column go into the statement as they stand, because SQL cannot bind
// names; pass only fixed ones.
QString firstCell(const QString &file, const QString &table, const QString &column)
{
    const QVariantList rows = SqliteFiles::query(
        file, QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(column, table));
    return rows.isEmpty() ? QString() : rows.first().toMap().value(column).toString();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a _data partner runs
// once for each row the partner adds.
class TestCsvImport : public QObject
{
    Q_OBJECT
private slots:
    void preparesLines_data();
    void preparesLines();
    void importsValues_data();
    void importsValues();
    void hostileHeaderIsRefused_data();
    void hostileHeaderIsRefused();
    void columnLimitIsTheTables_data();
    void columnLimitIsTheTables();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void failedTableKeepsPreviousRows();
    void importToFileReplacesTargetOnlyWhenComplete();
    void importToFileAddsRecognitionSheet();
    void applicationImportChain();
    void applicationImportFailsOnce_data();
    void applicationImportFailsOnce();
};

void TestCsvImport::preparesLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // The break at the end leaves an empty fourth line. It is kept at this stage; the import
    // itself drops blank lines.
    QTest::newRow("line feeds") << "h\nskip\na,b\n" << QStringList{"h", "skip", "a,b", ""};
    // CR LF has to count as one break. Taken as two, it would put a blank line in second place,
    // and the line meant to be skipped would become data.
    QTest::newRow("CR LF") << "h\r\nskip\r\na,b\r\n" << QStringList{"h", "skip", "a,b", ""};
    QTest::newRow("CR only") << "h\rskip\ra,b" << QStringList{"h", "skip", "a,b"};
    // From the third line on, a comma inside quotes turns into a caret, so a later split at commas
    // does not cut the cell: "1,2" becomes "1^2". The second line keeps its "x,y", as it is never
    // imported.
    QTest::newRow("quoted commas from the third line")
        << "h\n\"x,y\"\n\"1,2\",\"a,b,c\",d" << QStringList{"h", "\"x,y\"", "\"1^2\",\"a^b^c\",d"};
    // A quote without a partner encloses nothing, so the comma after it stays a separator and the
    // line is left as it was.
    QTest::newRow("unmatched quote") << "h\ns\n\"a,b" << QStringList{"h", "s", "\"a,b"};
    QTest::newRow("one line") << "only,a,header" << QStringList{"only,a,header"};
}

// Works on text alone, without file or database, so a failure here points to the splitting and not
// to the writing.
void TestCsvImport::preparesLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(CSVLoader::prepareLines(text), lines);
}

// The rows are written the way describe shows them. The single quotes are part of the expectation:
// price_approx=7 is a stored integer, price_approx='7' would be a stored text.
void TestCsvImport::importsValues_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("rows");

    // A header cell that declares no type takes its whole column out. From A1,notes,7 the third
    // cell still has to reach price_approx, although that is only the second column declared.
    QTest::newRow("skipped header column")
        << QByteArray("design_id:text,DB_EXCLUDE,price_approx:integer\nignored\nA1,notes,7\n")
        << QStringList{"id", "design_id", "price_approx"}
        << QStringList{"design_id='A1'|price_approx=7"};
    // The quotes hold 1,250,000 together as one cell, and the separators go before it is stored as
    // 1250000. The empty integer cell of C is stored as 0, not as NULL.
    QTest::newRow("thousands separators and empty integer")
        << QByteArray("design_id:text,price_approx:integer\nx\nA,\"1,250,000\"\nB,\"12,500\"\nC,\n")
        << QStringList{"id", "design_id", "price_approx"}
        << QStringList{"design_id='A'|price_approx=1250000", "design_id='B'|price_approx=12500",
                       "design_id='C'|price_approx=0"};
    // Carets turn back into commas when a text is stored, which restores the quoted commas. A
    // caret written in the sheet itself changes too: up^down is stored as up,down.
    QTest::newRow("quoted commas and carets in text")
        << QByteArray("design_id:text,story:text\nx\nA,\"one, two, three\"\nB,up^down\n")
        << QStringList{"id", "design_id", "story"}
        << QStringList{"design_id='A'|story='one, two, three'", "design_id='B'|story='up,down'"};
    // This sheet also ends without a line break, and its last row still has to be imported.
    QTest::newRow("second line never imported")
        << QByteArray("design_id:text,story:text\nSECOND,line\nA,b")
        << QStringList{"id", "design_id", "story"} << QStringList{"design_id='A'|story='b'"};
    // Split at line feeds alone, this sheet would be a single long header line without any rows.
    QTest::newRow("CR only line ends")
        << QByteArray("design_id:text,price_approx:integer\rx\rA,1\rB,2\r")
        << QStringList{"id", "design_id", "price_approx"}
        << QStringList{"design_id='A'|price_approx=1", "design_id='B'|price_approx=2"};
    // The blank line between the rows must not become a row of empty cells. As story is the last
    // column, a CR left on the line would show up inside its quotes.
    QTest::newRow("CR LF line ends")
        << QByteArray("design_id:text,story:text\r\nx\r\nA,end\r\n\r\nB,last\r\n")
        << QStringList{"id", "design_id", "story"}
        << QStringList{"design_id='A'|story='end'", "design_id='B'|story='last'"};
    // One bad cell costs only its own row; the rows before and after it are written. The test
    // looks for the words "not a number" in this tag to check the skipped list, so renaming the
    // row would silently turn that check off.
    QTest::newRow("integer cell that is not a number skips its row")
        << QByteArray("design_id:text,price_approx:integer\nx\nA,5\nB,call us\nC,\"2,000\"\n")
        << QStringList{"id", "design_id", "price_approx"}
        << QStringList{"design_id='A'|price_approx=5", "design_id='C'|price_approx=2000"};
    // Only the lower-case integer gets the importer's number handling. INTEGER passes on as the
    // column's type and the cells are written as texts: SQLite's affinity then makes 3 of '3', but
    // leaves '1,5' as text because it is not a number.
    QTest::newRow("upper-case integer type is text with integer affinity")
        << QByteArray("sort_order:INTEGER,label:text\nx\n\"3\",a\n\"1,5\",b\n")
        << QStringList{"id", "sort_order", "label"}
        << QStringList{"sort_order=3|label='a'", "sort_order='1,5'|label='b'"};
    // Cells missing at the end of a row count as empty, which gives 0 for an integer and '' for a
    // text. The names order and group are SQL keywords, so they work only if the statements quote
    // them.
    QTest::newRow("short rows, spaced header, keyword names")
        << QByteArray("design_id : text, order:integer,group:text\nx\nA\n")
        << QStringList{"id", "design_id", "order", "group"}
        << QStringList{"design_id='A'|order=0|group=''"};
    // A byte-order mark left in place would become part of the first column name. The literal is
    // split after the mark because a hex escape takes in every hex digit that follows, and the d
    // and e of design_title are such digits. The &amp; is stored as written, not decoded.
    QTest::newRow("byte-order mark and unicode")
        << QByteArray("\xEF\xBB\xBF"
                      "design_title:text\nx\nSpielplatz M\xC3\xBCnchen &amp; co\n")
        << QStringList{"id", "design_title"}
        << QStringList{QString::fromUtf8("design_title='Spielplatz M\xC3\xBCnchen &amp; co'")};
}

void TestCsvImport::importsValues()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, rows);
    ContentFixture f;
    const QString csv = f.path("config/case_studies.csv");
    TestFiles::writeFile(csv, sheet);
    const QString db = f.path("import.db");
    DatabaseConnection connection;
    QVERIFY(connection.open(db));
    // The database is new, so the table and the columns checked below come from this import alone.
    const SheetWriter::Result result =
        DatabaseWriter::importSheet(connection, QStringLiteral("case_studies"), csv);
    QVERIFY2(result.ok, qPrintable(result.error));
    connection.close();
    QCOMPARE(tableColumns(db, "case_studies"), columns);
    QCOMPARE(describe(db, "case_studies"), rows);
    // A skipped row must not be counted: the sheet with "call us" has three data rows and reports
    // two as written.
    QCOMPARE(result.rowsWritten, rows.size());
    if (QByteArray(QTest::currentDataTag()).contains("not a number")) {
        QCOMPARE(result.skipped.size(), 1);
        QVERIFY2(result.skipped.first().contains("line 4"), qPrintable(result.skipped.first()));
    }
}

// The second column is the header cell the message has to name, in spreadsheet style: the letter
// for the column, 1 for the first line.
void TestCsvImport::hostileHeaderIsRefused_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("cell");
    // The header splits at its one comma, so everything from x on is the second cell. Put into
    // CREATE TABLE as it stands, its quote would close the column name and the rest would run as
    // statements of its own.
    QTest::newRow("statement in a name")
        << QByteArray("design_id:text,x\" TEXT); DROP TABLE media; --:text") << "B1";
    // The first two cells are fine, so the message has to reach past them to C1.
    QTest::newRow("type with arguments") << QByteArray("a:text,b:text,c:VARCHAR(20)") << "C1";
    QTest::newRow("space inside a name") << QByteArray("my name:text") << "A1";
    // The word skip declares nothing but still counts for the position, so the bad name is in B1
    // and not in A1.
    QTest::newRow("leading digit") << QByteArray("skip,1st:text") << "B1";
    QTest::newRow("quote in type") << QByteArray("a:te\"xt") << "A1";
    // SQLite compares column names without regard to case, so a and A would be the same column.
    // The second declaration is the one named.
    QTest::newRow("declared twice") << QByteArray("a:text,A:integer") << "B1";
    // The import adds the id column by itself, so a sheet that declares it would ask for it twice.
    QTest::newRow("the key column") << QByteArray("id:integer,a:text") << "A1";
}

void TestCsvImport::hostileHeaderIsRefused()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, cell);
    ContentFixture f;
    const QString db = f.path("import.db");
    // The old row is the witness: it is still there only if the refusal left the table alone.
    SqliteFiles::create(db, "CREATE TABLE media (id INTEGER PRIMARY KEY, url TEXT);"
                            "INSERT INTO media (url) VALUES ('old');");
    const QString csv = f.path("config/media.csv");
    TestFiles::writeFile(csv, header + "\nx\n1,2,3\n");
    DatabaseConnection connection;
    QVERIFY(connection.open(db));
    const SheetWriter::Result result = DatabaseWriter::importSheet(connection, "media", csv);
    connection.close();
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(cell), qPrintable(result.error));
    QVERIFY2(result.error.startsWith("media.csv"), qPrintable(result.error));
    QCOMPARE(describe(db, "media"), QStringList{"url='old'"});
}

void TestCsvImport::columnLimitIsTheTables_data()
{
    QTest::addColumn<int>("declared");
    QTest::addColumn<bool>("written");
    // With the key column, as many as SQLite's tables hold, and one more.
    QTest::newRow("every column a table holds") << SheetPlan::MAX_COLUMNS - 1 << true;
    // The key takes one place. With a limit of 2000, 1999 declared columns still fit and 2000 are
    // one too many.
    QTest::newRow("one column too many") << SheetPlan::MAX_COLUMNS << false;
}

void TestCsvImport::columnLimitIsTheTables()
{
    QFETCH(int, declared);
    QFETCH(bool, written);
    ContentFixture f;
    const QString db = f.path("import.db");
    SqliteFiles::create(db, "CREATE TABLE info (id INTEGER PRIMARY KEY, topic TEXT);"
                            "INSERT INTO info (topic) VALUES ('old');");
    QByteArrayList header, row;
    // A cell that declares nothing does not count against the limit.
    header << "DB_EXCLUDE";
    row << "skipped";
    // Each value carries the number of its column, c0 with v0 and so on, so a value that slipped
    // into a neighbouring column would be noticed.
    for (int i = 0; i < declared; ++i) {
        header << "c" + QByteArray::number(i) + ":text";
        row << "v" + QByteArray::number(i);
    }
    const QString csv = f.path("config/info.csv");
    TestFiles::writeFile(csv, header.join(',') + "\nx\n" + row.join(',') + "\n");
    DatabaseConnection connection;
    QVERIFY(connection.open(db));
    const SheetWriter::Result result = DatabaseWriter::importSheet(connection, "info", csv);
    connection.close();
    QCOMPARE(result.ok, written);
    if (written) {
        QCOMPARE(tableColumns(db, "info").size(), SheetPlan::MAX_COLUMNS);
        // The last column is where a shift by the skipped first cell, or a cut, would show: with
        // 1999 declared it is c1998 and has to hold v1998.
        QCOMPARE(firstCell(db, "info", QStringLiteral("c%1").arg(declared - 1)),
                 QStringLiteral("v%1").arg(declared - 1));
    } else {
        // The first cell past the limit is named, and the table keeps its rows.
        const QString cell = SheetPlan::cellName(declared, 1);
        // The column passed to cellName counts from zero. DB_EXCLUDE sits at 0 and c0 at 1, so the
        // last of 2000 declared cells, c1999, sits at 2000, which is the value of declared.
        QVERIFY2(result.error.contains(cell) && result.error.contains("at most 2000 columns"),
                 qPrintable(result.error));
        QCOMPARE(describe(db, "info"), QStringList{"topic='old'"});
    }
}

void TestCsvImport::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // Opening a pipe for reading blocks until somebody opens it for writing. A reader that opened
    // first and checked afterwards would hang here.
    QTest::newRow("pipe without a writer") << "fifo"
                                           << "not a regular file";
    // Reading /dev/zero never reaches an end. The sheet's path is only a link to it, so the check
    // has to judge the target and not the link.
    QTest::newRow("link to an endless device") << "device"
                                               << "not a regular file";
    QTest::newRow("folder") << "folder"
                            << "not a regular file";
    QTest::newRow("larger than a sheet may be") << "large"
                                                << "more than the";
}

void TestCsvImport::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    ContentFixture f;
    const QString csv = f.path("config/media.csv");
    // Neither mkfifo nor QFile::link creates missing folders, so the folder has to exist before
    // the branches below.
    QVERIFY(QDir().mkpath(f.path("config")));
    if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(csv).constData(), 0600) == 0);
    } else if (kind == QLatin1String("device")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), csv));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(csv));
    } else {
        // Sparse: as large as it says, without the disk space.
        TestFiles::writeFile(csv, "url:text\nx\n");
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // One byte over the limit is the smallest size that has to be refused.
        QVERIFY(file.resize(CSVLoader::MAX_SHEET_BYTES + 1));
    }
    CsvLines lines;
    QString error;
    // The reader is tried alone first. Its message has to carry the whole path of the sheet
    // besides the reason.
    QVERIFY(!CSVLoader::readSheet(csv, &lines, &error));
    QVERIFY2(error.contains(csv) && error.contains(reason), qPrintable(error));

    // The application's import stops at the sheet in the same way.
    const QString db = f.path("import.db");
    SqliteFiles::create(db, "CREATE TABLE media (id INTEGER PRIMARY KEY, url TEXT);"
                            "INSERT INTO media (url) VALUES ('old');");
    DatabaseConnection connection;
    QVERIFY(connection.open(db));
    const SheetWriter::Result result = DatabaseWriter::importSheet(connection, "media", csv);
    connection.close();
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(reason), qPrintable(result.error));
    QCOMPARE(describe(db, "media"), QStringList{"url='old'"});
}

void TestCsvImport::failedTableKeepsPreviousRows()
{
    ContentFixture f;
    const QString db = f.path("import.db");
    SqliteFiles::create(db, "CREATE TABLE info (id INTEGER PRIMARY KEY, topic TEXT);"
                            "INSERT INTO info (topic) VALUES ('old');");
    QString error;
    // The plan comes from a valid sheet and only one statement is spoiled afterwards. A bad header
    // would be refused in fromLines already and never get as far as the drop.
    std::optional<SheetPlan> plan =
        SheetPlan::fromLines("info", CSVLoader::prepareLines("topic:text\nx\nnew\n"), &error);
    QVERIFY(plan);
    plan->createSql = QStringLiteral("CREATE TABLE info (broken"); // fails after the drop
    DatabaseConnection connection;
    QVERIFY(connection.open(db));
    const SheetWriter::Result result = SheetWriter::write(connection, *plan);
    QVERIFY(!result.ok);
    // A transaction left open would hold its lock on the file and take in whatever this connection
    // wrote next.
    QVERIFY(!connection.inTransaction());
    connection.close();
    QCOMPARE(describe(db, "info"), QStringList{"topic='old'"});
}

void TestCsvImport::importToFileReplacesTargetOnlyWhenComplete()
{
    ContentFixture f;
    const QString config = f.path("config");
    const QString target = f.path("out/_database/orv-db.db");
    writeAllSheets(config, "first");
    QStringList progress;
    QString error;
    QVERIFY2(DatabaseWriter::importToFile(
                 config, target, &error,
                 [&](int index, int count, const QString &sheet) {
                     progress << QStringLiteral("%1/%2 %3").arg(index).arg(count).arg(sheet);
                 }),
             qPrintable(error));
    // The index counts from zero, so eight sheets run from 0/8 to 7/8. As info comes last,
    // spoiling it below makes the import fail after seven good sheets.
    QCOMPARE(progress.first(), QStringLiteral("0/8 case_studies"));
    QCOMPARE(progress.at(7), QStringLiteral("7/8 info"));
    for (const QString &table : ContentSchema::importSheets())
        QVERIFY2(!SqliteFiles::query(target, "SELECT * FROM " + table).isEmpty(),
                 qPrintable(table));

    // The last sheet goes bad: the target keeps every table of the first import.
    writeAllSheets(config, "second");
    // The space in the type gets the sheet refused at A1. The other sheets now say "second", so
    // any of them reaching the target would be seen.
    TestFiles::writeFile(DatabaseWriter::sheetPath(config, "info"), "topic:te xt\nx\ny\n");
    QVERIFY(!DatabaseWriter::importToFile(config, target, &error));
    QVERIFY2(error.contains("info.csv") && error.contains("A1"), qPrintable(error));
    QCOMPARE(firstCell(target, "case_studies", "design_id"), QStringLiteral("first"));
    // No half-built file may stay beside the target after a failure.
    QVERIFY(!QFile::exists(target + ".importing"));

    // A missing sheet likewise.
    QFile::remove(DatabaseWriter::sheetPath(config, "info"));
    // case_studies is the first sheet of the import, so it would be the first to change if tables
    // went straight into the target.
    QVERIFY(!DatabaseWriter::importToFile(config, target, &error));
    QCOMPARE(firstCell(target, "case_studies", "design_id"), QStringLiteral("first"));
}

void TestCsvImport::importToFileAddsRecognitionSheet()
{
    ContentFixture f;
    const QString config = f.path("config");
    writeAllSheets(config, "w");
    // This ninth sheet is optional: the imports without it succeed with a count of 8. Its line
    // "reference,designs" is in second place and has to be dropped like that of any other sheet.
    TestFiles::writeFile(
        DatabaseWriter::sheetPath(config, "image_recognition"),
        "data_file:text,linked_design_ids:text\nreference,designs\ncard.jpg,SHOWON_TARIFFS\n"
        "park.jpg,1001~1002\n");
    const QString target = f.path("orv-db.db");
    int count = 0;
    QString error;
    QVERIFY2(DatabaseWriter::importToFile(config, target, &error,
                                          [&](int, int n, const QString &) { count = n; }),
             qPrintable(error));
    QCOMPARE(count, 9);
    // The lists of designs are stored as written; the import does not take SHOWON_TARIFFS or
    // 1001~1002 apart.
    QCOMPARE(describe(target, "image_recognition"),
             QStringList({"data_file='card.jpg'|linked_design_ids='SHOWON_TARIFFS'",
                          "data_file='park.jpg'|linked_design_ids='1001~1002'"}));
}

void TestCsvImport::applicationImportChain()
{
    ContentFixture f;
    SqliteFiles::create(f.packagedDb(), ContentFixture::catalogueScript());
    writeAllSheets(QDir(f.appDir()).filePath("config"), "imported");
    DatabaseWriter writer;
    // The spy can be attached to the job that init returns because the job does not finish inside
    // that call.
    QSignalSpy opened(writer.init(), &ContentJob::finished);
    QVERIFY(opened.wait(5000));

    // Informational lines are off by default; this one marks the end of the import.
    QLoggingCategory::setFilterRules(QStringLiteral("corvella.content.info=true"));
    // An ignored message is also an expected one: Qt Test fails the function if it does not
    // arrive. It has to be announced before the import can log it.
    QTest::ignoreMessage(QtInfoMsg, "DB READY");
    CsvImportJob *job = writer.loadCSV();
    // The job is read after it has finished, so it must not delete itself; the test deletes it at
    // the end.
    job->setAutoDelete(false);
    QSignalSpy finished(job, &ContentJob::finished);
    QSignalSpy written(job, &CsvImportJob::tableWritten);
    QTest::ignoreMessage(QtInfoMsg, "an import is already running");
    QCOMPARE(writer.loadCSV(), job); // one import at a time
    QVERIFY(finished.wait(10000));
    QVERIFY(Database::waitForIdle());
    // Filter rules hold for the whole process, so they are taken back before another test runs.
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(job->error(), int(ContentJob::NoError));
    QCOMPARE(written.count(), 8);
    QCOMPARE(written.first().at(0).toString(), QStringLiteral("case_studies"));
    QCOMPARE(job->tablesWritten(), 8);
    // The catalogue's three designs are replaced by the sheet's one.
    QCOMPARE(describe(f.storedDb(), "case_studies"),
             QStringList{"design_id='imported'|design_title='imported'|price_approx=1"});
    // info is the last sheet, so its new value shows that the import went through to the end.
    QCOMPARE(firstCell(f.storedDb(), "info", "copy"), QStringLiteral("imported"));

    // Once it has ended, the next call starts a new import.
    CsvImportJob *again = writer.loadCSV();
    // The finished job still exists at this point. Had it been deleted, a new one could get the
    // same address and the comparison would mean nothing.
    QVERIFY(again != job);
    // This job keeps its automatic deletion, so it is not touched after it has finished.
    QSignalSpy againFinished(again, &ContentJob::finished);
    QVERIFY(againFinished.wait(10000));
    delete job;
}

void TestCsvImport::applicationImportFailsOnce_data()
{
    // The fault is more than a label: the test compares it word for word to decide what to spoil.
    // A text changed only here would leave the input whole.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tablesWritten");
    QTest::addColumn<QString>("logged");
    // Sheets before the faulty one are written; it and the ones after keep their rows.
    QTest::newRow("refused header") << "refused media header" << int(CsvImportJob::SheetRefused)
                                    << "media.csv" << 5 << "import stopped: media.csv";
    // media is the sixth sheet, after case_studies, colors, components, contact and features,
    // hence five tables written.
    QTest::newRow("missing sheet") << "missing media sheet" << int(CsvImportJob::SheetUnreadable)
                                   << "media.csv" << 5 << "import stopped: cannot read";
    // A view of the table's name cannot be dropped as a table; the other sheets go on.
    QTest::newRow("table not written")
        << "contact is a view" << int(CsvImportJob::TableNotWritten) << "contact" << 7
        << "table not written, its previous rows are kept: contact";
    // Without a database the sheets themselves are fine, so the import tries all eight and fails
    // on each when writing.
    QTest::newRow("no database") << "no database file" << int(CsvImportJob::TableNotWritten)
                                 << "no database is open" << 0 << "table not written";
}

void TestCsvImport::applicationImportFailsOnce()
{
    QFETCH(QString, fault);
    QFETCH(int, error);
    QFETCH(QString, text);
    QFETCH(int, tablesWritten);
    QFETCH(QString, logged);
    ContentFixture f;
    const QString config = QDir(f.appDir()).filePath("config");
    writeAllSheets(config, "imported");
    QString script = ContentFixture::catalogueScript();
    if (fault == QLatin1String("refused media header"))
        TestFiles::writeFile(DatabaseWriter::sheetPath(config, "media"),
                             "linked_design_id:text,url);DROP TABLE colors;--:text\nx\n1,2\n");
    else if (fault == QLatin1String("missing media sheet"))
        QFile::remove(DatabaseWriter::sheetPath(config, "media"));
    else if (fault == QLatin1String("contact is a view"))
        script +=
            QStringLiteral("DROP TABLE IF EXISTS contact; CREATE VIEW contact AS SELECT 1 AS n;");
    if (fault != QLatin1String("no database file"))
        SqliteFiles::create(f.packagedDb(), script);

    // The warning names what went wrong: once, or for each table without a database.
    const int times = fault == QLatin1String("no database file") ? 8 : 1;
    // Each call covers one message, hence the loop. An expression may match anywhere in the
    // message, while a plain string would have to equal all of it; escaping keeps dots and the
    // like literal.
    for (int i = 0; i < times; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(logged)));
    // Each table asks for the missing database again; that is the database's own test.
    QLoggingCategory::setFilterRules(QStringLiteral("corvella.content.critical=false"));
    DatabaseWriter writer;
    // There is no init before this call, so the import also has to get the database opened by
    // itself.
    CsvImportJob *job = writer.loadCSV();
    job->setAutoDelete(false);
    QSignalSpy finished(job, &ContentJob::finished);
    QVERIFY(finished.wait(10000));
    QVERIFY(Database::waitForIdle());
    // Leaves time for a second finished signal to arrive before the count is checked.
    QTest::qWait(20);
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(job->error(), error);
    QVERIFY2(job->errorText().contains(text), qPrintable(job->errorText()));
    QCOMPARE(job->tablesWritten(), tablesWritten);
    if (fault == QLatin1String("no database file"))
        return;
    // Both sheets come before contact and media, so they are written whichever of the remaining
    // faults is set.
    QCOMPARE(firstCell(f.storedDb(), "case_studies", "design_id"), QStringLiteral("imported"));
    QCOMPARE(firstCell(f.storedDb(), "colors", "color_name"), QStringLiteral("imported"));
    // The two kinds of failure reach differently far. After a table that could not be written the
    // import goes on, so media and yml are new. A bad media sheet stops it, so media and the later
    // yml keep the catalogue's values.
    const bool mediaWritten = error == CsvImportJob::TableNotWritten;
    QCOMPARE(firstCell(f.storedDb(), "media", "url"),
             mediaWritten ? QStringLiteral("imported") : QStringLiteral("/app/2014/1001/bg.jpg"));
    QCOMPARE(firstCell(f.storedDb(), "yml", "title"),
             mediaWritten ? QStringLiteral("imported") : QStringLiteral("2001~Tower"));
    delete job;
}

// No GUI is needed, but the jobs, signals and spies need the event loop of the application object
// this sets up.
QTEST_GUILESS_MAIN(TestCsvImport)
#include "tst_csvimport.moc"
