#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class SecureStore;

// A packaged application folder ("app"), a private storage folder ("storage") and an
// encrypted store in one temporary directory, with the run-time settings pointed at them
// and the database, data store and playground record reset before and after. The data
// store names the catalogue "orv-db.db". On destruction the previous settings come back.
//
// With a closed server, the content server address is a local port nothing listens on,
// so fetches of files that are missing locally fail at once. onSettingsChanged runs right
// after the settings are pointed at the folders and again after they are restored, for
// the parts that cache them.
class TestSandbox
{
public:
    enum class Server { Unchanged, Closed };

    explicit TestSandbox(Server server = Server::Unchanged,
                         std::function<void()> onSettingsChanged = {});
    ~TestSandbox();
    TestSandbox(const TestSandbox &) = delete;
    TestSandbox &operator=(const TestSandbox &) = delete;

    QString appDir() const { return _dir.filePath(QStringLiteral("app")); }
    QString storageDir() const { return _dir.filePath(QStringLiteral("storage")); }
    QString path(const QString &relative) const { return _dir.filePath(relative); }
    SecureStore *store() const { return _store.get(); }

    // The packaged file of a content path ("/app/2014/...").
    QString packagedFile(const QString &contentPath) const;
    // The catalogue's packaged and stored files.
    QString packagedDb() const;
    QString storedDb() const;

    // Opens the catalogue through the application's connection and waits until it is open.
    bool openDatabase() const;

    // Resets the database, the playground record and the data store.
    static void resetSharedState();

    static QString databaseName() { return QStringLiteral("orv-db.db"); }

private:
    QTemporaryDir _dir;
    std::unique_ptr<SecureStore> _store;
    std::function<void()> _onSettingsChanged;
    QString _savedAppDir;
    QString _savedStorageDir;
    QString _savedServer;
};
