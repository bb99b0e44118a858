/*
 * Looks a content path up on disk and falls back to the server address, queuing a download at the
 * same time so that a later lookup can succeed locally. The public lookups differ only in the
 * flags they hand to locate(); a miss there ends in writeToAppStorage(), which cuts the web folder
 * off the address again to find the target file. The roots fill themselves in at the first use.
 * They and the table of running downloads are shared without a lock, so calls belong on one
 * thread.
 */
#include "update/localimageresolver.h"

#include "platform/settings.h"
#include "update/contentpath.h"
#include "update/fileloader.h"
#include "update/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QNetworkRequest>
#include <QUrl>

namespace {

// Callers add their own "/" when joining, so a folder given with one or several at the end must
// lose them all first.
QString withoutTrailingSlash(QString s)
{
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

} // namespace

// Running it again replaces roots that the setters below have put in place.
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
    // Without this, the first lookup would run init() and overwrite the folder set here.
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
    // Made at the first call and not deleted here, so downloads and queued callbacks can use it as
    // their context.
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

// Tries the two local roots in order, then returns the server address and starts a fetch. Only a
// regular file counts as a hit, so a directory of that name is passed over.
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
    // Tested before the disk is touched. The caller still gets a server address, but no fetch
    // starts.
    if (!ContentPath::staysInRoot(relative)) {
        qCWarning(lcUpdate) << "content path outside the content root:" << path;
        return remote;
    }
    // Storage comes first, so a fetched file hides the packaged one with the same path.
    for (const QString &root : {STORAGE_DIRECTORY, APPLICATION_DIRECTORY}) {
        // An empty root would turn the path into one that starts at the file system's root.
        if (root.isEmpty())
            continue;
        const QString local = root + QLatin1Char('/') + relative;
        if (QFileInfo(local).isFile()) {
            return form == Form::Url ? QUrl::fromLocalFile(local).toString()
                                     : QDir::toNativeSeparators(local);
        }
    }
    // No callback is passed: the outcome shows only in the notifier's signals.
    writeToAppStorage(remote);
    return remote;
}

void LocalImageResolver::writeToAppStorage(const QString &url, Done done)
{
    if (!_initialized)
        init();
    LocalImageResolver *events = notifier();
    // Every outcome, a refusal included, reaches done later, never inside this call.
    const auto report = [events, done](const QString &error) {
        if (done)
            QMetaObject::invokeMethod(
                events, [done, error] { done(error); }, Qt::QueuedConnection);
    };
    // The "/" belongs to the prefix, so a web folder on "host1" does not match an address on
    // "host10".
    const QString prefix = WEB_IMAGE_FOLDER + QLatin1Char('/');
    if (WEB_IMAGE_FOLDER.isEmpty() || STORAGE_DIRECTORY.isEmpty() || !url.startsWith(prefix)) {
        qCWarning(lcUpdate) << "not a content server URL, not fetched:" << url;
        report(QStringLiteral("not a content server URL"));
        return;
    }
    // What follows the web folder is the content path, leading "/" included.
    const QString contentPath = url.mid(WEB_IMAGE_FOLDER.size());
    const QString relative = ContentPath::relative(contentPath);
    if (!ContentPath::staysInRoot(relative)) {
        qCWarning(lcUpdate) << "content path outside the content root, not fetched:" << url;
        report(QStringLiteral("outside the content root"));
        return;
    }
    const QString target = STORAGE_DIRECTORY + QLatin1Char('/') + relative;

    // One download per file: a resolution of a file already being fetched joins it.
    static QHash<QString, QList<Done>> waiting;
    // Must be read before the append, because waiting[target] creates the entry.
    const bool running = waiting.contains(target);
    // An empty callback is stored too, since the signals go out once for each waiting call.
    waiting[target].append(done);
    if (running)
        return;

    auto *loader = new FileLoader(events);
    connect(loader, &FileLoader::finished, events, [loader, url, contentPath, target] {
        // Deferred, because the loader is still emitting the signal that runs this lambda.
        loader->deleteLater();
        const QString error =
            loader->error() == FileLoader::Error::None ? QString() : loader->errorString();
        // The entry leaves the table before anyone is told, so a callback that asks for the same
        // file again starts a new download instead of joining one that has ended.
        const QList<Done> callers = waiting.take(target);
        for (const Done &caller : callers) {
            if (error.isEmpty())
                emit notifier()->fileStored(contentPath, target);
            else
                emit notifier()->fetchFailed(url, error);
            if (caller)
                caller(error);
        }
        if (!error.isEmpty())
            qCDebug(lcUpdate) << "background fetch failed:" << url << error;
    });
    // Streamed to a temporary file and renamed into place: large videos never sit in
    // memory and a reader never sees half a file.
    loader->saveTo(QNetworkRequest(QUrl(url)), target);
}
