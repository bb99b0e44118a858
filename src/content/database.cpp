#include "content/database.h"

#include "content/contentschema.h"
#include "content/databasecheck.h"
#include "content/databaseworker.h"
#include "content/logging.h"
#include "content/searchindex.h"
#include "core/datastore.h"
#include "platform/logging.h"
#include "platform/securestore.h"
#include "platform/settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <sys/stat.h>

namespace {

const QString kDbVersionKey = QStringLiteral("dbVersion");
// The stamp of the stored database as it was when it last passed its check and was
// prepared (normalised texts, search texts, indexes): see fileStamp().
const QString kPreparedStampKey = QStringLiteral("dbPrepared");

// Every text column of the designs that reads as NULL becomes '': only the rows that
// hold a NULL are touched.
QString nullTextsToEmpty()
{
    QStringList set, anyNull;
    for (const QString &column : ContentSchema::normalisedTextColumns()) {
        set.append(QStringLiteral("%1= IfNull(%1,'')").arg(column));
        anyNull.append(QStringLiteral("%1 IS NULL").arg(column));
    }
    return QStringLiteral("UPDATE case_studies SET %1 WHERE %2")
        .arg(set.join(QStringLiteral(", ")), anyNull.join(QStringLiteral(" OR ")));
}

const QString kSignatureToFeatured =
    QStringLiteral("UPDATE case_studies SET design_type= 'Featured', system_type= 'Featured' "
                   "WHERE design_type LIKE '%Signature%'");

using Job = DatabaseWorker::Job;
using Completion = DatabaseWorker::Completion;

enum class Phase { Closed, Opening, Open };

// What the opening is given: where the copies are, the dbVersion the secure store holds
// (none when it was never written or the store was lost) and whether the file in place
// is the one to open whatever that says (a replaced or removed file).
struct OpenRequest
{
    QString stored;
    QString packaged;
    std::optional<QString> storeVersion;
    std::optional<QString> preparedStamp; // kPreparedStampKey's value
    QString version;                      // the application's
    bool keepStored = false;
};

struct OpenOutcome
{
    bool ok = false;
    bool copied = false; // the packaged copy was written over the stored location
    bool packagedExists = false;
    bool noteVersion = false; // the file opened belongs to this version: dbVersion says so
    bool readOnly = false;    // opened as a copy in memory: storage cannot take the file
    bool prepared = false;    // the stored file is as it was when last checked and prepared
    QString stored;           // the file opened, when it is not a copy in memory
    QString storageProblem;   // why, with the system's words
    QString error;
};

struct State
{
    Phase phase = Phase::Closed;
    quint64 generation = 0; // a close or a new connect makes older open answers stale
    QString storageProblem; // why the open catalogue is not stored; empty when it is
    std::deque<Job> kept;   // submitted while not open, in order
    int inFlight = 0;       // posted to the worker, completion not yet run
    DatabaseNotifier *notifier = nullptr;
    std::unique_ptr<DatabaseWorker> worker;

