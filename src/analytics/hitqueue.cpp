/*
 * Keeps hits in an SQLite table that one worker thread opens, uses and closes. HitQueue turns each
 * call into a task on a locked list; the worker takes the list in order, groups neighbouring
 * appends into one transaction and runs the other requests as jobs. Results travel back as queued
 * calls to the HitQueue object's thread. After writing, the worker prunes the table by number and
 * age, helped by a row count it keeps in memory. Destroying the queue runs the remaining tasks
 * before the connection closes.
 */
#include "analytics/hitqueue.h"

#include "analytics/logging.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <sqlite3.h>
#include <thread>

// The thread that owns the queue's SQLite connection. Appends that arrive together are
// written in one transaction; every other request is a job run on the connection.
class HitQueueWorker
{
public:
    using Job = std::function<void(HitQueueWorker &)>;

    HitQueueWorker(QString path, HitQueue::Limits limits);
    ~HitQueueWorker(); // runs what is still waiting, then closes

    void append(QByteArray payload, qint64 madeAtMs);
    void post(Job job);

    // Run on the worker thread, from jobs.
    void prune(qint64 nowMs);
    QList<QueuedHit> oldest(int maxHits, int maxBytes);
    void removeRange(qint64 firstId, qint64 lastId);
    int rows() const { return _rows; }

private:
    // Appends and jobs share one list so that they run in the order they were handed over: a peek
    // or count comes after the appends made before it.
    struct Task
    {
        QByteArray payload;
        qint64 madeAtMs = 0;
        Job job; // empty for an append
    };

    void loop();
    bool open();
    bool openFile();
    void close();
    bool exec(const char *sql);
    sqlite3_stmt *prepare(const char *sql);
    void writeAppends(std::deque<Task> &tasks);
    void dropOldest(int count);
    void warn(const char *what);

    QString _path;
    HitQueue::Limits _limits;
    sqlite3 *_db = nullptr;
    sqlite3_stmt *_insert = nullptr;
    sqlite3_stmt *_select = nullptr;
    sqlite3_stmt *_delete = nullptr;
    sqlite3_stmt *_oldest = nullptr;
    // Kept in step with inserts and deletes, so that checking the limit needs no count(*) after
    // each write. Like the connection and statements, it is touched only on the worker thread and
    // needs no lock.
    int _rows = 0;
    // Set by warn(); open() reads it to tell a damaged file from other failures.
    int _lastError = SQLITE_OK;
    int _droppedWhileFull = 0;
    bool _reportedUnusable = false;

    // Guards _tasks and _stopping, which the calling thread and the worker share.
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Task> _tasks;
    bool _stopping = false;
    // Must stay the last member: members are initialised in declaration order, and loop() starts
    // using the others as soon as the thread exists.
    std::thread _thread;
};

HitQueueWorker::HitQueueWorker(QString path, HitQueue::Limits limits)
    : _path(std::move(path)), _limits(limits), _thread([this] { loop(); })
{}

HitQueueWorker::~HitQueueWorker()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_thread.joinable())
        _thread.join();
}

void HitQueueWorker::append(QByteArray payload, qint64 madeAtMs)
{
    {
        std::lock_guard lock(_mutex);
        _tasks.push_back(Task{std::move(payload), madeAtMs, {}});
    }
    _wake.notify_one();
}

void HitQueueWorker::post(Job job)
{
    {
        std::lock_guard lock(_mutex);
        _tasks.push_back(Task{{}, 0, std::move(job)});
    }
    _wake.notify_one();
}

void HitQueueWorker::loop()
{
    // Opening happens on this thread, so making the queue does not wait for the disk. If it fails,
    // jobs still run: a peek gets an empty list, a count gets 0, and waitForWrites() still
    // returns.
    const bool usable = open();
    for (;;) {
        std::deque<Task> tasks;
        {
            std::unique_lock lock(_mutex);
            // The condition is tested before sleeping, so tasks posted while open() was running
            // are not missed.
            _wake.wait(lock, [this] { return _stopping || !_tasks.empty(); });
            if (_tasks.empty())
                break; // stopping, and everything handed over has been done
            // Takes the whole backlog at once and works on it unlocked, so callers can add tasks
            // during disk writes. Appends that pile up meanwhile form the next transaction.
            tasks.swap(_tasks);
        }
        while (!tasks.empty()) {
            if (tasks.front().job) {
                Job job = std::move(tasks.front().job);
                tasks.pop_front();
                job(*this);
            } else if (usable) {
                writeAppends(tasks);
            } else {
                tasks.pop_front();
                if (!_reportedUnusable) {
                    _reportedUnusable = true;
                    qCWarning(lcAnalytics) << "hit queue unusable, hits are not kept:" << _path;
                }
            }
        }
    }
    close();
}

