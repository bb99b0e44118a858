/*
 * Prepares what the case-study tests need: a packaged SQLite catalogue, real JPEG photographs and
 * process-wide state in a known condition. The constructor resets the shared state and creates the
 * stage; a test then calls makeCatalogue(), which turns a list of designs into one SQL script and
 * writes the photographs, and load(), which waits until the playground record holds the wanted
 * design. Media rows, photograph files and list rows take their path from photoPath(), so they
 * agree on where a picture lies.
 */
#include "studyfixture.h"

#include "artwork/artwork.h"
#include "content/playgrounddata.h"
#include "core/constants.h"
#include "core/datastore.h"
#include "core/navmanager.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "platform/systemservices.h"
#include "support/sqlitefiles.h"
#include "support/testfiles.h"
#include "update/localimageresolver.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <QVariantMap>

StudyFixture::StudyFixture() : TestSandbox(Server::Closed, &LocalImageResolver::init)
{
    Artwork::loadFonts();
    Constants::resetScreenSize();
    NavManager::reset();
    // Both states are added before changeState() asks for one of them. Their callbacks do nothing,
    // so no panel code runs when the state changes.
    for (const QString &state : {Constants::PANEL_EXPLORE, Constants::PANEL_CASE_STUDY})
        NavManager::STATE_MACHINE()->addState(state, [] {}, {QStringLiteral("*")});
    NavManager::STATE_MACHINE()->changeState(Constants::PANEL_EXPLORE);
    DataStore::set(QStringLiteral("caseStudiesGroup"), QStringLiteral("all"));
    SystemServices::instance()->setMode(SystemServices::Mode::Record);
    SystemServices::instance()->clearOpened();
    // Built after resetScreenSize(), because the stage takes its size from the screen constants at
    // this moment.
    _stage = std::make_unique<Stage>(QSize(Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT));
    _stage->setTickerRunning(false);
}

StudyFixture::~StudyFixture()
{
    // The shared state is cleared before the stage and the views on it go; the sandbox
    // clears it once more, which changes nothing.
    resetSharedState();
    NavManager::reset();
    _stage.reset();
}

QString StudyFixture::photoPath(const QString &designId)
{
    // This is a content path, not a file name: design 12 gives /app/2014/12/bg.jpg, and
    // writePhoto() maps it to a real file through packagedFile().
    return QStringLiteral("/app/2014/%1/bg.jpg").arg(designId);
}

void StudyFixture::writePhoto(const QString &contentPath, QSize size, QColor colour) const
{
    // A new QImage starts with undefined pixels; the gradient fill covers the whole rectangle, so
    // none of them remain. The painter is ended before the image is written, so that painting is
    // complete.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, colour.lighter(130));
    sky.setColorAt(1, colour.darker(130));
    painter.fillRect(image.rect(), sky);
    painter.end();
    TestFiles::writeImage(packagedFile(contentPath), image, "JPG", 92);
}

