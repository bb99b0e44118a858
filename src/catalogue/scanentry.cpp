/*
 * Registers a creator for the scan screen and three script commands without opening the scan
 * module. The creator, "scan" and "scan-times" fetch it through openPart(), which keeps it in
 * g_module after the first success; "results" only looks at g_module. An earlier "results" command
 * has to be registered before registerScreen() runs, or there is none to fall back on.
 */
#include "catalogue/scanentry.h"

#include "catalogue/scanmissingpanel.h"
#include "catalogue/scanmodule.h"
#include "core/screenfactory.h"
#include "core/scriptcommands.h"

namespace ScanEntry {

namespace {

// The part once it has been opened; null before, and for good when it cannot be.
ScanModule *g_module = nullptr;

ScanModule *openPart(QString *error)
{
    // A null result is not remembered here, so a later call asks again with its own error string.
    if (!g_module)
        g_module = ScanModule::get(error);
    return g_module;
}

} // namespace

void registerScreen()
{
    ScreenFactory::registerCreator(ScreenFactory::Kind::Scan, []() -> DisplayObject * {
        QString error;
        if (ScanModule *module = openPart(&error))
            return module->createScreen();
        return new ScanMissingPanel;
    });
    for (const QString &name : {QStringLiteral("scan"), QStringLiteral("scan-times")}) {
        ScriptCommands::add(name, [name](const QStringList &args,
                                         const ScriptCommands::Done &done) {
            QString error;
            ScanModule *module = openPart(&error);
            if (!module)
                return done(QStringLiteral("%1 (%2)").arg(ScanMissingPanel::MISSING_TEXT, error));
            module->runCommand(name, args, done);
        });
    }
    // Looked up before the add() below, after which the name stands for the new command.
    const ScriptCommands::Command before = ScriptCommands::find(QStringLiteral("results"));
    ScriptCommands::add(QStringLiteral("results"),
                        [before](const QStringList &args, const ScriptCommands::Done &done) {
                            // The scan screen can be on show only once the part is open.
                            if (g_module && g_module->listResults())
                                return done({});
                            if (before)
                                return before(args, done);
                            done(QStringLiteral("no screen with results is shown"));
                        });
}

} // namespace ScanEntry
