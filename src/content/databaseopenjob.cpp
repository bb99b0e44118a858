/*
 * Ends the job from the database notifier's signals, and starts a connection itself only when none
 * is open or under way.
 */
#include "content/databaseopenjob.h"

#include "content/contentschema.h"
#include "content/database.h"
#include "core/datastore.h"

void DatabaseOpenJob::doStart()
{
    if (Database::isOpen()) {
        finish();
        return;
    }
    DatabaseNotifier *notifier = Database::getInstance();
    connect(notifier, &DatabaseNotifier::opened, this, [this] { finish(); });
    connect(notifier, &DatabaseNotifier::openFailed, this,
            [this](const QString &reason) { finish(OpenFailed, reason); });
    // The signals are connected before this return, so an opening begun elsewhere still ends this
    // job.
    if (Database::isOpening())
        return;
    QString name = DataStore::getString(QStringLiteral("database_name"));
    if (name.isEmpty())
        name = ContentSchema::DATABASE_NAME;
    Database::connect(name);
}