    std::mutex doneMutex;
    std::deque<Completion> done; // filled by the worker, emptied on the UI thread
};

State &state()
{
    static State s;
    return s;
}

// Runs completions in arrival order. Re-entrant: a callback that spins the event loop
// (or waits for idle) continues with the next completion, so the order still holds.
void drain()
{
    State &s = state();
    for (;;) {
        Completion next;
        {
            std::lock_guard lock(s.doneMutex);
            if (s.done.empty())
                return;
            next = std::move(s.done.front());
            s.done.pop_front();
        }
        --s.inFlight;
        if (next)
            next();
    }
}

void shutdown()
{
    State &s = state();
    s.worker.reset();
    {
        std::lock_guard lock(s.doneMutex);
        s.done.clear();
    }
    s.kept.clear();
    s.inFlight = 0;
    s.phase = Phase::Closed;
    ++s.generation;
    s.notifier = nullptr; // deleted with the application's objects
}

DatabaseNotifier *notifier()
{
    State &s = state();
    if (!s.notifier) {
        s.notifier = new DatabaseNotifier(QCoreApplication::instance());
        if (QCoreApplication::instance())
            qAddPostRoutine(shutdown);
    }
    return s.notifier;
}

void post(Job job)
{
    State &s = state();
    if (!s.worker) {
        DatabaseNotifier *target = notifier();
        s.worker = std::make_unique<DatabaseWorker>([target](Completion done) {
            State &st = state();
            bool wasEmpty;
            {
                std::lock_guard lock(st.doneMutex);
                wasEmpty = st.done.empty();
                st.done.push_back(std::move(done));
            }
            if (wasEmpty)
                QMetaObject::invokeMethod(
                    target, [] { drain(); }, Qt::QueuedConnection);
        });
    }
    ++s.inFlight;
    s.worker->post(std::move(job));
}

// Writes all of bytes; a short write is followed by another, so that a full disk ends
// with the system's reason in file.errorString() rather than a count that fell short.
bool writeAll(QFile &file, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Empty when a file can be written in folder, else the system's reason. The probe is
// written through, so a full disk shows here and not halfway through a copy.
QString writeProbe(const QString &folder)
{
    QFile probe(QDir(folder).filePath(QStringLiteral(".write-probe")));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return probe.errorString();
    const QByteArray block(4096, '\0');
    QString why;
    if (!writeAll(probe, block) || !probe.flush())
        why = probe.errorString();
    probe.close();
    probe.remove();
    return why;
}

// Empty when the folder exists (made when missing) and takes files, else what is wrong.
QString writableFolder(const QString &folder)
{
    if (QDir().mkpath(folder)) {
        const QString why = writeProbe(folder);
        return why.isEmpty() ? QString()
                             : QStringLiteral("cannot write in %1: %2").arg(folder, why);
    }
    QString existing = folder;
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            break;
        existing = parent;
    }
    if (QFileInfo::exists(existing) && !QFileInfo(existing).isDir())
        return QStringLiteral("%1 is a file, not a folder").arg(existing);
    const QString why = writeProbe(existing);
    return QStringLiteral("cannot make the folder %1: %2")
        .arg(folder, why.isEmpty() ? QStringLiteral("refused") : why);
}

// Copies from over to through a temporary file, so that to is either the old or the new
// file. Journal files of the old file are removed: left beside the new file, they would
// be rolled back into it. Errors name the file and the system's reason.
bool replaceWithCopy(const QString &from, const QString &to, QString *error)
{
    const QString folder = QFileInfo(to).absolutePath();
    if (const QString why = writableFolder(folder); !why.isEmpty()) {
        *error = why;
        return false;
    }
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(from, source.errorString());
        return false;
    }
    const QString temporary = to + QStringLiteral(".copying");
    QFile::remove(temporary);
    QFile target(temporary);
    // Unbuffered, so that a failed write reports the system's reason ("No space left").
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *error = QStringLiteral("cannot write %1: %2").arg(temporary, target.errorString());
        return false;
    }
    QByteArray block;
    while (!source.atEnd()) {
        block = source.read(1 << 20);
        if (block.isEmpty() && source.error() != QFileDevice::NoError) {
            *error = QStringLiteral("cannot read %1: %2").arg(from, source.errorString());
            target.remove();
            return false;
        }
        if (!writeAll(target, block)) {
            *error = QStringLiteral("cannot write %1: %2").arg(temporary, target.errorString());
            target.remove();
            return false;
        }
    }
    if (!target.flush()) {
        *error = QStringLiteral("cannot write %1: %2").arg(temporary, target.errorString());
        target.remove();
        return false;
    }
    target.close();
    // The packaged copy may be read-only; the stored one must be writable.
    QFile::setPermissions(temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ReadOther);
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(to + QLatin1String(suffix));
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(to).constData()) !=
        0) {
        *error = QStringLiteral("cannot move the copy into place at %1: %2")
                     .arg(to, QString::fromLocal8Bit(std::strerror(errno)));
        QFile::remove(temporary);
        return false;
    }
    return true;
}

