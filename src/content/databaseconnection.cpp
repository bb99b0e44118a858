/*
 * Wraps one SQLite handle: opening it, compiling and caching statements, binding values and
 * collecting rows. execute() takes a text through prepared(), bind() and step(), then resets the
 * statement so that the cache can hand it out again; a text of several statements is compiled
 * piece by piece outside the cache. step() first copies raw cells into SteppedRows and turns them
 * into maps only after the last row, with the help of a pool thread when the answer is large.
 * Handles are opened without SQLite's own mutex, so a connection must not be used by two threads
 * at once.
 */
#include "content/databaseconnection.h"

#include "content/logging.h"

#include <QByteArray>
#include <QThreadPool>
#include <QVariantMap>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <sqlite3.h>
#include <vector>

namespace {

// How long a statement waits for a lock held by another connection before it fails as busy.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kCacheLimit = 64;

// True when only white space, semicolons and comments are left.
bool onlyTrailingNoise(const char16_t *tail, const char16_t *end)
{
    // Each turn skips one character or one whole comment. A line comment stops at its newline,
    // which the next turn skips as white space, and a block comment that is never closed runs to
    // the end, as it does in SQLite. For "; -- done" the answer is true, for "; SELECT 1" it is
    // false at the S.
    while (tail < end) {
        const char16_t c = *tail;
        if (c == u';' || c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f') {
            ++tail;
        } else if (c == u'-' && tail + 1 < end && tail[1] == u'-') {
            while (tail < end && *tail != u'\n')
                ++tail;
        } else if (c == u'/' && tail + 1 < end && tail[1] == u'*') {
            tail += 2;
            while (tail + 1 < end && !(tail[0] == u'*' && tail[1] == u'/'))
                ++tail;
            tail = tail + 1 < end ? tail + 2 : end;
        } else {
            return false;
        }
    }
    return true;
}

// The rows of a statement as it steps them: every cell's type and number, or where its
// bytes lie in one buffer. Copying the bytes is cheap; making the strings and the maps
// of the rows is what costs, and that can then be shared between two threads.
class SteppedRows
{
public:
    void add(sqlite3_stmt *stmt, int columns)
    {
        // SQLite's pointers to text and blobs hold only until the next step, so the bytes are
        // copied now. The text is fetched before its size is asked for, because
        // sqlite3_column_text may convert the value to UTF-8 and the size must count the converted
        // bytes.
        for (int i = 0; i < columns; ++i) {
            Cell cell;
            cell.type = sqlite3_column_type(stmt, i);
            switch (cell.type) {
            case SQLITE_INTEGER:
                cell.integer = sqlite3_column_int64(stmt, i);
                break;
            case SQLITE_FLOAT:
                cell.real = sqlite3_column_double(stmt, i);
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const void *data = cell.type == SQLITE_TEXT ? sqlite3_column_text(stmt, i)
                                                            : sqlite3_column_blob(stmt, i);
                cell.size = sqlite3_column_bytes(stmt, i);
                cell.offset = _bytes.size();
                _bytes.append(static_cast<const char *>(data), cell.size);
                break;
            }
            default:
                break;
            }
            _cells.push_back(cell);
        }
    }

    qsizetype cellCount() const { return qsizetype(_cells.size()); }

    // Rows [first, last) as maps of column name to value.
    void convert(const QList<QString> &names, qsizetype first, qsizetype last,
                 QVariantList *out) const
    {
        const qsizetype columns = names.size();
        out->reserve(out->size() + (last - first));
        // The cells lie row after row without a separator, so with 5 columns row 3 begins at cell
        // 15. When two columns have the same name the map keeps one entry, with the value of the
        // later column. Nothing in this object changes here, which is what lets two threads
        // convert different ranges at once.
        for (qsizetype r = first; r < last; ++r) {
            QVariantMap row;
            const Cell *cells = _cells.data() + r * columns;
            for (qsizetype i = 0; i < columns; ++i)
                row.insert(names.at(i), value(cells[i]));
            out->append(row);
        }
    }

private:
    // Numbers sit in the union, text and blobs are described by offset and size, and NULL is the
    // type alone. An offset is kept rather than a pointer because _bytes may move as it grows.
    struct Cell
    {
        int type = SQLITE_NULL;
        int size = 0;
        qsizetype offset = 0;
        union {
            qint64 integer = 0;
            double real;
        };
    };

