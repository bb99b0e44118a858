// The search screen's statements on a small real catalogue, run through the
// application's connection (so the opening's normalisation and search texts are in
// place): each filter alone and together, the price rule with featured designs, the
// keyword as the user reads the designs; and the drop-downs' items.

#include "cataloguefixture.h"
#include "searchcatalogue.h"

#include "catalogue/searchchoices.h"
#include "catalogue/searchquery.h"
#include "content/database.h"

#include <QTest>

namespace {

// Keeps the row order, so comparing the result with an expected list checks the sorting as well as
// the choice of designs. No rows give an empty list.
QStringList ids(const QVariantList &rows)
{
    QStringList out;
    for (const QVariant &row : rows)
        out.append(row.toMap().value("design_id").toString());
    return out;
}

// Runs a statement to its end and returns the design ids it found. A failed statement also returns
// an empty list, so a caller that expects no designs must pass error to tell the two apart.
QStringList run(const SearchQuery::Statement &statement, QString *error = nullptr)
{
    QVariantList rows;
    QString failed;
    Database::executeSQL(
        statement.sql, [&](const SQLResult &r) { rows = r.rows(); },
        [&](const SQLError &e) { failed = e.toString(); }, statement.params);
    // Both callbacks write to locals captured by reference, so the wait has to come before the
    // locals are read and before they go out of scope.
    Database::waitForIdle();
    // On success this stores an empty string, so the caller can compare error without clearing it
    // first.
    if (error)
        *error = failed;
    return ids(rows);
}

// The top of the range is fixed at 100000. A max equal to it leaves the range open upwards, which
// is what lets featured designs in; a max of 87500 is a real limit and keeps them out.
SearchQuery::Filters priced(double min, double max)
{
    SearchQuery::Filters f;
    f.priced = true;
    f.minPrice = min;
    f.maxPrice = max;
    f.rangeMax = 100000;
    return f;
}

SearchQuery::Filters keyword(const QString &text)
{
    SearchQuery::Filters f;
    f.keyword = text;
    return f;
}

} // namespace

// QTest keeps its data columns in QVariant, so the struct must be a known metatype before
// addColumn and QFETCH use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(SearchQuery::Filters)

class TestSearchQuery : public QObject
{
    Q_OBJECT

    CatalogueFixture *_fixture = nullptr;

private slots:
    // Runs once for the whole class, so the tests share one set of six designs. The sample is
    // written before the database is opened, and the wait lets work queued by the opening finish
    // before the first test.
    void initTestCase()
    {
        _fixture = new CatalogueFixture;
        SearchCatalogue::write(*_fixture, SearchCatalogue::sample());
        QVERIFY(_fixture->openDatabase());
        Database::waitForIdle();
    }
    void cleanupTestCase() { delete _fixture; }

