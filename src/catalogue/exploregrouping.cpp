/*
 * Sorts design rows into titled sections, then joins these into one flat list. group() fills four
 * fixed sections and returns those with rows; pagingList() takes its result, so both agree on the
 * order.
 */
#include "catalogue/exploregrouping.h"

#include "content/contentschema.h"

#include <QVariantMap>

namespace ExploreGrouping {

QList<Section> group(const QVariantList &rows)
{
    using namespace ContentSchema;
    QList<Section> all = {{SECTION_FEATURED, QString(), {}},
                          {SECTION_5_12_YEARS, AGE_5_12_YEARS, {}},
                          {SECTION_2_5_YEARS, AGE_2_5_YEARS, {}},
                          {SECTION_6_23_MONTHS, AGE_6_23_MONTHS, {}}};

    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        if (isFeatured(row.value(Column::DESIGN_TYPE).toString())) {
            all[0].rows.append(row);
            continue;
        }
        const QStringList codes = row.value(Column::AGE_RANGE).toString().split(LIST_SEPARATOR);
        for (const QString &code : codes) {
            // Starts after the featured section, whose age code is empty: a row without ages
            // splits into one empty code, which would otherwise match it.
            for (qsizetype i = 1; i < all.size(); ++i) {
                if (all[i].ageCode != code)
                    continue;
                // A row of one code already is that section's row: it is shared rather
                // than copied, which a catalogue of thousands of designs feels.
                if (codes.size() == 1) {
                    all[i].rows.append(value);
                    continue;
                }
                // A row with two known codes ends up as two copies, each with its own single code.
                QVariantMap entry = row;
                entry.insert(Column::AGE_RANGE, code);
                all[i].rows.append(entry);
            }
        }
    }

    QList<Section> shown;
    for (Section &section : all) {
        if (!section.rows.isEmpty())
            shown.append(std::move(section));
    }
    return shown;
}

QVariantList pagingList(const QList<Section> &sections)
{
    QVariantList list;
    // Appending a list adds its rows one by one: after a section of 3 rows, the next section
    // starts at index 3.
    for (const Section &section : sections)
        list.append(section.rows);
    return list;
}

} // namespace ExploreGrouping
