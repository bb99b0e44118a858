#include "studyfixture.h"

#include "artwork/artwork.h"
#include "content/database.h"
#include "content/playgrounddata.h"
#include "platform/securestore.h"
#include "platform/settings.h"
#include "platform/stage.h"
#include "platform/statemachine.h"
#include "platform/systemservices.h"
#include "shell/constants.h"
#include "shell/datastore.h"
#include "shell/navmanager.h"
#include "update/localimageresolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>
#include <sqlite3.h>

namespace {
const QString kClosedServer = QStringLiteral("http://127.0.0.1:9");

QString quoted(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}
} // namespace

StudyFixture::StudyFixture()
{
    Artwork::loadFonts();
    Database::resetForTests();
    PlaygroundData::resetForTests();
    DataStore::clear();
    Constants::resetScreenSize();
    Settings &settings = Settings::current();
    _savedAppDir = settings.appDir;
    _savedStorageDir = settings.storageDir;
    _savedServer = settings.serverUrl;
    QDir().mkpath(appDir());
    QDir().mkpath(_dir.filePath(QStringLiteral("storage")));
    settings.appDir = appDir();
    settings.storageDir = _dir.filePath(QStringLiteral("storage"));
    settings.serverUrl = kClosedServer;
    LocalImageResolver::init();
    _store = std::make_unique<SecureStore>(_dir.filePath(QStringLiteral("secure/store.bin")));
    SecureStore::setInstance(_store.get());
    DataStore::set(QStringLiteral("database_name"), QStringLiteral("orv-db.db"));
    NavManager::reset();
    for (const QString &state : {Constants::PANEL_EXPLORE, Constants::PANEL_CASE_STUDY})
        NavManager::STATE_MACHINE()->addState(state, [] {}, {QStringLiteral("*")});
    NavManager::STATE_MACHINE()->changeState(Constants::PANEL_EXPLORE);
    DataStore::set(QStringLiteral("caseStudiesGroup"), QStringLiteral("all"));
    SystemServices::instance()->setMode(SystemServices::Mode::Record);
    SystemServices::instance()->clearOpened();
    _stage = std::make_unique<Stage>(QSize(Constants::SCREEN_WIDTH_FULL, Constants::SCREEN_HEIGHT));
    _stage->setTickerRunning(false);
}

StudyFixture::~StudyFixture()
{
    Database::resetForTests();
    PlaygroundData::resetForTests();
    DataStore::clear();
    NavManager::reset();
    _stage.reset();
    SecureStore::setInstance(nullptr);
    Settings &settings = Settings::current();
    settings.appDir = _savedAppDir;
    settings.storageDir = _savedStorageDir;
    settings.serverUrl = _savedServer;
    LocalImageResolver::init();
}

QString StudyFixture::packagedFile(const QString &contentPath) const
{
    QString relative = contentPath;
    if (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QDir(appDir()).filePath(relative);
}

QString StudyFixture::photoPath(const QString &designId)
{
    return QStringLiteral("/app/2014/%1/bg.jpg").arg(designId);
}

void StudyFixture::writePhoto(const QString &contentPath, QSize size, QColor colour) const
{
    const QString file = packagedFile(contentPath);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, colour.lighter(130));
    sky.setColorAt(1, colour.darker(130));
    painter.fillRect(image.rect(), sky);
    painter.end();
    QVERIFY2(image.save(file, "JPG", 92), qPrintable(file));
}

void StudyFixture::makeCatalogue(const QList<StudyDesign> &designs,
                                 const QList<QPair<QString, QString>> &colours) const
{
    QString script = QStringLiteral(R"(
CREATE TABLE case_studies (id INTEGER PRIMARY KEY AUTOINCREMENT, design_id TEXT,
  design_title TEXT, design_type TEXT, age_range TEXT, system_type TEXT, solution_type TEXT,
  location_city TEXT, location_state TEXT, location_country TEXT, minimum_area TEXT,
  max_fall_height TEXT, price_approx INTEGER, ipema_csa TEXT, story TEXT, disclaimer TEXT,
  color_palette TEXT, partner_logo TEXT, partner_url TEXT, share_url TEXT, share2d_url TEXT,
  search_keywords TEXT);
CREATE TABLE media (id INTEGER PRIMARY KEY AUTOINCREMENT, linked_design_id TEXT,
  media_type TEXT, url TEXT, thumbnail_url TEXT);
CREATE TABLE components (id INTEGER PRIMARY KEY AUTOINCREMENT, linked_design_id TEXT,
  component_type TEXT, component TEXT);
CREATE TABLE colors (id INTEGER PRIMARY KEY AUTOINCREMENT, color_name TEXT, hex TEXT);
CREATE TABLE yml (id INTEGER PRIMARY KEY AUTOINCREMENT, linked_design_id TEXT, title TEXT,
  design_url TEXT, price_approx TEXT, thumbnail_url TEXT);
CREATE TABLE features (id INTEGER PRIMARY KEY AUTOINCREMENT, image_url TEXT,
  linked_design_id TEXT, sort_order INTEGER);
)");
    for (const StudyDesign &d : designs) {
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
        script +=
            QStringLiteral("INSERT INTO media (linked_design_id, media_type, url, thumbnail_url) "
                           "VALUES (%1, 'Default', %2, '');\n")
                .arg(quoted(d.id), quoted(photoPath(d.id)));
        if (d.photo)
            writePhoto(photoPath(d.id), QSize(969, 768), d.colour);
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
        for (int i = 0; i < d.related; ++i)
            script += QStringLiteral(
                          "INSERT INTO yml (linked_design_id, title, design_url, price_approx, "
                          "thumbnail_url) VALUES (%1, 'R~%2', '', '', '');\n")
                          .arg(quoted(d.id))
                          .arg(i);
    }
    for (const auto &[name, hex] : colours)
        script += QStringLiteral("INSERT INTO colors (color_name, hex) VALUES (%1, %2);\n")
                      .arg(quoted(name), quoted(hex));

    const QString file = Database::packagedPath(QStringLiteral("orv-db.db"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile::remove(file);
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    char *message = nullptr;
    const int rc = sqlite3_exec(db, script.toUtf8().constData(), nullptr, nullptr, &message);
    const QString why = QString::fromUtf8(message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(why));
}

bool StudyFixture::openDatabase() const
{
    QSignalSpy opened(Database::getInstance(), &DatabaseNotifier::opened);
    Database::connect(QStringLiteral("orv-db.db"));
    return opened.wait(10000) || Database::isOpen();
}

bool StudyFixture::load(const QString &designId, uint index, bool transition)
{
    PlaygroundData::loadPlaygroundData(designId, index, transition);
    QElapsedTimer timer;
    timer.start();
    while (PlaygroundData::isLoading() && timer.elapsed() < 10000)
        QTest::qWait(5);
    return !PlaygroundData::isLoading() && PlaygroundData::design_id() == designId;
}

QVariantList StudyFixture::rows(const QList<StudyDesign> &designs)
{
    QVariantList list;
    for (const StudyDesign &d : designs)
        list << QVariantMap{{QStringLiteral("design_id"), d.id},
                            {QStringLiteral("design_title"), d.title},
                            {QStringLiteral("url"), photoPath(d.id)}};
    return list;
}
