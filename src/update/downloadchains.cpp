#include "update/downloadchains.h"

#include "update/fileloader.h"
#include "update/logging.h"

#include <QNetworkRequest>

DownloadChains::DownloadChains(QObject *parent) : QObject(parent)
{}

DownloadChains::~DownloadChains()
{
    abort();
}

void DownloadChains::enqueue(const QList<Item> &items)
{
    for (const Item &item : items)
        _queue.push_back(item);
}

bool DownloadChains::startChain()
{
    if (_queue.empty())
        return false;
    fetchNext();
    return true;
}

void DownloadChains::fetchNext()
{
    const Item item = _queue.front();
    _queue.pop_front();
    auto *loader = new FileLoader(this);
    connect(loader, &FileLoader::transferred, this, [this, loader] { onTransferred(loader); });
    connect(loader, &FileLoader::finished, this, [this, loader] { onLoaderFinished(loader); });
    connect(loader, &FileLoader::progressed, this, &DownloadChains::progressed);
    _loaders.append(loader);
    _items.append(item);
    _transferring.append(loader);
    FileLoader::Options options;
    options.expectedSize = item.size;
    options.expectedSha256 = item.sha256;
    loader->saveTo(QNetworkRequest(item.url), item.destination, options);
}

void DownloadChains::onTransferred(FileLoader *loader)
{
    // The chain goes on while this file is checked and moved.
    if (_transferring.removeOne(loader) && !_queue.empty())
        fetchNext();
}

void DownloadChains::onLoaderFinished(FileLoader *loader)
{
    const int index = _loaders.indexOf(loader);
    if (index < 0)
        return;
    const Item item = _items.takeAt(index);
    _loaders.removeAt(index);
    const bool written = loader->error() == FileLoader::Error::None;
    const qint64 bytes = loader->fileSize();
    const QString error = loader->errorString();
    loader->deleteLater();
    if (!written)
        qCInfo(lcUpdate).noquote() << "not fetched:" << item.url.toString() << error;
    // A download that failed before its body was complete ends its chain's turn here.
    if (_transferring.removeOne(loader) && !_queue.empty())
        fetchNext();
    emit fileFinished(item, written, bytes, error);
}

void DownloadChains::abort()
{
    _queue.clear();
    for (FileLoader *loader : std::as_const(_loaders)) {
        loader->disconnect(this);
        loader->abort();
        loader->deleteLater();
    }
    _loaders.clear();
    _items.clear();
    _transferring.clear();
}

qint64 DownloadChains::bytesInFlight() const
{
    qint64 total = 0;
    for (const FileLoader *loader : _loaders)
        total += loader->isLoading() ? loader->fileSize() : 0;
    return total;
}
