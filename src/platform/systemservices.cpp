/*
 * Hands addresses and files to the system through one private step, launch(), whose outcome
 * depends on the mode. openUrl() and openFile() each make their own check first, since launch()
 * tests nothing itself. What it accepts is added to a list that grows until clearOpened().
 */
#include "platform/systemservices.h"

#include "platform/logging.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <cstdio>

SystemServices::SystemServices(QObject *parent) : QObject(parent)
{}

SystemServices *SystemServices::instance()
{
    // Made at the first call and never deleted, so it outlasts other static objects at exit.
    static SystemServices *services = new SystemServices;
    return services;
}

bool SystemServices::isOpenable(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto") || scheme == QLatin1String("tel");
}

bool SystemServices::openUrl(const QUrl &url)
{
    if (!isOpenable(url)) {
        qCInfo(lcPlatform) << "refused to open" << url.toString();
        return false;
    }
    return launch(url);
}

bool SystemServices::launch(const QUrl &url)
{
    bool launched = true;
    switch (_mode) {
    case Mode::Launch:
        launched = QDesktopServices::openUrl(url);
        break;
    case Mode::Print:
        std::printf("open: %s\n", url.toEncoded().constData());
        // Flushed so that a program reading the output through a pipe gets the line at once.
        std::fflush(stdout);
        break;
    case Mode::Record:
        // Counts as launched: the address is listed and announced as if it had been opened.
        break;
    case Mode::Unavailable:
        launched = false;
        break;
    }
    if (!launched) {
        qCWarning(lcPlatform) << "no application opens" << url.toString();
        emit openFailed(url);
        return false;
    }
    _opened.append(url);
    emit urlOpened(url);
    return true;
}

QString SystemServices::failureText(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return tr("No e-mail app on this device can send this message.");
    if (scheme == QLatin1String("tel"))
        return tr("This device cannot place calls.");
    if (url.isLocalFile())
        return tr("No app on this device can open this file.");
    return tr("No web browser on this device can open this page.");
}

bool SystemServices::openFile(const QString &nativePath)
{
    const QFileInfo file(nativePath);
    // A folder is turned down like a missing file, and openFailed() is not emitted.
    if (nativePath.isEmpty() || !file.isFile()) {
        qCWarning(lcPlatform) << "No file found:" << nativePath;
        return false;
    }
    // Goes straight to launch(), because openUrl() would refuse the file scheme.
    return launch(QUrl::fromLocalFile(file.absoluteFilePath()));
}

void SystemServices::keepAwake(bool awake)
{
    // Calls are not counted: one keepAwake(false) ends any number of keepAwake(true).
    if (_awake == awake)
        return;
    _awake = awake;
    // Desktop systems have no portable keep-awake call; the mobile builds hook in here.
    qCInfo(lcPlatform) << (awake ? "keeping the device awake" : "letting the device sleep");
}
