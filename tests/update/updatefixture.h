#pragma once

#include "content/database.h"
#include "core/datastore.h"
#include "platform/clock.h"
#include "platform/securestore.h"
#include "platform/settings.h"
#include "server/contentserverprocess.h"
#include "server/contenttreefixture.h"
#include "support/sqlitefiles.h"
#include "support/testsandbox.h"
#include "update/updatemanager.h"
#include "update/updaterevent.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

// A device (packaged tree, storage, encrypted store, the application's database
// connection) and a real content server on 127.0.0.1 with a tree of its own, for the
// update manager. Time is manual from the real time of day on, so the comparison goes
// out only when a test moves the clock past its 500 ms delay. Every updater event is
// recorded in order.
class UpdateFixture
{
public:
    enum class Platform { Desktop, Android };

    explicit UpdateFixture(Platform platform = Platform::Desktop)
        : _packaged(_sandbox.appDir()), _storage(_sandbox.storageDir()), _server(_serverDir.path())
    {
        Clock::setManual(QDateTime::currentMSecsSinceEpoch());
        setPlatform(platform);
        _connection = QObject::connect(UpdaterEvent::target(), &UpdaterEvent::raised,
                                       [this](const QString &type) { _events << type; });
        // As the shell seeds them.
        DataStore::set(QStringLiteral("update_data"),
                       QVariantMap{{QStringLiteral("app_update_delay_hours"), 0},
                                   {QStringLiteral("domain"), QStringLiteral("127.0.0.1:9")}});
        store()->setText(QStringLiteral("appVersion"), Settings::current().version);
    }
    ~UpdateFixture()
    {
        UpdateManager::destroyInstance();
        QObject::disconnect(_connection);
        _process.stop();
        Clock::setAutomatic();
    }

    void setPlatform(Platform platform)
    {
        DataStore::set(QStringLiteral("isAndroid"), platform == Platform::Android);
    }

    // --- the server --------------------------------------------------------------

    ContentTreeFixture &server() { return _server; }
    ContentServerProcess &process() { return _process; }
    bool startServer(const QStringList &extra = {})
    {
        if (!_process.start(_serverDir.path(), extra))
            return false;
        setDomain(QStringLiteral("127.0.0.1:%1").arg(_process.port()));
        return true;
    }
    // Restarts the server on the same tree with other options (the access log goes on).
    bool restartServer(const QStringList &extra = {})
    {
        _process.stop();
        return startServer(extra);
    }
    void setDomain(const QString &domain)
    {
        QVariantMap data = DataStore::getMap(QStringLiteral("update_data"));
        data.insert(QStringLiteral("domain"), domain);
        DataStore::set(QStringLiteral("update_data"), data);
    }
    QString serverUrl(const QString &relative) const
    {
        return QStringLiteral("http://") +
               DataStore::getMap(QStringLiteral("update_data"))
                   .value(QStringLiteral("domain"))
                   .toString() +
               QStringLiteral("/app/2014/") + relative;
    }
    // Requests in the server's access log since the last call, as "METHOD PATH STATUS".
    QStringList requests()
    {
        const QByteArray log = _process.accessLog();
        const QByteArray fresh = log.mid(_logSeen);
        _logSeen = log.size();
        return requestsIn(fresh);
    }
    // The requests of access log lines that put the request line in quotes and the
    // status right after it (the server's log and nginx's "combined" form alike).
    static QStringList requestsIn(const QByteArray &log)
    {
        QStringList out;
        for (const QByteArray &line : log.split('\n')) {
            const int quote = line.indexOf('"');
            const int end = line.indexOf('"', quote + 1);
            if (quote < 0 || end < 0)
                continue;
            const QList<QByteArray> request = line.mid(quote + 1, end - quote - 1).split(' ');
            const QByteArray status = line.mid(end + 1).trimmed().split(' ').value(0);
            out << QString::fromUtf8(request.value(0) + ' ' + request.value(1) + ' ' + status);
        }
        return out;
    }

    // --- the device --------------------------------------------------------------

    TestSandbox &sandbox() { return _sandbox; }
    SecureStore *store() const { return _sandbox.store(); }
    ContentTreeFixture &packaged() { return _packaged; }
    ContentTreeFixture &storage() { return _storage; }
    QString storageFile(const QString &relative) const
    {
        return _sandbox.storageDir() + QStringLiteral("/app/2014/") + relative;
    }

