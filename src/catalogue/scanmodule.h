#pragma once

#include "core/scriptcommands.h"

#include <QString>
#include <QStringList>

class DisplayObject;

// What the scan part of the application offers the rest: the scan screen and its script
// commands. The part holds the scan screen, the image recognition and the camera, and
// with them the libraries only a scan needs (the computer-vision and the multimedia
// ones). Desktop builds make it a loadable module (corvella-scan), opened the first time
// the scan screen or one of its commands is asked for; builds for systems that cannot
// load modules of their own link it in, and get() then answers at once.
class ScanModule
{
public:
    // The entry point the module exports: corvella_scan_module() below.
    static constexpr const char *ENTRY = "corvella_scan_module";

    virtual ~ScanModule() = default;

    // A new scan screen on this run's camera (or the pictures of --camera-frames).
    virtual DisplayObject *createScreen() = 0;
    // Runs the script command "scan" or "scan-times" (see ScanScript).
    virtual void runCommand(const QString &name, const QStringList &args,
                            const ScriptCommands::Done &done) = 0;
    // Prints the scan screen's results as the command "results" does, when the scan
    // screen is on show; false, with nothing printed, when it is not.
    virtual bool listResults() = 0;

    // The part, opened on the first ask; nullptr, with the reason in *error, when it
    // cannot be had.
    static ScanModule *get(QString *error);
};

extern "C" ScanModule *corvella_scan_module();
