#pragma once

#include <QHash>
#include <QObject>
#include <QString>

// The updater's part in scripts and automated runs. install() records every updater
// event from then on, optionally prints each as "event: VALUE" on stdout (flushed at
// once), and adds two script commands:
//   wait-event VALUE MS   returns at once when VALUE was raised since the recording
//                         began or since the last wait-event for it returned, else
//                         waits for it and fails after MS milliseconds;
//   update-check [force]  asks the update manager for a check.
class UpdaterScript : public QObject
{
    Q_OBJECT
public:
    static void install(bool printEvents);
    static UpdaterScript *instance();

    // Events raised since the last wait-event for them returned.
    int pending(const QString &type) const { return _pending.value(type); }

private:
    using QObject::QObject;
    void onRaised(const QString &type);

    bool _print = false;
    QHash<QString, int> _pending;
};