    void setLastUpdate(qint64 ms)
    {
        store()->setPrefixedText(QStringLiteral("lastUpdate"), QString::number(ms));
    }
    std::optional<qint64> lastUpdate() const
    {
        const auto text = store()->prefixedText(QStringLiteral("lastUpdate"));
        return text ? std::optional<qint64>(text->toLongLong()) : std::nullopt;
    }

    // A catalogue database with the tables a catalogue must have and one design.
    static QString catalogueScript(const QString &title)
    {
        return SqliteFiles::catalogueTables() + SqliteFiles::featuresTable() +
               QStringLiteral(
                   "CREATE TABLE contact (id INTEGER PRIMARY KEY, label TEXT, url "
                   "TEXT, sort_order INTEGER);"
                   "CREATE TABLE info (id INTEGER PRIMARY KEY, topic TEXT, text TEXT);"
                   "INSERT INTO case_studies (design_id, design_title) VALUES ('100', %1);")
                   .arg(SqliteFiles::quoted(title));
    }
    // Writes the packaged database and opens it through the application's connection.
    bool openDeviceDatabase(const QString &title)
    {
        SqliteFiles::create(_sandbox.packagedDb(), catalogueScript(title));
        return _sandbox.openDatabase();
    }
    void writeServerDatabase(const QString &title, const QDateTime &modified)
    {
        const QString path = _server.pathOf(QStringLiteral("_database/orv-db.db"));
        QDir().mkpath(QFileInfo(path).path());
        SqliteFiles::create(path, catalogueScript(title));
        _server.setModified(QStringLiteral("_database/orv-db.db"), modified);
    }
    // The title of the one design, read through the application's connection.
    QString designTitle()
    {
        QString title = QStringLiteral("<no answer>");
        Database::executeSQL(
            QStringLiteral("SELECT design_title FROM case_studies WHERE design_id = '100'"),
            [&title](const SQLResult &result) {
                title =
                    result.rows().value(0).toMap().value(QStringLiteral("design_title")).toString();
            },
            [&title](const SQLError &error) {
                title = QStringLiteral("<error> ") + error.message;
            });
        Database::waitForIdle();
        return title;
    }

    // Files below storage's content root (relative, sorted); hidden ones only on request.
    QStringList storedFiles(bool hidden = false) const
    {
        const QString root = _sandbox.storageDir() + QStringLiteral("/app/2014/");
        QDirIterator it(root, QDir::Files | (hidden ? QDir::Hidden : QDir::Filters()),
                        QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next().mid(root.size());
        files.sort();
        return files;
    }
    static QByteArray sha256Of(const QString &path)
    {
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
            return {};
        return hash.result().toHex();
    }

    // A moment well in the future, so that server files count as newer than the device's.
    static QDateTime later() { return QDateTime::currentDateTime().addSecs(3600); }
    static QDateTime longAgo() { return QDateTime(QDate(2001, 1, 1), QTime(0, 0)); }

    // --- the manager and its events ----------------------------------------------

    UpdateManager *manager() { return UpdateManager::getInstance(); }
    QStringList &events() { return _events; }
    bool waitForEvent(const QString &type, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return _events.contains(type); }, ms);
    }
    // Lets the comparison go out: waits for the version gate's answer, moves the clock
    // past the 500 ms delay and waits until the server has answered the comparison.
    bool sendComparison()
    {
        if (!QTest::qWaitFor([this] { return logHas("GET /metadata.json"); }, 10000))
            return false;
        QTest::qWait(30); // the answer reaches the manager, which starts the delay
        Clock::advance(UpdateManager::COMPARISON_DELAY_MS);
        return QTest::qWaitFor([this] { return logHas("POST /compareFilesController.php"); },
                               10000);
    }
    // Waits until the manager has nothing under way.
    bool waitIdle(int ms = 15000)
    {
        return QTest::qWaitFor([this] { return !manager()->isBusy(); }, ms);
    }

private:
    bool logHas(const char *text)
    {
        return _process.accessLog().mid(_checkLogStart).contains(text);
    }

public:
    // Marks where the next check's requests begin in the access log.
    void markCheck() { _checkLogStart = _process.accessLog().size(); }

private:
    TestSandbox _sandbox;
    QTemporaryDir _serverDir;
    ContentTreeFixture _packaged;
    ContentTreeFixture _storage;
    ContentTreeFixture _server;
    ContentServerProcess _process;
    qsizetype _logSeen = 0;
    qsizetype _checkLogStart = 0;
    QStringList _events;
    QMetaObject::Connection _connection;
};
