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
// The file opened is always the stored copy below the private storage directory
// ("app/2014/_database/<file>"), seeded from the packaged copy below the application
// directory when there is no stored copy or the application version changed since the
// database was last opened. A stored file that is not a readable database is set aside
// and replaced by a fresh packaged copy. After each opening the design table is
// normalised (no NULL texts, signature designs filed as featured) before "open" is
// announced on getInstance().
//
// Statements run on a worker thread, one at a time, in the order they were submitted;
// their callbacks run on the user-interface thread in that same order. Statements
// submitted while the connection is closed or still opening are all kept, in order,
// and run once it is open. Values go in as bound parameters ("?"), never as text.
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
    // before has run; onClosed runs (on the UI thread) when the file is released.
    static void close(std::function<void()> onClosed = {});
    static bool isOpen();
    static bool isOpening();

    // Runs one statement. The callbacks are skipped when context was given and has been
    // destroyed by the time the statement completes.
    static void executeSQL(const QString &sql, ResultCallback onResult = {},
                           ErrorCallback onError = {}, const QVariantList &params = {},
                           QObject *context = nullptr);
    static void begin();
    static void commit(ResultCallback onResult = {}, ErrorCallback onError = {});

    // Runs work with the connection on the worker thread, in order with the statements,
    // and hands its result to done on the UI thread. For bulk work such as writing a
    // whole table in one job.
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

    // Processes events until every submitted statement has run and called back.
    // False on time-out or when statements wait for a connection that is not opening.
    static bool waitForIdle(int timeoutMs = 10000);
    // Closes the connection, drops kept statements and forgets the open state.
    static void resetForTests();

private:
    static void submit(std::function<std::function<void()>(DatabaseConnection &)> job);
};
