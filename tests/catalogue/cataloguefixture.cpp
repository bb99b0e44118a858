/*
 * Builds the packaged content that a catalogue test runs on. Pictures and raw bytes go to the
 * place packagedFile() gives for their content path, while makeCatalogue() collects the table
 * definitions and rows in one SQL script and creates the database from it. The navigation machine
 * is shared state, so it is set up on construction and reset on destruction.
 */
#include "cataloguefixture.h"

#include "core/constants.h"
#include "core/navmanager.h"
#include "platform/statemachine.h"
#include "support/sqlitefiles.h"
#include "support/testfiles.h"
#include "update/localimageresolver.h"

#include <QImage>

CatalogueFixture::CatalogueFixture() : TestSandbox(Server::Closed, &LocalImageResolver::init)
{
    Constants::resetScreenSize();
    registerNavStates();
}

CatalogueFixture::~CatalogueFixture()
{
    NavManager::reset();
}

void CatalogueFixture::writePicture(const QString &contentPath, QSize size, QColor colour) const
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    TestFiles::writeImage(packagedFile(contentPath), image, "PNG");
}

void CatalogueFixture::writeBytes(const QString &contentPath, const QByteArray &bytes) const
{
    TestFiles::writeFile(packagedFile(contentPath), bytes);
}

void CatalogueFixture::makeCatalogue(const QList<FixtureDesign> &designs,
                                     const QList<FixtureFeature> &features) const
{
    const auto quoted = &SqliteFiles::quoted;
    QString script = SqliteFiles::catalogueTables() + SqliteFiles::featuresTable();
    for (const FixtureDesign &d : designs) {
        // The values go in through one arg() call, which replaces all markers at once; a title
        // that itself contains "%2" is therefore not filled in by a later value. quoted() makes
        // each value an SQL literal.
        script +=
            QStringLiteral(
                "INSERT INTO case_studies (design_id, design_title, design_type, age_range, "
                "system_type, solution_type, location_city, location_state, location_country, "
                "price_approx) VALUES (%1, %2, %3, %4, '', '', %5, %6, %7, 0);\n")
                .arg(quoted(d.id), quoted(d.title), quoted(d.type), quoted(d.ages), quoted(d.city),
                     quoted(d.state), quoted(d.country));
        // Without this row the design exists in case_studies but has no 'Default' media.
        if (d.hasDefault)
            script +=
                QStringLiteral("INSERT INTO media (linked_design_id, media_type, url, "
                               "thumbnail_url) VALUES (%1, 'Default', %2, %3);\n")
                    .arg(quoted(d.id), quoted(QStringLiteral("/app/2014/%1/bg.jpg").arg(d.id)),
                         quoted(d.thumbnail));
    }
    for (const FixtureFeature &f : features)
        script += QStringLiteral("INSERT INTO features (image_url, linked_design_id, sort_order) "
                                 "VALUES (%1, %2, %3);\n")
                      .arg(quoted(f.image), quoted(f.designId))
                      .arg(f.sortOrder);

    SqliteFiles::create(packagedDb(), script);
}

void CatalogueFixture::registerNavStates()
{
    // The reset comes before the machine is fetched, so the states are added to a fresh one and
    // not to one left by an earlier test.
    NavManager::reset();
    StateMachine *machine = NavManager::STATE_MACHINE();
    for (const QString &state : {Constants::PANEL_HOME, Constants::PANEL_EXPLORE,
                                 Constants::PANEL_CASE_STUDY, Constants::PANEL_SEARCH})
        machine->addState(state, [] {}, {QStringLiteral("*")});
    // Leaves the machine on the explore panel, so a test starts from there.
    machine->changeState(Constants::PANEL_EXPLORE);
}

QString CatalogueFixture::tilePath(const QString &designId)
{
    return QStringLiteral("/app/2014/%1/tile.png").arg(designId);
}

QString CatalogueFixture::slidePath(int n)
{
    return QStringLiteral("/app/2014/features/slide-%1.png").arg(n);
}
