#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <deque>

class FileLoader;

// The content files of an update, fetched by a few chains: each chain downloads one
// queued file after the other (FileLoader, streamed and checked), and the caller decides
// when to start a chain. A chain asks for its next file as soon as the answer for the
// current one has begun, on the same connection (FileLoader's after), so the server
// goes from one file to the next without waiting for the device; a chain thus has at
// most two requests out, and one answer arriving. fileFinished() is sent once per file
// taken from the queue, after the chains have moved on, so idle() already tells whether
// it was the last one.
class DownloadChains : public QObject
{
    Q_OBJECT
public:
    struct Item
    {
        QUrl url;
        QString destination;
        qint64 size = -1;  // -1: not known
        QByteArray sha256; // empty: not known
    };

    explicit DownloadChains(QObject *parent = nullptr);
    ~DownloadChains() override;

    void enqueue(const QList<Item> &items);
    // Starts one more chain on the next queued file; false when the queue is empty.
    bool startChain();
    // Drops the queue and the downloads under way, without signals for them.
    void abort();

    // Chains transferring now.
    int running() const;
    int queued() const { return int(_queue.size()); }
    bool idle() const { return _queue.empty() && _loaders.isEmpty(); }
    // Bytes received so far by the downloads that are not finished (kept parts included).
    qint64 bytesInFlight() const;

signals:
    void fileFinished(const DownloadChains::Item &item, bool written, qint64 bytes,
                      const QString &error);
    void progressed();

private:
    // The downloads of one chain whose body has not arrived yet, oldest first.
    using Chain = QList<FileLoader *>;

    void fetchNext(int chain);
    void goOn(int chain);
    int chainOf(FileLoader *loader) const;
    void onHeaders(FileLoader *loader);
    void onTransferred(FileLoader *loader);
    void onLoaderFinished(FileLoader *loader);

    std::deque<Item> _queue;
    QList<FileLoader *> _loaders; // every download not finished yet
    QList<Item> _items;           // what each of _loaders fetches, same order
    QList<Chain> _chains;
    QList<FileLoader *> _spare; // finished loaders, to be used again
};
