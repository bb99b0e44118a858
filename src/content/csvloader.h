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
    // The prepared lines, as text and in the importer's compact form.
    QStringList getRows() const { return _lines.toStringList(); }
    const CsvLines &lines() const { return _lines; }
    QString file() const { return _file; }
    QString errorString() const { return _error; }

    static bool readSheet(const QString &csvFile, CsvLines *lines, QString *error);
    static QStringList prepareLines(const QString &text);

signals:
    void complete();
    void failed(const QString &error);

private:
    QString _file;
    CsvLines _lines;
    QString _error;
    quint64 _generation = 0;
};
