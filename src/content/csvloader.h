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

    static bool readSheet(const QString &csvFile, CsvLines *lines, QString *error);
    static QStringList prepareLines(const QString &text);

signals:
    void complete();
    void failed(const QString &error);

private:
    CsvLines _lines;
    quint64 _generation = 0;
};
