#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

// The items of the search screen's drop-downs: a label shown and the value searched for
// ("any" for no filter).
//
// A list column's items come from its distinct stored values, in the order given: each
// is split at "~", trailing white space is cut from every part (leading white space
// stays), and empty parts and parts already listed are skipped. The label is the part
// with its HTML entities decoded ("Net & Rope"); the value stays as stored ("Net &amp;
// Rope"), which is what the column holds. A first and a last item of value "any" frame
// them.
namespace SearchChoices {

struct Choice
{
    QString label;
    QString value;
    bool operator==(const Choice &other) const = default;
};

QList<Choice> fromRows(const QVariantList &rows, const QString &column, const QString &first,
                       const QString &last);

// The layout's items of the three drop-downs before (or without) the database's.
QList<Choice> ageChoices();
QList<Choice> systemChoices();
QList<Choice> solutionChoices();

// The English labels; the drop-downs show them translated (context "SearchChoices").
inline const QString SYSTEM_FIRST =
    QStringLiteral(QT_TRANSLATE_NOOP("SearchChoices", "Playsystem"));
inline const QString SYSTEM_LAST =
    QStringLiteral(QT_TRANSLATE_NOOP("SearchChoices", "Any Playsystem"));
inline const QString SOLUTION_FIRST =
    QStringLiteral(QT_TRANSLATE_NOOP("SearchChoices", "Solution Type"));
inline const QString SOLUTION_LAST =
    QStringLiteral(QT_TRANSLATE_NOOP("SearchChoices", "All Types"));

// A label above in the user's language.
QString translated(const QString &label);

} // namespace SearchChoices