    void search_data()
    {
        QTest::addColumn<SearchQuery::Filters>("filters");
        QTest::addColumn<QStringList>("found");
        using F = SearchQuery::Filters;
        // Starts from default filters on each call, so a row sets just the fields it names and
        // nothing carries over from the row before.
        auto with = [](auto change) {
            F f;
            change(f);
            return f;
        };
        // The order in which the unfiltered search returns the designs. The expected lists below
        // keep this relative order, because the comparison is by position.
        const QStringList all{"106", "104", "101", "103", "102", "105"};

        QTest::newRow("nothing chosen") << F() << all;
        QTest::newRow("age 2-5") << with([](F &f) { f.age = "2-5yr"; })
                                 << QStringList{"103", "102"};
        QTest::newRow("age 6-23") << with([](F &f) { f.age = "6-23mo"; }) << QStringList{"104"};
        QTest::newRow("system in a list with trailing space")
            << with([](F &f) { f.system = "Modular Play"; }) << QStringList{"106", "101", "103"};
        // The filter takes the stored spelling with its entity, as the drop-down values do. Design
        // 101 is found here and under Modular Play, so one design can belong to several systems.
        QTest::newRow("system inside a longer name")
            << with([](F &f) { f.system = "Net &amp; Rope"; }) << QStringList{"104", "101"};
        QTest::newRow("system of the signature design, filed as featured")
            << with([](F &f) { f.system = "Featured"; }) << QStringList{"102", "105"};
        QTest::newRow("solution") << with([](F &f) { f.solution = "Schools"; })
                                  << QStringList{"103", "102"};
        // Filters narrow each other: 103 matches Modular Play on its own but drops out once age
        // and solution are added.
        QTest::newRow("age, system and solution together") << with([](F &f) {
            f.age = "5-12yr";
            f.system = "Modular Play";
            f.solution = "Parks";
        }) << QStringList{"106", "101"};

        QTest::newRow("price open: every price and every featured design")
            << priced(0, 100000) << all;
        // 101 is cheaper than 50000 and goes; the featured designs stay because max equals
        // rangeMax.
        QTest::newRow("price open top, half-way up: featured whatever the price")
            << priced(50000, 100000) << QStringList{"106", "104", "103", "102", "105"};
        QTest::newRow("price one step below the top: no featured design")
            << priced(0, 87500) << QStringList{"104", "101", "103"};
        // Read with the next row, which finds nothing from 62500 to 75000, this places the prices
        // of 103 and 104 near or on the two bounds.
        QTest::newRow("price bounds inclusive")
            << priced(50000, 87500) << QStringList{"104", "103"};
        QTest::newRow("price range with nothing in it") << priced(62500, 75000) << QStringList{};
        // priced keeps its default here, so the bounds are set but must not be applied.
        QTest::newRow("pricing off: a narrowed range hides nothing") << with([](F &f) {
            f.minPrice = 25000;
            f.maxPrice = 50000;
            f.rangeMax = 100000;
        }) << all;

        // The hit runs over the end of one field into the start of the next, so the fields have to
        // be searched as one joined text.
        QTest::newRow("keyword across city and state") << keyword("fieldoh") << QStringList{"101"};
        QTest::newRow("keyword across title and type")
            << keyword("hollowcustom") << QStringList{"104"};
        QTest::newRow("keyword in the extra words") << keyword("toddler") << QStringList{"104"};
        QTest::newRow("design number") << keyword("105") << QStringList{"105"};
        QTest::newRow("keyword ascii case") << keyword("MAPLE") << QStringList{"101"};
        QTest::newRow("keyword trimmed") << keyword("  maple  ") << QStringList{"101"};
        QTest::newRow("apostrophe") << keyword("o'brien") << QStringList{"103"};
        QTest::newRow("typographic apostrophe")
            << keyword(QString::fromUtf8("O\u2019Brien")) << QStringList{"103"};
        // As a LIKE wildcard a lone percent sign would match every design; finding 103 alone shows
        // that it is taken literally. The underscore, star and question mark rows work the same
        // way.
        QTest::newRow("percent as itself") << keyword("%") << QStringList{"103"};
        QTest::newRow("underscore as itself") << keyword("_") << QStringList{"103"};
        QTest::newRow("percent and underscore, not wildcards")
            << keyword("50%_") << QStringList{"103"};
        QTest::newRow("star as itself") << keyword("*") << QStringList{"103"};
        QTest::newRow("question mark as itself") << keyword("?") << QStringList{"103"};
        QTest::newRow("brackets as themselves") << keyword("[limited*]?") << QStringList{"103"};
        // Read as a GLOB set, this would match the word "limited" in 103. The empty result shows
        // that the brackets are compared as characters.
        QTest::newRow("a bracket pattern is no set") << keyword("[lm]imited") << QStringList{};
        QTest::newRow("accent-free for an entity") << keyword("montreal") << QStringList{"102"};
        QTest::newRow("accented, any case")
            << keyword(QString::fromUtf8("MONTRÉAL")) << QStringList{"102"};
        QTest::newRow("decoded ampersand") << keyword("net & rope") << QStringList{"104", "101"};
        QTest::newRow("entity text is not searched") << keyword("amp;") << QStringList{};
        QTest::newRow("signature design reads as featured")
            << keyword("featured") << QStringList{"102", "105"};
        QTest::newRow("keyword with filters") << with([](F &f) {
            f.keyword = "park";
            f.age = "5-12yr";
        }) << QStringList{"101"};
        QTest::newRow("no design") << keyword("no such words") << QStringList{};
    }
    void search()
    {
        QFETCH(SearchQuery::Filters, filters);
        QFETCH(QStringList, found);
        QString error;
        QCOMPARE(run(SearchQuery::search(filters), &error), found);
        // A failed statement yields an empty list and would satisfy the rows that expect no
        // design, so the error text is checked separately.
        QCOMPARE(error, QString());
    }

