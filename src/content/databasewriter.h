#pragma once

#include "content/sheetwriter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class CsvImportJob;
class DatabaseOpenJob;

// The start-up gate to the database and the importer that rebuilds the eight content
// tables from CSV sheets.
//
// init() starts a DatabaseOpenJob: it ends once, when the database named by the
// data-store key database_name has opened (or could not be). loadCSV() starts a
// CsvImportJob on the sheets "<appDir>/config/<table>.csv"; while one runs, loadCSV()
// returns that one instead of starting another. Both are started when returned and
// report after the call, so callers connect to them right away.
//
// importToFile() is the same import for tools: blocking, into a new file that replaces
// the target only when every table was written.
class DatabaseWriter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    DatabaseOpenJob *init();
    CsvImportJob *loadCSV();

    // "<configDir>/<table>.csv".
    static QString sheetPath(const QString &configDir, const QString &table);

    using Progress = std::function<void(int index, int count, const QString &sheet)>;
    // Imports the eight sheets of configDir, and the image_recognition sheet when
    // configDir has one, into a new database that then replaces databasePath. Rows left
    // out are described in warnings. On failure databasePath is untouched and error says
    // which sheet failed and why. progress is called before each sheet and, with index
    // equal to count and no sheet name, once the new file is in place.
    static bool importToFile(const QString &configDir, const QString &databasePath, QString *error,
                             Progress progress = {}, QStringList *warnings = nullptr);
    // Reads, plans and writes one sheet through an open connection.
    static SheetWriter::Result importSheet(DatabaseConnection &connection, const QString &table,
                                           const QString &csvFile);

private:
    QPointer<CsvImportJob> _import;
};
