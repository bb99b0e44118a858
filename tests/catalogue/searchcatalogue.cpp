#include "searchcatalogue.h"

#include "cataloguefixture.h"
#include "support/sqlitefiles.h"

#include <QColor>
#include <QFile>

namespace SearchCatalogue {

QList<SearchDesign> sample()
{
    QList<SearchDesign> designs;
    SearchDesign d;
    // Lists with an entity and trailing white space; a city that runs into its state.
    d = {};
    d.id = "101";
    d.title = "Maple Park";
    d.system = "Net &amp; Rope~Modular Play ";
    d.solution = "Parks";
    d.city = "Springfield";
    d.state = "Ohio";
    d.country = "USA";
    d.price = 20000;
    d.story = "Shady trees";
    d.colors = "Red~Blue";
    d.keywords = "shade";
    designs << d;
    // Featured, dearer than the top of the range, with accents behind entities.
    d = {};
    d.id = "102";
    d.title = "Parc du Mont";
    d.type = "Featured";
    d.ages = "2-5yr~5-12yr";
    d.system = "Featured";
    d.solution = "Schools~Parks";
    d.city = "Montr&eacute;al";
    d.state = "Qu&eacute;bec";
    d.country = "Canada";
    d.price = 150000;
    designs << d;
    // An apostrophe, and "%", "_", "*", "?" and "[" in the story.
    d = {};
    d.id = "103";
    d.title = "O'Brien Commons";
    d.ages = "2-5yr";
    d.system = "Modular Play";
    d.solution = "Schools";
    d.city = "Cork";
    d.country = "Ireland";
    d.price = 50000;
    d.story = "Opened with a 50%_off sale [limited*]?";
    designs << d;
    // A play system inside a longer name; the youngest age group.
    d = {};
    d.id = "104";
    d.title = "Cedar Hollow";
    d.ages = "6-23mo";
    d.system = "Freestanding Net &amp; Rope";
    d.solution = "Childcare";
    d.city = "Leeds";
    d.country = "UK";
    d.price = 87500;
    d.keywords = "toddler";
    designs << d;
    // Filed as featured when the database opens; no price.
    d = {};
    d.id = "105";
    d.title = "Zephyr Signature";
    d.type = "Signature Series";
    d.system = "Tower";
    d.solution = "Parks";
    d.city = "Austin";
    d.state = "Texas";
    d.country = "USA";
    designs << d;
    // At the top of the range; "50 percent" would match "50%_" as wildcards.
    d = {};
    d.id = "106";
    d.title = "Birch Grove";
    d.system = "Modular Play";
    d.solution = "Parks";
    d.city = "Boise";
    d.state = "Idaho";
    d.country = "USA";
    d.price = 100000;
    d.story = "A 50 percent larger deck";
    designs << d;
    return designs;
}

QList<SearchDesign> many(int n)
{
    QList<SearchDesign> designs;
    for (int i = 0; i < n; ++i) {
        SearchDesign d;
        d.id = QString::number(100 + i);
        d.title = QStringLiteral("Park %1").arg(100 + i);
        d.system = "Modular Play";
        d.solution = "Parks";
        d.city = "Lakeside";
        d.state = "Ontario";
        d.price = 10000 * (i % 10);
        d.thumbnail = QStringLiteral("/app/2014/shared/tile.png");
        designs << d;
    }
    return designs;
}

void write(const CatalogueFixture &fixture, const QList<SearchDesign> &designs)
{
    const auto q = &SqliteFiles::quoted;
    // One transaction: a file written statement by statement waits for the disk each time.
    QString script =
        QStringLiteral("BEGIN;\n") + SqliteFiles::catalogueTables() + SqliteFiles::featuresTable();
    int shade = 0;
    for (const SearchDesign &d : designs) {
        script += QStringLiteral("INSERT INTO case_studies (design_id, design_title, design_type, "
                                 "age_range, system_type, solution_type, location_city, "
                                 "location_state, location_country, price_approx, ipema_csa, "
                                 "story, color_palette, search_keywords) VALUES "
                                 "(%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14);\n")
                      .arg(q(d.id), q(d.title), q(d.type), q(d.ages), q(d.system), q(d.solution),
                           q(d.city), q(d.state), q(d.country))
                      .arg(d.price)
                      .arg(q(d.ipema), q(d.story), q(d.colors), q(d.keywords));
        if (!d.hasDefault)
            continue;
        const QString tile = d.thumbnail.isEmpty() ? CatalogueFixture::tilePath(d.id) : d.thumbnail;
        script += QStringLiteral("INSERT INTO media (linked_design_id, media_type, url, "
                                 "thumbnail_url) VALUES (%1, 'Default', %2, %3);\n")
                      .arg(q(d.id), q(QStringLiteral("/app/2014/%1/bg.jpg").arg(d.id)), q(tile));
        if (!QFile::exists(fixture.packagedFile(tile)))
            fixture.writePicture(tile, QSize(294, 163),
                                 QColor::fromHsv((shade += 37) % 360, 120, 170));
    }
    SqliteFiles::create(fixture.packagedDb(), script + QStringLiteral("COMMIT;\n"));
}

} // namespace SearchCatalogue