    // Uses values that would change the statement if they were pasted into its text. They must
    // travel as parameters and then simply match nothing.
    void everyValueIsBound()
    {
        SearchQuery::Filters f;
        f.age = "x'); DROP TABLE case_studies; --";
        f.system = "%";
        f.keyword = "'; DELETE FROM media; --";
        f.priced = true;
        f.minPrice = 12500;
        f.maxPrice = 25000;
        f.rangeMax = 100000;
        const SearchQuery::Statement statement = SearchQuery::search(f);
        // The system value is left out of this check: a lone percent sign can be part of ordinary
        // LIKE text, so finding it would prove nothing.
        for (const QString &value : {f.age, f.keyword, QString("12500")})
            QVERIFY2(!statement.sql.contains(value), qPrintable(statement.sql));
        QCOMPARE(statement.params.size(), qsizetype(5));
        QCOMPARE(run(statement), QStringList{});
        // All six designs are still there, so the quoted DROP and DELETE were not carried out.
        QCOMPARE(run(SearchQuery::everyDesign()).size(), 6);
    }

    void everyDesignMatchesTheOpenSearch()
    {
        QCOMPARE(run(SearchQuery::everyDesign()), run(SearchQuery::search({})));
    }

    // Stored values hold several parts joined by a tilde. Labels are decoded for reading, while
    // values keep the stored spelling that the system filter compares with. The first and last
    // items both mean no restriction.
    void choicesFromStoredValues_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("split, trailing white space cut, entities decoded in labels")
            << QStringList{"Net &amp; Rope~Modular Play  "}
            << QStringList{"Playsystem", "Net & Rope", "Modular Play", "Any Playsystem"}
            << QStringList{"any", "Net &amp; Rope", "Modular Play", "any"};
        QTest::newRow("leading white space stays")
            << QStringList{" Slides"} << QStringList{"Playsystem", " Slides", "Any Playsystem"}
            << QStringList{"any", " Slides", "any"};
        // Trailing space is cut before repeats are looked for, so "Tower " counts as a second
        // "Tower". Deck comes from the third value, and parts keep the order in which they first
        // appear.
        QTest::newRow("empty and repeated parts skipped")
            << QStringList{"Tower~~Tower ", "", "~Tower~Deck"}
            << QStringList{"Playsystem", "Tower", "Deck", "Any Playsystem"}
            << QStringList{"any", "Tower", "Deck", "any"};
        QTest::newRow("no values") << QStringList{} << QStringList{"Playsystem", "Any Playsystem"}
                                   << QStringList{"any", "any"};
    }
    void choicesFromStoredValues()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, values);
        QVariantList rows;
        for (const QString &value : stored)
            rows.append(QVariantMap{{"system_type", value}});
        QStringList gotLabels, gotValues;
        for (const SearchChoices::Choice &choice : SearchChoices::fromRows(
                 rows, "system_type", SearchChoices::SYSTEM_FIRST, SearchChoices::SYSTEM_LAST)) {
            gotLabels.append(choice.label);
            gotValues.append(choice.value);
        }
        QCOMPARE(gotLabels, labels);
        QCOMPARE(gotValues, values);
    }

    // Each age between the two outer items must find at least one sample design, so a new age
    // choice also needs a design of that age in the sample.
    void ageChoicesAreAgeCodes()
    {
        const QList<SearchChoices::Choice> ages = SearchChoices::ageChoices();
        QCOMPARE(ages.first().value, SearchQuery::ANY);
        QCOMPARE(ages.last().value, SearchQuery::ANY);
        // Skips the first and last items, which carry ANY and would find designs whatever the
        // codes were.
        for (const SearchChoices::Choice &choice : ages.mid(1, ages.size() - 2)) {
            SearchQuery::Filters f;
            f.age = choice.value;
            QVERIFY2(!run(SearchQuery::search(f)).isEmpty(), qPrintable(choice.label));
        }
    }
};

QTEST_MAIN(TestSearchQuery)
#include "tst_searchquery.moc"
