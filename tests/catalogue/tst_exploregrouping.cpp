// The sorting of design rows into the catalogue sections, the paging list, and what the
// age icon and the tile's location line show for a row.

#include "catalogue/ageicon.h"
#include "catalogue/exploregrouping.h"
#include "catalogue/playgroundresult.h"

#include <QTest>

namespace {
// Builds a row under the column names that the grouping, the icon and the tile read. The ages
// argument is a list of codes joined by "~", such as "6-23mo~2-5yr".
QVariantMap row(const QString &id, const QString &type, const QString &ages)
{
    return {{QStringLiteral("design_id"), id},
            {QStringLiteral("design_title"), QStringLiteral("Design ") + id},
            {QStringLiteral("design_type"), type},
            {QStringLiteral("age_range"), ages}};
}

// Keeps the order of the sections, so one comparison checks which sections exist and where each
// stands.
QStringList titles(const QList<ExploreGrouping::Section> &sections)
{
    QStringList list;
    for (const auto &s : sections)
        list.append(s.title);
    return list;
}

// A row without an id adds an empty string instead of being skipped, so the result is always as
// long as the section.
QStringList ids(const QVariantList &rows)
{
    QStringList list;
    for (const QVariant &r : rows)
        list.append(r.toMap().value(QStringLiteral("design_id")).toString());
    return list;
}
} // namespace

// These tests group rows built in memory, with no database or screen. Qt Test pairs each slot with
// the slot of the same name ending in _data, and runs it once for each row added there.
class TestExploreGrouping : public QObject
{
    Q_OBJECT

private slots:
    void sectionsOfRows_data()
    {
        QTest::addColumn<QVariantList>("rows");
        QTest::addColumn<QStringList>("sections");
        // One list of ids for each entry in sections, in the same order. The test walks the two by
        // one index, so every data row must give as many member lists as titles.
        QTest::addColumn<QList<QStringList>>("members");

        // Row 1 carries two age codes, yet no 5-12 section appears and the 2-5 section holds row 2
        // alone: a featured type takes the row out of the age sections altogether.
        QTest::newRow("featured only under featured, whatever its ages")
            << QVariantList{row("1", "FEATURED", "2-5yr~5-12yr"), row("2", "Custom", "2-5yr")}
            << QStringList{"Featured Designs", "2-5 Years"} << QList<QStringList>{{"1"}, {"2"}};
        // The row names 6-23mo first, but the 2-5 section still comes first. The order of the
        // sections is fixed and does not follow the codes.
        QTest::newRow("two codes give two sections, in section order")
            << QVariantList{row("7", "Custom", "6-23mo~2-5yr")}
            << QStringList{"2-5 Years", "6-23 Months"} << QList<QStringList>{{"7"}, {"7"}};
        QTest::newRow("no featured: the list begins with 5-12")
            << QVariantList{row("1", "Modular", "2-5yr"), row("2", "Custom", "5-12yr")}
            << QStringList{"5-12 Years", "2-5 Years"} << QList<QStringList>{{"2"}, {"1"}};
        // Codes are neither trimmed nor folded in case, so "2-5YR" and " 2-5yr" match nothing. Row
        // 5 shows that an unknown code is passed over without losing the known code after it.
        QTest::newRow("codes compare exactly; other codes list nothing")
            << QVariantList{row("1", "Custom", "2-5YR"), row("2", "Custom", " 2-5yr"),
                            row("3", "Custom", "toddler"), row("4", "Custom", ""),
                            row("5", "Custom", "toddler~5-12yr")}
            << QStringList{"5-12 Years"} << QList<QStringList>{{"5"}};
        // Nothing removes duplicates, so "2-5yr~2-5yr" gives two tiles, and the paging list has to
        // count both.
        QTest::newRow("a code given twice lists the row twice")
            << QVariantList{row("1", "Custom", "2-5yr~2-5yr")} << QStringList{"2-5 Years"}
            << QList<QStringList>{{"1", "1"}};
        // Row b names 2-5yr first and row a names 5-12yr first, yet both sections hold a before b.
        // Only the order of the incoming rows counts.
        QTest::newRow("query order is kept inside a section")
            << QVariantList{row("c", "Custom", "5-12yr"), row("a", "Custom", "5-12yr~2-5yr"),
                            row("b", "Custom", "2-5yr~5-12yr")}
            << QStringList{"5-12 Years", "2-5 Years"}
            << QList<QStringList>{{"c", "a", "b"}, {"a", "b"}};
        // The whole type has to equal "featured", in any letter case. A test for the word inside
        // the type would wrongly take this row.
        QTest::newRow("a type that mentions featured is not featured")
            << QVariantList{row("1", "Featured Plus", "5-12yr")} << QStringList{"5-12 Years"}
            << QList<QStringList>{{"1"}};
        QTest::newRow("no rows, no sections")
            << QVariantList{} << QStringList{} << QList<QStringList>{};
    }
    void sectionsOfRows()
    {
        QFETCH(QVariantList, rows);
        QFETCH(QStringList, sections);
        QFETCH(QList<QStringList>, members);
        const auto groups = ExploreGrouping::group(rows);
        // Comes before the loop because a failed QCOMPARE leaves the function. Past this line
        // groups is as long as sections, which keeps members[i] in range.
        QCOMPARE(titles(groups), sections);
        for (qsizetype i = 0; i < groups.size(); ++i)
            QCOMPARE(ids(groups[i].rows), members[i]);
    }

