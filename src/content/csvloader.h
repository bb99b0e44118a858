#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Loads one CSV sheet in the background and prepares its lines for the importer.
//
// Preparing: the text is split into lines at line feeds (at carriage returns when that
// gives a single line), a carriage return ending a line is dropped (CR LF sheets), and
// in every line from the third on each comma inside a double-quoted stretch becomes
// "^", the importer's placeholder for a comma inside a cell. The quotes stay. The first
// line is the header; the second is ignored by the importer and left untouched.
//
// complete() or failed() follows each loadCSV(); a new loadCSV() supersedes one still
// under way.
class CSVLoader : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void loadCSV(const QString &csvFile);
    QStringList getRows() const { return _rows; }
    QString file() const { return _file; }
    QString errorString() const { return _error; }

    // Reads a sheet as UTF-8 text (a byte-order mark is dropped).
    static bool readText(const QString &csvFile, QString *text, QString *error);
    static QStringList prepareLines(const QString &text);

signals:
    void complete();
    void failed(const QString &error);

private:
    QString _file;
    QStringList _rows;
    QString _error;
    quint64 _generation = 0;
};
