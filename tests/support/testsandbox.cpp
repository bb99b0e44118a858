/*
 * Points the application's shared settings, secure store and data store at a temporary directory
 * and puts the settings back on destruction. The constructor saves the old values before it
 * overwrites them, and the destructor undoes its work while the directory still exists. As this
 * state is shared by the process, two sandboxes should not overlap.
 */
#include "testsandbox.h"

#include "content/database.h"
#include "content/playgrounddata.h"
#include "core/datastore.h"
#include "platform/securestore.h"
#include "platform/settings.h"

#include <QDir>
#include <QSignalSpy>

namespace {
// Nothing listens here: a fetch from the "server" is refused at once.
const QString kClosedServer = QStringLiteral("http://127.0.0.1:9");
} // namespace

TestSandbox::TestSandbox(Server server, std::function<void()> onSettingsChanged)
    : _onSettingsChanged(std::move(onSettingsChanged))
{
    resetSharedState();
    Settings &settings = Settings::current();
    _savedAppDir = settings.appDir;
    _savedStorageDir = settings.storageDir;
    _savedServer = settings.serverUrl;
    QDir().mkpath(appDir());
    QDir().mkpath(storageDir());
    settings.appDir = appDir();
    settings.storageDir = storageDir();
    if (server == Server::Closed)
        settings.serverUrl = kClosedServer;
    if (_onSettingsChanged)
        _onSettingsChanged();
    _store = std::make_unique<SecureStore>(_dir.filePath(QStringLiteral("secure/store.bin")));
    SecureStore::setInstance(_store.get());
    DataStore::set(QStringLiteral("database_name"), databaseName());
}

TestSandbox::~TestSandbox()
{
    resetSharedState();
    // The store member is destroyed only after this body, so the shared pointer is cleared while
    // the store still exists.
    SecureStore::setInstance(nullptr);
    Settings &settings = Settings::current();
    settings.appDir = _savedAppDir;
    settings.storageDir = _savedStorageDir;
    settings.serverUrl = _savedServer;
    if (_onSettingsChanged)
        _onSettingsChanged();
}

void TestSandbox::resetSharedState()
{
    Database::resetForTests();
    PlaygroundData::resetForTests();
    DataStore::clear();
}

QString TestSandbox::packagedFile(const QString &contentPath) const
{
    // The leading slash must go, because QDir::filePath() returns an absolute path unchanged.
    // "/app/a.png" becomes app/a.png below the application folder.
    QString relative = contentPath;
    if (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QDir(appDir()).filePath(relative);
}

QString TestSandbox::packagedDb() const
{
    return Database::packagedPath(databaseName());
}

QString TestSandbox::storedDb() const
{
    return Database::storedPath(databaseName());
}

bool TestSandbox::openDatabase() const
{
    // The spy is set up before connect(), so that it is listening when the opening begins.
    QSignalSpy opened(Database::getInstance(), &DatabaseNotifier::opened);
    Database::connect(databaseName());
    // wait() counts only signals that arrive while it waits, so isOpen() covers a database that
    // was already open.
    return opened.wait(10000) || Database::isOpen();
}