    QVariant value(const Cell &cell) const
    {
        switch (cell.type) {
        case SQLITE_INTEGER:
            return QVariant(cell.integer);
        case SQLITE_FLOAT:
            return QVariant(cell.real);
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(_bytes.constData() + cell.offset, cell.size));
        case SQLITE_BLOB:
            return QVariant(QByteArray(_bytes.constData() + cell.offset, cell.size));
        default:
            return QVariant();
        }
    }

    std::vector<Cell> _cells;
    QByteArray _bytes;
};

// What every connection to a file gets. Pages are read through a memory mapping rather
// than copied into SQLite's own cache one read() at a time: a list that walks the whole
// catalogue then costs about half as much. The mapping is only address space; the file
// is written as usual.
void configure(sqlite3 *db)
{
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 0);
    sqlite3_exec(db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
}

// Below this many cells the rows are made on the calling thread alone.
constexpr qsizetype kSharedConversionCells = 16384;
// Rows a thread takes at a time when two make them.
constexpr qsizetype kConversionChunkRows = 512;

// Makes the rows of stepped into maps. A large answer is cut into chunks that this
// thread and one thread of the pool take in turn; should the pool be busy, this thread
// makes them all. The order of the rows is kept.
void convertRows(const SteppedRows &stepped, const QList<QString> &names, qsizetype rowCount,
                 QVariantList *rows)
{
    // The limit counts cells, not rows, as the work grows with both: at 8 columns it is reached
    // with 2048 rows. A pool limited to one thread gets no share of the work.
    if (stepped.cellCount() < kSharedConversionCells ||
        QThreadPool::globalInstance()->maxThreadCount() < 2) {
        stepped.convert(names, 0, rowCount, rows);
        return;
    }
    // Rounded up so that the last, shorter chunk counts: 1300 rows give 3 chunks, rows 0 to 511,
    // 512 to 1023 and 1024 to 1299.
    const qsizetype chunks = (rowCount + kConversionChunkRows - 1) / kConversionChunkRows;
    // One list per chunk, created before either thread starts. Each thread fills only the lists
    // whose numbers it drew from next, so the lists need no lock, and joining them by number
    // restores the row order.
    std::vector<QVariantList> parts(static_cast<size_t>(chunks));
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype c = next.fetch_add(1); c < chunks; c = next.fetch_add(1)) {
            const qsizetype first = c * kConversionChunkRows;
            stepped.convert(names, first, std::min(rowCount, first + kConversionChunkRows),
                            &parts[size_t(c)]);
        }
    };
    std::mutex mutex;
    std::condition_variable finished;
    bool helperDone = false;
    // tryStart does not queue the job when no thread is free; it returns false and the helper
    // never runs, so there is then nothing to wait for.
    const bool queued = QThreadPool::globalInstance()->tryStart([&] {
        work();
        // The flag is set and the signal given under the lock, so the waiting thread cannot leave
        // and destroy the mutex and the condition while the helper still uses them.
        std::lock_guard lock(mutex);
        helperDone = true;
        finished.notify_one();
    });
    work();
    if (queued) {
        std::unique_lock lock(mutex);
        // A helper that has not begun by now finds no chunk left and ends at once; it
        // is still waited for, since it uses this frame's variables.
        finished.wait(lock, [&] { return helperDone; });
    }
    rows->reserve(rowCount);
    for (QVariantList &part : parts)
        rows->append(std::move(part));
}

} // namespace

DatabaseConnection::~DatabaseConnection()
{
    close();
}