    // A row copied into an age section has its age_range cut down to that section's code. Design 7
    // has "6-23mo~2-5yr", and since the icon goes by the first code, an uncut copy in the 2-5
    // section would show the 6-23 emblem.
    void ageSectionRowsCarryTheSectionCode()
    {
        const auto groups = ExploreGrouping::group(
            {row("7", "Custom", "6-23mo~2-5yr"), row("8", "featured", "2-5yr")});
        QCOMPARE(titles(groups), (QStringList{"Featured Designs", "2-5 Years", "6-23 Months"}));
        // Featured rows keep their ages; they show the featured icon anyway.
        QCOMPARE(groups[0].rows[0].toMap().value("age_range").toString(), QStringLiteral("2-5yr"));
        QCOMPARE(groups[1].rows[0].toMap().value("age_range").toString(), QStringLiteral("2-5yr"));
        QCOMPARE(groups[2].rows[0].toMap().value("age_range").toString(), QStringLiteral("6-23mo"));
        // Passes the grouped row's own fields to the icon, so the test fails if grouping and icon
        // stop agreeing on the spelling of a code.
        QCOMPARE(AgeIcon::stateFor(groups[2].rows[0].toMap().value("design_type").toString(),
                                   groups[2].rows[0].toMap().value("age_range").toString()),
                 AgeIcon::AGE_6_23);
    }

