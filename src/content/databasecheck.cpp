/*
 * Decides whether an SQLite database is a usable catalogue and tells why when it is not. The
 * schema must be readable, quick_check must answer "ok", and then the required names must be found
 * in sqlite_master. The first failure ends the run with its text, so an empty string means a pass.
 * The functions that take a path use a connection of their own, released on return.
 */
#include "content/databasecheck.h"

#include "content/contentschema.h"
#include "content/databaseconnection.h"

#include <QSet>
#include <QVariantMap>

namespace {

bool readTables(DatabaseConnection &connection, QSet<QString> *tables, SQLError *error)
{
    SQLResult result;
    if (!connection.execute(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"),
                            {}, &result, error))
        return false;
    for (const QVariant &row : result.rows())
        tables->insert(row.toMap().value(QStringLiteral("name")).toString());
    return true;
}

} // namespace

QStringList DatabaseCheck::catalogueTables()
{
    return ContentSchema::importSheets();
}

QStringList DatabaseCheck::catalogueTablesIn(const QString &path)
{
    DatabaseConnection connection;
    QSet<QString> tables;
    if (!connection.openReadOnly(path) || !readTables(connection, &tables, nullptr))
        return {};
    // Walking the catalogue's list rather than the file's keeps the importer's order and leaves
    // out tables the catalogue does not know.
    QStringList held;
    for (const QString &table : catalogueTables()) {
        if (tables.contains(table))
            held.append(table);
    }
    return held;
}

QString DatabaseCheck::check(DatabaseConnection &connection, const QStringList &required)
{
    SQLError error;
    // SQLite can open a file without reading it, so a file of another format is first caught here.
    if (!connection.checkReadable(&error))
        return QStringLiteral("not a database: ") + error.message;
    SQLResult result;
    if (!connection.execute(QStringLiteral("PRAGMA quick_check"), {}, &result, &error))
        return QStringLiteral("quick_check failed: ") + error.message;
    // A damaged file gives rows that describe the problems instead of "ok"; the first one becomes
    // the reason.
    const QVariantList rows = result.rows();
    const QString verdict =
        rows.isEmpty() ? QString()
                       : rows.first().toMap().value(QStringLiteral("quick_check")).toString();
    if (verdict != QLatin1String("ok"))
        return QStringLiteral("quick_check: ") +
               (verdict.isEmpty() ? QStringLiteral("no answer") : verdict);
    QSet<QString> tables;
    if (!readTables(connection, &tables, &error))
        return QStringLiteral("cannot read the tables: ") + error.message;
    for (const QString &table : required) {
        if (!tables.contains(table))
            return QStringLiteral("the table %1 is missing").arg(table);
    }
    return {};
}

QString DatabaseCheck::checkFile(const QString &path, const QStringList &tables)
{
    DatabaseConnection connection;
    SQLError error;
    if (!connection.open(path, &error))
        return QStringLiteral("not a database: ") + error.message;
    return check(connection, tables);
}