// The table in which the stored database notes the application version that last opened
// it, so that the version survives a secure store that was lost.
const QString kOpenedVersionTable = QStringLiteral("opened_version");

QString recordedVersion(DatabaseConnection &connection)
{
    SQLResult result;
    if (!connection.execute(
            QStringLiteral("SELECT version FROM %1 LIMIT 1").arg(kOpenedVersionTable), {},
            &result) ||
        !result.hasRows())
        return {};
    return result.rows().first().toMap().value(QStringLiteral("version")).toString();
}

void recordVersion(DatabaseConnection &connection, const QString &version)
{
    if (recordedVersion(connection) == version)
        return;
    SQLError error;
    const bool ok =
        connection.execute(QStringLiteral("SAVEPOINT opened_version"), {}, nullptr, &error) &&
        connection.execute(
            QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (version TEXT NOT NULL); DELETE FROM %1")
                .arg(kOpenedVersionTable),
            {}, nullptr, &error) &&
        connection.execute(
            QStringLiteral("INSERT INTO %1 (version) VALUES (?)").arg(kOpenedVersionTable),
            {version}, nullptr, &error) &&
        connection.execute(QStringLiteral("RELEASE opened_version"), {}, nullptr, &error);
    if (!ok) {
        connection.execute(QStringLiteral("ROLLBACK TO opened_version"));
        connection.execute(QStringLiteral("RELEASE opened_version"));
        qCWarning(lcContent).noquote()
            << "the database's version is not noted in it:" << error.toString();
    }
}

// What tells that a database file is still the one that was checked and prepared: its
// device and inode, size, modification time and the change counter SQLite keeps in the
// file's header (raised by every committed write, so even a write within the same tick
// of the file system's clock tells). Empty when the file cannot be read.
QString fileStamp(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3")))
        return {};
    const quint32 counter = (quint32(uchar(header[24])) << 24) |
                            (quint32(uchar(header[25])) << 16) | (quint32(uchar(header[26])) << 8) |
                            quint32(uchar(header[27]));
    return QStringLiteral("%1:%2:%3:%4.%5:%6")
        .arg(qulonglong(info.st_dev))
        .arg(qulonglong(info.st_ino))
        .arg(qlonglong(info.st_size))
        .arg(qlonglong(info.st_mtim.tv_sec))
        .arg(qlonglong(info.st_mtim.tv_nsec))
        .arg(counter);
}

// The tables a stored database must hold: every catalogue table the packaged one holds,
// which in a built application is all of them.
QStringList requiredTables(const QString &packaged)
{
    const QStringList held = DatabaseCheck::catalogueTablesIn(packaged);
    return held.isEmpty() ? DatabaseCheck::catalogueTables() : held;
}

// Opens the file; with tables given, it must also pass DatabaseCheck with them. A fresh
// packaged copy is not checked: it is what the application ships, and nothing better is
// at hand.
bool openUsable(DatabaseConnection &connection, const QString &path,
                const std::optional<QStringList> &tables, QString *why)
{
    SQLError error;
    if (!connection.open(path, &error) || !connection.checkReadable(&error)) {
        *why = error.message + QStringLiteral(": ") + error.details;
        connection.close();
        return false;
    }
    if (tables) {
        *why = DatabaseCheck::check(connection, *tables);
        if (!why->isEmpty()) {
            connection.close();
            return false;
        }
    }
    return true;
}

