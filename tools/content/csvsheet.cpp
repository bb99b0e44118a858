/*
 * Builds the text of one sheet row by row and writes it to disk. addRow() checks each value with
 * problem(), formats it with cell() and keeps the finished line; the first fault found is
 * remembered in _error. save() looks at that before it touches the disk, so callers can add all
 * rows first and check once at the end.
 */
#include "csvsheet.h"

#include <QDir>
#include <QSaveFile>

CsvSheet::CsvSheet(const QString &table, const QStringList &header, const QString &notes)
    : _table(table), _header(header), _notes(notes)
{}

QString CsvSheet::problem(const QString &value)
{
    if (value.contains(QLatin1Char('"')))
        return QStringLiteral("holds a double quote");
    if (value.contains(QLatin1Char('^')))
        return QStringLiteral("holds a caret");
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return QStringLiteral("holds a line break");
    return {};
}

QString CsvSheet::cell(const QString &value)
{
    // Only a comma calls for quotes: "Red, Blue" is wrapped, "Red" is not. Quotes inside a value
    // need no escaping because problem() reports them.
    if (value.contains(QLatin1Char(',')))
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

void CsvSheet::addRow(const QStringList &cells)
{
    if (cells.size() != _header.size() && _error.isEmpty())
        _error = QStringLiteral("%1.csv row %2: %3 cells for %4 columns")
                     .arg(_table)
                     .arg(_rows.size() + 1)
                     .arg(cells.size())
                     .arg(_header.size());
    QStringList line;
    for (int i = 0; i < cells.size(); ++i) {
        const QString why = problem(cells[i]);
        if (!why.isEmpty() && _error.isEmpty())
            _error = QStringLiteral("%1.csv row %2, column %3: the value %4")
                         .arg(_table)
                         .arg(_rows.size() + 1)
                         .arg(_header.value(i), why);
        line.append(cell(cells[i]));
    }
    _rows.append(line.join(QLatin1Char(',')));
}

QByteArray CsvSheet::toUtf8() const
{
    QString text = _header.join(QLatin1Char(',')) + QLatin1Char('\n') + _notes + QLatin1Char('\n');
    for (const QString &row : _rows)
        text += row + QLatin1Char('\n');
    return text.toUtf8();
}

bool CsvSheet::save(const QString &configDir, QString *error) const
{
    if (!_error.isEmpty()) {
        *error = _error;
        return false;
    }
    QDir().mkpath(configDir);
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves an earlier sheet as it was.
    QSaveFile file(QDir(configDir).filePath(_table + QStringLiteral(".csv")));
    if (!file.open(QIODevice::WriteOnly) || file.write(toUtf8()) < 0 || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}
