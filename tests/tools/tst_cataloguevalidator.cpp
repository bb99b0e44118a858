/*
 * Generates one small catalogue with the content tool, then checks what
 * CatalogueValidator::validate reports on edited copies of it. initTestCase builds the sample,
 * init gives each test and each data row a fresh copy, and the helpers address sheets by 1-based
 * line, with 0 for not found. The large table test sets the expected sheet, line and words in the
 * same branch that does the damage, then compares them in one place at the end. Two tests also run
 * the tool's validate command to check its exit code.
 */
#include "toolfixture.h"

#include "cataloguevalidator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace ToolFixture;
using Problem = CatalogueValidator::Problem;

// A sample catalogue is broken one way at a time, in a working copy whose content
// folders link to the sample's until a test changes files in one of them.
class TestCatalogueValidator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before every test function and again before every data row, so no damage
    // carries over from one kind to the next.
    void init();

    void cleanCatalogueHasNoErrors();
    void findsEachKindOfError_data();
    void findsEachKindOfError();
    void jpegPaddedAfterItsEndPasses();
    void warningsDoNotFail();
    void commandReportsSheetAndLineAndFails();

private:
    QString sheet(const QString &table) const
    {
        return _work + QStringLiteral("/config/") + table + QStringLiteral(".csv");
    }
    // Replaces links to the sample's folder by a real copy, so files can be changed.
    void detach(const QString &folder);
    // Sets one cell of the first row whose key column holds key; returns the row's line.
    int setCell(const QString &table, const QString &keyColumn, const QString &key,
                const QString &column, const QString &value);
    // Reads one cell by 1-based line and column name. A line or column that does not exist gives
    // an empty string.
    QString cell(const QString &table, int line, const QString &column) const;
    // The 1-based line of the first data row with that value, or 0.
    int lineWhere(const QString &table, const QString &column, const QString &value) const;

    // Holds the sample and all working copies, and deletes them when the test object goes.
    QTemporaryDir _dir;
    QString _sample;
    QString _work;
    // Numbers the working copies, so that each init starts in a folder of its own: work-1, work-2
    // and so on.
    int _copies = 0;
};

// Runs once. The number of designs and the seed are fixed, so the tests do not work on a different
// random catalogue each time. If this fails, Qt Test skips the tests.
void TestCatalogueValidator::initTestCase()
{
    QVERIFY(_dir.isValid());
    _sample = _dir.filePath(QStringLiteral("sample"));
    const Run run =
        runTool({QStringLiteral("sample"), QStringLiteral("--designs"), QStringLiteral("8"),
                 QStringLiteral("--seed"), QStringLiteral("3"), _sample});
    QVERIFY2(run.code == 0, qPrintable(run.err));
}