bool DatabaseConnection::open(const QString &path, SQLError *error)
{
    close();
    const QByteArray file = path.toUtf8();
    sqlite3 *db = nullptr;
    const int rc =
        sqlite3_open_v2(file.constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A failed open can still hand back a handle, which holds the detailed message. It is read
    // before the handle is closed, and _db stays null, so isOpen() is false after a failure even
    // if another file was open before.
    if (rc != SQLITE_OK) {
        if (error) {
            *error = SQLError{QString::fromUtf8(sqlite3_errstr(rc)),
                              db ? QString::fromUtf8(sqlite3_errmsg(db)) : path,
                              QStringLiteral("open"), rc};
        }
        sqlite3_close_v2(db);
        return false;
    }
    configure(db);
    _db = db;
    return true;
}

bool DatabaseConnection::openReadOnly(const QString &path, SQLError *error)
{
    close();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        if (error) {
            *error = SQLError{QString::fromUtf8(sqlite3_errstr(rc)),
                              db ? QString::fromUtf8(sqlite3_errmsg(db)) : path,
                              QStringLiteral("open"), rc};
        }
        sqlite3_close_v2(db);
        return false;
    }
    configure(db);
    _db = db;
    return true;
}

bool DatabaseConnection::openCopyInMemory(const QString &path, SQLError *error)
{
    close();
    sqlite3 *source = nullptr;
    sqlite3 *memory = nullptr;
    // The one way out for failures: it takes the message from the handle given, then closes both.
    // Closing a null handle does nothing, so it can be called before memory has been opened.
    auto fail = [&](sqlite3 *db, int rc) {
        if (error) {
            *error = SQLError{QString::fromUtf8(sqlite3_errstr(rc)),
                              db ? QString::fromUtf8(sqlite3_errmsg(db)) : path,
                              QStringLiteral("open"), rc};
        }
        sqlite3_close_v2(source);
        sqlite3_close_v2(memory);
        return false;
    };
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &source,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return fail(source, rc);
    rc = sqlite3_open_v2(":memory:", &memory,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return fail(memory, rc);
    sqlite3_backup *backup = sqlite3_backup_init(memory, "main", source, "main");
    // SQLite records a failure to begin a backup on the destination handle, so the code and the
    // message come from memory.
    if (!backup)
        return fail(memory, sqlite3_errcode(memory));
    // A step of -1 copies all remaining pages in one go, and SQLITE_DONE is the only result that
    // means the copy is complete. The backup is finished before either handle is closed, since it
    // refers to both.
    rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return fail(source, rc);
    sqlite3_close_v2(source);
    source = nullptr;
    sqlite3_extended_result_codes(memory, 0);
    _db = memory;
    return true;
}

void DatabaseConnection::close()
{
    // Statements go first: with sqlite3_close_v2 a handle that still has unfinalised statements
    // lingers, and the file would stay open with it. Calling this on a closed connection does
    // nothing, which the opening methods and the destructor rely on.
    clearCache();
    if (_db) {
        sqlite3_close_v2(_db);
        _db = nullptr;
    }
}

void DatabaseConnection::clearCache()
{
    // This also ends statements handed out by compiled(), so a caller must not keep such a pointer
    // past close() or past a call that may compile a new text.
    for (sqlite3_stmt *stmt : std::as_const(_cache))
        sqlite3_finalize(stmt);
    _cache.clear();
}

bool DatabaseConnection::checkReadable(SQLError *error)
{
    // sqlite3_open_v2 succeeds even on a file of another format; the first query is what makes
    // SQLite read the header and the schema. The count itself is not wanted, so no result is
    // passed.
    return execute(QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, nullptr, error,
                   QStringLiteral("open"));
}

bool DatabaseConnection::inTransaction() const
{
    // SQLite leaves autocommit at BEGIN and returns to it at COMMIT or ROLLBACK. Asking it also
    // covers the errors after which it rolls back by itself, which a flag kept here would miss.
    return _db && !sqlite3_get_autocommit(_db);
}

SQLError DatabaseConnection::lastError(int code, const QString &operation) const
{
    // The message describes the latest call on the handle, so this must run before any other
    // SQLite call there, including the finalising of the failed statement.
    return SQLError{QString::fromUtf8(sqlite3_errstr(code)),
                    _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QString(), operation, code};
}

sqlite3_stmt *DatabaseConnection::prepared(const QString &sql, SQLError *error,
                                           const QString &operation, bool *script)
{
    if (script)
        *script = false;
    // A hit skips all checks below, since only single statements that compiled are stored. The
    // statement is expected to be reset already: execute() does so after each run, and users of
    // compiled() must do it themselves.
    if (sqlite3_stmt *cached = _cache.value(sql))
        return cached;
    sqlite3_stmt *stmt = nullptr;
    const void *tail = nullptr;
    const int rc = sqlite3_prepare16_v3(_db, sql.utf16(), int(sql.size() * sizeof(char16_t)),
                                        SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK) {
        if (error)
            *error = lastError(rc, operation);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    if (!stmt) { // only white space or comments
        if (error)
            *error = SQLError{QStringLiteral("empty statement"), sql, operation, SQLITE_MISUSE};
        return nullptr;
    }
    // SQLite compiles only the first statement and leaves tail just behind it. Anything but noise
    // from there on means a script, which is not cached; script tells execute() that it may run
    // the pieces in turn.
    const auto *end = reinterpret_cast<const char16_t *>(sql.utf16()) + sql.size();
    if (!onlyTrailingNoise(static_cast<const char16_t *>(tail), end)) {
        sqlite3_finalize(stmt);
        if (script)
            *script = true;
        if (error) {
            *error = SQLError{QStringLiteral("one statement expected"),
                              QStringLiteral("parameters are bound to a single statement"),
                              operation, SQLITE_MISUSE};
        }
        return nullptr;
    }
    // Emptied before the insertion, so the new statement survives. At the 65th text all 64 stored
    // statements are finalised and the cache starts again with one.
    if (_cache.size() >= kCacheLimit)
        clearCache();
    _cache.insert(sql, stmt);
    return stmt;
}

bool DatabaseConnection::bind(sqlite3_stmt *stmt, const QVariantList &params, SQLError *error,
                              const QString &operation)
{
    // Checked up front because SQLite would treat a parameter left unbound as NULL without
    // complaint. A statement with two "?" given three values is refused here before anything is
    // bound.
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (params.size() != expected) {
        if (error) {
            *error = SQLError{
                QStringLiteral("wrong number of parameters"),
                QStringLiteral("the statement takes %1, %2 given").arg(expected).arg(params.size()),
                operation, SQLITE_RANGE};
        }
        return false;
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &value = params.at(i);
        // SQLite numbers parameters from 1, the list from 0.
        const int index = i + 1;
        int rc = SQLITE_OK;
        switch (value.metaType().id()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(stmt, index);
            break;
        case QMetaType::QString: {
            // An empty text stays text (never NULL); the statement is stepped while the
            // parameter list, and so the string data, is alive.
            const QString *text = static_cast<const QString *>(value.constData());
            rc = sqlite3_bind_text16(stmt, index,
                                     text->isNull() ? static_cast<const void *>(u"")
                                                    : static_cast<const void *>(text->utf16()),
                                     int(text->size() * sizeof(char16_t)), SQLITE_STATIC);
            break;
        }
        case QMetaType::Bool:
            rc = sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::ULongLong:
        case QMetaType::ULong: {
            // SQLite integers are signed 64-bit. A value up to 9223372036854775807 is bound
            // exactly; a larger one becomes a double and may lose its last digits instead of
            // turning negative.
            const qulonglong v = value.toULongLong();
            rc = v > qulonglong(std::numeric_limits<qint64>::max())
                     ? sqlite3_bind_double(stmt, index, double(v))
                     : sqlite3_bind_int64(stmt, index, qint64(v));
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            // An empty array is bound as a blob of length zero, since a null data pointer would
            // make it NULL. Other arrays are not copied, so params must outlive the stepping.
            const QByteArray *bytes = static_cast<const QByteArray *>(value.constData());
            rc = bytes->isEmpty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                                  : sqlite3_bind_blob(stmt, index, bytes->constData(),
                                                      int(bytes->size()), SQLITE_STATIC);
            break;
        }
        default: {
            // Other types go in as their text form. That string is gone at the end of this block,
            // so SQLite is told to make its own copy.
            const QString text = value.toString();
            rc = sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * sizeof(char16_t)),
                                     SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK) {
            if (error)
                *error = lastError(rc, operation);
            return false;
        }
    }
    return true;
}

bool DatabaseConnection::step(sqlite3_stmt *stmt, QVariantList *rows, SQLError *error,
                              const QString &operation)
{
    QList<QString> names;
    SteppedRows stepped;
    qsizetype rowCount = 0;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            // Without a list to fill, the statement is still stepped to its end, so that all of
            // its effects take place.
            if (!rows)
                continue;
            const int columns = sqlite3_column_count(stmt);
            // The names are the same for every row of a statement, so they are read once, at the
            // first row.
            if (names.isEmpty()) {
                names.reserve(columns);
                for (int i = 0; i < columns; ++i) {
                    names.append(QString::fromUtf16(
                        static_cast<const char16_t *>(sqlite3_column_name16(stmt, i))));
                }
            }
            stepped.add(stmt, columns);
            ++rowCount;
        } else if (rc == SQLITE_DONE) {
            // Conversion waits for the end, so a statement that fails halfway adds no rows. New
            // rows go behind those already in the list, which is how the answers of a script come
            // together.
            if (rows && rowCount > 0)
                convertRows(stepped, names, rowCount, rows);
            return true;
        } else {
            if (error)
                *error = lastError(rc, operation);
            return false;
        }
    }
}

