/*
 * Fetches and decodes one picture at a time and drops the results of loads that were replaced.
 * Every load() takes a new _generation, which travels with the work, and finish() ignores a number
 * that is no longer current. Network data is collected on the loader's thread and then joins local
 * files in decodeInBackground(), whose result returns through a future watcher. The worker uses
 * captured copies and a shared flag, never the loader itself, so it may outlive the loader.
 */
#include "platform/imageloader.h"

#include "platform/imagedecoder.h"
#include "platform/logging.h"
#include "platform/networkaccess.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/qtconcurrenttask.h>

namespace {

// Shared by all loaders and read when a request is made; a change leaves running transfers as they
// are.
int g_networkTimeoutMs = 30000;

} // namespace

ImageLoader::ImageLoader(QObject *parent) : QObject(parent)
{}

ImageLoader::~ImageLoader()
{
    dropReply();
    dropPending();
}

void ImageLoader::setNetworkTimeout(int ms)
{
    g_networkTimeoutMs = ms;
}

void ImageLoader::load(const QString &address, const QSize &maxSize, const QRect &clip)
{
    cancel();
    // Read after cancel(), which raises the counter; a number taken earlier would make this load's
    // own result look outdated.
    const quint64 generation = _generation;
    _address = address;
    _maxSize = maxSize;
    _clip = clip;
    _image = QImage();
    _errorString.clear();
    _refused = false;
    _loading = true;

    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        QNetworkRequest request(url);
        request.setTransferTimeout(g_networkTimeoutMs);
        _reply = NetworkAccess::manager()->get(request);
        QNetworkReply *reply = _reply;
        connect(reply, &QNetworkReply::finished, this, [this, reply, generation] {
            // Deletion waits for the event loop, so the reply can still be read below.
            reply->deleteLater();
            if (reply != _reply)
                return;
            _reply = nullptr;
            if (reply->error() != QNetworkReply::NoError) {
                finish(generation, QImage(), NetworkAccess::failureText(reply));
                return;
            }
            decodeInBackground(generation, QString(), reply->readAll());
        });
        return;
    }
    // A file URL, or a plain path (a one-letter "scheme" is a Windows drive).
    const QString path = url.isLocalFile() ? url.toLocalFile() : address;
    if (path.isEmpty()) {
        // Delivered later, like every other result, so callers connect after load().
        QMetaObject::invokeMethod(
            this,
            [this, generation] { finish(generation, QImage(), QStringLiteral("no address")); },
            Qt::QueuedConnection);
        return;
    }
    decodeInBackground(generation, path, QByteArray());
}

void ImageLoader::discard(ImageLoader *&loader, const QObject *receiver)
{
    if (!loader)
        return;
    ImageLoader *dropped = loader;
    loader = nullptr;
    dropped->disconnect(receiver);
    dropped->cancel();
    dropped->deleteLater();
}

void ImageLoader::decodeInBackground(quint64 generation, const QString &path,
                                     const QByteArray &data)
{
    const QSize maxSize = _maxSize;
    const QRect clip = _clip;
    // Each load gets its own flag. Lowering a shared one for a new load would revive the work just
    // given up.
    _abandoned = std::make_shared<std::atomic_bool>(false);
    const std::shared_ptr<std::atomic_bool> abandoned = _abandoned;
    // The watcher reports through the event loop even when the work is already done,
    // so the result never arrives inside load().
    auto *watcher = new QFutureWatcher<ImageDecoder::Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        const ImageDecoder::Result result = watcher->result();
        finish(generation, result.image, result.error, result.refused);
    });
    // Set after the connection, so that finished() cannot be missed. The flag is tested once,
    // before the work: a decode already begun runs to its end, and finish() drops its result.
    watcher->setFuture(QtConcurrent::task([path, data, maxSize, clip, abandoned] {
                           // Given up while it waited for a thread: its result would be dropped
                           // anyway.
                           if (abandoned->load(std::memory_order_relaxed))
                               return ImageDecoder::Result{};
                           // An empty path means the picture is in data; load() never passes an
                           // empty path for a local file.
                           if (!path.isEmpty())
                               return ImageDecoder::decodeFile(path, maxSize, clip);
                           return ImageDecoder::decodeData(data, maxSize, clip);
                       })
                           .withPriority(_priority)
                           .spawn());
}

// The state is complete before either signal goes out, so a handler sees isLoading() false and the
// matching errorString(). A null image counts as a failure even when no reason came with it.
void ImageLoader::finish(quint64 generation, const QImage &image, const QString &error,
                         bool refused)
{
    if (generation != _generation)
        return; // replaced or cancelled meanwhile
    _loading = false;
    _refused = refused;
    _abandoned.reset();
    if (image.isNull()) {
        _errorString = error.isEmpty() ? QStringLiteral("cannot decode the picture") : error;
        qCDebug(lcPlatform) << "picture load failed:" << _address << _errorString;
        emit failed(_errorString);
        return;
    }
    // A refused picture arrives as its placeholder, with the reason kept.
    _errorString = error;
    _image = image;
    emit loaded(_image);
}

// Raising the counter also silences a result already waiting in the event loop, which the flag
// could no longer stop. Neither signal is emitted.
void ImageLoader::cancel()
{
    ++_generation;
    _loading = false;
    dropReply();
    dropPending();
}

void ImageLoader::dropPending()
{
    // Relaxed order is enough: the flag just saves work, while the generation decides what is
    // delivered.
    if (_abandoned)
        _abandoned->store(true, std::memory_order_relaxed);
    _abandoned.reset();
}

void ImageLoader::dropReply()
{
    NetworkAccess::abandon(_reply, this);
}
