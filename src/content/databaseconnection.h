#pragma once

#include "content/sqlerror.h"
#include "content/sqlresult.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

// One connection to an SQLite database file, used from one thread at a time: the
// database worker owns one for the application, and blocking tools make their own.
// Statements take positional bound parameters ("?"); prepared statements are cached
// by their text, so a statement run many times is compiled once.
class DatabaseConnection
{
public:
    DatabaseConnection() = default;
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection &) = delete;
    DatabaseConnection &operator=(const DatabaseConnection &) = delete;

    // Opens (creating when missing) the file for reading and writing.
    bool open(const QString &path, SQLError *error = nullptr);
    // Opens the file only for reading; it must exist.
    bool openReadOnly(const QString &path, SQLError *error = nullptr);
    // Opens a database in memory holding a copy of the file at path, which is only read:
    // for running on a catalogue that cannot be stored. Changes stay in memory.
    bool openCopyInMemory(const QString &path, SQLError *error = nullptr);
    void close();
    bool isOpen() const { return _db != nullptr; }

    // Reads the schema once, which fails for a file that is not an SQLite database.
    bool checkReadable(SQLError *error = nullptr);

    // Runs the statement text. Several statements separated by ";" are run in turn
    // when no parameters are given; the rows of all of them are returned together.
    bool execute(const QString &sql, const QVariantList &params = {}, SQLResult *result = nullptr,
                 SQLError *error = nullptr, const QString &operation = QStringLiteral("execute"));

    // The compiled form of a single statement, cached by its text and owned by the
    // connection, for callers that bind and step it themselves (bulk inserts). Reset it
    // after use. Null with error set when the text does not compile.
    sqlite3_stmt *compiled(const QString &sql, SQLError *error = nullptr);
    SQLError lastError(int code, const QString &operation) const;

    bool inTransaction() const;

private:
    // A cached compiled statement; script is set when the text holds several statements.
    sqlite3_stmt *prepared(const QString &sql, SQLError *error, const QString &operation,
                           bool *script = nullptr);
    bool bind(sqlite3_stmt *stmt, const QVariantList &params, SQLError *error,
              const QString &operation);
    bool step(sqlite3_stmt *stmt, QVariantList *rows, SQLError *error, const QString &operation);
    void clearCache();

    sqlite3 *_db = nullptr;
    QHash<QString, sqlite3_stmt *> _cache;
};
