#pragma once

#include "core/scriptcommands.h"

#include <QString>
#include <QStringList>

class ScanPanel;

// The script commands of the scan screen (see DemoScript):
// - "scan" taps the Scan button, waits until the scan has ended and, after a detection,
//   until its designs have answered, then prints "scan: success" or "scan: failed" and
//   "status: TEXT" with the status line;
// - "results", while the scan screen is on show, prints "result: DESIGN_ID" for each
//   result tile in order, then "results: N"; on other screens it is left to the command
//   of that name registered before (the search screen's);
// - "scan-times" prints "scan-times: frames N detected X ms shown Y ms drawn Z ms" for
//   the last scan: the camera frames it looked at, and from the first of them to the
//   detection, to the result tiles in place and to the end of the first paint after
//   that (-1 for what did not happen).
namespace ScanScript {

// Remembers the screen the application created, for the commands to act on.
void setPanel(ScanPanel *panel);
ScanPanel *panel();

// Runs "scan" or "scan-times"; another name fails. The names are registered by
// ScanEntry, which opens the scan part when one of them runs.
void run(const QString &name, const QStringList &args, const ScriptCommands::Done &done);
// "results" while the scan screen is on show: prints its tiles and true; false, with
// nothing printed, on other screens.
bool listResults();

// Registers the three commands straight, "results" over the one registered before, for
// a program that has the scan part linked in and no need to open it (the tests).
void registerCommands();

} // namespace ScanScript
