#include "update/downloadchains.h"

#include "update/fileloader.h"
#include "update/logging.h"

#include <QNetworkRequest>

#include <algorithm>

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

namespace {
// Requests a chain has out: the one being answered and the next.
constexpr int kRequestsPerChain = 2;
constexpr int kSpareLoaders = 8;
} // namespace

bool DownloadChains::startChain()
{
    if (_queue.empty())
        return false;
    _chains.append(Chain());
    fetchNext(int(_chains.size()) - 1);
    return true;
}

int DownloadChains::running() const
{
    return int(std::count_if(_chains.begin(), _chains.end(),
                             [](const Chain &chain) { return !chain.isEmpty(); }));
}

int DownloadChains::chainOf(FileLoader *loader) const
{
    for (int i = 0; i < _chains.size(); ++i) {
        if (_chains.at(i).contains(loader))
            return i;
    }
    return -1;
}

void DownloadChains::fetchNext(int chain)
{
    const Item item = _queue.front();
    _queue.pop_front();
    // Loaders of finished files are used again: a new object per file, and its deletion
    // from the event loop, cost more than a small file's transfer.
    FileLoader *loader = _spare.isEmpty() ? nullptr : _spare.takeLast();
    if (!loader) {
        loader = new FileLoader(this);
        connect(loader, &FileLoader::headersReceived, this, [this, loader] { onHeaders(loader); });
        connect(loader, &FileLoader::transferred, this, [this, loader] { onTransferred(loader); });
        connect(loader, &FileLoader::finished, this, [this, loader] { onLoaderFinished(loader); });
        connect(loader, &FileLoader::progressed, this, &DownloadChains::progressed);
    }
    _loaders.append(loader);
    _items.append(item);
    const FileLoader *after = _chains[chain].isEmpty() ? nullptr : _chains[chain].last();
    _chains[chain].append(loader);
    FileLoader::Options options;
    options.expectedSize = item.size;
    options.expectedSha256 = item.sha256;
    loader->saveTo(QNetworkRequest(item.url), item.destination, options, after);
}

void DownloadChains::goOn(int chain)
{
    if (chain >= 0 && _chains.at(chain).size() < kRequestsPerChain && !_queue.empty())
        fetchNext(chain);
}

void DownloadChains::onHeaders(FileLoader *loader)
{
    // The answer has begun: the chain's next request can follow it.
    const int chain = chainOf(loader);
    if (chain >= 0 && _chains.at(chain).last() == loader)
        goOn(chain);
}

void DownloadChains::onTransferred(FileLoader *loader)
{
    // The chain goes on while this file is checked and moved.
    const int chain = chainOf(loader);
    if (chain < 0)
        return;
    _chains[chain].removeOne(loader);
    goOn(chain);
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
    if (!written)
        qCInfo(lcUpdate).noquote() << "not fetched:" << item.url.toString() << error;
    // A download that failed before its body was complete ends its turn in the chain.
    const int chain = chainOf(loader);
    if (chain >= 0) {
        _chains[chain].removeOne(loader);
        goOn(chain);
    }
    if (_spare.size() < kSpareLoaders)
        _spare.append(loader);
    else
        loader->deleteLater();
    emit fileFinished(item, written, bytes, error);
}

void DownloadChains::abort()
{
    _queue.clear();
    // The newest first: a request dropped behind another one leaves that one's
    // connection alone until it is dropped in turn.
    for (auto it = _loaders.crbegin(); it != _loaders.crend(); ++it) {
        FileLoader *loader = *it;
        loader->disconnect(this);
        loader->abort();
        loader->deleteLater();
    }
    _loaders.clear();
    _items.clear();
    _chains.clear();
}

qint64 DownloadChains::bytesInFlight() const
{
    qint64 total = 0;
    for (const FileLoader *loader : _loaders)
        total += loader->isLoading() ? loader->fileSize() : 0;
    return total;
}
