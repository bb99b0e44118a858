#include "contentfixture.h"

#include "content/database.h"
#include "content/databaseconnection.h"
#include "content/playgrounddata.h"
#include "platform/securestore.h"
#include "platform/settings.h"
#include "shell/datastore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <sqlite3.h>

ContentFixture::ContentFixture()
{
    Database::resetForTests();
    PlaygroundData::resetForTests();
    DataStore::clear();
    _savedAppDir = Settings::current().appDir;
    _savedStorageDir = Settings::current().storageDir;
    QDir().mkpath(appDir());
    QDir().mkpath(storageDir());
    Settings::current().appDir = appDir();
    Settings::current().storageDir = storageDir();
    _store = std::make_unique<SecureStore>(_dir.filePath(QStringLiteral("secure/store.bin")));
    SecureStore::setInstance(_store.get());
    DataStore::set(QStringLiteral("database_name"), QStringLiteral("orv-db.db"));
}

ContentFixture::~ContentFixture()
{
    Database::resetForTests();
    PlaygroundData::resetForTests();
    DataStore::clear();
    SecureStore::setInstance(nullptr);
    Settings::current().appDir = _savedAppDir;
    Settings::current().storageDir = _savedStorageDir;
}

QString ContentFixture::packagedDb() const
{
    return Database::packagedPath(QStringLiteral("orv-db.db"));
}

QString ContentFixture::storedDb() const
{
    return Database::storedPath(QStringLiteral("orv-db.db"));
}

void ContentFixture::makeDatabase(const QString &file, const QString &script)
{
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

QVariantList ContentFixture::query(const QString &file, const QString &sql)
{
    DatabaseConnection connection;
    SQLResult result;
    SQLError error;
    if (!connection.open(file, &error) || !connection.execute(sql, {}, &result, &error)) {
        qWarning().noquote() << "fixture query failed:" << error.toString();
        return {};
    }
    return result.rows();
}

void ContentFixture::writeFile(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

QString ContentFixture::catalogueScript()
{
    return QStringLiteral(R"(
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
INSERT INTO case_studies (design_id, design_title, design_type, age_range, system_type,
  solution_type, location_city, location_state, location_country, minimum_area,
  max_fall_height, price_approx, ipema_csa, story, disclaimer, color_palette, partner_logo,
  partner_url, share_url, share2d_url, search_keywords) VALUES
 ('1001', 'Harbour &amp; Hill Park', 'Custom', '2-5yr~5-12yr', 'Rope &amp; Net', 'Tower',
  'Lakeside', 'Ontario', 'Canada', '40 &times; 30 ft', '8&#39;', 125000, 'IPEMA',
  'A story &ldquo;told&rdquo;.', '', 'Forest Green~Sky Blue', '', '', 'http://x/1001', '', ''),
 ('1002', 'Meadow', 'Featured', '6-23mo', NULL, 'Freestanding', 'Bath', '', 'UK', '', '',
  0, '', NULL, 'Colours may vary.', 'Sky Blue', '', '', '', '', ''),
 ('1003', 'No Default Picture', 'Custom', '5-12yr', 'Classic', '', '', '', '', '', '', 5,
  '', '', '', '', '', '', '', '', '');
INSERT INTO media (linked_design_id, media_type, url, thumbnail_url) VALUES
 ('1001', 'Default', '/app/2014/1001/bg.jpg', '/app/2014/1001/tile.jpg'),
 ('1001', 'photo', '/app/2014/1001/p1.jpg', '/app/2014/1001/p1-t.jpg'),
 ('1001', 'video', '/app/2014/1001/v1.mp4', '/app/2014/1001/v1.jpg'),
 ('1001', '2d', '/app/2014/1001/top.pdf', ''),
 ('1002', 'DEFAULT', '/app/2014/1002/bg.jpg', '/app/2014/1002/tile.jpg'),
 ('1003', 'photo', '/app/2014/1003/p1.jpg', '');
INSERT INTO components (linked_design_id, component_type, component) VALUES
 ('1001', 'Climbers', 'Rock wall'), ('1001', 'Slides', 'Spiral slide'),
 ('1001', 'Climbers', 'Net');
INSERT INTO colors (color_name, hex) VALUES ('Forest Green', '228B22'), ('Sky Blue', '87CEEB');
INSERT INTO yml (linked_design_id, title, design_url, price_approx, thumbnail_url) VALUES
 ('1001', '2001~Tower', '/app/2014/1001/2001.pdf', '45000', '/app/2014/1001/2001.jpg');
)");
}