// Storage cannot take the database: the catalogue is read into memory, from the stored
// copy when it belongs to this version and passes its check, else from the packaged one.
// Nothing is written to disk, so nothing is lost; the next start tries storage again.
OpenOutcome openInMemory(DatabaseConnection &connection, const OpenRequest &request, bool flush,
                         OpenOutcome out, const QString &problem)
{
    out.copied = false;
    out.noteVersion = false;
    out.prepared = false;
    qCWarning(lcContent).noquote()
        << "the catalogue cannot be stored (" + problem + "); running on a copy in memory";
    SQLError error;
    if (!flush && QFileInfo(request.stored).isFile() &&
        connection.openCopyInMemory(request.stored, &error)) {
        if (DatabaseCheck::check(connection, requiredTables(request.packaged)).isEmpty()) {
            out.ok = true;
            out.readOnly = true;
            out.storageProblem = problem;
            return out;
        }
        connection.close();
    }
    if (!out.packagedExists) {
        out.error = QStringLiteral("the catalogue cannot be stored (%1) and there is no "
                                   "packaged database at %2")
                        .arg(problem, request.packaged);
        return out;
    }
    if (!connection.openCopyInMemory(request.packaged, &error)) {
        out.error = QStringLiteral("the catalogue cannot be stored (%1) and the packaged "
                                   "database %2 cannot be read (%3)")
                        .arg(problem, request.packaged, error.message);
        return out;
    }
    out.ok = true;
    out.readOnly = true;
    out.storageProblem = problem;
    return out;
}

OpenOutcome openOnWorker(DatabaseConnection &connection, const OpenRequest &request)
{
    OpenOutcome out;
    out.stored = request.stored;
    connection.close();
    const QString &stored = request.stored;
    const QString &packaged = request.packaged;
    out.packagedExists = QFileInfo(packaged).isFile();

    // Whether the packaged copy must replace the stored one: after a version change, not
    // when the stored one belongs to this version. Without a dbVersion the stored file
    // itself tells: a store that was damaged or lost must not cost a downloaded catalogue.
    bool flush = false;
    if (request.keepStored || request.storeVersion == request.version) {
        flush = false;
    } else if (request.storeVersion || !QFileInfo::exists(stored)) {
        flush = true;
    } else {
        QString why;
        if (openUsable(connection, stored, requiredTables(packaged), &why) &&
            recordedVersion(connection) == request.version) {
            qCInfo(lcContent) << "no database version in the secure store; the stored database"
                              << "was opened by this version and is kept";
            out.noteVersion = true;
        } else {
            flush = true;
        }
        connection.close();
    }

    if (out.packagedExists && (flush || !QFileInfo::exists(stored))) {
        QString error;
        if (!replaceWithCopy(packaged, stored, &error))
            return openInMemory(connection, request, flush, out, error);
        out.copied = true;
        out.noteVersion = true;
    } else if (const QString problem = writableFolder(QFileInfo(stored).absolutePath());
               !problem.isEmpty()) {
        return openInMemory(connection, request, flush, out, problem);
    }
    if (!QFileInfo::exists(stored)) {
        out.error = QStringLiteral("no database file: there is no packaged database at %1 and "
                                   "no stored one at %2")
                        .arg(packaged, stored);
        return out;
    }
    QString why;
    // Without a packaged copy to fall back on, the stored file is opened as it is. A
    // file that is still the one that passed its check at an earlier start is not read
    // through again: on a large catalogue that check is most of the opening's time.
    out.prepared = !out.copied && request.preparedStamp && !request.preparedStamp->isEmpty() &&
                   *request.preparedStamp == fileStamp(stored);
    const bool check = !out.copied && out.packagedExists && !out.prepared;
    if (openUsable(connection, stored,
                   check ? std::optional<QStringList>(requiredTables(packaged)) : std::nullopt,
                   &why)) {
        recordVersion(connection, request.version);
        out.ok = true;
        if (!out.packagedExists)
            out.noteVersion = true;
        return out;
    }
    if (!out.packagedExists || out.copied) {
        out.error = QStringLiteral("database %1 cannot be read (%2)").arg(stored, why);
        return out;
    }
    qCWarning(lcContent).noquote()
        << "stored database" << stored
        << "fails its check (" + why + "); kept aside as .bad, the packaged copy is used";
    const QString aside = stored + QStringLiteral(".bad");
    QFile::remove(aside);
    if (!QFile::rename(stored, aside))
        QFile::remove(stored);
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(stored + QLatin1String(suffix));
    QString error;
    out.prepared = false;
    if (!replaceWithCopy(packaged, stored, &error))
        return openInMemory(connection, request, true, out, error);
    out.copied = true;
    out.noteVersion = true;
    if (!openUsable(connection, stored, std::nullopt, &why)) {
        out.error = QStringLiteral("packaged database %1 cannot be read (%2)").arg(packaged, why);
        return out;
    }
    recordVersion(connection, request.version);
    out.ok = true;
    return out;
}