void TestCatalogueValidator::init()
{
    _work = _dir.filePath(QStringLiteral("work-%1").arg(++_copies));
    // The sheets are really copied because most tests edit them. The content folders are merely
    // linked below, which spares copying every picture for each data row.
    QVERIFY(copyTree(_sample + QStringLiteral("/config"), _work + QStringLiteral("/config")));
    QDir content(_sample + QStringLiteral("/app/2014"));
    QVERIFY(QDir().mkpath(_work + QStringLiteral("/app/2014")));
    for (const QString &sub : content.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QVERIFY(QFile::link(content.filePath(sub), _work + QStringLiteral("/app/2014/") + sub));
}

// Must come before any change to a content file; without it the change would go through the link
// into the sample and spoil every later test. It works once per folder and working copy, since
// after that the name is a real folder, which QFile::remove does not remove.
void TestCatalogueValidator::detach(const QString &folder)
{
    const QString link = _work + QStringLiteral("/app/2014/") + folder;
    // Removes the link itself and leaves the sample's folder behind it untouched.
    QVERIFY(QFile::remove(link));
    QVERIFY(copyTree(_sample + QStringLiteral("/app/2014/") + folder, link));
}

int TestCatalogueValidator::lineWhere(const QString &table, const QString &column,
                                      const QString &value) const
{
    // The sheet is read from disk on each call, so edits made earlier in the same test are seen.
    const QStringList lines = readLines(sheet(table));
    return findRow(lines, columnOf(lines, column), value);
}

QString TestCatalogueValidator::cell(const QString &table, int line, const QString &column) const
{
    const QStringList lines = readLines(sheet(table));
    return splitCells(lines.value(line - 1)).value(columnOf(lines, column));
}

// The row is found before the cell is written, so the key column and the changed column may be the
// same, as when a design id is replaced. Returns 0 if no row holds the key or the sheet cannot be
// written.
int TestCatalogueValidator::setCell(const QString &table, const QString &keyColumn,
                                    const QString &key, const QString &column, const QString &value)
{
    QStringList lines = readLines(sheet(table));
    const int line = findRow(lines, columnOf(lines, keyColumn), key);
    if (line == 0)
        return 0;
    QStringList cells = splitCells(lines[line - 1]);
    // The column has to exist in the header and in this row: operator[] has no fallback for a bad
    // index, unlike the value() calls used for reading.
    cells[columnOf(lines, column)] = value;
    lines[line - 1] = joinCells(cells);
    return writeLines(sheet(table), lines) ? line : 0;
}

// Asks for an empty list, so even a warning fails here. The texts are gathered to show what was
// reported.
void TestCatalogueValidator::cleanCatalogueHasNoErrors()
{
    const QList<Problem> problems = CatalogueValidator::validate(_work);
    QStringList text;
    for (const Problem &p : problems)
        text.append(p.toString());
    QVERIFY2(problems.isEmpty(), qPrintable(text.join(QLatin1Char('\n'))));
}

// The row's name is also its data: findsEachKindOfError picks its branch by this text. A new kind
// needs an entry here and a branch there.
void TestCatalogueValidator::findsEachKindOfError_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"missing photo",
                             "missing tile picture",
                             "no Default media row",
                             "unknown age code",
                             "malformed list",
                             "colour missing from the chart",
                             "duplicate design id",
                             "refused header",
                             "integer cell not a number",
                             "link of another kind",
                             "path outside the content",
                             "missing reference",
                             "unreadable reference",
                             "missing sheet",
                             "missing column",
                             "missing default thumbnail",
                             "picture that does not decode",
                             "truncated picture",
                             "truncated JPEG",
                             "one column too many",
                             "sheet that is not a regular file"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Each branch damages the working copy in one way and notes the problem it expects. The validator
// then runs once for all branches, and one reported error must match in sheet, line and words.
void TestCatalogueValidator::findsEachKindOfError()
{
    QFETCH(QString, kind);
    QStringList designs = readLines(sheet(QStringLiteral("case_studies")));
    const QString first = splitCells(designs.value(2)).value(0);
    const QString second = splitCells(designs.value(3)).value(0);
    QVERIFY(!first.isEmpty() && !second.isEmpty());

    // What the report must say: the sheet, its line and part of the message.
    QString sheetName;
    // Stays 0 where the problem belongs to no particular line, such as a sheet that is missing
    // altogether.
    int line = 0;
    QString words;

    if (kind == QLatin1String("missing photo") || kind == QLatin1String("missing tile picture")) {
        const bool photo = kind == QLatin1String("missing photo");
        const QStringList media = readLines(sheet(QStringLiteral("media")));
        int row = 0;
        // Counts in 1-based lines, because cell() expects them; hence the start at 3 and the <= at
        // the end. The loop stops at the first matching row.
        for (int i = 3; i <= media.size() && row == 0; ++i) {
            if (cell(QStringLiteral("media"), i, QStringLiteral("media_type")).toLower() ==
                (photo ? "photo" : "default"))
                row = i;
        }
        QVERIFY(row > 0);
        // A photo row is tested through its url, a default row through its thumbnail_url.
        const QString path = cell(QStringLiteral("media"), row,
                                  photo ? QStringLiteral("url") : QStringLiteral("thumbnail_url"));
        // The path starts with a slash, so section 0 is empty. In /app/2014/x/y.jpg, section 3 is
        // x, the folder to detach.
        detach(path.section(QLatin1Char('/'), 3, 3));
        QVERIFY(QFile::remove(_work + path));
        sheetName = QStringLiteral("media.csv");
        line = row;
        words = QStringLiteral("names a missing file: ") + path;
    } else if (kind == QLatin1String("no Default media row")) {
        QStringList media = readLines(sheet(QStringLiteral("media")));
        // This row is a 0-based index into media, not a line number as in the other branches, so
        // removeAt takes it without subtracting 1.
        const int row = [&] {
            for (int i = 2; i < media.size(); ++i) {
                const QStringList c = splitCells(media[i]);
                if (c.value(0) == second && c.value(1) == QLatin1String("Default"))
                    return i;
            }
            return -1;
        }();
        QVERIFY(row > 0);
        media.removeAt(row);
        QVERIFY(writeLines(sheet(QStringLiteral("media")), media));
        sheetName = QStringLiteral("case_studies.csv");
        // The gap is reported where the design is declared, not in the media sheet the row was
        // taken from.
        line = lineWhere(QStringLiteral("case_studies"), QStringLiteral("design_id"), second);
        words = QStringLiteral("design %1 has no Default media row").arg(second);
    } else if (kind == QLatin1String("unknown age code") ||
               kind == QLatin1String("malformed list")) {
        const bool unknown = kind == QLatin1String("unknown age code");
        // Both values start with the valid code 2-5yr. The first adds a code that is not known;
        // the second has an empty entry between its two tildes.
        line = setCell(QStringLiteral("case_studies"), QStringLiteral("design_id"), first,
                       QStringLiteral("age_range"),
                       unknown ? QStringLiteral("2-5yr~3-5yr") : QStringLiteral("2-5yr~~5-12yr"));
        sheetName = QStringLiteral("case_studies.csv");
        words = unknown ? QStringLiteral("unknown age code \"3-5yr\"")
                        : QStringLiteral("malformed list");
    } else if (kind == QLatin1String("colour missing from the chart")) {
        const QString colour =
            cell(QStringLiteral("case_studies"), 3, QStringLiteral("color_palette"))
                .section(QLatin1Char('~'), 0, 0);
        QVERIFY(!colour.isEmpty());
        QStringList colours = readLines(sheet(QStringLiteral("colors")));
        const int row = lineWhere(QStringLiteral("colors"), QStringLiteral("color_name"), colour);
        QVERIFY(row > 0);
        // lineWhere gives a 1-based line and the list counts from 0.
        colours.removeAt(row - 1);
        QVERIFY(writeLines(sheet(QStringLiteral("colors")), colours));
        sheetName = QStringLiteral("case_studies.csv");
        line = 3;
        words = QStringLiteral("colour \"%1\" is not in the colour chart").arg(colour);
    } else if (kind == QLatin1String("duplicate design id")) {
        line = setCell(QStringLiteral("case_studies"), QStringLiteral("design_id"), second,
                       QStringLiteral("design_id"), first);
        sheetName = QStringLiteral("case_studies.csv");
        words = QStringLiteral("duplicate design id %1 (first on line 3)").arg(first);
    } else if (kind == QLatin1String("refused header")) {
        QStringList colours = readLines(sheet(QStringLiteral("colors")));
        colours[0] = QStringLiteral("color_name:text,hex:text PRIMARY KEY");
        QVERIFY(writeLines(sheet(QStringLiteral("colors")), colours));
        sheetName = QStringLiteral("colors.csv");
        line = 1;
        words = QStringLiteral("the importer refuses the sheet");
    } else if (kind == QLatin1String("integer cell not a number")) {
        line = setCell(QStringLiteral("case_studies"), QStringLiteral("design_id"), second,
                       QStringLiteral("price_approx"), QStringLiteral("about 5000"));
        sheetName = QStringLiteral("case_studies.csv");
        words = QStringLiteral("the import skips this row");
    } else if (kind == QLatin1String("link of another kind")) {
        // The value has the form of a link, but its scheme is not one the application opens.
        line = setCell(QStringLiteral("contact"), QStringLiteral("sort_order"), QStringLiteral("1"),
                       QStringLiteral("url"), QStringLiteral("javascript:alert(1)"));
        sheetName = QStringLiteral("contact.csv");
        words = QStringLiteral("is not a link the application opens");
    } else if (kind == QLatin1String("path outside the content")) {
        // The path begins with the proper content prefix, but the two .. steps lead back up to
        // /etc/passwd. Comparing the prefix alone would let it pass.
        line =
            setCell(QStringLiteral("features"), QStringLiteral("sort_order"), QStringLiteral("10"),
                    QStringLiteral("image_url"), QStringLiteral("/app/2014/../../etc/passwd"));
        sheetName = QStringLiteral("features.csv");
        words = QStringLiteral("is not a content path");
    } else if (kind == QLatin1String("missing reference") ||
               kind == QLatin1String("unreadable reference")) {
        const QString file =
            cell(QStringLiteral("image_recognition"), 3, QStringLiteral("data_file"));
        // Needed for both kinds, as one deletes the reference and the other overwrites it.
        detach(QStringLiteral("_image_recognition"));
        const QString path = _work + QStringLiteral("/app/2014/_image_recognition/") + file;
        if (kind == QLatin1String("missing reference")) {
            QVERIFY(QFile::remove(path));
            words = QStringLiteral("data_file names a missing file");
        } else {
            // The file object ends with this block, which closes it and writes its data out before
            // validate reads the file.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("CRVR but not really a reference");
            words = QStringLiteral("cannot be learned");
        }
        sheetName = QStringLiteral("image_recognition.csv");
        line = 3;
    } else if (kind == QLatin1String("missing sheet")) {
        // The config folder is a real copy, so a sheet can be removed without detaching anything.
        QVERIFY(QFile::remove(sheet(QStringLiteral("components"))));
        sheetName = QStringLiteral("components.csv");
        words = QStringLiteral("the sheet is missing");
    } else if (kind == QLatin1String("missing column")) {
        QStringList colours = readLines(sheet(QStringLiteral("colors")));
        // Cuts every line at its first comma, header and data alike. The sheet stays consistent
        // but has one column left, so hex is no longer declared.
        for (QString &l : colours)
            l = l.section(QLatin1Char(','), 0, 0);
        QVERIFY(writeLines(sheet(QStringLiteral("colors")), colours));
        sheetName = QStringLiteral("colors.csv");
        line = 1;
        words = QStringLiteral("the header declares no column hex");
    } else if (kind == QLatin1String("picture that does not decode")) {
        const int row = lineWhere(QStringLiteral("media"), QStringLiteral("media_type"),
                                  QStringLiteral("Default"));
        QVERIFY(row > 0);
        const QString path = cell(QStringLiteral("media"), row, QStringLiteral("thumbnail_url"));
        detach(path.section(QLatin1Char('/'), 3, 3));
        QFile picture(_work + path);
        QVERIFY(picture.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file exists under the right name, so a check for existence would pass; what fails is
        // decoding its content.
        picture.write("<html>a page saved under a picture's name</html>");
        sheetName = QStringLiteral("media.csv");
        line = row;
        words = QStringLiteral("thumbnail_url %1 does not decode").arg(path);
    } else if (kind == QLatin1String("truncated picture")) {
        // Its header says what it is and how large; the picture itself is cut short.
        const QStringList lines = readLines(sheet(QStringLiteral("case_studies")));
        const int column = columnOf(lines, QStringLiteral("partner_logo"));
        // Not every row need have a PNG logo, so this looks for the first one that does. Setting
        // line ends the loop and is also the line expected in the report.
        for (int i = 3; i <= lines.size() && line == 0; ++i) {
            if (splitCells(lines.at(i - 1)).value(column).endsWith(QLatin1String(".png")))
                line = i;
        }
        QVERIFY(line > 0);
        const QString path = cell(QStringLiteral("case_studies"), line, "partner_logo");
        detach(path.section(QLatin1Char('/'), 3, 3));
        QFile picture(_work + path);
        QVERIFY(picture.open(QIODevice::ReadWrite));
        // Makes sure the half that remains is still long enough to hold the header, so that the
        // cut falls in the picture data.
        QVERIFY(picture.size() > 1000);
        QVERIFY(picture.resize(picture.size() / 2));
        sheetName = QStringLiteral("case_studies.csv");
        words = QStringLiteral("partner_logo %1 does not decode").arg(path);
    } else if (kind == QLatin1String("truncated JPEG")) {
        // It decodes without an error, the rows it lacks grey.
        const int row = lineWhere(QStringLiteral("media"), QStringLiteral("media_type"),
                                  QStringLiteral("Default"));
        QVERIFY(row > 0);
        const QString path = cell(QStringLiteral("media"), row, QStringLiteral("thumbnail_url"));
        // The expected message is about a JPEG cut short, so the sample's first default picture
        // has to be one.
        QVERIFY(path.endsWith(QLatin1String(".jpg")));
        detach(path.section(QLatin1Char('/'), 3, 3));
        QFile picture(_work + path);
        QVERIFY(picture.open(QIODevice::ReadWrite));
        // Keeps the first two thirds, for example 6000 of 9000 bytes, so the end of the image is
        // lost.
        QVERIFY(picture.resize(picture.size() * 2 / 3));
        sheetName = QStringLiteral("media.csv");
        line = row;
        words =
            QStringLiteral("thumbnail_url %1 does not decode: the picture is cut short").arg(path);
    } else if (kind == QLatin1String("one column too many")) {
        // The import refuses a table of more columns than SQLite holds; so does validate.
        QStringList colours = readLines(sheet(QStringLiteral("colors")));
        // The 2000 extra columns come on top of those the sheet already has, so the total is above
        // 2000 whatever that number is.
        for (int i = 0; i < 2000; ++i)
            colours[0] += QStringLiteral(",extra%1:text").arg(i);
        QVERIFY(writeLines(sheet(QStringLiteral("colors")), colours));
        sheetName = QStringLiteral("colors.csv");
        line = 1;
        words = QStringLiteral("at most 2000 columns");
    } else if (kind == QLatin1String("sheet that is not a regular file")) {
        // A pipe no one writes to: reading it would wait for ever.
        QVERIFY(QFile::remove(sheet(QStringLiteral("components"))));
        // The pipe takes the name of the sheet just removed, so a check that the name exists would
        // still succeed.
        QVERIFY(::mkfifo(QFile::encodeName(sheet(QStringLiteral("components"))).constData(),
                         0600) == 0);
        sheetName = QStringLiteral("components.csv");
        words = QStringLiteral("not a regular file");
    } else if (kind == QLatin1String("missing default thumbnail")) {
        // No sheet names this file in the expected report, so sheetName stays empty and line stays
        // 0.
        detach(QStringLiteral("defaults"));
        QVERIFY(QFile::remove(_work + QStringLiteral("/app/2014/defaults/3d-thumb.png")));
        words = QStringLiteral("/app/2014/defaults/3d-thumb.png is missing");
    }
    // Catches a kind that is listed in the data but has no branch here. Without this, an empty
    // text would be contained in any message.
    QVERIFY2(!words.isEmpty(), qPrintable(kind));

    const QList<Problem> problems = CatalogueValidator::validate(_work);
    // At least one, not exactly one, because a single change can cause several errors; a colour
    // taken from the chart may be used by more than one design.
    QVERIFY(CatalogueValidator::errorCount(problems) >= 1);
    QStringList text;
    bool found = false;
    for (const Problem &p : problems) {
        text.append(p.toString());
        // All four parts must match in the same problem. A warning with the right words does not
        // count.
        found |= p.severity == Problem::Error && p.sheet == sheetName && p.line == line &&
                 p.message.contains(words);
    }
    // On failure, prints the expected problem followed by everything that was reported.
    QVERIFY2(found,
             qPrintable(
                 QStringLiteral("expected %1:%2 \"%3\" in\n").arg(sheetName).arg(line).arg(words) +
                 text.join(QLatin1Char('\n'))));
}

// The counterpart of the truncated JPEG: bytes after the end of the image must not be mistaken for
// a damaged file, and must not even cause a warning.
void TestCatalogueValidator::jpegPaddedAfterItsEndPasses()
{
    // Some cameras pad their files after the end of the image.
    const int row =
        lineWhere(QStringLiteral("media"), QStringLiteral("media_type"), QStringLiteral("Default"));
    QVERIFY(row > 0);
    const QString path = cell(QStringLiteral("media"), row, QStringLiteral("thumbnail_url"));
    detach(path.section(QLatin1Char('/'), 3, 3));
    QFile picture(_work + path);
    QVERIFY(picture.open(QIODevice::Append));
    QVERIFY(picture.write(QByteArray(700, '\0')) == 700);
    // Closing writes the added bytes to disk; the object lives until the end of the test, so
    // validate could otherwise read the file without them.
    picture.close();
    const QList<Problem> problems = CatalogueValidator::validate(_work);
    QStringList text;
    for (const Problem &p : problems)
        text.append(p.toString());
    QVERIFY2(problems.isEmpty(), qPrintable(text.join(QLatin1Char('\n'))));
}

void TestCatalogueValidator::warningsDoNotFail()
{
    // A related item of a design that is not in the catalogue shows, but never in a
    // case study: reported, without failing the catalogue.
    const int line = setCell(QStringLiteral("yml"), QStringLiteral("linked_design_id"),
                             cell(QStringLiteral("yml"), 3, QStringLiteral("linked_design_id")),
                             QStringLiteral("linked_design_id"), QStringLiteral("99999"));
    QVERIFY(line > 0);
    const QList<Problem> problems = CatalogueValidator::validate(_work);
    QCOMPARE(CatalogueValidator::errorCount(problems), 0);
    // Exactly one problem, so the new id is reported once and the rest of the sheet is unaffected.
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.first().severity, Problem::Warning);
    QCOMPARE(problems.first().line, line);
    // Runs the command on the same folder, because its exit code must agree with the error count
    // of 0.
    QCOMPARE(runTool({QStringLiteral("validate"), _work}).code, 0);
}

void TestCatalogueValidator::commandReportsSheetAndLineAndFails()
{
    const int line =
        setCell(QStringLiteral("case_studies"), QStringLiteral("design_id"),
                splitCells(readLines(sheet(QStringLiteral("case_studies"))).value(4)).value(0),
                QStringLiteral("age_range"), QStringLiteral("toddlers"));
    QVERIFY(line > 0);
    const Run run = runTool({QStringLiteral("validate"), _work});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.out.contains(QStringLiteral("case_studies.csv:%1: error: ").arg(line)),
             qPrintable(run.out));
    // The summary must count a single error: "validate: 2 errors" or "validate: 11 errors" would
    // not contain this text.
    QVERIFY(run.out.contains(QStringLiteral("validate: 1 error")));
}

QTEST_MAIN(TestCatalogueValidator)
#include "tst_cataloguevalidator.moc"
