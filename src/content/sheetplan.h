#pragma once

#include "content/csvlines.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

// What importing one prepared sheet writes into its table: the statements and, for
// each data row, the values to bind.
//
// Header cells of the form name ":" type (exactly one colon) declare a column; any
// other cell marks a column whose cells are skipped. Table, column and type names
// must be plain identifiers ([A-Za-z_][A-Za-z0-9_]*), else the sheet is refused with a
// message naming the cell. Row values: "^" reads as ",", double quotes are dropped; a
// column of type "integer" takes the number with its thousands separators removed (an
// empty cell is 0), and a row whose integer cell is not a number is left out and
// reported. Other columns take the text. Empty lines and the second line are not rows.
// A header that declares more columns than a table holds (MAX_COLUMNS with "id") is
// refused, naming the first cell past the limit.
//
// The values are kept compactly, ready to bind: texts as UTF-8 bytes back to back in one
// buffer, numbers in place.
struct SheetPlan
{
    // Columns of a table, its "id" included: SQLite's limit, checked here so that every
    // reader of sheets (the importer, the validator) refuses the same sheets.
    static constexpr int MAX_COLUMNS = 2000;

    struct Column
    {
        QString name;
        QString type; // as declared (the statement uses it in upper case)
        int position; // index of the cell in each line
        bool integer; // type is exactly "integer"
    };
    struct Rejected
    {
        int line; // 1-based line of the sheet
        QString message;
    };

    struct Value
    {
        enum Kind : quint8 { Text, Integer, Real };
        Kind kind;
        int length;     // Text: bytes in SheetPlan::text
        qint64 offset;  // Text: where they start
        qint64 integer; // Integer
        double real;    // Real
    };

    QString table;
    QList<Column> columns;
    QString dropSql;
    QString createSql;
    QString insertSql;
    QByteArray text;           // UTF-8 of every text value
    std::vector<Value> values; // row by row, one per declared column
    QList<int> rowLines;       // sheet line of each row
    QList<Rejected> rejected;

    int rowCount() const { return int(rowLines.size()); }
    const Value &value(int row, int column) const
    {
        return values[size_t(row) * size_t(columns.size()) + size_t(column)];
    }
    QVariant variant(int row, int column) const;

    static std::optional<SheetPlan> fromLines(const QString &table, const CsvLines &lines,
                                              QString *error);
    static std::optional<SheetPlan> fromLines(const QString &table, const QStringList &lines,
                                              QString *error);
    static bool isIdentifier(const QString &name);
    // Spreadsheet name of a cell: column letters and row number ("C1").
    static QString cellName(int column, int line);
};