void logIgnored(const SQLError &error)
{
    qCDebug(lcContent).noquote() << "ignored:" << error.toString();
}

void logUnheard(const SQLError &error)
{
    qCWarning(lcContent).noquote() << "statement failed:" << error.toString();
}

// The job of one statement: it runs on the worker, and its answer goes to the callbacks
// on the UI thread unless a context was given and is gone by then. A failure without an
// error callback goes to unheard.
Job statementJob(const QString &sql, const QVariantList &params, const QString &operation,
                 Database::ResultCallback onResult, Database::ErrorCallback onError,
                 QObject *context, void (*unheard)(const SQLError &))
{
    const QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    return [sql, params, operation, onResult = std::move(onResult), onError = std::move(onError),
            guard, guarded, unheard](DatabaseConnection &connection) mutable -> Completion {
        auto result = std::make_shared<SQLResult>();
        auto error = std::make_shared<SQLError>();
        const bool ok = connection.execute(sql, params, result.get(), error.get(), operation);
        // The callbacks move on to the completion, so they are only ever destroyed or
        // called on the UI thread.
        return [ok, result, error, onResult = std::move(onResult), onError = std::move(onError),
                guard, guarded, unheard] {
            if (guarded && !guard)
                return;
            if (ok) {
                if (onResult)
                    onResult(*result);
            } else if (onError) {
                onError(*error);
            } else {
                unheard(*error);
            }
        };
    };
}

// Hands the statements kept for an opening that will not come to the worker, whose
// connection is closed then, so each of them is answered with its "not open" error in
// submission order.
void answerKeptUnopened()
{
    State &s = state();
    std::deque<Job> kept;
    kept.swap(s.kept);
    for (Job &job : kept)
        post(std::move(job));
}

// Brings a newly opened database into the shape the screens read: texts never NULL, the
// signature designs featured, the keyword search's texts and the indexes made. For a
// stored file the stamp it has afterwards is noted, so that the next start can skip
// this and the check while the file stays as it is.
void prepareOpened(const QString &stored)
{
    if (SecureStore *store = SecureStore::instance())
        store->removeItem(kPreparedStampKey);
    static const QString nullTexts = nullTextsToEmpty();
    Database::executeSQL(nullTexts, {}, logIgnored);
    Database::executeSQL(kSignatureToFeatured, {}, logIgnored);
    // The keyword search's texts follow the normalised designs.
    struct Prepared
    {
        QString error;
        QString stamp;
    };
    Database::run<Prepared>(
        [stored](DatabaseConnection &connection) {
            Prepared out;
            SearchIndex::ensure(connection, &out.error);
            if (out.error.isEmpty() && !stored.isEmpty() && !connection.inTransaction())
                out.stamp = fileStamp(stored);
            return out;
        },
        [](const Prepared &out) {
            if (!out.error.isEmpty())
                qCWarning(lcContent).noquote() << "search texts not made:" << out.error;
            SecureStore *store = SecureStore::instance();
            if (store && !out.stamp.isEmpty())
                store->setText(kPreparedStampKey, out.stamp);
        });
}

