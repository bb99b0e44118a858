/*
 * Prepares the application folders the benchmarks run on and counts their tiles. One path copies
 * the sample's database, repeats its rows with SQL and links the picture folders to the sample's;
 * the other runs the content tool to draw a catalogue and then import it. Both first look for an
 * earlier result in the build folder: the first path goes by the database's time, the second by a
 * stamp file written as its last step. The folder path they return is what the tile count needs to
 * find the database.
 */
#include "benchcatalogue.h"

#include "apprun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <sqlite3.h>

namespace {
const QString kDatabase = QStringLiteral("app/2014/_database/orv-db.db");

// Runs the statements in sql in order and stops at the first that fails, leaving SQLite's message
// in error; on success error is not touched.
bool exec(sqlite3 *db, const QString &sql, QString *error)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    *error = QString::fromUtf8(message ? message : "sqlite error");
    // sqlite3_exec allocates the message, so it must be released with sqlite3_free, which accepts
    // null.
    sqlite3_free(message);
    return false;
}

// Column names in table order without id, so that rows copied by this list do not repeat the
// sample's ids. An unknown table gives an empty list, and the INSERT built from it then fails as a
// syntax error.
QStringList columnsOf(sqlite3 *db, const QString &table)
{
    QStringList columns;
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = QStringLiteral("PRAGMA table_info(%1)").arg(table).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
        return columns;
    while (sqlite3_step(statement) == SQLITE_ROW)
        columns.append(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1))));
    sqlite3_finalize(statement);
    columns.removeAll(QStringLiteral("id"));
    return columns;
}
} // namespace

namespace BenchCatalogue {

QString sampleAppDir()
{
    return QDir(buildDir()).filePath(QStringLiteral("appdir"));
}

QString largeAppDir(int designs, QString *error)
{
    const QString sample = sampleAppDir();
    const QString sampleDb = QDir(sample).filePath(kDatabase);
    if (!QFile::exists(sampleDb)) {
        *error = QStringLiteral("no sample catalogue at %1 (build the sample_catalogue target)")
                     .arg(sample);
        return {};
    }
    const QString out = QDir(buildDir()).filePath(QStringLiteral("bench-appdir-%1").arg(designs));
    const QString outDb = QDir(out).filePath(kDatabase);
    // Only the two databases' times count, and equal times pass; a change to the sample's picture
    // folders alone does not cause a rebuild.
    if (QFileInfo(outDb).exists() &&
        QFileInfo(outDb).lastModified() >= QFileInfo(sampleDb).lastModified())
        return out;

    // QFile::link and QFile::copy do not replace an existing file, so the old folder has to go
    // first.
    QDir(out).removeRecursively();
    QDir().mkpath(QFileInfo(outDb).absolutePath());
    const QDir content(QDir(sample).filePath(QStringLiteral("app/2014")));
    for (const QString &folder : content.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The database folder must be a real one, made by mkpath above: through a link, the
        // deletes below would reach the sample's own database.
        if (folder == QStringLiteral("_database"))
            continue;
        QFile::link(content.filePath(folder),
                    QDir(out).filePath(QStringLiteral("app/2014/") + folder));
    }
    if (!QFile::copy(sampleDb, outDb)) {
        *error = QStringLiteral("cannot copy %1").arg(sampleDb);
        return {};
    }
    // QFile::copy carries the permissions over, so the copy of a read-only sample could not be
    // written to.
    QFile::setPermissions(outDb, QFile::ReadOwner | QFile::WriteOwner);

    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(outDb).constData(), &db) != SQLITE_OK) {
        *error = QStringLiteral("cannot open %1").arg(outDb);
        return {};
    }
    // Design n repeats sample design n mod the sample's count; its title gets the round.
    const QStringList columns = columnsOf(db, QStringLiteral("case_studies"));
    QStringList picks;
    // With 48 sample designs, i = 100 gives the number B00100 and the title of row 100 % 48 = 4
    // followed by 100 / 48 + 1 = 3.
    for (const QString &c : columns) {
        if (c == QStringLiteral("design_id"))
            picks.append(QStringLiteral("printf('B%05d', pick.i)"));
        else if (c == QStringLiteral("design_title"))
            picks.append(QStringLiteral("s.design_title || ' ' || (pick.i / pick.k + 1)"));
        else
            picks.append(QStringLiteral("s.") + c);
    }
    // For 2,000 designs i runs from 0 to 1999. Row 0 comes before the limit is tested, so a count
    // below 1 still gives one design.
    const QString pick =
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
        QString::number(designs - 1) +
        QStringLiteral("), c(k) AS (SELECT count(*) FROM src), "
                       "pick(i, k, seq) AS (SELECT n.i, c.k, n.i % c.k FROM n, c) ");
    // The temporary tables must be filled before the deletes, since the inserts read from them;
    // they vanish with the connection. Both inserts share the same pick, which keeps design
    // numbers and pictures matched. A failure skips the COMMIT, and closing the connection rolls
    // the changes back.
    const bool ok =
        exec(
            db,
            QStringLiteral(
                "BEGIN; CREATE TEMP TABLE src AS SELECT row_number() OVER (ORDER BY rowid) - 1 "
                "AS seq, * FROM case_studies;"
                "CREATE TEMP TABLE defaults AS SELECT * FROM media WHERE media_type LIKE 'Default';"
                "DELETE FROM case_studies; DELETE FROM media WHERE media_type LIKE 'Default';"),
            error) &&
        exec(db,
             pick + QStringLiteral("INSERT INTO case_studies (") + columns.join(QLatin1Char(',')) +
                 QStringLiteral(") SELECT ") + picks.join(QLatin1Char(',')) +
                 QStringLiteral(" FROM pick JOIN src s ON s.seq = pick.seq;"),
             error) &&
        exec(db,
             pick + QStringLiteral(
                        "INSERT INTO media (linked_design_id, media_type, url, thumbnail_url) "
                        "SELECT printf('B%05d', pick.i), 'Default', d.url, d.thumbnail_url "
                        "FROM pick JOIN src s ON s.seq = pick.seq "
                        "JOIN defaults d ON d.linked_design_id = s.design_id;"),
             error) &&
        exec(db, QStringLiteral("COMMIT;"), error);
    sqlite3_close(db);
    if (!ok) {
        // After a rollback the file is still a fresh copy of the sample, which the time check
        // would accept on the next call.
        QFile::remove(outDb);
        return {};
    }
    return out;
}

