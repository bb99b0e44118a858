#include "content/sheetplan.h"

#include <QSet>

namespace {

QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// The number an integer cell holds once quotes and thousands separators are gone, as
// SQL would read the literal: an integer, or a real with a fraction or exponent.
std::optional<QVariant> parseNumber(QString cell)
{
    cell.remove(QLatin1Char(','));
    cell = cell.trimmed();
    if (cell.isEmpty())
        return QVariant(qint64(0));
    bool ok = false;
    const qint64 whole = cell.toLongLong(&ok);
    if (ok)
        return QVariant(whole);
    // Reals and integers too large for 64 bits; no hexadecimal, infinities or NaN.
    for (const QChar c : std::as_const(cell)) {
        const bool allowed = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                             c == QLatin1Char('.') || c == QLatin1Char('e') ||
                             c == QLatin1Char('E') || c == QLatin1Char('+') ||
                             c == QLatin1Char('-');
        if (!allowed)
            return std::nullopt;
    }
    const double real = cell.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return QVariant(real);
}

} // namespace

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
    auto refuse = [&](const QString &message) -> std::optional<SheetPlan> {
        if (error)
            *error = table + QStringLiteral(".csv: ") + message;
        return std::nullopt;
    };
    if (!isIdentifier(table))
        return refuse(QStringLiteral("the table name is not a plain name"));
    if (lines.isEmpty() || lines.first().isEmpty())
        return refuse(QStringLiteral("the sheet has no header line"));

    SheetPlan plan;
    plan.table = table;
    const QStringList header = lines.first().split(QLatin1Char(','));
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
        plan.columns.append(Column{name, type, i, type == QStringLiteral("integer")});
    }
    if (plan.columns.isEmpty())
        return refuse(QStringLiteral("the header declares no column"));

    QStringList definitions{QStringLiteral("\"id\" INTEGER PRIMARY KEY AUTOINCREMENT")};
    QStringList names;
    QStringList marks;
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

    plan.rows.reserve(lines.size());
    plan.rowLines.reserve(lines.size());
    for (qsizetype l = 2; l < lines.size(); ++l) {
        const QString &line = lines.at(l);
        if (line.isEmpty())
            continue;
        const int lineNumber = int(l) + 1;
        const QList<QStringView> cells = QStringView(line).split(QLatin1Char(','));
        QVariantList values;
        values.reserve(plan.columns.size());
        bool rejected = false;
        for (const Column &column : std::as_const(plan.columns)) {
            QString value = column.position < cells.size()
                                ? cells.at(column.position).toString()
                                : QString(QLatin1String(""));
            if (value.contains(QLatin1Char('^')))
                value.replace(QLatin1Char('^'), QLatin1Char(','));
            if (value.contains(QLatin1Char('"')))
                value.remove(QLatin1Char('"'));
            if (!column.integer) {
                values.append(value);
                continue;
            }
            const std::optional<QVariant> number = parseNumber(value);
            if (!number) {
                plan.rejected.append(Rejected{
                    lineNumber, QStringLiteral("%1.csv line %2: cell %3 of integer column "
                                               "\"%4\" is not a number (\"%5\"); row skipped")
                                    .arg(table)
                                    .arg(lineNumber)
                                    .arg(cellName(column.position, lineNumber), column.name,
                                         value)});
                rejected = true;
                break;
            }
            values.append(*number);
        }
        if (rejected)
            continue;
        plan.rows.append(values);
        plan.rowLines.append(lineNumber);
    }
    return plan;
}
