#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One CSV sheet as the importer reads it: a header of "name:type" cells (other cells
// mark columns the import skips), a second line for people that the import ignores,
// then one line per row. Cells holding commas are quoted. A value cannot hold a double
// quote, a line break or a caret (the importer's stand-in for a quoted comma); rows
// with such a value are refused and the sheet reports the first of them.
class CsvSheet
{
public:
    CsvSheet(const QString &table, const QStringList &header, const QString &notes);

    void addRow(const QStringList &cells);

    QString table() const { return _table; }
    int rowCount() const { return int(_rows.size()); }
    QString error() const { return _error; }
    QByteArray toUtf8() const;
    // Writes "<configDir>/<table>.csv".
    bool save(const QString &configDir, QString *error) const;

    static QString cell(const QString &value);
    // Why the value cannot stand in a cell; empty when it can.
    static QString problem(const QString &value);

private:
    QString _table;
    QStringList _header;
    QString _notes;
    QStringList _rows;
    QString _error;
};
