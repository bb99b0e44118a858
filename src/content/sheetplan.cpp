/*
 * Turns the lines of a CSV sheet into a plan for building a table: drop, create and insert
 * statements plus the converted cell values. The header decides the columns, and a header that
 * cannot be used refuses the whole sheet, whereas a bad number costs just its own row, which is
 * noted in rejected. Values lie in one flat list, row after row in column order, so a row must add
 * a value for each column or none at all. Text bytes share one buffer, and variant() cuts a text
 * back out by offset and length.
 */
#include "content/sheetplan.h"

#include <QSet>
#include <cstring>
#include <limits>

namespace {

// Does no escaping, so the name must have passed isIdentifier(). The quotes allow names that are
// SQL keywords, such as order.
QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// The number an integer cell holds once quotes, carets and thousands separators are
// gone, as SQL would read the literal: an integer, or a real with a fraction or an
// exponent (also an integer too large for 64 bits). Empty is 0.
std::optional<SheetPlan::Value> parseNumber(const char *begin, const char *end)
{
    // Holds up to 63 kept characters and leaves one place for the terminator written further down;
    // a longer cell counts as no number.
    char digits[64];
    int n = 0;
    for (const char *c = begin; c < end; ++c) {
        if (*c == ',' || *c == '"' || *c == '^')
            continue;
        if (n == int(sizeof(digits)) - 1)
            return std::nullopt;
        digits[n++] = *c;
    }
    // Spaces and tabs are trimmed by moving the two ends, from and n, without copying.
    int from = 0;
    while (from < n && (digits[from] == ' ' || digits[from] == '\t'))
        ++from;
    while (n > from && (digits[n - 1] == ' ' || digits[n - 1] == '\t'))
        --n;
    SheetPlan::Value value{SheetPlan::Value::Integer, 0, 0, 0, 0.0};
    if (from == n)
        return value;
    int i = from;
    const bool negative = digits[i] == '-';
    if (digits[i] == '-' || digits[i] == '+')
        ++i;
    // A sign with nothing after it is not a number.
    if (i == n)
        return std::nullopt;
    bool real = false;
    bool overflow = false;
    qint64 whole = 0;
    bool seenDigit = false;
    for (int k = i; k < n; ++k) {
        const char c = digits[k];
        if (c >= '0' && c <= '9') {
            seenDigit = true;
            if (!real && !overflow) {
                // Tested before multiplying, since signed overflow is undefined. With whole at
                // 922337203685477580, a next digit of 7 still fits and gives the largest qint64,
                // while an 8 sets overflow and the cell is read as a real.
                if (whole > (std::numeric_limits<qint64>::max() - (c - '0')) / 10)
                    overflow = true;
                else
                    whole = whole * 10 + (c - '0');
            }
        } else if (c == '.' || c == 'e' || c == 'E' ||
                   ((c == '+' || c == '-') && k > i &&
                    (digits[k - 1] == 'e' || digits[k - 1] == 'E'))) {
            real = true;
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    if (!real && !overflow) {
        value.integer = negative ? -whole : whole;
        return value;
    }
    digits[n] = '\0';
    bool ok = false;
    // Starts at from and not at i, so that the sign is parsed too. fromRawData() wraps the local
    // buffer without copying it.
    const double parsed = QByteArray::fromRawData(digits + from, n - from).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    value.kind = SheetPlan::Value::Real;
    value.real = parsed;
    return value;
}

// Cell boundaries of a line: cell i spans [starts[i], starts[i + 1] - 1).
void splitCells(QByteArrayView line, std::vector<int> &starts)
{
    // The line "a,,b" gives starts 0, 2, 3, 5, so its cells span [0,1), [2,2) and [3,4). The last
    // entry acts as if one more comma followed the line, which spares the last cell a special
    // case. Quotes do not protect a comma; cells write "^" for one instead.
    starts.clear();
    starts.push_back(0);
    const char *data = line.constData();
    const int size = int(line.size());
    for (const char *c = data; (c = static_cast<const char *>(memchr(c, ',', size - (c - data))));
         ++c)
        starts.push_back(int(c - data) + 1);
    starts.push_back(size + 1);
}

} // namespace

// Accepts ASCII letters, digits and underscores with no digit in front: "_2" passes, "2nd" does
// not. The SQL statements are put together from names checked here.
bool SheetPlan::isIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

QString SheetPlan::cellName(int column, int line)
{
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters + QString::number(line);
}

std::optional<SheetPlan> SheetPlan::fromLines(const QString &table, const QStringList &lines,
                                              QString *error)
{
    return fromLines(table, CsvLines::fromLines(lines), error);
}

std::optional<SheetPlan> SheetPlan::fromLines(const QString &table, const CsvLines &lines,
                                              QString *error)
{
    // Puts the sheet's file name before the message and returns the empty result, so each check
    // can leave in one statement.
    auto refuse = [&](const QString &message) -> std::optional<SheetPlan> {
        if (error)
            *error = table + QStringLiteral(".csv: ") + message;
        return std::nullopt;
    };
    if (!isIdentifier(table))
        return refuse(QStringLiteral("the table name is not a plain name"));
    if (lines.size() == 0 || lines.line(0).isEmpty())
        return refuse(QStringLiteral("the sheet has no header line"));

    SheetPlan plan;
    plan.table = table;
    const QStringList header = QString::fromUtf8(lines.line(0)).split(QLatin1Char(','));
    // The table gets an id column of its own, so a sheet may not declare one. Names are compared
    // in lower case because SQLite ignores case in column names.
    QSet<QString> seen{QStringLiteral("id")};
    for (int i = 0; i < header.size(); ++i) {
        const QString &cell = header.at(i);
        if (cell.count(QLatin1Char(':')) != 1)
            continue; // not a declaration: a column that is not imported
        const qsizetype colon = cell.indexOf(QLatin1Char(':'));
        const QString name = cell.left(colon).trimmed();
        const QString type = cell.mid(colon + 1).trimmed();
        const QString where = QStringLiteral("header cell %1 (\"%2\")").arg(cellName(i, 1), cell);
        if (!isIdentifier(name) || !isIdentifier(type)) {
            return refuse(where + QStringLiteral(" does not declare a plain column name and "
                                                 "type (letters, digits and \"_\" only)"));
        }
        if (seen.contains(name.toLower()))
            return refuse(where + QStringLiteral(" declares the column \"%1\" again").arg(name));
        seen.insert(name.toLower());
        // The id takes one place, so at most MAX_COLUMNS - 1 declared columns pass.
        if (plan.columns.size() + 1 >= MAX_COLUMNS)
            return refuse(where + QStringLiteral(" declares one column too many: a table holds "
                                                 "at most %1 columns, its id included")
                                      .arg(MAX_COLUMNS));
        // Keeps the sheet position i, which differs from the index in plan.columns once a header
        // cell has been skipped. The exact type "integer" selects number parsing; cells of other
        // types are kept as text.
        plan.columns.append(Column{name, type, i, type == QStringLiteral("integer")});
    }
    if (plan.columns.isEmpty())
        return refuse(QStringLiteral("the header declares no column"));

    QStringList definitions{QStringLiteral("\"id\" INTEGER PRIMARY KEY AUTOINCREMENT")};
    QStringList names;
    QStringList marks;
    // Names and marks follow the order of plan.columns, the same order in which a row's values are
    // stored, so they can be bound by position. The id is left out of the insert and SQLite
    // assigns it.
    for (const Column &column : std::as_const(plan.columns)) {
        definitions.append(quoted(column.name) + QLatin1Char(' ') + column.type.toUpper());
        names.append(quoted(column.name));
        marks.append(QStringLiteral("?"));
    }
    plan.dropSql = QStringLiteral("DROP TABLE IF EXISTS ") + quoted(table);
    plan.createSql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(table) +
                     QStringLiteral(" (") + definitions.join(QStringLiteral(", ")) +
                     QLatin1Char(')');
    plan.insertSql = QStringLiteral("INSERT INTO ") + quoted(table) + QStringLiteral(" (") +
                     names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                     marks.join(QStringLiteral(", ")) + QLatin1Char(')');

    qsizetype textSize = 0;
    // Data start at index 2; the line after the header is not read.
    for (qsizetype l = 2; l < lines.size(); ++l)
        textSize += lines.line(l).size();
    // Texts only lose characters (quotes), and every cell is read once: the lines' bytes
    // bound their total, so the buffer is sized once and cut to what was written.
    plan.text.resize(textSize);
    // Stays valid because plan.text is not resized until the loop is over.
    char *const buffer = plan.text.data();
    qsizetype used = 0;
    plan.values.reserve(size_t(lines.size()) * size_t(plan.columns.size()));
    plan.rowLines.reserve(lines.size());
    std::vector<int> starts;
    for (qsizetype l = 2; l < lines.size(); ++l) {
        const QByteArrayView utf8 = lines.line(l);
        if (utf8.isEmpty())
            continue;
        const int lineNumber = int(l) + 1;
        splitCells(utf8, starts);
        const int cellCount = int(starts.size()) - 1;
        // Remember where the row began, so that a bad cell can take back what the cells before it
        // added.
        const qsizetype textMark = used;
        const size_t valuesMark = plan.values.size();
        bool rejected = false;
        for (const Column &column : std::as_const(plan.columns)) {
            const char *begin = utf8.constData();
            const char *end = begin;
            // A line shorter than the header leaves begin equal to end, so the missing cells read
            // as empty text or 0.
            if (column.position < cellCount) {
                begin += starts[column.position];
                end = utf8.constData() + starts[column.position + 1] - 1;
            }
            if (!column.integer) {
                const qsizetype at = used;
                char *out = buffer + at;
                // Drops quotes and turns carets back into commas: "Austin^ TX" in quotes is stored
                // as Austin, TX without them.
                for (const char *c = begin; c < end; ++c) {
                    if (*c != '"')
                        *out++ = *c == '^' ? ',' : *c;
                }
                used = out - buffer;
                plan.values.push_back(Value{Value::Text, int(used - at), at, 0, 0.0});
                continue;
            }
            const std::optional<Value> number = parseNumber(begin, end);
            if (!number) {
                // Shows the cell with its commas restored and its quotes removed, not in its raw
                // form.
                QString shown = QString::fromUtf8(begin, end - begin);
                shown.replace(QLatin1Char('^'), QLatin1Char(','));
                shown.remove(QLatin1Char('"'));
                plan.rejected.append(
                    Rejected{lineNumber,
                             QStringLiteral("%1.csv line %2: cell %3 of integer column "
                                            "\"%4\" is not a number (\"%5\"); row skipped")
                                 .arg(table)
                                 .arg(lineNumber)
                                 .arg(cellName(column.position, lineNumber), column.name, shown)});
                rejected = true;
                break;
            }
            plan.values.push_back(*number);
        }
        // Cutting both back keeps the values a whole number of rows and in step with rowLines,
        // which gets no entry for this line.
        if (rejected) {
            used = textMark;
            plan.values.resize(valuesMark);
            continue;
        }
        plan.rowLines.append(lineNumber);
    }
    // Drops the unused tail left by commas, quotes, number cells and rejected rows.
    plan.text.truncate(used);
    return plan;
}

// Text is decoded from UTF-8 at each call, and the QString is a copy that does not depend on the
// plan's buffer.
QVariant SheetPlan::variant(int row, int column) const
{
    const Value &v = value(row, column);
    switch (v.kind) {
    case Value::Integer:
        return QVariant(v.integer);
    case Value::Real:
        return QVariant(v.real);
    default:
        return QVariant(QString::fromUtf8(text.constData() + v.offset, v.length));
    }
}
