#pragma once

#include "content/databaseconnection.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The background thread that owns the application's database connection. Jobs run one
// at a time in the order they were posted; each returns a completion that is handed to
// the deliver function (which runs on the worker thread and must pass it on to the
// user-interface thread).
class DatabaseWorker
{
public:
    using Completion = std::function<void()>;
    using Job = std::function<Completion(DatabaseConnection &)>;

    explicit DatabaseWorker(std::function<void(Completion)> deliver);
    ~DatabaseWorker(); // finishes the job under way, drops the rest, closes the connection

    void post(Job job);

private:
    void loop();

    std::function<void(Completion)> _deliver;
    DatabaseConnection _connection;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    bool _stopping = false;
    std::thread _thread;
};
