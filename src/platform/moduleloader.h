#pragma once

#include <QString>
#include <QStringList>

// Opens the application's loadable modules: parts of the program kept out of its start
// (the scan screen with the recognition and the camera, the video player and the PDF
// renderer) because the libraries they need take long to map and relocate. A module is
// opened the first time one of its parts is asked for and stays open until the end.
//
// Modules are looked for in the folder CORVELLA_MODULE_DIR names, when it is set, and
// otherwise beside the program (a build tree) and in the installed layout's module
// folder (lib/corvella beside bin/). A module that is missing, cannot be loaded (a
// library it needs is missing, it was built for another program) or lacks its entry
// point is reported once in the log, with the loader's own words, and every later ask
// gets the same error: the rest of the application keeps working without it.
namespace ModuleLoader {

// The folders searched, in order.
QStringList searchFolders();

// The entry point `symbol` of module `name` (the file corvella-NAME.so), opening the
// module on the first ask; nullptr, with the reason in *error, when it cannot be had.
void *entry(const QString &name, const char *symbol, QString *error);

} // namespace ModuleLoader
