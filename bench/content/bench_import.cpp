// Importing a 10,000-row case_studies sheet with the application's importer, against a
// baseline that inserts the same rows through the SQLite C API with one prepared
// statement in one transaction. Prints the median of several runs and their ratio.

#include "content/csvloader.h"
#include "content/database.h"
#include "content/databaseconnection.h"
#include "content/databasewriter.h"
#include "content/sheetplan.h"
#include "content/sheetwriter.h"
#include "platform/percentile.h"
#include "platform/securestore.h"
#include "platform/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Each data row becomes one table row, and the exit code at the end compares both written counts
// with this number.
constexpr int kRows = 10000;
constexpr int kRuns = 7;

// The order matters: makeSheet picks the cells at positions 0, 2 and 13 by number and kPriceColumn
// points at price_approx, so a name inserted in front of these shifts which column gets the id,
// the excluded neighbour, the long text or the number.
const char *kColumns[] = {"design_id",        "design_title",  "design_type",     "age_range",
                          "system_type",      "solution_type", "location_city",   "location_state",
                          "location_country", "minimum_area",  "max_fall_height", "price_approx",
                          "ipema_csa",        "story",         "disclaimer",      "color_palette",
                          "partner_logo",     "partner_url",   "share_url",       "share2d_url",
                          "search_keywords"};
constexpr int kColumnCount = int(sizeof(kColumns) / sizeof(kColumns[0]));
constexpr int kPriceColumn = 11;

struct Sheet
{
    QByteArray csv;
    // One entry per row with the price left out, so a row holds kColumnCount - 1 strings, and its
    // price sits at the same row index in prices.
    std::vector<std::vector<std::string>> texts; // the values the importer stores
    std::vector<long long> prices;
};

Sheet makeSheet()
{
    Sheet sheet;
    QByteArray csv;
    for (int c = 0; c < kColumnCount; ++c) {
        csv += kColumns[c];
        csv += c == kPriceColumn ? ":integer," : ":text,";
        // An extra column with no counterpart in kColumns or in texts; each data row fills it with
        // a note at the same position, which keeps the cells after it under their own headers.
        if (c == 2)
            csv += "DB_EXCLUDE,";
    }
    csv.chop(1);
    csv += "\r\nDesign number,Title,Type,,,,,,,,,,,,,,,,,,,\r\n";
    for (int r = 0; r < kRows; ++r) {
        std::vector<std::string> row;
        QByteArrayList cells;
        for (int c = 0; c < kColumnCount; ++c) {
            std::string value;
            QByteArray cell;
            if (c == kPriceColumn) {
                // Prices start at 10000 and stay below 200000. Row 6000 gives 222000 % 190000 =
                // 32000, so 42000: the baseline binds that number, while the sheet carries
                // "42,000" in quotes because the grouping comma would otherwise split the cell.
                const long long price = 10000 + (r * 37) % 190000;
                sheet.prices.push_back(price);
                cell = "\"" + QLocale(QLocale::English).toString(price).toUtf8() + "\"";
            } else if (c == 13) {
                // The text contains commas, so its cell is quoted in the sheet; it holds no quote
                // marks, so nothing needs doubling. The baseline gets it without the quotes.
                value = "The park at site " + std::to_string(r) +
                        ", built with the community, has towers, slides, climbers and swings "
                        "for every age, shaded seating, and a sand area; it opened in spring.";
                QByteArray quoted = QByteArray::fromStdString(value);
                cell = "\"" + quoted + "\"";
            } else if (c == 0) {
                value = std::to_string(100000 + r);
                cell = QByteArray::fromStdString(value);
            } else {
                // Values repeat every 97 rows, for example "location_city 5" in rows 5 and 102,
                // and contain no comma, so they go in unquoted.
                value = std::string(kColumns[c]) + " " + std::to_string(r % 97);
                cell = QByteArray::fromStdString(value);
            }
            cells << cell;
            if (c == 2)
                cells << "internal note";
            if (c != kPriceColumn)
                row.push_back(value);
        }
        csv += cells.join(',') + "\r\n";
        sheet.texts.push_back(std::move(row));
    }
    sheet.csv = csv;
    return sheet;
}

void fresh(const QString &file)
{
    // A table left from the previous run would make the baseline's plain CREATE TABLE fail, and a
    // leftover rollback journal must not be applied to the new file.
    QFile::remove(file);
    QFile::remove(file + "-journal");
}

