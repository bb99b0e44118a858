#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The search screen's maintenance command: the running application back to a fresh
// start, for a device that is handed on or whose content went wrong.
//
// In order: the encrypted store is emptied (and an unreadable copy kept aside goes);
// the shared values are seeded again as at start with no persisted settings, and every
// listener stays, so the screens go on hearing their keys; the database is closed, the
// application's own downloaded content below the private storage folder (the content
// tree "app/2014", the stored database with it) is deleted, and the packaged database
// is opened again. Only those files go: the storage folder itself, which the command
// line may point anywhere, and anything else in it stay. Once the packaged database is
// open again, "database_update" is raised, so the lists that show the catalogue reload
// from it, and done runs with the error text (empty on success). Statements submitted
// after run() wait for the reopened database.
namespace MaintenanceReset {

void run(std::function<void(const QString &error)> done = {});

// The shared keys kept through the reset: what the application derives from its
// settings and the navigation, not from persisted or loaded content.
QStringList keptKeys();

// Deletes the application's downloaded content below storageDir; false when some of it
// is still there. An empty or relative folder is refused.
bool deleteDownloadedContent(const QString &storageDir);

} // namespace MaintenanceReset
