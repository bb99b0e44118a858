#pragma once

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class SecureStore;

// One design of a test catalogue: its case_studies row and its 'Default' media row
// (left out when hasDefault is false).
struct FixtureDesign
{
    QString id;
    QString title;
    QString type = QStringLiteral("Custom");
    QString ages = QStringLiteral("5-12yr");
    QString thumbnail;          // content path of the tile picture; may be empty
    QString city = QStringLiteral("Lakeside");
    QString state = QStringLiteral("Ontario");
    QString country = QStringLiteral("Canada");
    bool hasDefault = true;
};

struct FixtureFeature
{
    QString image;    // content path of the slide picture
    QString designId; // linked_design_id
    int sortOrder = 0;
};

// A packaged application folder and a private storage folder in a temporary directory,
// with the settings, content path resolution, encrypted store, database, data store and
// navigation states pointed at them and reset before and after. Pictures are real files;
// the content server address points at a closed local port, so files that are missing
// locally fail quickly.
class CatalogueFixture
{
public:
    CatalogueFixture();
    ~CatalogueFixture();

    QString appDir() const { return _dir.filePath(QStringLiteral("app")); }
    QString storageDir() const { return _dir.filePath(QStringLiteral("storage")); }
    // The packaged file of a content path ("/app/2014/...").
    QString packagedFile(const QString &contentPath) const;

    void writePicture(const QString &contentPath, QSize size, QColor colour) const;
    void writeBytes(const QString &contentPath, const QByteArray &bytes) const;

    // Writes the packaged database with these designs and features.
    void makeCatalogue(const QList<FixtureDesign> &designs,
                       const QList<FixtureFeature> &features = {}) const;
    // Opens it through the application's connection and waits until it is open.
    bool openDatabase() const;

    // The navigation states the catalogue screens change to, registered on a fresh
    // machine with no current state.
    static void registerNavStates();

    // A content path for a test picture of a design.
    static QString tilePath(const QString &designId);
    static QString slidePath(int n);

private:
    QTemporaryDir _dir;
    std::unique_ptr<SecureStore> _store;
    QString _savedAppDir;
    QString _savedStorageDir;
    QString _savedServer;
};