QString distinctAppDir(int designs, QString *error)
{
    const QString out = QDir(buildDir()).filePath(QStringLiteral("bench-scale-%1").arg(designs));
    const QString stamp = QDir(out).filePath(QStringLiteral(".bench-stamp"));
    if (QFileInfo::exists(stamp) && QFileInfo::exists(QDir(out).filePath(kDatabase)))
        return out;
    const QString tool =
        QDir(buildDir()).filePath(QStringLiteral("tools/content/corvella-content"));
    // Tested before the old folder is removed, so that a build without the tool leaves it alone.
    if (!QFileInfo(tool).isExecutable()) {
        *error = QStringLiteral("no content tool at %1").arg(tool);
        return {};
    }
    QDir(out).removeRecursively();
    std::fprintf(stdout, "(drawing a %d-design catalogue into %s, once)\n", designs,
                 qPrintable(out));
    std::fflush(stdout);
    const QList<QStringList> steps{
        {QStringLiteral("sample"), QStringLiteral("--designs"), QString::number(designs),
         QStringLiteral("--seed"), QStringLiteral("1"), QStringLiteral("--threads"),
         QStringLiteral("4"), QStringLiteral("--distinct-pictures"), out},
        {QStringLiteral("import"), out}};
    for (const QStringList &step : steps) {
        const AppRun run = runApp(tool, step, 4);
        if (run.exitCode != 0) {
            *error = QStringLiteral("corvella-content %1 failed (exit %2): %3")
                         .arg(step.first())
                         .arg(run.exitCode)
                         .arg(run.err.right(1000));
            return {};
        }
    }
    // Opening the file is enough to create it. A run that broke off earlier leaves no stamp, so
    // the next call draws the folder again.
    QFile mark(stamp);
    if (!mark.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(stamp);
        return {};
    }
    return out;
}

int tileCount(const QString &appDir)
{
    sqlite3 *db = nullptr;
    const QString file = QDir(appDir).filePath(kDatabase);
    // Read-only mode also keeps SQLite from creating a missing database. A failed open gives -1,
    // while a failed query gives 0.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        return -1;
    sqlite3_stmt *statement = nullptr;
    int tiles = 0;
    const char *sql = "SELECT cs.design_type, cs.age_range FROM case_studies AS cs JOIN media AS m "
                      "ON cs.design_id = m.linked_design_id WHERE m.media_type LIKE 'Default'";
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const QString type = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
            const QString ages = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
            // A featured design counts once whatever its ages. Otherwise "2-5yr~5-12yr" adds two,
            // and a code outside the three below adds nothing.
            if (type.toLower() == QStringLiteral("featured")) {
                ++tiles;
                continue;
            }
            for (const QString &code : ages.split(QLatin1Char('~')))
                tiles += code == QStringLiteral("6-23mo") || code == QStringLiteral("2-5yr") ||
                         code == QStringLiteral("5-12yr");
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return tiles;
}

} // namespace BenchCatalogue
