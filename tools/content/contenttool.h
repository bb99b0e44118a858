#pragma once

#include <QStringList>
#include <QTextStream>

// The commands of corvella-content, parsed from a command line (without the program name):
//   sample [--designs N] [--seed S] [--threads T] OUT
//   import APPDIR
//   validate APPDIR
//   recognize --refs DIR FRAME...
// and --help, --version, help COMMAND, COMMAND --help (on out). Returns the exit code:
// 0 on success, 1 when the command found errors or failed, 2 for a wrong command line
// (with the reason and the usage on err).
namespace ContentTool {
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);
QString usage();
QString versionText();
// False when run() only prints help, the version or a usage error: then no
// QGuiApplication (and no display) is needed.
bool needsApplication(const QStringList &arguments);
} // namespace ContentTool
