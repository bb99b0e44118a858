#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

// How the catalogue lists sort their design rows into sections, in the fixed order
// "Featured Designs", "5-12 Years", "2-5 Years", "6-23 Months".
//
// A row whose design_type, lower-cased, is "featured" goes to the featured section only,
// whatever its ages. Any other row goes, for each code of its "~"-separated age_range in
// turn, to the section of that code; codes are compared exactly, unknown codes are
// ignored, and a code given twice lists the row twice. Query order is kept inside each
// section, and sections without rows are left out.
//
// Rows of an age section carry that section's single code as their age_range, so every
// tile of the section shows the section's age icon.
namespace ExploreGrouping {

// The titles in English; the sections show them translated (context "ExploreGrouping").
inline const QString SECTION_FEATURED =
    QStringLiteral(QT_TRANSLATE_NOOP("ExploreGrouping", "Featured Designs"));
inline const QString SECTION_5_12_YEARS =
    QStringLiteral(QT_TRANSLATE_NOOP("ExploreGrouping", "5-12 Years"));
inline const QString SECTION_2_5_YEARS =
    QStringLiteral(QT_TRANSLATE_NOOP("ExploreGrouping", "2-5 Years"));
inline const QString SECTION_6_23_MONTHS =
    QStringLiteral(QT_TRANSLATE_NOOP("ExploreGrouping", "6-23 Months"));

struct Section
{
    QString title;
    QString ageCode; // empty for the featured section
    QVariantList rows;
};

QList<Section> group(const QVariantList &rows);

// The rows of the sections one after the other: the list the case-study screen pages
// through, in tile order; a tile's index is its row's position here.
QVariantList pagingList(const QList<Section> &sections);

} // namespace ExploreGrouping
