#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

struct Settings;

// The application's command line. It is read before any window system is touched, so
// that --help and --version answer on a machine without a display, and every mistake in
// it is found before start-up begins. Exit codes of the application:
// 0 success, 1 failure at run time, 2 bad usage (a wrong option or a script error).
//
// Qt's own options (-platform NAME, -style NAME, -reverse, ...) are passed over here and
// left for QApplication, which reads them from the original argument vector.
struct AppOptions
{
    enum class Action {
        Run,
        Help,       // print helpText() on stdout, exit 0
        Version,    // print versionText() on stdout, exit 0
        UsageError, // print error on stderr, exit 2
    };
    static constexpr int EXIT_OK = 0;
    static constexpr int EXIT_FAILURE_AT_RUN_TIME = 1;
    static constexpr int EXIT_BAD_USAGE = 2;

    Action action = Action::Run;
    QString error; // one line for UsageError, without the program name

    // Empty: the default of Settings.
    QString appDir;
    QString storageDir;
    QString documentsDir;
    QString server;
    QStringList settings; // NAME=VALUE, names already checked
    QSize screen{1024, 768};
    bool android = false;
    bool printOpens = false;
    bool noOpener = false;
    bool printEvents = false;   // "event: VALUE" on stdout for every updater event
    bool noUpdateCheck = false; // no automatic update checks (scripts may still ask)
    bool timings = false;
    bool verbose = false;
    QString script;
    QString cameraFrames; // pictures or a video played as the camera
    // The language of the user interface ("de", "en", "de_DE", ...); empty: the system's.
    QString language;
    QString qtPlatform; // the value of Qt's -platform option, if given

    // arguments as in main(), the program name first.
    static AppOptions parse(const QStringList &arguments);
    static QString helpText();
    static QString versionText();
    // For UsageError: the error and where to find help, for stderr.
    QString errorText() const;

    // Writes the folders, the server and the NAME=VALUE overrides into settings.
    void applyTo(Settings &settings) const;

    // Whether the window system Qt is going to use can show a window: the platform of
    // -platform or QT_QPA_PLATFORM (a ";" list is usable if one entry is), or, with
    // neither, the desktop session's DISPLAY or WAYLAND_DISPLAY. Platforms that need no
    // session (offscreen, vnc, eglfs, ...) always can.
    bool displayUsable() const;
    // Whether a platform was chosen, by -platform or QT_QPA_PLATFORM.
    bool platformChosen() const;
    // The line printed when there is no usable display and no script to run offscreen.
    QString noDisplayText() const;
};
