#include "content/database.h"

#include "content/contentschema.h"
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
#include <cstdio>
#include <deque>
#include <mutex>

namespace {

const QString kDbVersionKey = QStringLiteral("dbVersion");

const QString kNullTextsToEmpty = QStringLiteral(
    "UPDATE case_studies SET design_id= IfNull(design_id,''), design_title= "
    "IfNull(design_title,''), design_type= IfNull(design_type,''), age_range= "
    "IfNull(age_range,''), system_type= IfNull(system_type,''), location_city= "
    "IfNull(location_city,''), location_state= IfNull(location_state,''), location_country= "
    "IfNull(location_country,''), minimum_area= IfNull(minimum_area,''), max_fall_height= "
    "IfNull(max_fall_height,''), ipema_csa= IfNull(ipema_csa,''), story= IfNull(story,''), "
    "disclaimer= IfNull(disclaimer,''), color_palette= IfNull(color_palette,''), "
    "solution_type= IfNull(solution_type,''), partner_logo= IfNull(partner_logo,''), share_url= "
    "IfNull(share_url,''), search_keywords= IfNull(search_keywords,''), partner_url= "
    "IfNull(partner_url,''), share2d_url= IfNull(share2d_url,'')");

const QString kSignatureToFeatured =
    QStringLiteral("UPDATE case_studies SET design_type= 'Featured', system_type= 'Featured' "
                   "WHERE design_type LIKE '%Signature%'");

using Job = DatabaseWorker::Job;
using Completion = DatabaseWorker::Completion;

enum class Phase { Closed, Opening, Open };

struct OpenOutcome
{
    bool ok = false;
    bool copied = false; // the packaged copy was written over the stored location
    bool packagedExists = false;
    QString error;
};

struct State
{
    Phase phase = Phase::Closed;
    quint64 generation = 0; // a close or a new connect makes older open answers stale
    bool flush = false;     // the opening under way follows a version change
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

// Copies from over to through a temporary file, so that to is either the old or the new
// file. Journal files of the old file are removed: left beside the new file, they would
// be rolled back into it.
bool replaceWithCopy(const QString &from, const QString &to, QString *error)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    const QString temporary = to + QStringLiteral(".copying");
    QFile::remove(temporary);
    if (!QFile::copy(from, temporary)) {
        *error = QStringLiteral("cannot copy %1 to %2").arg(from, temporary);
        return false;
    }
    // The packaged copy may be read-only; the stored one must be writable.
    QFile::setPermissions(temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ReadOther);
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(to + QLatin1String(suffix));
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(to).constData()) !=
        0) {
        QFile::remove(temporary);
        *error = QStringLiteral("cannot move the copy into place at %1").arg(to);
        return false;
    }
    return true;
}

bool openUsable(DatabaseConnection &connection, const QString &path, bool emptyIsBroken,
                QString *why)
{
    SQLError error;
    if (!connection.open(path, &error) || !connection.checkReadable(&error)) {
        *why = error.message + QStringLiteral(": ") + error.details;
        connection.close();
        return false;
    }
    if (emptyIsBroken && QFileInfo(path).size() == 0) {
        *why = QStringLiteral("the file is empty");
        connection.close();
        return false;
    }
    return true;
}

OpenOutcome openOnWorker(DatabaseConnection &connection, const QString &stored,
                         const QString &packaged, bool flush)
{
    OpenOutcome out;
    connection.close();
    out.packagedExists = QFileInfo::exists(packaged);
    if (out.packagedExists && (flush || !QFileInfo::exists(stored))) {
        QString error;
        if (replaceWithCopy(packaged, stored, &error))
            out.copied = true;
        else
            qCWarning(lcContent) << "database copy failed:" << error;
    }
    if (!QFileInfo::exists(stored)) {
        out.error =
            QStringLiteral("no database file: neither %1 nor %2 exists").arg(stored, packaged);
        return out;
    }
    QString why;
    if (openUsable(connection, stored, out.packagedExists, &why)) {
        out.ok = true;
        return out;
    }
    if (!out.packagedExists || out.copied) {
        out.error = QStringLiteral("database %1 cannot be read (%2)").arg(stored, why);
        return out;
    }
    qCWarning(lcContent).noquote()
        << "stored database" << stored
        << "cannot be read (" + why + "); replacing it with the packaged copy";
    const QString aside = stored + QStringLiteral(".bad");
    QFile::remove(aside);
    if (!QFile::rename(stored, aside))
        QFile::remove(stored);
    QString error;
    if (!replaceWithCopy(packaged, stored, &error)) {
        out.error = error;
        return out;
    }
    out.copied = true;
    if (!openUsable(connection, stored, false, &why)) {
        out.error = QStringLiteral("packaged database %1 cannot be read (%2)").arg(packaged, why);
        return out;
    }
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
    // The version is recorded only once the packaged copy is really in place, so that a
    // failed copy is tried again at the next start.
    if (s.flush && (outcome.copied || !outcome.packagedExists)) {
        if (SecureStore *store = SecureStore::instance())
            store->setText(kDbVersionKey, Settings::current().version);
    }
    qCDebug(lcContent) << "database open";
    Database::executeSQL(kNullTextsToEmpty, {}, logIgnored);
    Database::executeSQL(kSignatureToFeatured, {}, logIgnored);
    // The keyword search's texts follow the normalised designs.
    Database::run<QString>(
        [](DatabaseConnection &connection) {
            QString error;
            SearchIndex::ensure(connection, &error);
            return error;
        },
        [](const QString &error) {
            if (!error.isEmpty())
                qCWarning(lcContent).noquote() << "search texts not made:" << error;
        });
    std::deque<Job> kept;
    kept.swap(s.kept);
    for (Job &job : kept)
        post(std::move(job));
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
    const std::optional<QString> version = store ? store->text(kDbVersionKey) : std::nullopt;
    if (!store)
        qCWarning(lcContent) << "no secure store: the database version cannot be checked";
    s.flush = !version || *version != Settings::current().version;
    s.phase = Phase::Opening;
    const quint64 generation = ++s.generation;
    const QString stored = storedPath(name);
    const QString packaged = packagedPath(name);
    const bool flush = s.flush;
    post([stored, packaged, flush, generation](DatabaseConnection &connection) -> Completion {
        const OpenOutcome outcome = openOnWorker(connection, stored, packaged, flush);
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
    s.flush = false;
    s.phase = Phase::Opening;
    const quint64 generation = ++s.generation;
    const QString stored = storedPath(name);
    const QString packaged = packagedPath(name);
    post([stored, packaged, generation, replace = std::move(replace),
          done = std::move(done)](DatabaseConnection &connection) mutable -> Completion {
        connection.close();
        const QString error = replace ? replace() : QString();
        const OpenOutcome outcome = openOnWorker(connection, stored, packaged, false);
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
    // Opened as on a first start: once the packaged copy is in place its version is noted.
    state().flush = true;
}

bool Database::isOpen()
{
    return state().phase == Phase::Open;
}

bool Database::isOpening()
{
    return state().phase == Phase::Opening;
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
    s.flush = false;
}