bool HitQueueWorker::open()
{
    if (openFile())
        return true;
    // Releases the file before it is renamed. This leaves _lastError as the failure set it.
    close();
    // A file that is not a database, or a damaged one, goes aside and a fresh queue
    // follows. Any other failure (a locked file, no space) leaves the file alone.
    if (_lastError != SQLITE_NOTADB && _lastError != SQLITE_CORRUPT)
        return false;
    const QString aside = _path + QStringLiteral(".bad");
    // QFile::rename() does not overwrite, so an earlier ".bad" file has to go first. Only the
    // latest damaged file is kept.
    QFile::remove(aside);
    if (QFile::exists(_path) && QFile::rename(_path, aside))
        qCWarning(lcAnalytics) << "hit queue unreadable, moved aside to" << aside;
    // The side files belong to the database just moved away and must not be paired with the fresh
    // one.
    QFile::remove(_path + QStringLiteral("-wal"));
    QFile::remove(_path + QStringLiteral("-shm"));
    if (openFile())
        return true;
    close();
    return false;
}

bool HitQueueWorker::openFile()
{
    QDir().mkpath(QFileInfo(_path).absolutePath());
    const QByteArray file = QFile::encodeName(_path);
    if (sqlite3_open_v2(file.constData(), &_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        warn("open");
        return false;
    }
    // WAL with normal syncing: a committed hit survives a crash of the application, and
    // appends cost one write, not an fsync each.
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL") ||
        !exec("CREATE TABLE IF NOT EXISTS hits (id INTEGER PRIMARY KEY AUTOINCREMENT, "
              "made_at INTEGER NOT NULL, payload BLOB NOT NULL)"))
        return false;
    // Preparing checks the statement against the schema, so the table must exist by now.
    _insert = prepare("INSERT INTO hits (made_at, payload) VALUES (?, ?)");
    _select = prepare("SELECT id, payload FROM hits ORDER BY id LIMIT ?");
    _delete = prepare("DELETE FROM hits WHERE id BETWEEN ? AND ?");
    _oldest = prepare("SELECT made_at FROM hits ORDER BY id LIMIT 1");
    sqlite3_stmt *count = prepare("SELECT count(*) FROM hits");
    if (!_insert || !_select || !_delete || !_oldest || !count) {
        sqlite3_finalize(count);
        return false;
    }
    const bool counted = sqlite3_step(count) == SQLITE_ROW;
    // The only full count; from here on _rows is adjusted by each write.
    _rows = counted ? sqlite3_column_int(count, 0) : 0;
    sqlite3_finalize(count);
    if (!counted)
        warn("count");
    return counted;
}

