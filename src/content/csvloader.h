#pragma once

#include "content/csvlines.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Loads one CSV sheet in the background and prepares its lines for the importer (the
// preparing rules are those of CsvLines). complete() or failed() follows each
// loadCSV(); a new loadCSV() supersedes one still under way.
class CSVLoader : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void loadCSV(const QString &csvFile);
    // The prepared lines, in the importer's compact form.
    const CsvLines &lines() const { return _lines; }

    // The largest sheet read; a sheet is held whole, with its lines and values, while it
    // is imported.
    static constexpr qint64 MAX_SHEET_BYTES = 64 * 1024 * 1024;

    // Reads a sheet: only a regular file (not a device, a pipe or a folder, also behind a
    // link) of at most MAX_SHEET_BYTES, else false with error set.
    static bool readSheet(const QString &csvFile, CsvLines *lines, QString *error);
    static QStringList prepareLines(const QString &text);

signals:
    void complete();
    void failed(const QString &error);

private:
    CsvLines _lines;
    quint64 _generation = 0;
};
