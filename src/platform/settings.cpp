/*
 * Collects the program's settings from build constants, the platform's standard folders and the
 * place the program runs from. defaults() builds a complete set, and current() keeps one such set
 * for the whole process, made on its first call. Since current() returns a reference, a value
 * changed there through assign() is seen by later readers. Server addresses lose their trailing
 * slashes on both ways in.
 */
#include "platform/settings.h"

#include "buildsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

namespace {
// The folder of the running program, also before QCoreApplication exists (the command
// line is read first, and its help shows the default folders).
QString executableDir()
{
    // The canonical path has symbolic links resolved, so a program started through a link is
    // located by its real folder and can be compared with the build folder.
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
#else
    return {};
#endif
}

// The packaged catalogue. A program started from inside its build tree uses the build's
// sample catalogue; an installed one the share folder beside its own bin folder, so that
// any install prefix works and an installed copy never reads a build tree.
QString defaultAppDir()
{
#if defined(Q_OS_ANDROID)
    return QStringLiteral("assets:/corvella");
#elif defined(Q_OS_IOS)
    return QCoreApplication::applicationDirPath() + QStringLiteral("/corvella");
#else
    const QString exeDir = executableDir();
    // canonicalFilePath() is empty when the folder does not exist, as on a machine without the
    // build tree; the test below then skips the comparison.
    const QString buildDir =
        QFileInfo(QString::fromUtf8(BuildSettings::binaryDir)).canonicalFilePath();
    if (exeDir.isEmpty())
        return QString::fromUtf8(BuildSettings::buildAppDir);
    // The added slash keeps a sibling from matching: with build folder /src/build, /src/build/bin
    // is inside but /src/build2 is not.
    if (!buildDir.isEmpty() &&
        (exeDir == buildDir || exeDir.startsWith(buildDir + QLatin1Char('/'))))
        return QString::fromUtf8(BuildSettings::buildAppDir);
    // For a program in /opt/app/bin this gives /opt/app/share/corvella.
    return QDir::cleanPath(exeDir + QStringLiteral("/../share/corvella"));
#endif
}
} // namespace

Settings Settings::defaults()
{
    Settings s;
    s.version = QString::fromUtf8(BuildSettings::version);
    s.buildDate = QString::fromUtf8(BuildSettings::buildDate);
    s.serverUrl = QString::fromUtf8(BuildSettings::serverUrl);
    s.catalogueUrl = QString::fromUtf8(BuildSettings::catalogueUrl);
    s.makerUrl = QString::fromUtf8(BuildSettings::makerUrl);
    s.certificationUrl = QString::fromUtf8(BuildSettings::certificationUrl);
    s.analyticsId = QString::fromUtf8(BuildSettings::analyticsId);
    s.analyticsPlatform = QString::fromUtf8(BuildSettings::analyticsPlatform);
    s.analyticsEndpoint = QString::fromUtf8(BuildSettings::analyticsEndpoint);
    s.analyticsReporting = QString::fromUtf8(BuildSettings::analyticsReporting);
    s.maintenanceWord = QString::fromUtf8(BuildSettings::maintenanceWord);
    // The application tells Android by "Android" in this string; Qt names it "android".
    const QString product = QSysInfo::productType();
    s.manufacturer = product == QLatin1String("android") ? QStringLiteral("Android") : product;
    s.appDir = defaultAppDir();
    // Built from the organisation and application names known to QCoreApplication at this moment,
    // so set them before the first call of current().
    s.storageDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    s.documentsDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    while (s.serverUrl.endsWith(QLatin1Char('/')))
        s.serverUrl.chop(1);
    return s;
}

Settings &Settings::current()
{
    static Settings s = defaults();
    return s;
}

bool Settings::assign(const QString &name, const QString &value)
{
    // Paired with names by position: a new setting must be added at the same index in both lists,
    // or a value lands in the wrong field. This list is rebuilt on each call because it points
    // into this object.
    QString *fields[] = {&version,         &buildDate,         &serverUrl,
                         &catalogueUrl,    &makerUrl,          &certificationUrl,
                         &analyticsId,     &analyticsPlatform, &analyticsEndpoint,
                         &maintenanceWord, &manufacturer,      &appDir,
                         &storageDir,      &documentsDir,      &analyticsReporting};
    static const QStringList names = {"version",         "buildDate",         "serverUrl",
                                      "catalogueUrl",    "makerUrl",          "certificationUrl",
                                      "analyticsId",     "analyticsPlatform", "analyticsEndpoint",
                                      "maintenanceWord", "manufacturer",      "appDir",
                                      "storageDir",      "documentsDir",      "analyticsReporting"};
    const int i = names.indexOf(name);
    if (i < 0)
        return false;
    *fields[i] = value;
    if (fields[i] == &serverUrl) {
        while (serverUrl.endsWith(QLatin1Char('/')))
            serverUrl.chop(1);
    }
    return true;
}

bool Settings::isReportingOn() const
{
    // Anything but the four words turns reporting on, an empty value included; case and outer
    // spaces do not matter, so " Off " counts as off.
    const QString value = analyticsReporting.trimmed().toLower();
    return value != QLatin1String("off") && value != QLatin1String("0") &&
           value != QLatin1String("false") && value != QLatin1String("no");
}

QString Settings::serverDomain() const
{
    QString domain = serverUrl;
    const int scheme = domain.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        domain = domain.mid(scheme + 3);
    return domain;
}
