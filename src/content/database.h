#pragma once

#include "content/databaseconnection.h"
#include "content/databasenotifier.h"
#include "content/sqlerror.h"
#include "content/sqlresult.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

// The application's single connection to the content database and the one way to run
// SQL. Static: one connection for the whole program.
//
// The file opened is the stored copy below the private storage directory
// ("app/2014/_database/<file>"), seeded from the packaged copy below the application
// directory when there is no stored copy or the application version changed since the
// database was last opened. The version is the secure store's dbVersion; the stored
// database notes it too, so that a store that was damaged or lost keeps a stored copy
// that this version opened (and dbVersion is written again). A stored file that fails
// DatabaseCheck (unreadable, damaged past its first page, without the catalogue's
// tables) is set aside as ".bad" and replaced by a fresh packaged copy. When storage
// cannot take the file (read-only, full, not a folder) the catalogue is read into
// memory instead and the reason is told (storageProblem(), openedReadOnly()). After each
// opening the design table is normalised (no NULL texts, signature designs filed as
// featured) before "open" is announced on getInstance().
//
// Statements run on a worker thread, one at a time, in the order they were submitted.
// Values go in as bound parameters ("?"), never as text.
//
// The answer to each statement (executeSQL, commit, run) comes exactly once, on the
// user-interface thread, in submission order, and never from inside the call that
// submitted it: for executeSQL and commit either onResult or onError runs, never both.
// - Open: the statement runs and answers.
// - Closed or opening: it is kept, and a closed connection starts opening (the file
//   named by the data-store key database_name). Kept statements run in order after the
//   normalising statements once the connection is open; when that opening fails, or
//   close() cancels it, each is answered with a "not open" error instead.
// - Submitted before close(): it runs before the file is released, so it answers
//   before onClosed.
// Two cases answer nothing, by design: a statement whose context has been destroyed
// (its callbacks are dropped), and statements still queued when the application
// object is destroyed.
class Database
{
public:
    using ResultCallback = std::function<void(const SQLResult &)>;
    using ErrorCallback = std::function<void(const SQLError &)>;

    // A callback that does nothing, for either kind of callback.
    struct Noop
    {
        template <class... Args> void operator()(Args &&...) const {}
    };
    static constexpr Noop noop{};

    // Opens the database named file (the data-store key database_name). The second
    // argument is accepted for callers that pass one and is ignored.
    static void connect(const QString &file, const QVariant &ignored = {});
    // Marks the connection closed and releases the file once every statement submitted
    // before has answered; onClosed runs (on the UI thread) when the file is released.
    static void close(std::function<void()> onClosed = {});
    // Puts a new file in place of the stored database file: once every statement submitted
    // before has answered, the connection is closed, replace runs on the worker thread
    // with the file released, and the file is opened again as connect() opens it.
    // Statements submitted from this call on wait and run on the reopened file. done runs
    // on the UI thread with replace's error text (empty when it succeeded) just before the
    // reopened connection is announced.
    static void replaceFile(const QString &file, std::function<QString()> replace,
                            std::function<void(const QString &error)> done = {});
    // Back to the packaged database, as on a first start: as replaceFile, with the stored
    // copy deleted (clearStorage, when given, runs then too, on the worker thread with the
    // file released), so the opening copies the packaged one and notes its version.
    static void restorePackaged(const QString &file, std::function<void()> clearStorage = {},
                                std::function<void(const QString &error)> done = {});
    static bool isOpen();
    static bool isOpening();
    // Why the open catalogue is a copy in memory rather than the stored file (storage
    // cannot take it: read-only, full, not a folder); empty when it is the stored file.
    static QString storageProblem();

    // Runs one statement; exactly one of the callbacks runs later (see above). A failure
    // without onError is logged. The callbacks are skipped when context was given and
    // has been destroyed by the time the statement completes.
    static void executeSQL(const QString &sql, ResultCallback onResult = {},
                           ErrorCallback onError = {}, const QVariantList &params = {},
                           QObject *context = nullptr);
    static void begin();
    static void commit(ResultCallback onResult = {}, ErrorCallback onError = {});

    // Runs work with the connection on the worker thread, in order with the statements,
    // and hands its result to done on the UI thread. For bulk work such as writing a
    // whole table in one job. When the opening it waited for fails, work is given the
    // closed connection, on which every statement fails with "not open".
    template <class R>
    static void run(std::function<R(DatabaseConnection &)> work,
                    std::function<void(const R &)> done = {}, QObject *context = nullptr)
    {
        const QPointer<QObject> guard(context);
        const bool guarded = context != nullptr;
        submit([work = std::move(work), done = std::move(done), guard,
                guarded](DatabaseConnection &connection) mutable -> std::function<void()> {
            auto result = std::make_shared<R>(work(connection));
            // The callback moves on to the completion, so it is only ever destroyed or
            // called on the UI thread.
            return [result, done = std::move(done), guard, guarded] {
                if (done && (!guarded || guard))
                    done(*result);
            };
        });
    }

    static DatabaseNotifier *getInstance();

    // Where the stored and the packaged copies of the database file live.
    static QString storedPath(const QString &file);
    static QString packagedPath(const QString &file);

    // Processes events until every submitted statement has answered. False on time-out.
    static bool waitForIdle(int timeoutMs = 10000);
    // Closes the connection, drops kept statements and forgets the open state.
    static void resetForTests();

private:
    static void submit(std::function<std::function<void()>(DatabaseConnection &)> job);
};
