/*
 * Runs posted jobs one by one on a single thread, which sleeps on a condition variable while the
 * queue is empty. The mutex guards the queue and the stop flag, and is not held while a job runs.
 */
#include "content/databaseworker.h"

// _thread is declared last in the class, so the queue, mutex and flag exist before loop() can
// touch them.
DatabaseWorker::DatabaseWorker(std::function<void(Completion)> deliver)
    : _deliver(std::move(deliver)), _thread([this] { loop(); })
{}

DatabaseWorker::~DatabaseWorker()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _jobs.clear();
    }
    _wake.notify_all();
    if (_thread.joinable())
        _thread.join();
}

void DatabaseWorker::post(Job job)
{
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void DatabaseWorker::loop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_stopping)
                break;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        Completion done = job(_connection);
        job = nullptr; // release what the job captured before the next one starts
        _deliver(std::move(done));
    }
    _connection.close();
}
