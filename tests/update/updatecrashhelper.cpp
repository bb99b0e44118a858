// A small device for the crash test: the application's settings, encrypted store,
// database connection and update manager on one folder, without a display.
//
//   update_crash_helper run ROOT HOST:PORT   a forced check; Continue on the prompt;
//                                            exits 0 once the update has ended
//   update_crash_helper open ROOT            opens the database as the application
//                                            does at start and prints the design title
// ROOT holds app/ (packaged), storage/ and store/. Events are printed as they come.

#include "content/database.h"
#include "core/datastore.h"
#include "platform/securestore.h"
#include "platform/settings.h"
#include "update/updatemanager.h"
#include "update/updaterevent.h"

#include <QCoreApplication>
#include <QVariantMap>
#include <cstdio>

namespace {
void print(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    const QString root = args.value(2);
    if ((mode != "run" || args.size() != 4) && (mode != "open" || args.size() != 3)) {
        std::fprintf(stderr, "usage: update_crash_helper run ROOT HOST:PORT | open ROOT\n");
        return 2;
    }
    Settings &settings = Settings::current();
    settings.appDir = root + "/app";
    settings.storageDir = root + "/storage";
    SecureStore store(root + "/store/store.bin");
    SecureStore::setInstance(&store);
    DataStore::set("database_name", QStringLiteral("orv-db.db"));
    DataStore::set("isAndroid", true);
    DataStore::set("update_data",
                   QVariantMap{{"app_update_delay_hours", 0}, {"domain", args.value(3)}});

    // Read by the event handler while the application runs, so it lives as long.
    bool continued = false;
    if (mode == "open") {
        QObject::connect(Database::getInstance(), &DatabaseNotifier::openFailed, &app,
                         [](const QString &why) {
                             print("open failed: " + why);
                             QCoreApplication::exit(1);
                         });
        QObject::connect(
            Database::getInstance(), &DatabaseNotifier::opened, &app,
            [] {
                Database::executeSQL(
                    "SELECT design_title FROM case_studies WHERE design_id = '100'",
                    [](const SQLResult &result) {
                        print("title: " +
                              result.rows().value(0).toMap().value("design_title").toString());
                        QCoreApplication::exit(0);
                    },
                    [](const SQLError &error) {
                        print("query failed: " + error.message);
                        QCoreApplication::exit(1);
                    });
            },
            Qt::SingleShotConnection);
    } else {
        QObject::connect(UpdaterEvent::target(), &UpdaterEvent::raised, &app,
                         [&continued](const QString &type) {
                             print("event: " + type);
                             UpdateManager *manager = UpdateManager::getInstance();
                             if (type == UpdaterEvent::UPDATE_ALERT && !continued) {
                                 continued = true;
                                 manager->startFilesUpdate();
                             } else if ((type == UpdaterEvent::UPDATE_COMPLETED && continued &&
                                         !manager->updating()) ||
                                        type == UpdaterEvent::NO_UPDATE ||
                                        type == UpdaterEvent::UPDATE_IO_ERROR) {
                                 QCoreApplication::exit(0);
                             }
                         });
        QObject::connect(
            Database::getInstance(), &DatabaseNotifier::opened, &app,
            [] { UpdateManager::getInstance()->checkForUpdate(true); }, Qt::SingleShotConnection);
    }
    Database::connect("orv-db.db");
    const int code = app.exec();
    UpdateManager::destroyInstance();
    SecureStore::setInstance(nullptr);
    return code;
}