double baseline(const Sheet &sheet, const QString &file)
{
    fresh(file);
    QElapsedTimer timer;
    // The clock starts after the old file is gone and stops after the close, so opening, creating
    // the table and committing all count, as they do in importer.
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    std::string create = "CREATE TABLE case_studies (id INTEGER PRIMARY KEY AUTOINCREMENT";
    std::string insert = "INSERT INTO case_studies (";
    std::string marks;
    for (int c = 0; c < kColumnCount; ++c) {
        create += std::string(", ") + kColumns[c] + (c == kPriceColumn ? " INTEGER" : " TEXT");
        insert += std::string(c ? ", " : "") + kColumns[c];
        marks += c ? ", ?" : "?";
    }
    create += ")";
    insert += ") VALUES (" + marks + ")";
    // Without an explicit transaction SQLite would commit after each insert, and the time would
    // mostly measure those commits.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, insert.c_str(), -1, &stmt, nullptr);
    for (size_t r = 0; r < sheet.texts.size(); ++r) {
        const auto &row = sheet.texts[r];
        // Index into the texts, which lack the price: it falls one behind c after column 11, so
        // column 12 reads text 11.
        int t = 0;
        for (int c = 0; c < kColumnCount; ++c) {
            if (c == kPriceColumn) {
                sqlite3_bind_int64(stmt, c + 1, sheet.prices[r]);
            } else {
                const std::string &v = row[t++];
                // SQLITE_STATIC makes SQLite use the string in place without copying it; the sheet
                // outlives the statement, so the pointer stays valid through the step.
                sqlite3_bind_text(stmt, c + 1, v.data(), int(v.size()), SQLITE_STATIC);
            }
        }
        sqlite3_step(stmt);
        // A stepped statement must be reset before new values can be bound to it for the next row.
        sqlite3_reset(stmt);
    }
    // An unfinalized statement would make sqlite3_close refuse to close the connection.
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return timer.nsecsElapsed() / 1e6;
}

// The content tool's path: read the sheet, prepare, plan and write in one job.
double importer(const QString &csv, const QString &file, int *written)
{
    fresh(file);
    QElapsedTimer timer;
    timer.start();
    DatabaseConnection connection;
    connection.open(file);
    const SheetWriter::Result result =
        DatabaseWriter::importSheet(connection, QStringLiteral("case_studies"), csv);
    connection.close();
    *written = result.rowsWritten;
    return timer.nsecsElapsed() / 1e6;
}

// The application's path: background sheet load, plan on the UI thread, write on the
// database worker, answer back on the UI thread.
double application(const QString &csv, int *written)
{
    QElapsedTimer timer;
    timer.start();
    CSVLoader loader;
    // The spy is attached before loading starts so that the signal cannot be missed; its wait then
    // runs the event loop.
    QSignalSpy loaded(&loader, &CSVLoader::complete);
    loader.loadCSV(csv);
    loaded.wait(30000);
    QString error;
    // The worker's lambda holds its own reference to the plan, so the plan lives as long as the
    // job needs it.
    auto plan = std::make_shared<const SheetPlan>(
        *SheetPlan::fromLines(QStringLiteral("case_studies"), loader.lines(), &error));
    bool done = false;
    Database::run<SheetWriter::Result>(
        [plan](DatabaseConnection &c) { return SheetWriter::write(c, *plan); },
        [&](const SheetWriter::Result &r) {
            *written = r.rowsWritten;
            done = true;
        });
    Database::waitForIdle(30000);
    // Only the answer callback sets done, so -1 marks a run whose answer did not arrive within the
    // wait.
    return done ? timer.nsecsElapsed() / 1e6 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const Sheet sheet = makeSheet();
    const QString csv = dir.filePath("config/case_studies.csv");
    QDir().mkpath(dir.filePath("config"));
    {
        QFile out(csv);
        out.open(QIODevice::WriteOnly);
        out.write(sheet.csv);
    }

    // A database for the application's connection to open.
    Settings::current().appDir = dir.filePath("app");
    Settings::current().storageDir = dir.filePath("storage");
    SecureStore store(dir.filePath("secure.bin"));
    SecureStore::setInstance(&store);
    {
        DatabaseConnection seed;
        QDir().mkpath(QFileInfo(Database::packagedPath("orv-db.db")).absolutePath());
        seed.open(Database::packagedPath("orv-db.db"));
        seed.execute("CREATE TABLE case_studies (id INTEGER PRIMARY KEY)");
    }
    Database::connect("orv-db.db");
    // Lets the work queued by connecting finish first, so that it does not count in the first
    // application run.
    Database::waitForIdle();

    std::vector<double> base, imp, appRuns;
    int written = 0, appWritten = 0;
    // The three paths take turns within each round, so a slow spell of the machine tends to touch
    // all of them and not just one.
    for (int i = 0; i < kRuns; ++i) {
        base.push_back(baseline(sheet, dir.filePath("baseline.db")));
        imp.push_back(importer(csv, dir.filePath("import.db"), &written));
        appRuns.push_back(application(csv, &appWritten));
    }
    const double b = percentile(base, 0.5), m = percentile(imp, 0.5), a = percentile(appRuns, 0.5);
    std::printf("rows: %d (sheet %.1f MB), median of %d runs\n", kRows,
                sheet.csv.size() / 1048576.0, kRuns);
    std::printf("baseline (C API, one prepared statement, one transaction): %.1f ms\n", b);
    std::printf("importer (read, prepare, plan, write): %.1f ms, %d rows written\n", m, written);
    std::printf("application path (background load, worker write, replacing the open "
                "database's table): %.1f ms, %d rows written\n",
                a, appWritten);
    std::printf("ratio importer / baseline: %.2f (goal <= 1.5)\n", m / b);
    std::printf("ratio application / baseline: %.2f\n", a / b);
    Database::resetForTests();
    // The store is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    SecureStore::setInstance(nullptr);
    // Success depends on the row counts of the last round alone; a missed ratio goal is printed
    // but does not change the exit code.
    return written == kRows && appWritten == kRows ? 0 : 1;
}
