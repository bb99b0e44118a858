#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// One hit waiting in the queue: its place (ids grow with every append and are never
// reused) and its payload line.
struct QueuedHit
{
    qint64 id = 0;
    QByteArray payload;
};

class HitQueueWorker;

// The durable queue of hits waiting for the collector: an SQLite file in private
// storage, written by a thread of its own so that recording a hit never waits for the
// disk. Hits keep the order in which they were appended; peek() hands out the oldest,
// and a hit leaves only through remove(), which the sender calls once the collector has
// accepted it. Hits therefore survive a crash, a restart and days offline, and a crash
// between sending and removing sends them again.
//
// The queue is bounded: beyond maxHits the oldest hits are dropped, and hits older than
// maxAgeMs are dropped, each time with a log line. A file that is not a usable database
// is moved aside (".bad") and a new one started.
//
// Calls come from the thread that made the queue, and run in the order they were made;
// results are delivered on that thread. The destructor writes every hit appended so far.
class HitQueue : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        int maxHits = 10000;
        qint64 maxAgeMs = 30LL * 24 * 60 * 60 * 1000;
    };

    explicit HitQueue(const QString &path, QObject *parent = nullptr);
    HitQueue(const QString &path, Limits limits, QObject *parent = nullptr);
    ~HitQueue() override;

    QString path() const { return _path; }
    Limits limits() const { return _limits; }

    // Returns at once; madeAtMs (Clock time) decides when the hit is too old to keep.
    void append(QByteArray payload, qint64 madeAtMs);
    // The oldest hits, at most maxHits of them and, beyond the first, at most maxBytes of
    // payload counting one line break each; empty when nothing waits.
    void peek(int maxHits, int maxBytes, std::function<void(QList<QueuedHit>)> done);
    // Removes the hits with ids from firstId to lastId.
    void remove(qint64 firstId, qint64 lastId, std::function<void()> done = {});
    void count(std::function<void(int)> done);

    // Blocks until everything asked so far has been done on the disk (shutdown,
    // benchmarks and tests); results still arrive through the event loop.
    void waitForWrites();

private:
    void deliver(std::function<void()> result);

    QString _path;
    Limits _limits;
    std::unique_ptr<HitQueueWorker> _worker;
};
