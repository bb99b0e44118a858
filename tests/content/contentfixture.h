#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class SecureStore;

// A private application directory, storage directory and secure store in a temporary
// folder, with the database, data store and playground record reset before and after.
class ContentFixture
{
public:
    ContentFixture();
    ~ContentFixture();

    QString appDir() const { return _dir.filePath(QStringLiteral("app")); }
    QString storageDir() const { return _dir.filePath(QStringLiteral("storage")); }
    QString path(const QString &relative) const { return _dir.filePath(relative); }
    QString packagedDb() const;
    QString storedDb() const;
    SecureStore *store() const { return _store.get(); }

    // Creates an SQLite file by running the script with the SQLite C API.
    static void makeDatabase(const QString &file, const QString &script);
    // Reads rows straight from a file, bypassing the application's connection.
    static QVariantList query(const QString &file, const QString &sql);
    static void writeFile(const QString &file, const QByteArray &bytes);

    // A small catalogue: three designs with media, components, related items, colours.
    static QString catalogueScript();

private:
    QTemporaryDir _dir;
    std::unique_ptr<SecureStore> _store;
    QString _savedAppDir, _savedStorageDir;
};
