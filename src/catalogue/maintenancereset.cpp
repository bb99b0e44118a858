/*
 * Brings the running application back to a fresh start. run() empties the secure store and reseeds
 * the shared values first, then gives Database::restorePackaged() two callbacks: one deletes the
 * downloaded content, the other reports the outcome. The database name is read after the
 * reseeding, so it has to stay among the kept keys. A failure noticed on the way is logged and
 * does not stop the later steps.
 */
#include "catalogue/maintenancereset.h"

#include "catalogue/logging.h"
#include "content/contentschema.h"
#include "content/database.h"
#include "core/datastore.h"
#include "platform/securestore.h"
#include "platform/settings.h"
#include "update/updaterevent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {
// The content tree the application writes below its storage folder ("app/2014").
QString contentTree(const QString &storageDir)
{
    // QDir::filePath() returns an absolute argument unchanged, so a leading slash left here would
    // drop storageDir and aim the deletion outside it.
    QString relative = ContentSchema::CONTENT_ROOT;
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    // With a trailing slash, QFileInfo::path() would name the tree itself, not the folder that
    // holds it.
    while (relative.endsWith(QLatin1Char('/')))
        relative.chop(1);
    return QDir(storageDir).filePath(relative);
}

void reseedSharedValues()
{
    // Copied out before clearValues() empties the store; a kept key without a value is not written
    // back.
    QHash<QString, QVariant> kept;
    for (const QString &key : MaintenanceReset::keptKeys())
        kept.insert(key, DataStore::get(key));
    DataStore::clearValues();
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        if (!DataStore::isEmpty(it.value()))
            DataStore::set(it.key(), it.value());
    }
    // As the start reads them with nothing persisted.
    DataStore::set(QStringLiteral("pricing_enabled"), false);
    DataStore::set(QStringLiteral("is_pricing_turned_on"), false);
    DataStore::set(QStringLiteral("offline_mode"), true);
}
} // namespace

namespace MaintenanceReset {

QStringList keptKeys()
{
    return {QStringLiteral("isAndroid"),        QStringLiteral("database_name"),
            QStringLiteral("update_data"),      QStringLiteral("study_return_page"),
            QStringLiteral("back_return_page"), QStringLiteral("caseStudiesGroup")};
}

bool deleteDownloadedContent(const QString &storageDir)
{
    // Either kind of path would resolve against the process's working directory, and a tree there
    // could be deleted.
    if (storageDir.isEmpty() || QDir::isRelativePath(storageDir)) {
        qCWarning(lcCatalogue) << "maintenance reset: no usable storage folder" << storageDir;
        return false;
    }
    const QString tree = contentTree(storageDir);
    // The link test comes before exists(), which follows links and is false for one whose target
    // is gone.
    const QFileInfo info(tree);
    // A link in its place is removed, never followed.
    if (info.isSymLink())
        return QFile::remove(tree);
    if (info.exists() && !QDir(tree).removeRecursively())
        return false;
    // The folder that held it goes too when nothing else is in it.
    QDir().rmdir(QFileInfo(tree).path());
    // The result rests on the tree's absence, so one that was not there to begin with counts as
    // deleted.
    return !QFileInfo::exists(tree);
}

void run(std::function<void(const QString &error)> done)
{
    if (SecureStore *store = SecureStore::instance()) {
        store->reset();
        if (!store->removeKeptAside())
            qCWarning(lcCatalogue) << "maintenance reset: the store kept aside is still there";
    }
    reseedSharedValues();

    const QString storage = Settings::current().storageDir;
    QString name = DataStore::getString(QStringLiteral("database_name"));
    if (name.isEmpty())
        name = ContentSchema::DATABASE_NAME;
    Database::restorePackaged(
        name,
        [storage] {
            if (!deleteDownloadedContent(storage))
                qCWarning(lcCatalogue) << "maintenance reset: downloaded content not deleted";
        },
        [done = std::move(done)](const QString &error) {
            if (!error.isEmpty())
                qCWarning(lcCatalogue).noquote() << "maintenance reset:" << error;
            // Raised before done runs, and after an error as well.
            UpdaterEvent::raise(UpdaterEvent::DATABASE_UPDATE);
            if (done)
                done(error);
        });
}

} // namespace MaintenanceReset
