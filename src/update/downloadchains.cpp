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
    auto *loader = new FileLoader(this);
    connect(loader, &FileLoader::finished, this, [this, loader] { onLoaderFinished(loader); });
    connect(loader, &FileLoader::progressed, this, &DownloadChains::progressed);
    _loaders.append(loader);
    _items.append(Item());
    fetch(loader);
    return true;
}

void DownloadChains::fetch(FileLoader *loader)
{
    const int index = _loaders.indexOf(loader);
    Item item = _queue.front();
    _queue.pop_front();
    _items[index] = item;
    FileLoader::Options options;
    options.expectedSize = item.size;
    options.expectedSha256 = item.sha256;
    loader->saveTo(QNetworkRequest(item.url), item.destination, options);
}

void DownloadChains::onLoaderFinished(FileLoader *loader)
{
    const int index = _loaders.indexOf(loader);
    if (index < 0)
        return;
    const Item item = _items.at(index);
    const bool written = loader->error() == FileLoader::Error::None;
    const qint64 bytes = loader->fileSize();
    const QString error = loader->errorString();
    if (!written)
        qCInfo(lcUpdate).noquote() << "not fetched:" << item.url.toString() << error;
    if (!_queue.empty()) {
        fetch(loader);
    } else {
        _loaders.removeAt(index);
        _items.removeAt(index);
        loader->deleteLater();
    }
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
}

qint64 DownloadChains::bytesInFlight() const
{
    qint64 total = 0;
    for (const FileLoader *loader : _loaders)
        total += loader->isLoading() ? loader->fileSize() : 0;
    return total;
}