void StudyFixture::makeCatalogue(const QList<StudyDesign> &designs,
                                 const QList<QPair<QString, QString>> &colours) const
{
    // Text values go through this before they enter the script, so that an apostrophe in a title
    // or story does not end the SQL literal.
    const auto quoted = &SqliteFiles::quoted;
    QString script = SqliteFiles::catalogueTables() + SqliteFiles::featuresTable();
    for (const StudyDesign &d : designs) {
        // Each arg() call fills the lowest-numbered markers left: the first takes %1 to %9, the
        // next two %10 and %11, the last %12 to %18. A new column therefore means renumbering the
        // markers and moving its value to the same position. The price goes in unquoted, as a
        // number.
        script +=
            QStringLiteral(
                "INSERT INTO case_studies (design_id, design_title, design_type, age_range, "
                "system_type, solution_type, location_city, location_state, location_country, "
                "minimum_area, max_fall_height, price_approx, ipema_csa, story, disclaimer, "
                "color_palette, partner_logo, partner_url, share_url, share2d_url, "
                "search_keywords) "
                "VALUES (%1, %2, %3, %4, %5, '', %6, %7, %8, %9, %10, %11, %12, %13, %14, %15, "
                "%16, %17, %18, '', '');\n")
                .arg(quoted(d.id), quoted(d.title), quoted(d.type), quoted(d.ages),
                     quoted(d.systemType), quoted(d.city), quoted(d.state), quoted(d.country),
                     quoted(d.minimumArea))
                .arg(quoted(d.maxFallHeight))
                .arg(d.price)
                .arg(quoted(d.ipemaCsa), quoted(d.story), quoted(d.disclaimer), quoted(d.palette),
                     quoted(d.partnerLogo), quoted(d.partnerUrl), quoted(d.shareUrl));
        if (d.defaultRow)
            script += QStringLiteral(
                          "INSERT INTO media (linked_design_id, media_type, url, thumbnail_url) "
                          "VALUES (%1, 'Default', %2, %3);\n")
                          .arg(quoted(d.id), quoted(photoPath(d.id)), quoted(d.defaultThumbnail));
        // Independent of the media row above: a design can have the row without the file, or the
        // file without the row.
        if (d.photo)
            writePhoto(photoPath(d.id), QSize(969, 768), d.colour);
        // Numbers the paths within one design: media {"photo", "video"} on design 7 gives
        // /app/2014/7/m1 and /app/2014/7/m2. Only rows are inserted; no files are written for
        // them.
        int n = 0;
        for (const QString &type : d.media)
            script += QStringLiteral(
                          "INSERT INTO media (linked_design_id, media_type, url, thumbnail_url) "
                          "VALUES (%1, %2, %3, '');\n")
                          .arg(quoted(d.id), quoted(type),
                               quoted(QStringLiteral("/app/2014/%1/m%2").arg(d.id).arg(++n)));
        for (const auto &[type, name] : d.components)
            script += QStringLiteral(
                          "INSERT INTO components (linked_design_id, component_type, component) "
                          "VALUES (%1, %2, %3);\n")
                          .arg(quoted(d.id), quoted(type), quoted(name));
        // Filler rows for tests that need only a number of them: related = 2 gives the titles R~0
        // and R~1, with the other columns empty.
        for (int i = 0; i < d.related; ++i)
            script += QStringLiteral(
                          "INSERT INTO yml (linked_design_id, title, design_url, price_approx, "
                          "thumbnail_url) VALUES (%1, 'R~%2', '', '', '');\n")
                          .arg(quoted(d.id))
                          .arg(i);
        // value() gives an empty string for a position past the end, so a test may leave out
        // trailing columns. The related rows below work the same way.
        for (const QStringList &m : d.mediaRows)
            script +=
                QStringLiteral(
                    "INSERT INTO media (linked_design_id, media_type, url, thumbnail_url) "
                    "VALUES (%1, %2, %3, %4);\n")
                    .arg(quoted(d.id), quoted(m.value(0)), quoted(m.value(1)), quoted(m.value(2)));
        for (const QStringList &r : d.relatedRows)
            script += QStringLiteral(
                          "INSERT INTO yml (linked_design_id, title, design_url, price_approx, "
                          "thumbnail_url) VALUES (%1, %2, %3, %4, %5);\n")
                          .arg(quoted(d.id), quoted(r.value(0)), quoted(r.value(1)),
                               quoted(r.value(2)), quoted(r.value(3)));
    }
    for (const auto &[name, hex] : colours)
        script += QStringLiteral("INSERT INTO colors (color_name, hex) VALUES (%1, %2);\n")
                      .arg(quoted(name), quoted(hex));

    SqliteFiles::create(packagedDb(), script);
}

bool StudyFixture::load(const QString &designId, uint index, bool transition)
{
    // The load may still be running when this returns, so the loop below polls for its end.
    // qWait() processes events between checks, and the 10 second limit keeps a load that never
    // finishes from hanging the test.
    PlaygroundData::loadPlaygroundData(designId, index, transition);
    QElapsedTimer timer;
    timer.start();
    while (PlaygroundData::isLoading() && timer.elapsed() < 10000)
        QTest::qWait(5);
    // The end of loading alone is not enough: the id must match too, so a record that still holds
    // another design counts as a failure.
    return !PlaygroundData::isLoading() && PlaygroundData::design_id() == designId;
}

QVariantList StudyFixture::rows(const QList<StudyDesign> &designs)
{
    // Carries only the three keys set here. The url is filled in even for a design without a
    // photograph or a default media row.
    QVariantList list;
    for (const StudyDesign &d : designs)
        list << QVariantMap{{QStringLiteral("design_id"), d.id},
                            {QStringLiteral("design_title"), d.title},
                            {QStringLiteral("url"), photoPath(d.id)}};
    return list;
}