void HitQueueWorker::close()
{
    // SQLite refuses to close a connection that still has prepared statements, so they go first.
    // The null pointers let close() run again and make oldest() and removeRange() return early
    // after a failed open.
    for (sqlite3_stmt **s : {&_insert, &_select, &_delete, &_oldest}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (_db)
        sqlite3_close(_db);
    _db = nullptr;
}

bool HitQueueWorker::exec(const char *sql)
{
    if (sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    warn(sql);
    return false;
}

sqlite3_stmt *HitQueueWorker::prepare(const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        warn(sql);
        return nullptr;
    }
    return statement;
}

void HitQueueWorker::warn(const char *what)
{
    // Without a connection the code is SQLITE_CANTOPEN, which does not make open() move the file
    // aside.
    _lastError = _db ? sqlite3_errcode(_db) : SQLITE_CANTOPEN;
    qCWarning(lcAnalytics).noquote()
        << "hit queue:" << what << "failed:" << (_db ? sqlite3_errmsg(_db) : "no connection");
}

void HitQueueWorker::writeAppends(std::deque<Task> &tasks)
{
    // The newest time among these hits serves as "now" for pruning, so no clock is read on this
    // thread.
    qint64 latest = 0;
    int written = 0;
    exec("BEGIN");
    while (!tasks.empty() && !tasks.front().job) {
        const Task &task = tasks.front();
        sqlite3_bind_int64(_insert, 1, task.madeAtMs);
        // SQLITE_STATIC means SQLite does not copy the payload. The task must therefore stay in
        // the list until the statement is reset and its bindings cleared; only then is it popped.
        sqlite3_bind_blob(_insert, 2, task.payload.constData(), int(task.payload.size()),
                          SQLITE_STATIC);
        if (sqlite3_step(_insert) == SQLITE_DONE)
            ++written;
        else
            warn("append");
        sqlite3_reset(_insert);
        sqlite3_clear_bindings(_insert);
        latest = std::max(latest, task.madeAtMs);
        tasks.pop_front();
    }
    if (!exec("COMMIT")) {
        exec("ROLLBACK");
        // Rolled-back rows are not in the table and must not be added to _rows.
        written = 0;
    }
    _rows += written;
    prune(latest);
}

void HitQueueWorker::prune(qint64 nowMs)
{
    if (!_db)
        return;
    if (_rows > _limits.maxHits) {
        // With a limit of 10000 and 10003 rows, the 3 oldest go. If the delete fails, _rows stays
        // as it is and the next prune tries again.
        const int excess = _rows - _limits.maxHits;
        dropOldest(excess);
        // A full queue drops a hit for every new one: one line when that starts, then one
        // for every further batch of drops, not one per hit.
        if (_droppedWhileFull == 0 || (_droppedWhileFull + excess) / 500 > _droppedWhileFull / 500)
            qCWarning(lcAnalytics)
                << "hit queue full at" << _limits.maxHits << "hits: dropped the" << excess
                << "oldest, " << _droppedWhileFull + excess << "since it filled";
        // One drop at a time, the next line after the first is logged when the total goes from 499
        // to 500, as 500 / 500 exceeds 499 / 500 in whole numbers.
        _droppedWhileFull += excess;
    } else if (_rows < _limits.maxHits) {
        // Only falling below the limit ends a full spell. A full queue rests at exactly the limit
        // after each prune, so resetting there would log every drop.
        _droppedWhileFull = 0;
    }
    // Hits are appended in time order, so only a stale oldest hit calls for a sweep.
    const qint64 cutoff = nowMs - _limits.maxAgeMs;
    if (_rows == 0 || !_oldest)
        return;
    const bool staleFirst =
        sqlite3_step(_oldest) == SQLITE_ROW && sqlite3_column_int64(_oldest, 0) < cutoff;
    // Ends the read before the delete below and readies the statement for the next prune.
    sqlite3_reset(_oldest);
    if (!staleFirst)
        return;
    sqlite3_stmt *stale = prepare("DELETE FROM hits WHERE made_at < ?");
    if (!stale)
        return;
    sqlite3_bind_int64(stale, 1, cutoff);
    if (sqlite3_step(stale) == SQLITE_DONE) {
        const int dropped = sqlite3_changes(_db);
        _rows -= dropped;
        if (dropped > 0)
            qCWarning(lcAnalytics) << "hit queue: dropped" << dropped << "hits older than"
                                   << _limits.maxAgeMs / 86400000 << "days";
    } else {
        warn("dropping old hits");
    }
    sqlite3_finalize(stale);
}

void HitQueueWorker::dropOldest(int count)
{
    sqlite3_stmt *drop =
        prepare("DELETE FROM hits WHERE id IN (SELECT id FROM hits ORDER BY id LIMIT ?)");
    if (!drop)
        return;
    sqlite3_bind_int(drop, 1, count);
    // Counts what SQLite really deleted, which may be fewer rows than asked for.
    if (sqlite3_step(drop) == SQLITE_DONE)
        _rows -= sqlite3_changes(_db);
    else
        warn("dropping the oldest hits");
    sqlite3_finalize(drop);
}

QList<QueuedHit> HitQueueWorker::oldest(int maxHits, int maxBytes)
{
    QList<QueuedHit> hits;
    if (!_select || maxHits <= 0)
        return hits;
    sqlite3_bind_int(_select, 1, maxHits);
    qsizetype bytes = 0;
    while (sqlite3_step(_select) == SQLITE_ROW) {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(_select, 1));
        const int size = sqlite3_column_bytes(_select, 1);
        // The extra byte is the line break. With maxBytes 100 and payloads of 60 and 50 bytes, the
        // first makes 61 and the second would make 112, so one hit is returned. The first hit is
        // taken whatever its size, or an oversized one would block the queue for good.
        if (!hits.isEmpty() && bytes + size + 1 > maxBytes)
            break;
        bytes += size + 1;
        hits.append(QueuedHit{sqlite3_column_int64(_select, 0), QByteArray(data, size)});
    }
    // Needed also when the loop stops early: a statement must be reset before it can be bound
    // again.
    sqlite3_reset(_select);
    return hits;
}