void onOpenOutcome(quint64 generation, const OpenOutcome &outcome)
{
    State &s = state();
    if (generation != s.generation || s.phase != Phase::Opening)
        return; // closed or reconnected meanwhile
    if (!outcome.ok) {
        s.phase = Phase::Closed;
        qCCritical(lcContent).noquote() << "database not opened:" << outcome.error;
        emit notifier()->openFailed(outcome.error);
        answerKeptUnopened();
        return;
    }
    s.phase = Phase::Open;
    // The version is recorded only once the file it names is really in place, so that a
    // failed copy is tried again at the next start.
    if (outcome.noteVersion) {
        if (SecureStore *store = SecureStore::instance();
            store && store->text(kDbVersionKey) != Settings::current().version)
            store->setText(kDbVersionKey, Settings::current().version);
    }
    s.storageProblem = outcome.readOnly ? outcome.storageProblem : QString();
    if (outcome.prepared) {
        qCDebug(lcContent) << "database open; unchanged since it was last checked and prepared";
    } else {
        qCDebug(lcContent) << "database open";
        prepareOpened(outcome.readOnly ? QString() : outcome.stored);
    }
    std::deque<Job> kept;
    kept.swap(s.kept);
    for (Job &job : kept)
        post(std::move(job));
    if (outcome.readOnly)
        emit notifier()->openedReadOnly(outcome.storageProblem);
    emit notifier()->opened();
}

bool onUiThread()
{
    return !QCoreApplication::instance() ||
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

QString databaseNameFromStore()
{
    const QString name = DataStore::getString(QStringLiteral("database_name"));
    return name.isEmpty() ? ContentSchema::DATABASE_NAME : name;
}

} // namespace

QString Database::storedPath(const QString &file)
{
    return QDir(Settings::current().storageDir).filePath(ContentSchema::DATABASE_FOLDER + file);
}

QString Database::packagedPath(const QString &file)
{
    return QDir(Settings::current().appDir).filePath(ContentSchema::DATABASE_FOLDER + file);
}

void Database::connect(const QString &file, const QVariant &)
{
    CORVELLA_EXPECT(onUiThread(), lcContent);
    State &s = state();
    if (s.phase != Phase::Closed) {
        qCDebug(lcContent) << "connect ignored: the database is already open or opening";
        return;
    }
    const QString name = file.isEmpty() ? ContentSchema::DATABASE_NAME : file;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QStringLiteral("..")) {
        qCWarning(lcContent) << "refused database name" << name;
        const QString reason = QStringLiteral("refused database name %1").arg(name);
        post([reason](DatabaseConnection &) -> Completion {
            return [reason] { emit notifier()->openFailed(reason); };
        });
        answerKeptUnopened();
        return;
    }
    const SecureStore *store = SecureStore::instance();
    if (!store)
        qCWarning(lcContent) << "no secure store: the database version cannot be checked";
    OpenRequest request;
    request.stored = storedPath(name);
    request.packaged = packagedPath(name);
    request.storeVersion = store ? store->text(kDbVersionKey) : std::nullopt;
    request.preparedStamp = store ? store->text(kPreparedStampKey) : std::nullopt;
    request.version = Settings::current().version;
    s.phase = Phase::Opening;
    const quint64 generation = ++s.generation;
    post([request, generation](DatabaseConnection &connection) -> Completion {
        const OpenOutcome outcome = openOnWorker(connection, request);
        return [generation, outcome] { onOpenOutcome(generation, outcome); };
    });
}

void Database::close(std::function<void()> onClosed)
{
    CORVELLA_EXPECT(onUiThread(), lcContent);
    State &s = state();
    const bool wasOpening = s.phase == Phase::Opening;
    s.phase = Phase::Closed;
    ++s.generation;
    if (wasOpening) {
        // The opening under way is cancelled: what waited for it is answered now, before
        // the close, rather than kept for a connect that may never come.
        post([](DatabaseConnection &connection) -> Completion {
            connection.close();
            return {};
        });
        answerKeptUnopened();
    }
    post([onClosed = std::move(onClosed)](DatabaseConnection &connection) mutable -> Completion {
        connection.close();
        return [onClosed = std::move(onClosed)] {
            if (onClosed)
                onClosed();
            emit notifier()->closed();
        };
    });
}

