#include "update/localimageresolver.h"

#include "platform/settings.h"
#include "update/contentpath.h"
#include "update/fileloader.h"
#include "update/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QNetworkRequest>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QString withoutTrailingSlash(QString s)
{
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

} // namespace

void LocalImageResolver::init()
{
    const Settings &settings = Settings::current();
    WEB_IMAGE_FOLDER = withoutTrailingSlash(settings.serverUrl);
    APPLICATION_DIRECTORY = settings.appDir;
    STORAGE_DIRECTORY = settings.storageDir;
    _initialized = true;
}

void LocalImageResolver::setWebImageFolder(const QString &folder)
{
    if (!_initialized)
        init();
    WEB_IMAGE_FOLDER = withoutTrailingSlash(folder);
}

void LocalImageResolver::setApplicationDirectory(const QString &dir)
{
    if (!_initialized)
        init();
    APPLICATION_DIRECTORY = dir;
}

void LocalImageResolver::setStorageDirectory(const QString &dir)
{
    if (!_initialized)
        init();
    STORAGE_DIRECTORY = dir;
}

LocalImageResolver *LocalImageResolver::notifier()
{
    static LocalImageResolver *instance = new LocalImageResolver;
    return instance;
}

QString LocalImageResolver::resolve(const QString &path)
{
    return locate(path, true, Form::Url);
}

QString LocalImageResolver::getNativeURL(const QString &path)
{
    return locate(path, false, Form::Url);
}

QString LocalImageResolver::getNativePath(const QString &path)
{
    return locate(path, false, Form::NativePath);
}

QString LocalImageResolver::locate(const QString &path, bool cleanBreaks, Form form)
{
    if (!_initialized)
        init();
    QString relative = ContentPath::relative(path);
    if (cleanBreaks) {
        relative.remove(QLatin1Char('\n'));
        relative.remove(QLatin1Char('\r'));
        relative.remove(QLatin1Char('\t'));
    }
    const QString remote = WEB_IMAGE_FOLDER + QLatin1Char('/') + relative;
    if (!ContentPath::staysInRoot(relative)) {
        qCWarning(lcUpdate) << "content path outside the content root:" << path;
        return remote;
    }
    for (const QString &root : {STORAGE_DIRECTORY, APPLICATION_DIRECTORY}) {
        if (root.isEmpty())
            continue;
        const QString local = root + QLatin1Char('/') + relative;
        if (QFileInfo(local).isFile()) {
            return form == Form::Url ? QUrl::fromLocalFile(local).toString()
                                     : QDir::toNativeSeparators(local);
        }
    }
    writeToAppStorage(remote);
    return remote;
}

void LocalImageResolver::writeToAppStorage(const QString &url)
{
    if (!_initialized)
        init();
    const QString prefix = WEB_IMAGE_FOLDER + QLatin1Char('/');
    if (WEB_IMAGE_FOLDER.isEmpty() || STORAGE_DIRECTORY.isEmpty() || !url.startsWith(prefix)) {
        qCWarning(lcUpdate) << "not a content server URL, not fetched:" << url;
        return;
    }
    // What follows the web folder is the content path, leading "/" included.
    const QString contentPath = url.mid(WEB_IMAGE_FOLDER.size());
    const QString relative = ContentPath::relative(contentPath);
    if (!ContentPath::staysInRoot(relative)) {
        qCWarning(lcUpdate) << "content path outside the content root, not fetched:" << url;
        return;
    }
    const QString target = STORAGE_DIRECTORY + QLatin1Char('/') + relative;

    LocalImageResolver *events = notifier();
    auto *loader = new FileLoader(QNetworkRequest(QUrl(url)), events);
    connect(loader, &FileLoader::failed, events, [loader, url](const QString &error) {
        loader->deleteLater();
        emit notifier()->fetchFailed(url, error);
    });
    connect(loader, &FileLoader::loaded, events,
            [loader, url, contentPath, target](const QByteArray &data) {
                loader->deleteLater();
                // Large videos arrive here too: the write runs off the UI thread.
                QtConcurrent::run([target, data] {
                    QString error;
                    const bool ok = ContentPath::writeFile(target, data, &error);
                    return ok ? QString() : error;
                }).then(notifier(), [url, contentPath, target](const QString &error) {
                    if (error.isEmpty()) {
                        emit notifier()->fileStored(contentPath, target);
                    } else {
                        qCWarning(lcUpdate) << "cannot store" << target << error;
                        emit notifier()->fetchFailed(url, error);
                    }
                });
            });
}
