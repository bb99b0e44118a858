#pragma once

#include <QStringList>
#include <QTextStream>

// The commands of corvella-content, parsed from a command line:
//   sample [--designs N] [--seed S] [--threads T] OUT
//   import APPDIR
//   validate APPDIR
//   recognize --refs DIR FRAME...
// Returns the exit code: 0 on success, 1 when the command found errors or failed,
// 2 for a wrong command line.
namespace ContentTool {
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);
QString usage();
} // namespace ContentTool