void Database::replaceFile(const QString &file, std::function<QString()> replace,
                           std::function<void(const QString &)> done)
{
    CORVELLA_EXPECT(onUiThread(), lcContent);
    State &s = state();
    const QString name = file.isEmpty() ? ContentSchema::DATABASE_NAME : file;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QStringLiteral("..")) {
        qCWarning(lcContent) << "refused database name" << name;
        post([done = std::move(done), name](DatabaseConnection &) mutable -> Completion {
            return [done = std::move(done), name] {
                if (done)
                    done(QStringLiteral("refused database name %1").arg(name));
            };
        });
        return;
    }
    // Whatever is open or opening is superseded: what is submitted from now on waits for
    // the new file.
    s.phase = Phase::Opening;
    const quint64 generation = ++s.generation;
    OpenRequest request;
    request.stored = storedPath(name);
    request.packaged = packagedPath(name);
    request.version = Settings::current().version;
    request.keepStored = true;
    post([request, generation, replace = std::move(replace),
          done = std::move(done)](DatabaseConnection &connection) mutable -> Completion {
        connection.close();
        const QString error = replace ? replace() : QString();
        const OpenOutcome outcome = openOnWorker(connection, request);
        return [generation, outcome, error, done = std::move(done)] {
            if (done)
                done(error);
            onOpenOutcome(generation, outcome);
        };
    });
}

void Database::restorePackaged(const QString &file, std::function<void()> clearStorage,
                               std::function<void(const QString &)> done)
{
    const QString stored = storedPath(file.isEmpty() ? ContentSchema::DATABASE_NAME : file);
    replaceFile(
        file,
        [stored, clearStorage = std::move(clearStorage)] {
            for (const char *suffix : {"", "-journal", "-wal", "-shm"})
                QFile::remove(stored + QLatin1String(suffix));
            if (clearStorage)
                clearStorage();
            return QFileInfo::exists(stored) ? QStringLiteral("cannot remove %1").arg(stored)
                                             : QString();
        },
        std::move(done));
}

bool Database::isOpen()
{
    return state().phase == Phase::Open;
}

bool Database::isOpening()
{
    return state().phase == Phase::Opening;
}

QString Database::storageProblem()
{
    return state().storageProblem;
}

void Database::submit(std::function<std::function<void()>(DatabaseConnection &)> job)
{
    CORVELLA_EXPECT(onUiThread(), lcContent);
    State &s = state();
    if (s.phase == Phase::Open) {
        post(std::move(job));
        return;
    }
    s.kept.push_back(std::move(job));
    if (s.phase == Phase::Closed)
        connect(databaseNameFromStore());
}

void Database::executeSQL(const QString &sql, ResultCallback onResult, ErrorCallback onError,
                          const QVariantList &params, QObject *context)
{
    submit(statementJob(sql, params, QStringLiteral("execute"), std::move(onResult),
                        std::move(onError), context, logUnheard));
}

void Database::begin()
{
    submit([](DatabaseConnection &connection) -> Completion {
        SQLError error;
        // A begin inside an open transaction fails; what follows joins that transaction.
        if (!connection.execute(QStringLiteral("BEGIN"), {}, nullptr, &error,
                                QStringLiteral("begin")))
            return [error] { logIgnored(error); };
        return {};
    });
}

void Database::commit(ResultCallback onResult, ErrorCallback onError)
{
    submit(statementJob(QStringLiteral("COMMIT"), {}, QStringLiteral("commit"), std::move(onResult),
                        std::move(onError), nullptr, logIgnored));
}

DatabaseNotifier *Database::getInstance()
{
    return notifier();
}

bool Database::waitForIdle(int timeoutMs)
{
    State &s = state();
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        drain();
        QCoreApplication::processEvents();
        drain();
        if (s.inFlight == 0)
            return s.kept.empty();
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
}

void Database::resetForTests()
{
    State &s = state();
    waitForIdle(5000);
    s.kept.clear();
    if (s.worker) {
        close();
        waitForIdle(5000);
    }
    s.phase = Phase::Closed;
    ++s.generation;
    s.storageProblem.clear();
}
