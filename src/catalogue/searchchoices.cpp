/*
 * Builds label and value pairs for drop-downs, either from database rows or from fixed lists. The
 * entries that mean "no filter" share the value SearchQuery::ANY, so a value alone can't tell the
 * first entry from the last.
 */
#include "catalogue/searchchoices.h"

#include "catalogue/searchquery.h"
#include "content/contentschema.h"
#include "content/htmlentities.h"

#include <QCoreApplication>
#include <QSet>
#include <QVariantMap>

namespace SearchChoices {

// Rows holding "A~B" and "B" give first, A, B, last; no rows at all give just the two framing
// entries.
QList<Choice> fromRows(const QVariantList &rows, const QString &column, const QString &first,
                       const QString &last)
{
    QList<Choice> choices{{first, SearchQuery::ANY}};
    QSet<QString> listed;
    for (const QVariant &row : rows) {
        const QString stored = row.toMap().value(column).toString();
        for (const QString &part : ContentSchema::splitList(stored, true)) {
            // Parts are compared as stored, before decoding, so two spellings that decode to the
            // same label both stay, each with its own value.
            if (listed.contains(part))
                continue;
            listed.insert(part);
            choices.append({HtmlEntities::decode(part), part});
        }
    }
    choices.append({last, SearchQuery::ANY});
    return choices;
}

// The English label itself is the lookup key, so it must match the text marked with
// QT_TRANSLATE_NOOP in the header.
QString translated(const QString &label)
{
    return QCoreApplication::translate("SearchChoices", label.toUtf8().constData());
}

QList<Choice> ageChoices()
{
    using namespace ContentSchema;
    return {{QCoreApplication::translate("SearchChoices", "Age Range"), SearchQuery::ANY},
            {QCoreApplication::translate("SearchChoices", "5-12 Years"), AGE_5_12_YEARS},
            {QCoreApplication::translate("SearchChoices", "2-5 Years"), AGE_2_5_YEARS},
            {QCoreApplication::translate("SearchChoices", "6-23 Months"), AGE_6_23_MONTHS},
            {QCoreApplication::translate("SearchChoices", "All Ages"), SearchQuery::ANY}};
}

QList<Choice> systemChoices()
{
    return {{translated(SYSTEM_FIRST), SearchQuery::ANY}};
}

QList<Choice> solutionChoices()
{
    return {{translated(SOLUTION_FIRST), SearchQuery::ANY}};
}

} // namespace SearchChoices
