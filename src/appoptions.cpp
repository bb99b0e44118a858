/*
 * Turns the command line into an AppOptions value and later writes its overrides into a Settings
 * object. parse() takes Qt's options out first, gives the rest to QCommandLineParser and then
 * checks the values, stopping at the first mistake it meets. The table from options() feeds both
 * the parser and helpText(), so a new option appears in both. applyTo() relies on a successful
 * parse(), because it splits the stored assignments without checking them again. The display
 * functions look at the platform kept by parse() before they turn to the environment.
 */
#include "appoptions.h"

#include "platform/settings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const char PROGRAM[] = "corvella";

// Qt's own command-line options; QApplication takes them out of argv itself.
const QStringList QT_OPTIONS_WITH_VALUE{
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle"),
    QStringLiteral("qwindowicon"),     QStringLiteral("style"),
    QStringLiteral("stylesheet"),      QStringLiteral("session"),
    QStringLiteral("display")};
// parse() drops one of these alone; for a name in the list above it drops the following argument
// too.
const QStringList QT_OPTIONS_WITHOUT_VALUE{QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                           QStringLiteral("nograb"), QStringLiteral("dograb")};

// "-name" or "--name" of a Qt option: its name; otherwise empty.
QString qtOptionName(const QString &argument)
{
    if (!argument.startsWith(QLatin1Char('-')))
        return {};
    // "-style" and "--style" both give "style". A lone "-" gives an empty name, which is in
    // neither list.
    const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    if (QT_OPTIONS_WITH_VALUE.contains(name) || QT_OPTIONS_WITHOUT_VALUE.contains(name))
        return name;
    return {};
}

// The options of the application, in the order --help lists them, with the default
// each one shows there (empty for switches).
struct Option
{
    // parse() queries the parser with this same object, so the option's names are written in one
    // place.
    QCommandLineOption option;
    QString shownDefault;
};

// Positions in the list that options() returns, used as table[SCREEN] and the like. A new option
// has to go to the same place in both; if they shift apart, parse() asks for a neighbouring option
// instead.
enum OptionIndex {
    APP_DIR,
    STORAGE_DIR,
    DOCUMENTS_DIR,
    SERVER,
    SCREEN,
    ANDROID,
    PRINT_OPENS,
    NO_OPENER,
    PRINT_EVENTS,
    NO_UPDATE_CHECK,
    TIMINGS,
    SETTING,
    SCRIPT,
    CAMERA_FRAMES,
    LANGUAGE,
    VERBOSE,
    HELP,
    VERSION,
};

// Builds the table anew on each call. The defaults are for the help text and are not given to
// QCommandLineOption, so the parser returns an empty string for an option that was not used.
// applyTo() depends on that: empty means the setting stays as it is.
QList<Option> options()
{
    const Settings defaults = Settings::defaults();
    auto valued = [](const QString &name, const QString &description, const QString &value,
                     const QString &shownDefault = {}) {
        return Option{QCommandLineOption(name, description, value), shownDefault};
    };
    // Without a value name the parser treats the option as a switch and takes no argument for it.
    auto flag = [](const QStringList &names, const QString &description) {
        return Option{QCommandLineOption(names, description), {}};
    };
    // The order follows OptionIndex.
    return {
        valued(QStringLiteral("app-dir"), QStringLiteral("packaged content folder (read-only)"),
               QStringLiteral("DIR"), defaults.appDir),
        valued(QStringLiteral("storage-dir"),
               QStringLiteral("private storage folder: the stored database, the encrypted store"),
               QStringLiteral("DIR"), defaults.storageDir),
        valued(QStringLiteral("documents-dir"),
               QStringLiteral("documents folder (with --android: STORAGE/Documents)"),
               QStringLiteral("DIR"), defaults.documentsDir),
        valued(QStringLiteral("server"), QStringLiteral("content server address"),
               QStringLiteral("URL"), defaults.serverUrl),
        valued(QStringLiteral("screen"), QStringLiteral("window size, at least 320x240"),
               QStringLiteral("WxH"), QStringLiteral("1024x768")),
        flag({QStringLiteral("android")}, QStringLiteral("behave as on Android")),
        flag({QStringLiteral("print-opens")},
             QStringLiteral("print addresses on stdout (\"open: URL\") instead of opening them")),
        flag({QStringLiteral("no-opener")},
             QStringLiteral("act as a system without a browser or mail app: every address "
                            "fails to open and the app says so on screen")),
        flag({QStringLiteral("print-events")},
             QStringLiteral("print every updater event on stdout (\"event: VALUE\")")),
        flag({QStringLiteral("no-update-check")},
             QStringLiteral("start without the automatic update checks (for demos and tests "
                            "of other screens); the script's update-check still runs one")),
        flag({QStringLiteral("timings")},
             QStringLiteral("print start-up timings on stderr (\"timing: NAME N ms\")")),
        valued(QStringLiteral("setting"),
               QStringLiteral("override a build setting (serverUrl, makerUrl, ...); repeatable"),
               QStringLiteral("NAME=VALUE")),
        valued(QStringLiteral("script"),
               QStringLiteral("drive the app from a script; without a display it runs offscreen"),
               QStringLiteral("FILE")),
        valued(QStringLiteral("camera-frames"),
               QStringLiteral("play pictures (a folder or one file) or a video as the camera"),
               QStringLiteral("PATH")),
        valued(QStringLiteral("language"),
               QStringLiteral("language of the user interface (de, en, ...); \"en\" shows the "
                              "original texts"),
               QStringLiteral("CODE"), QStringLiteral("the system's")),
        flag({QStringLiteral("verbose")},
             QStringLiteral("show informational log lines as well as warnings")),
        flag({QStringLiteral("h"), QStringLiteral("help")},
             QStringLiteral("show this help and exit")),
        flag({QStringLiteral("version")}, QStringLiteral("show the version and exit")),
    };
}

} // namespace

