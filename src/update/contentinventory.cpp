/*
 * Builds the map of folders, files and dates by walking a content tree, and converts it to and
 * from JSON. list() starts listFolder() with an empty folder name, which marks the root, and the
 * recursion adds straight to the caller's map. dateOf() picks the date text for each file.
 */
#include "update/contentinventory.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace ContentInventory {

namespace {

QString dateOf(const QFileInfo &file, const ListingOptions &options, const QDateTime &fixed)
{
    if (options.android)
        return dateText(options.defaultDate);
    // Starting from the fixed date makes it the lower bound: a file last touched in 2015 is listed
    // as "2016-03-11 00:00:00". A creation time the file system cannot give is invalid and is
    // passed over.
    QDateTime latest = fixed;
    for (const QDateTime &time : {file.birthTime(), file.lastModified()}) {
        if (time.isValid() && time > latest)
            latest = time;
    }
    return dateText(latest);
}

void listFolder(const QDir &dir, const QString &folder, const ListingOptions &options,
                const QDateTime &fixed, Inventory &inventory)
{
    // Without QDir::Hidden, hidden entries are skipped.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            // Indexing alone creates the entry, so an empty folder is listed too; an existing
            // entry keeps its files.
            inventory[entry.fileName()];
            // The folder's own name is passed on, not its path, so folders of the same name at
            // different depths share one entry.
            listFolder(QDir(entry.filePath()), entry.fileName(), options, fixed, inventory);
        } else if (!folder.isEmpty()) {
            inventory[folder].insert(entry.fileName(), dateOf(entry, options, fixed));
        }
    }
}

} // namespace

QDateTime fixedDate()
{
    return QDateTime(QDate(2016, 3, 11), QTime(0, 0), Qt::LocalTime);
}

QString dateText(const QDateTime &time)
{
    // The quoted 00 is literal text: seconds are cut, not rounded, so 10:20:45 becomes "10:20:00".
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:'00'"));
}

void list(const QString &root, const ListingOptions &options, Inventory &inventory)
{
    const QDir dir(root);
    if (dir.exists())
        listFolder(dir, QString(), options, fixedDate(), inventory);
}

QByteArray toJson(const Inventory &inventory)
{
    QJsonObject folders;
    for (auto folder = inventory.cbegin(); folder != inventory.cend(); ++folder) {
        QJsonObject files;
        for (auto file = folder->cbegin(); file != folder->cend(); ++file)
            files.insert(file.key(), file.value());
        folders.insert(folder.key(), files);
    }
    return QJsonDocument(folders).toJson(QJsonDocument::Compact);
}

std::optional<Inventory> fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Malformed text gives a null document, which fails this test as well.
    if (!document.isObject())
        return std::nullopt;
    Inventory inventory;
    const QJsonObject folders = document.object();
    for (auto folder = folders.begin(); folder != folders.end(); ++folder) {
        // One folder of the wrong kind rejects the whole text, whereas a file's date that is not
        // text is read as empty.
        if (!folder.value().isObject())
            return std::nullopt;
        Folder &files = inventory[folder.key()];
        const QJsonObject entries = folder.value().toObject();
        for (auto file = entries.begin(); file != entries.end(); ++file)
            files.insert(file.key(), file.value().toString());
    }
    return inventory;
}

} // namespace ContentInventory
