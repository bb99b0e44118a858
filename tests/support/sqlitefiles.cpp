/*
 * Makes SQLite files from SQL scripts, reads them back for comparison and supplies the table
 * definitions for such scripts. create() works with the C API and checks through QtTest, while
 * query() opens a connection of its own for each call. The table texts can be joined with INSERT
 * statements whose values went through quoted().
 */
#include "sqlitefiles.h"

#include "content/databaseconnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <sqlite3.h>

void SqliteFiles::create(const QString &file, const QString &script)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    // An old file would keep its tables, and the script's CREATE TABLE statements would then fail.
    QFile::remove(file);
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    char *message = nullptr;
    const int rc = sqlite3_exec(db, script.toUtf8().constData(), nullptr, nullptr, &message);
    // The message is SQLite's memory, so it is copied before it is freed. It is null when the
    // script succeeds, which both this line and sqlite3_free() allow.
    const QString why = QString::fromUtf8(message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    // Checked last, because a failing QVERIFY2 returns at once and would skip the closing above.
    QVERIFY2(rc == SQLITE_OK, qPrintable(why));
}

QVariantList SqliteFiles::query(const QString &file, const QString &sql)
{
    DatabaseConnection connection;
    SQLResult result;
    SQLError error;
    // The query runs only if the file could be opened; either failure leaves its reason in the
    // same error object.
    if (!connection.open(file, &error) || !connection.execute(sql, {}, &result, &error)) {
        qWarning().noquote() << "fixture query failed:" << error.toString();
        return {};
    }
    return result.rows();
}

QString SqliteFiles::quoted(const QString &text)
{
    QString q = text;
    // SQL writes a quote inside a literal as two: O'Neil becomes 'O''Neil'.
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString SqliteFiles::catalogueTables()
{
    return QStringLiteral(R"(
CREATE TABLE case_studies (id INTEGER PRIMARY KEY AUTOINCREMENT, design_id TEXT,
  design_title TEXT, design_type TEXT, age_range TEXT, system_type TEXT, solution_type TEXT,
  location_city TEXT, location_state TEXT, location_country TEXT, minimum_area TEXT,
  max_fall_height TEXT, price_approx INTEGER, ipema_csa TEXT, story TEXT, disclaimer TEXT,
  color_palette TEXT, partner_logo TEXT, partner_url TEXT, share_url TEXT, share2d_url TEXT,
  search_keywords TEXT);
CREATE TABLE media (id INTEGER PRIMARY KEY AUTOINCREMENT, linked_design_id TEXT,
  media_type TEXT, url TEXT, thumbnail_url TEXT);
CREATE TABLE components (id INTEGER PRIMARY KEY AUTOINCREMENT, linked_design_id TEXT,
  component_type TEXT, component TEXT);
CREATE TABLE colors (id INTEGER PRIMARY KEY AUTOINCREMENT, color_name TEXT, hex TEXT);
CREATE TABLE yml (id INTEGER PRIMARY KEY AUTOINCREMENT, linked_design_id TEXT, title TEXT,
  design_url TEXT, price_approx TEXT, thumbnail_url TEXT);
)");
}

QString SqliteFiles::featuresTable()
{
    return QStringLiteral(
        R"(CREATE TABLE features (id INTEGER PRIMARY KEY AUTOINCREMENT, image_url TEXT,
  linked_design_id TEXT, sort_order INTEGER);
)");
}
