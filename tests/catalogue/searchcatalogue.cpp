#include "searchcatalogue.h"

#include "cataloguefixture.h"
#include "support/sqlitefiles.h"

#include <QColor>
#include <QFile>
#include <QStringList>

namespace SearchCatalogue {

QList<SearchDesign> sample()
{
    // One design a line: id|title|type|ages|system|solution|city|state|country|price|story|
    // colors|keywords. White space is part of the values.
    // clang-format off
    static const char *const rows[] = {
        // Lists with an entity and trailing white space; a city that runs into its state.
        "101|Maple Park|Custom|5-12yr|Net &amp; Rope~Modular Play |Parks|Springfield|Ohio|USA|20000|Shady trees|Red~Blue|shade",
        // Featured, dearer than the top of the range, with accents behind entities.
        "102|Parc du Mont|Featured|2-5yr~5-12yr|Featured|Schools~Parks|Montr&eacute;al|Qu&eacute;bec|Canada|150000|||",
        // An apostrophe, and "%", "_", "*", "?" and "[" in the story.
        "103|O'Brien Commons|Custom|2-5yr|Modular Play|Schools|Cork||Ireland|50000|Opened with a 50%_off sale [limited*]?||",
        // A play system inside a longer name; the youngest age group.
        "104|Cedar Hollow|Custom|6-23mo|Freestanding Net &amp; Rope|Childcare|Leeds||UK|87500|||toddler",
        // Filed as featured when the database opens; no price.
        "105|Zephyr Signature|Signature Series|5-12yr|Tower|Parks|Austin|Texas|USA|0|||",
        // At the top of the range; "50 percent" would match "50%_" as wildcards.
        "106|Birch Grove|Custom|5-12yr|Modular Play|Parks|Boise|Idaho|USA|100000|A 50 percent larger deck||",
    };
    // clang-format on
    QList<SearchDesign> designs;
    for (const char *row : rows) {
        const QStringList f = QString::fromUtf8(row).split(QLatin1Char('|'));
        if (f.size() != 13)
            qFatal("search catalogue row with %d fields: %s", int(f.size()), row);
        SearchDesign d;
        d.id = f[0];
        d.title = f[1];
        d.type = f[2];
        d.ages = f[3];
        d.system = f[4];
        d.solution = f[5];
        d.city = f[6];
        d.state = f[7];
        d.country = f[8];
        d.price = f[9].toInt();
        d.story = f[10];
        d.colors = f[11];
        d.keywords = f[12];
        designs << d;
    }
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