// Help and version are answered before the positional arguments and option values are checked, so
// "--help --screen 1x1" still shows the help. Errors from the two earlier steps, a Qt option
// without its value or an option the parser does not know, come before even that. With both --help
// and --version, help wins.
AppOptions AppOptions::parse(const QStringList &arguments)
{
    AppOptions result;
    // Marks the shared result as failed and returns a copy. Fields filled before the failure keep
    // their values, so a caller has to look at action first.
    auto fail = [&result](const QString &error) {
        result.action = Action::UsageError;
        result.error = error;
        return result;
    };

    // Qt's options are left out of what the parser sees; "--" ends the options.
    QStringList ours{arguments.value(0, QString::fromLatin1(PROGRAM))};
    // Once "--" was seen, nothing counts as a Qt option: in "-- -style" the second argument
    // reaches the parser as a positional one and is refused below. The "--" itself is passed on
    // too, since the parser needs it to draw the same line.
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            optionsEnded = true;
        const QString qtName = optionsEnded ? QString() : qtOptionName(argument);
        if (qtName.isEmpty()) {
            ours.append(argument);
        } else if (QT_OPTIONS_WITH_VALUE.contains(qtName)) {
            // The value is the next argument, whatever it looks like, so a Qt option in last place
            // has none.
            if (i + 1 >= arguments.size())
                return fail(QStringLiteral("missing value after '%1'").arg(argument));
            // Kept for the display check. If the option is repeated, the last value stands.
            if (qtName == QLatin1String("platform"))
                result.qtPlatform = arguments.at(i + 1);
            // Steps over the value, which would otherwise reach the parser as a positional
            // argument. From "-platform offscreen --script a.txt" the parser sees "--script
            // a.txt".
            ++i;
        }
    }

    const QList<Option> table = options();
    QCommandLineParser parser;
    for (const Option &o : table)
        parser.addOption(o.option);
    // parse() only reports a mistake, whereas process() would print it and end the program itself.
    if (!parser.parse(ours))
        return fail(parser.errorText());
    if (parser.isSet(table[HELP].option)) {
        result.action = Action::Help;
        return result;
    }
    if (parser.isSet(table[VERSION].option)) {
        result.action = Action::Version;
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    // Setting names are checked on a scratch copy; applyTo() writes the real ones.
    Settings scratch = Settings::defaults();
    for (const QString &assignment : parser.values(table[SETTING].option)) {
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        // A position of -1 means there is no "=", and 0 means the name is empty. The first "="
        // splits the text, so "NAME=a=b" assigns the value "a=b". The call to assign() on the
        // scratch copy is what tells a known name from an unknown one.
        if (eq <= 0 || !scratch.assign(assignment.left(eq), assignment.mid(eq + 1)))
            return fail(QStringLiteral("unknown setting '%1' (--setting takes NAME=VALUE with the "
                                       "name of a build setting)")
                            .arg(assignment));
        // Kept in command-line order, so applyTo() assigns a repeated name again and the later
        // value is written last.
        result.settings.append(assignment);
    }

    if (parser.isSet(table[SCREEN].option)) {
        // Five digits a side at most keep both numbers within int; the largest is 99999.
        static const QRegularExpression wxh(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
        const auto match = wxh.match(parser.value(table[SCREEN].option));
        const QSize size = match.hasMatch()
                               ? QSize(match.captured(1).toInt(), match.captured(2).toInt())
                               : QSize();
        // Text that does not match leaves an invalid size of -1 by -1, so this one test refuses
        // both malformed and too small sizes. "800x200" fails on its height.
        if (size.width() < 320 || size.height() < 240)
            return fail(QStringLiteral("--screen takes WxH of at least 320x240, for example "
                                       "1024x768"));
        result.screen = size;
    }

    result.appDir = parser.value(table[APP_DIR].option);
    result.storageDir = parser.value(table[STORAGE_DIR].option);
    result.documentsDir = parser.value(table[DOCUMENTS_DIR].option);
    result.server = parser.value(table[SERVER].option);
    result.script = parser.value(table[SCRIPT].option);
    // isSet() tells an empty value from an option that was not given: --script "" is refused here
    // and not silently ignored. The camera check below works the same way.
    if (parser.isSet(table[SCRIPT].option) && !QFileInfo(result.script).isReadable())
        return fail(QStringLiteral("cannot read script %1").arg(result.script));
    result.cameraFrames = parser.value(table[CAMERA_FRAMES].option);
    if (parser.isSet(table[CAMERA_FRAMES].option) && !QFileInfo::exists(result.cameraFrames))
        return fail(QStringLiteral("no pictures or video at %1").arg(result.cameraFrames));
    if (parser.isSet(table[LANGUAGE].option)) {
        // Two or three letters, then further parts after "_" or "-": "de", "pt_BR" and
        // "zh-Hans-CN" match, "german" does not. The check covers the form, not whether a
        // translation exists.
        static const QRegularExpression code(
            QStringLiteral("^[A-Za-z]{2,3}([_-][A-Za-z0-9]{2,8})*$"));
        result.language = parser.value(table[LANGUAGE].option);
        if (!code.match(result.language).hasMatch())
            return fail(QStringLiteral("--language takes a language code, for example de or en"));
    }
    result.android = parser.isSet(table[ANDROID].option);
    result.printOpens = parser.isSet(table[PRINT_OPENS].option);
    result.noOpener = parser.isSet(table[NO_OPENER].option);
    result.printEvents = parser.isSet(table[PRINT_EVENTS].option);
    result.noUpdateCheck = parser.isSet(table[NO_UPDATE_CHECK].option);
    result.timings = parser.isSet(table[TIMINGS].option);
    result.verbose = parser.isSet(table[VERBOSE].option);
    return result;
}

// Lists the table in its own order, with names and value name on the left and the description from
// a fixed column on.
QString AppOptions::helpText()
{
    QString text = QStringLiteral("Usage: %1 [OPTION]...\n"
                                  "Offline catalogue of built playground designs.\n\n"
                                  "Options:\n")
                       .arg(QString::fromLatin1(PROGRAM));
    // A left part shorter than this is padded up to it: "  --app-dir DIR" has 15 characters and
    // gets 9 blanks. From 24 characters on, the description moves to a line of its own, so the two
    // do not run together.
    constexpr int column = 24;
    for (const Option &o : options()) {
        QStringList names;
        for (const QString &name : o.option.names())
            names.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
        QString left = QStringLiteral("  ") + names.join(QStringLiteral(", "));
        // Switches have no value name and end after their names, as in "  -h, --help".
        if (!o.option.valueName().isEmpty())
            left += QLatin1Char(' ') + o.option.valueName();
        if (left.size() < column)
            text += left.leftJustified(column) + o.option.description() + QLatin1Char('\n');
        else
            text += left + QLatin1Char('\n') + QString(column, QLatin1Char(' ')) +
                    o.option.description() + QLatin1Char('\n');
        if (!o.shownDefault.isEmpty())
            text += QString(column, QLatin1Char(' ')) + QStringLiteral("default: ") +
                    o.shownDefault + QLatin1Char('\n');
    }
    text += QStringLiteral(
        "\n"
        "Without a display (neither DISPLAY nor WAYLAND_DISPLAY set), --script runs the app\n"
        "offscreen; to run it without a window otherwise, set QT_QPA_PLATFORM=offscreen.\n"
        "Qt's own options (-platform NAME, -style NAME, ...) are passed on to Qt.\n"
        "Log lines: warnings and errors by default; --verbose adds the informational ones,\n"
        "QT_LOGGING_RULES chooses freely (for example \"corvella.content.debug=true\").\n"
        "\n"
        "Exit status: 0 success, 1 failure at run time, 2 bad usage or a script error.\n");
    return text;
}

QString AppOptions::versionText()
{
    return QStringLiteral("%1 %2\n").arg(QString::fromLatin1(PROGRAM),
                                         Settings::defaults().version);
}

QString AppOptions::errorText() const
{
    // One arg() call fills both places. With two chained calls, a "%1" or "%2" inside the error,
    // which may quote the user's argument, could be replaced as well.
    return QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
        .arg(QString::fromLatin1(PROGRAM), error);
}

// The order decides who wins: the options with a name of their own are written after the --setting
// overrides, so "--setting serverUrl=A --server B" ends with B. An option that was not given
// leaves the target's value alone.
void AppOptions::applyTo(Settings &target) const
{
    for (const QString &assignment : settings) {
        // parse() has already refused assignments without "=" or with an unknown name, so the
        // position is valid here.
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        target.assign(assignment.left(eq), assignment.mid(eq + 1));
    }
    // Relative paths are resolved against the working directory at the time of this call, so a
    // later change of directory does not move them.
    if (!appDir.isEmpty())
        target.appDir = QDir(appDir).absolutePath();
    if (!storageDir.isEmpty())
        target.storageDir = QDir(storageDir).absolutePath();
    if (!documentsDir.isEmpty())
        target.documentsDir = QDir(documentsDir).absolutePath();
    if (!server.isEmpty())
        target.assign(QStringLiteral("serverUrl"), server);
    if (!cameraFrames.isEmpty())
        target.cameraFrames = QFileInfo(cameraFrames).absoluteFilePath();
    // Has to come after the storage folder is written, because the documents folder is derived
    // from it: "--android --storage-dir /tmp/s" gives "/tmp/s/Documents". An explicit
    // --documents-dir takes precedence.
    if (android) {
        target.manufacturer = QStringLiteral("Android");
        // Android keeps copies handed to other apps in the shared documents folder.
        if (documentsDir.isEmpty())
            target.documentsDir = QDir(target.storageDir).filePath(QStringLiteral("Documents"));
    }
}

bool AppOptions::platformChosen() const
{
    // A variable that is set but empty counts as not set.
    return !qtPlatform.isEmpty() || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Judges by names and environment variables alone and opens no connection, so a true result does
// not prove that the display answers.
bool AppOptions::displayUsable() const
{
#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const QString platform =
        qtPlatform.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM") : qtPlatform;
    // With no platform chosen, either kind of session is enough.
    if (platform.isEmpty())
        return x11 || wayland;
    // Without a session, "xcb;offscreen" passes over the first entry and succeeds on the second,
    // while "xcb;wayland" runs through to false.
    for (const QString &entry : platform.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // An entry may carry the plugin's arguments: "xcb:nograb".
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name == QLatin1String("xcb")) {
            if (x11)
                return true;
        } else if (name.startsWith(QLatin1String("wayland"))) {
            // The prefix test also takes in variants such as "wayland-egl".
            if (wayland)
                return true;
        } else {
            return true;
        }
    }
    // Reached when each listed entry needs a session that is absent, or when the list holds
    // nothing but separators.
    return false;
#else
    // Elsewhere these session variables are not consulted and a display is assumed.
    return true;
#endif
}

// Gives one of two texts, depending on whether a platform was chosen. The second names the
// platform by the same precedence as displayUsable(), -platform before the environment, so the
// message shows the value that was judged.
QString AppOptions::noDisplayText() const
{
    if (!platformChosen())
        return QStringLiteral("%1: no display: neither DISPLAY nor WAYLAND_DISPLAY is set; run "
                              "with --script FILE, or set QT_QPA_PLATFORM=offscreen to run "
                              "without a window")
            .arg(QString::fromLatin1(PROGRAM));
    const QString platform =
        qtPlatform.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM") : qtPlatform;
    return QStringLiteral("%1: no display for the platform '%2': neither DISPLAY nor "
                          "WAYLAND_DISPLAY is set; set QT_QPA_PLATFORM=offscreen to run without "
                          "a window")
        .arg(QString::fromLatin1(PROGRAM), platform);
}
