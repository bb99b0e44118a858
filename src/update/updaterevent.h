#pragma once

#include <QObject>
#include <QString>

// The content updater's notifications: an event carries only its type text. The
// updater raises them on the application-wide target (raise()); the update dialog and
// the screens that reload after an update listen to raised().
class UpdaterEvent : public QObject
{
    Q_OBJECT
public:
    static inline const QString UPDATE_CHECKING = QStringLiteral("update_checking");
    static inline const QString UPDATE_APP_ALERT = QStringLiteral("update_app_alert");
    static inline const QString UPDATE_ALERT = QStringLiteral("update_alert");
    static inline const QString NO_UPDATE = QStringLiteral("no_app_update");
    static inline const QString UPDATE_FAILED = QStringLiteral("update_failed");
    static inline const QString UPDATE_IO_ERROR = QStringLiteral("update_error");
    static inline const QString UPDATE_FILE = QStringLiteral("update_file");
    static inline const QString UPDATE_STARTED = QStringLiteral("update_started");
    static inline const QString UPDATE_PROGRESS = QStringLiteral("update_progress");
    static inline const QString UPDATE_COMPLETED = QStringLiteral("update_complete");
    static inline const QString DATABASE_UPDATE = QStringLiteral("database_update");

    // The application-wide event target.
    static UpdaterEvent *target();
    static void raise(const QString &type) { emit target()->raised(type); }

signals:
    void raised(const QString &type);

private:
    using QObject::QObject;
};