void HitQueueWorker::removeRange(qint64 firstId, qint64 lastId)
{
    if (!_delete)
        return;
    sqlite3_bind_int64(_delete, 1, firstId);
    sqlite3_bind_int64(_delete, 2, lastId);
    // Pruning may have taken part of the range since the peek. If hits 5 and 6 of 5 to 24 are
    // gone, 18 rows are deleted, so _rows follows sqlite3_changes() and not the width of the
    // range.
    if (sqlite3_step(_delete) == SQLITE_DONE)
        _rows -= sqlite3_changes(_db);
    else
        warn("remove");
    sqlite3_reset(_delete);
}

// ---- HitQueue ----------------------------------------------------------------------

HitQueue::HitQueue(const QString &path, QObject *parent) : HitQueue(path, Limits{}, parent)
{}

HitQueue::HitQueue(const QString &path, Limits limits, QObject *parent)
    : QObject(parent), _path(path), _limits(limits),
      _worker(std::make_unique<HitQueueWorker>(path, limits))
{
    // Hits left from earlier runs may have aged past the limit while the app was closed.
    const qint64 now = Clock::now();
    // Posted first, so it runs before any request a caller can make.
    _worker->post([now](HitQueueWorker &worker) { worker.prune(now); });
}

HitQueue::~HitQueue()
{
    // Blocks until the worker has run its remaining tasks. Their jobs may still call deliver() on
    // this object, so the thread must end before the object does.
    _worker.reset();
}

void HitQueue::append(QByteArray payload, qint64 madeAtMs)
{
    _worker->append(std::move(payload), madeAtMs);
}

void HitQueue::peek(int maxHits, int maxBytes, std::function<void(QList<QueuedHit>)> done)
{
    // The job reads on the worker thread, but done is called only inside the delivered function,
    // on the queue's own thread.
    _worker->post([this, maxHits, maxBytes, done = std::move(done)](HitQueueWorker &worker) {
        QList<QueuedHit> hits = worker.oldest(maxHits, maxBytes);
        deliver([done, hits = std::move(hits)] { done(hits); });
    });
}

void HitQueue::remove(qint64 firstId, qint64 lastId, std::function<void()> done)
{
    _worker->post([this, firstId, lastId, done = std::move(done)](HitQueueWorker &worker) {
        worker.removeRange(firstId, lastId);
        if (done)
            deliver(done);
    });
}

void HitQueue::count(std::function<void(int)> done)
{
    _worker->post([this, done = std::move(done)](HitQueueWorker &worker) {
        // Read in a job because _rows belongs to the worker thread; the number may have changed by
        // the time done gets it.
        const int rows = worker.rows();
        deliver([done, rows] { done(rows); });
    });
}

void HitQueue::waitForWrites()
{
    std::promise<void> finished;
    std::future<void> waited = finished.get_future();
    // Tasks run in order, so when this job has its turn everything handed over earlier has been
    // carried out. The job refers to a local promise, which the wait below keeps alive until the
    // value is set.
    _worker->post([&finished](HitQueueWorker &) { finished.set_value(); });
    waited.wait();
}

void HitQueue::deliver(std::function<void()> result)
{
    // Runs on the worker thread. The queue outlives its worker (the destructor joins the
    // thread first), and Qt drops posted calls to an object that has gone.
    QMetaObject::invokeMethod(this, std::move(result), Qt::QueuedConnection);
}
