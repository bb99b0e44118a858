#pragma once

#include "content/sheetwriter.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class CSVLoader;

// The start-up gate to the database and the importer that rebuilds the eight content
// tables from CSV sheets.
//
// init() opens the database named by the data-store key database_name; complete() is
// sent each time the database announces "open". loadCSV() imports the sheets
// "<appDir>/config/<table>.csv" in import order through the open connection, one
// transaction per table, and sends complete() once more (after logging "DB READY")
// when all eight tables were written. A sheet that cannot be read or whose header is
// refused stops the import (failed()); a table that cannot be written keeps its
// previous rows (failed()) while the other sheets go on.
//
// importToFile() is the same import for tools: blocking, into a new file that replaces
// the target only when every table was written.
class DatabaseWriter : public QObject
{
    Q_OBJECT
public:
    explicit DatabaseWriter(QObject *parent = nullptr);

    void init();
    void loadCSV();

    bool isImporting() const { return _importing; }
    int tablesWritten() const { return _tablesWritten; }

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

signals:
    void complete();
    void failed(const QString &message);
    void tableWritten(const QString &table, int rows);

private:
    void onDatabaseOpened();
    void loadCurrentSheet();
    void onSheetLoaded();
    void onSheetFailed(const QString &error);
    void onTableWritten(quint64 run, const SheetWriter::Result &result);
    void stop(const QString &message);

    CSVLoader *_loader;
    bool _listening = false;
    bool _importing = false;
    quint64 _run = 0; // one per import, so answers of an abandoned import are ignored
    int _sheetIndex = 0;
    int _tablesWritten = 0;
    int _tablesAnswered = 0;
};
