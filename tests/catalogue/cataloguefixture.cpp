#include "cataloguefixture.h"

#include "content/database.h"
#include "content/playgrounddata.h"
#include "platform/securestore.h"
#include "platform/settings.h"
#include "platform/statemachine.h"
#include "shell/constants.h"
#include "shell/datastore.h"
#include "shell/navmanager.h"
#include "update/localimageresolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <sqlite3.h>

namespace {
// Nothing listens here: a fetch from the "server" is refused at once.
const QString kClosedServer = QStringLiteral("http://127.0.0.1:9");

QString quoted(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}
} // namespace

CatalogueFixture::CatalogueFixture()
{
    Database::resetForTests();
    PlaygroundData::resetForTests();
    DataStore::clear();
    Constants::resetScreenSize();
    Settings &settings = Settings::current();
    _savedAppDir = settings.appDir;
    _savedStorageDir = settings.storageDir;
    _savedServer = settings.serverUrl;
    QDir().mkpath(appDir());
    QDir().mkpath(storageDir());
    settings.appDir = appDir();
    settings.storageDir = storageDir();
    settings.serverUrl = kClosedServer;
    LocalImageResolver::init();
    _store = std::make_unique<SecureStore>(_dir.filePath(QStringLiteral("secure/store.bin")));
    SecureStore::setInstance(_store.get());
    DataStore::set(QStringLiteral("database_name"), QStringLiteral("orv-db.db"));
    registerNavStates();
}

CatalogueFixture::~CatalogueFixture()
{
    Database::resetForTests();
    PlaygroundData::resetForTests();
    DataStore::clear();
    NavManager::reset();
    SecureStore::setInstance(nullptr);
    Settings &settings = Settings::current();
    settings.appDir = _savedAppDir;
    settings.storageDir = _savedStorageDir;
    settings.serverUrl = _savedServer;
    LocalImageResolver::init();
}

QString CatalogueFixture::packagedFile(const QString &contentPath) const
{
    QString relative = contentPath;
    if (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QDir(appDir()).filePath(relative);
}

void CatalogueFixture::writePicture(const QString &contentPath, QSize size, QColor colour) const
{
    const QString file = packagedFile(contentPath);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY2(image.save(file, "PNG"), qPrintable(file));
}

void CatalogueFixture::writeBytes(const QString &contentPath, const QByteArray &bytes) const
{
    const QString file = packagedFile(contentPath);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

void CatalogueFixture::makeCatalogue(const QList<FixtureDesign> &designs,
                                     const QList<FixtureFeature> &features) const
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
    for (const FixtureDesign &d : designs) {
        script += QStringLiteral(
                      "INSERT INTO case_studies (design_id, design_title, design_type, age_range, "
                      "system_type, solution_type, location_city, location_state, location_country, "
                      "price_approx) VALUES (%1, %2, %3, %4, '', '', %5, %6, %7, 0);\n")
                      .arg(quoted(d.id), quoted(d.title), quoted(d.type), quoted(d.ages),
                           quoted(d.city), quoted(d.state), quoted(d.country));
        if (d.hasDefault)
            script += QStringLiteral("INSERT INTO media (linked_design_id, media_type, url, "
                                     "thumbnail_url) VALUES (%1, 'Default', %2, %3);\n")
                          .arg(quoted(d.id), quoted(QStringLiteral("/app/2014/%1/bg.jpg").arg(d.id)),
                               quoted(d.thumbnail));
    }
    for (const FixtureFeature &f : features)
        script += QStringLiteral("INSERT INTO features (image_url, linked_design_id, sort_order) "
                                 "VALUES (%1, %2, %3);\n")
                      .arg(quoted(f.image), quoted(f.designId))
                      .arg(f.sortOrder);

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

bool CatalogueFixture::openDatabase() const
{
    QSignalSpy opened(Database::getInstance(), &DatabaseNotifier::opened);
    Database::connect(QStringLiteral("orv-db.db"));
    return opened.wait(10000) || Database::isOpen();
}

void CatalogueFixture::registerNavStates()
{
    NavManager::reset();
    StateMachine *machine = NavManager::STATE_MACHINE();
    for (const QString &state : {Constants::PANEL_HOME, Constants::PANEL_EXPLORE,
                                 Constants::PANEL_CASE_STUDY, Constants::PANEL_SEARCH})
        machine->addState(state, [] {}, {QStringLiteral("*")});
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
