/*
 * Registers the script commands that tap, print and wait for the update dialog. Each command asks
 * current() for the dialog when it runs, since the dialog opens and closes in its own time, and
 * ends by calling done with an empty text for success or the reason for failure. A tap goes
 * through whenShown(), which waits out the fade-in, and a wait for a state polls stateOf(). Both
 * waits run on timers, so the event loop keeps turning and the dialog can change meanwhile.
 */
#include "update/updatepopupscript.h"

#include "core/scriptcommands.h"
#include "platform/clock.h"
#include "platform/stage.h"
#include "update/updatepopup.h"

#include <QCoreApplication>
#include <QGraphicsView>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace UpdatePopupScript {

namespace {
constexpr int POLL_MS = 20;

// Counted in ticks of POLL_MS, not by the clock: 2000 / 20 gives up at the 100th tick.
constexpr int SHOW_TIMEOUT_MS = 2000;

// "none" is not among the dialog's eight states, so the same comparison serves for waiting until
// no dialog is open.
QString stateOf(UpdatePopup *popup)
{
    return popup ? popup->state() : QStringLiteral("none");
}

// Runs tap once the dialog has faded in fully, as a finger waits to see the button.
void whenShown(UpdatePopup *popup, std::function<void()> tap, ScriptCommands::Done done)
{
    if (popup->opacity() >= 1.0)
        return tap();
    // As a child of the dialog the timer goes with it, so no tick can reach a deleted dialog.
    auto *poll = new QTimer(popup);
    poll->setInterval(POLL_MS);
    // The count and the flag live on the heap because the callbacks hold copies of their captures:
    // the tick must keep its count from one call to the next, and both callbacks must see the same
    // flag.
    auto waited = std::make_shared<int>(0);
    auto finished = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, popup, [popup, poll, tap, done, waited, finished] {
        *waited += POLL_MS;
        if (popup->opacity() < 1.0 && *waited < SHOW_TIMEOUT_MS)
            return;
        *finished = true;
        poll->deleteLater();
        // The wait also ends when time runs out, so the opacity decides again between the tap and
        // the failure.
        if (popup->opacity() >= 1.0)
            tap();
        else
            done(QStringLiteral("the update dialog did not finish fading in"));
    });
    // QObject emits destroyed() before it deletes its children, so the timer is still there to
    // receive it. The flag keeps done from being called a second time when the tap or the time-out
    // came first.
    QObject::connect(popup, &QObject::destroyed, poll, [done, finished] {
        if (!*finished)
            done(QStringLiteral("the update dialog closed before the tap"));
        *finished = true;
    });
    poll->start();
}
} // namespace

void install(std::function<UpdatePopup *()> current)
{
    ScriptCommands::add(
        QStringLiteral("dialog"), [current](const QStringList &args, ScriptCommands::Done done) {
            static const QStringList buttons = {QStringLiteral("continue"), QStringLiteral("close"),
                                                QStringLiteral("hide"), QStringLiteral("ok")};
            if (args.size() != 1 || !buttons.contains(args.first()))
                return done(QStringLiteral("dialog takes continue, close, hide or ok"));
            UpdatePopup *popup = current();
            if (!popup)
                return done(QStringLiteral("no update dialog is open"));
            const QString name = args.first() + QStringLiteral("_btn");
            // Checked before the wait for the fade-in, so that a button missing in this state
            // fails at once.
            if (!popup->isButtonOnShow(name)) {
                const QStringList shown = popup->buttonsOnShow();
                return done(QStringLiteral("the update dialog (%1) has no %2 button on show%3")
                                .arg(popup->state(), args.first(),
                                     shown.isEmpty() ? QString()
                                                     : QStringLiteral("; it shows ") +
                                                           shown.join(QStringLiteral(", "))));
            }
            const QString what = QStringLiteral("the %1 button").arg(args.first());
            // The fade-in is waited for in the event loop, where the dialog may be deleted. The
            // guard is then null and the command fails instead of using a stale pointer.
            QPointer<UpdatePopup> guard(popup);
            whenShown(
                popup,
                [guard, name, what, done] {
                    QGraphicsView *view = Stage::instance() ? Stage::instance()->view() : nullptr;
                    done(guard ? ScriptCommands::tapItem(view, guard->button(name), what)
                               : QStringLiteral("the update dialog closed before the tap"));
                },
                done);
        });

    ScriptCommands::add(QStringLiteral("dialog-state"),
                        [current](const QStringList &args, ScriptCommands::Done done) {
                            if (!args.isEmpty())
                                return done(QStringLiteral("dialog-state takes nothing"));
                            ScriptCommands::print(QStringLiteral("dialog: ") + stateOf(current()));
                            done({});
                        });

    ScriptCommands::add(QStringLiteral("wait-dialog"),
                        [current](const QStringList &args, ScriptCommands::Done done) {
                            bool ok = false;
                            // value(1) is an empty text when MS is missing, and toInt() then
                            // leaves ok false, so reading it before the size check does no harm.
                            const int ms = args.value(1).toInt(&ok);
                            if (args.size() != 2 || !ok || ms < 0)
                                return done(QStringLiteral("wait-dialog takes STATE MS"));
                            const QString wanted = args.first();
                            // A state already reached succeeds without a timer, even with MS 0.
                            if (stateOf(current()) == wanted)
                                return done({});
                            // The state is looked at between events; the time-out follows the
                            // clock.
                            auto finished = std::make_shared<bool>(false);
                            // Owned by the application, not by a dialog: the wait may begin before
                            // one is open and must outlast its closing.
                            auto *poll = new QTimer(QCoreApplication::instance());
                            poll->setInterval(POLL_MS);
                            // Poll and time-out both end here, and the first one wins, so done is
                            // called once.
                            const auto end = [finished, poll, done](const QString &error) {
                                if (*finished)
                                    return;
                                *finished = true;
                                poll->stop();
                                poll->deleteLater();
                                done(error);
                            };
                            // current() is asked again at each tick, so a dialog opened or
                            // replaced during the wait is seen.
                            QObject::connect(poll, &QTimer::timeout, poll, [current, wanted, end] {
                                if (stateOf(current()) == wanted)
                                    end({});
                            });
                            Clock::singleShot(ms, poll, [current, wanted, ms, end] {
                                end(QStringLiteral("the update dialog is %1, not %2, after %3 ms")
                                        .arg(stateOf(current()), wanted)
                                        .arg(ms));
                            });
                            poll->start();
                        });
}

} // namespace UpdatePopupScript
