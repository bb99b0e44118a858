#pragma once

#include <QString>
#include <QStringList>

class DatabaseConnection;

// Whether a file is a catalogue database the application can trust: it opens as SQLite,
// "PRAGMA quick_check" answers "ok" and it holds every table the importer writes. Used
// before a downloaded database is installed and on every opening of the stored copy, so
// that a file damaged past its first page, or a valid file without the catalogue, is
// never taken for an empty catalogue.
namespace DatabaseCheck {

// The tables the importer writes (ContentSchema::importSheets()).
QStringList catalogueTables();
// Those of them that the file at path holds; empty when it cannot be read.
QStringList catalogueTablesIn(const QString &path);

// Empty when the database open on connection passes, else why not. tables are the ones
// it must hold; by default every table the importer writes.
QString check(DatabaseConnection &connection, const QStringList &tables = catalogueTables());
// As check(), on a connection of its own to the file at path.
QString checkFile(const QString &path, const QStringList &tables = catalogueTables());

} // namespace DatabaseCheck