    // The paging list has an entry for each tile, not for each design: 16 designs give 3 + 10 + 8
    // = 21 entries, because five of them stand in two sections.
    void pagingListNumbersTilesAcrossSections()
    {
        // 3 featured, 10 of 5-12 years, 8 of 2-5 years of which 5 are also 5-12.
        QVariantList rows;
        // The featured rows carry 5-12yr on purpose. If they were also listed by age, the 5-12
        // section would hold 13 tiles and every later index would shift by three.
        for (int i = 0; i < 3; ++i)
            rows.append(row(QStringLiteral("f%1").arg(i), "Featured", "5-12yr"));
        for (int i = 0; i < 5; ++i)
            rows.append(row(QStringLiteral("b%1").arg(i), "Custom", "5-12yr~2-5yr"));
        for (int i = 0; i < 5; ++i)
            rows.append(row(QStringLiteral("o%1").arg(i), "Custom", "5-12yr"));
        for (int i = 0; i < 3; ++i)
            rows.append(row(QStringLiteral("t%1").arg(i), "Custom", "2-5yr"));
        const auto groups = ExploreGrouping::group(rows);
        const QVariantList paging = ExploreGrouping::pagingList(groups);
        QCOMPARE(paging.size(), 21);
        QCOMPARE(titles(groups), (QStringList{"Featured Designs", "5-12 Years", "2-5 Years"}));
        // The first 2-5 tile comes after 3 featured and 10 5-12 tiles.
        QCOMPARE(paging.at(13).toMap(), groups[2].rows.first().toMap());
        QCOMPARE(paging.at(13).toMap().value("age_range").toString(), QStringLiteral("2-5yr"));
        // Design b0 is found at 3 and again at 13. Its id therefore cannot tell which tile is
        // meant; only the position in the paging list can.
        QCOMPARE(paging.at(3).toMap().value("design_id").toString(), QStringLiteral("b0"));
        QCOMPARE(paging.at(13).toMap().value("design_id").toString(), QStringLiteral("b0"));
    }

    // An empty state stands for no emblem. Unlike the grouping, which looks at every code, the
    // icon looks at the first code alone.
    void ageIconState_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("ages");
        QTest::addColumn<QString>("state");
        QTest::newRow("featured, any case, any ages") << "FeAtUrEd"
                                                      << "2-5yr~5-12yr"
                                                      << "featured";
        QTest::newRow("first code decides") << "Custom"
                                            << "6-23mo~2-5yr"
                                            << "6-23mo";
        QTest::newRow("5-12") << "Modular"
                              << "5-12yr"
                              << "5-12yr";
        QTest::newRow("2-5") << "Modular"
                             << "2-5yr~6-23mo"
                             << "2-5yr";
        QTest::newRow("empty list shows no emblem") << "Custom"
                                                    << ""
                                                    << "";
        // The second code is a known one, but the icon does not fall back on it.
        QTest::newRow("unknown first code shows no emblem") << "Custom"
                                                            << "toddler~2-5yr"
                                                            << "";
        QTest::newRow("featured type inside another word is not featured") << "Featured Custom"
                                                                           << "2-5yr"
                                                                           << "2-5yr";
    }
    void ageIconState()
    {
        QFETCH(QString, type);
        QFETCH(QString, ages);
        QFETCH(QString, state);
        // A new icon for each data row, so no state is carried over from the row before.
        AgeIcon icon;
        icon.setIcon(type, ages);
        QCOMPARE(icon.state(), state);
        // The icon keeps its size whatever it shows, so the tile lays out the same.
        QCOMPARE(icon.boundingRect().size(), QSizeF(100, 100));
    }

    void locationLine_data()
    {
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("line");
        QTest::newRow("city and state, country not shown") << "Bath"
                                                           << "Somerset"
                                                           << "UK"
                                                           << "Bath, Somerset";
        QTest::newRow("city and country") << "Bath"
                                          << ""
                                          << "UK"
                                          << "Bath, UK";
        // With no parts the line is empty, with no comma left over.
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "";
        QTest::newRow("state only") << ""
                                    << "Ontario"
                                    << "Canada"
                                    << "Ontario";
        QTest::newRow("city only") << "Bath"
                                   << ""
                                   << ""
                                   << "Bath";
    }
    void locationLine()
    {
        QFETCH(QString, city);
        QFETCH(QString, state);
        QFETCH(QString, country);
        QFETCH(QString, line);
        PlaygroundResult tile;
        // Only the id and the three location fields are given, so the line is built from these
        // alone.
        tile.setData({{"design_id", "1"},
                      {"location_city", city},
                      {"location_state", state},
                      {"location_country", country}},
                     0);
        QCOMPARE(tile.locationText(), line);
    }
};

// Q_OBJECT stands in a .cpp file here, so the moc output has to be included below for the class to
// link.
QTEST_MAIN(TestExploreGrouping)
#include "tst_exploregrouping.moc"
