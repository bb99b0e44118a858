/*
 * Lets a script start an update check and wait for the updater's events. From the first install()
 * on, onRaised() counts the events by type, so that wait-event also succeeds for one raised before
 * the command ran. With none counted, the command listens to the target itself until the event or
 * the time-out comes.
 */
#include "update/updaterscript.h"

#include "core/scriptcommands.h"
#include "platform/clock.h"
#include "update/updatemanager.h"
#include "update/updaterevent.h"

#include <QCoreApplication>
#include <memory>

namespace {
UpdaterScript *g_script = nullptr;
}

UpdaterScript *UpdaterScript::instance()
{
    return g_script;
}

void UpdaterScript::install(bool printEvents)
{
    // A later install() keeps the object and its single connection, as a second connection would
    // count each event twice; the choice to print is set anew each time.
    if (!g_script) {
        g_script = new UpdaterScript(QCoreApplication::instance());
        connect(UpdaterEvent::target(), &UpdaterEvent::raised, g_script, &UpdaterScript::onRaised);
    }
    g_script->_print = printEvents;

    ScriptCommands::add(QStringLiteral("wait-event"),
                        [](const QStringList &args, ScriptCommands::Done done) {
                            bool ok = false;
                            const int ms = args.value(1).toInt(&ok);
                            if (args.size() != 2 || !ok || ms < 0) {
                                done(QStringLiteral("wait-event takes VALUE MS"));
                                return;
                            }
                            const QString type = args.first();
                            UpdaterScript *script = g_script;
                            // An earlier event ends the wait at once and the whole count is
                            // dropped: after three "update_progress" events one wait returns, and
                            // the next needs a new event.
                            if (script->_pending.value(type) > 0) {
                                script->_pending.remove(type);
                                done({});
                                return;
                            }
                            // Whichever comes first, the event or the time-out, ends the wait.
                            auto finished = std::make_shared<bool>(false);
                            // The listening connection belongs to this object, so deleting it ends
                            // the listening. It goes by deleteLater() because it is released from
                            // within its own callbacks; until then the flag stops a second call of
                            // done.
                            auto *guard = new QObject(script);
                            connect(UpdaterEvent::target(), &UpdaterEvent::raised, guard,
                                    [script, guard, type, done, finished](const QString &raised) {
                                        if (raised != type || *finished)
                                            return;
                                        *finished = true;
                                        // onRaised() was connected first and Qt calls slots in
                                        // that order, so this event is already counted. Removing
                                        // it keeps it from satisfying the next wait as well.
                                        script->_pending.remove(type);
                                        guard->deleteLater();
                                        done({});
                                    });
                            Clock::singleShot(ms, guard, [guard, type, ms, done, finished] {
                                if (*finished)
                                    return;
                                *finished = true;
                                guard->deleteLater();
                                done(QStringLiteral("no %1 event within %2 ms").arg(type).arg(ms));
                            });
                        });

    ScriptCommands::add(
        QStringLiteral("update-check"), [](const QStringList &args, ScriptCommands::Done done) {
            if (args.size() > 1 || (args.size() == 1 && args.first() != QLatin1String("force"))) {
                done(QStringLiteral("update-check takes nothing or force"));
                return;
            }
            // The command is done as soon as this call returns; a script follows the outcome with
            // wait-event.
            UpdateManager::getInstance()->checkForUpdate(!args.isEmpty());
            done({});
        });
}

void UpdaterScript::onRaised(const QString &type)
{
    // A type not seen before starts at zero. Counting goes on whether or not events are printed.
    ++_pending[type];
    if (_print)
        ScriptCommands::print(QStringLiteral("event: ") + type);
}