bool DatabaseConnection::execute(const QString &sql, const QVariantList &params, SQLResult *result,
                                 SQLError *error, const QString &operation)
{
    if (!_db) {
        if (error) {
            *error = SQLError{QStringLiteral("not open"), QStringLiteral("no database is open"),
                              operation, SQLITE_MISUSE};
        }
        return false;
    }
    QVariantList rows;
    bool ok = true;
    bool readOnly = false;

    // Kept apart from error because a script is refused by prepared() first, with "one statement
    // expected". That refusal is passed on only when the script cannot be run, that is, when
    // parameters were given.
    SQLError single;
    bool script = false;
    sqlite3_stmt *stmt = prepared(sql, &single, operation, &script);
    if (stmt) {
        readOnly = sqlite3_stmt_readonly(stmt) != 0;
        ok = bind(stmt, params, error, operation) &&
             step(stmt, result ? &rows : nullptr, error, operation);
        // Done after failures too, once the error has been noted. Resetting ends the statement's
        // hold on the database, and clearing drops the bound pointers into params, which may not
        // outlive this call.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    } else if (script && params.isEmpty()) {
        // A script of several statements, run one after the other without caching.
        const auto *cursor = reinterpret_cast<const char16_t *>(sql.utf16());
        const auto *end = cursor + sql.size();
        // Each piece is compiled only when its turn comes, so "CREATE TABLE t(a); INSERT INTO t
        // VALUES(1)" works although t does not exist at the start. The first error ends the loop;
        // pieces that ran before it stay in effect unless the script opened a transaction itself.
        while (ok && cursor < end && !onlyTrailingNoise(cursor, end)) {
            sqlite3_stmt *part = nullptr;
            const void *tail = nullptr;
            const int rc = sqlite3_prepare16_v2(_db, cursor, int((end - cursor) * sizeof(char16_t)),
                                                &part, &tail);
            if (rc != SQLITE_OK) {
                if (error)
                    *error = lastError(rc, operation);
                ok = false;
            } else if (part) {
                ok = step(part, result ? &rows : nullptr, error, operation);
            }
            sqlite3_finalize(part);
            cursor = static_cast<const char16_t *>(tail);
            if (!cursor)
                break;
        }
    } else {
        if (error)
            *error = single;
        ok = false;
    }

    // A failed call leaves result untouched. No rows gives an invalid QVariant rather than an
    // empty list. SQLite's change count stays from the last write, so a SELECT after an UPDATE of
    // 3 rows would report 3; a single read-only statement therefore reports 0.
    if (ok && result) {
        result->data = rows.isEmpty() ? QVariant() : QVariant(rows);
        result->rowsAffected = readOnly ? 0 : sqlite3_changes64(_db);
        result->lastInsertRowId = sqlite3_last_insert_rowid(_db);
    }
    return ok;
}

sqlite3_stmt *DatabaseConnection::compiled(const QString &sql, SQLError *error)
{
    if (!_db) {
        if (error) {
            *error = SQLError{QStringLiteral("not open"), QStringLiteral("no database is open"),
                              QStringLiteral("execute"), SQLITE_MISUSE};
        }
        return nullptr;
    }
    // No script flag is passed, so a text of several statements simply gives null with the error
    // set.
    return prepared(sql, error, QStringLiteral("execute"));
}
