#pragma once

#include <QObject>
#include <QString>

// One piece of asynchronous content work (opening the database, an import, a record
// load). start() begins it; finished() is emitted exactly once, never from inside
// start(): a job that ends at once reports from the event loop. error() is NoError on
// success, otherwise a value of the job's own list (or Abandoned) with errorText()
// saying what went wrong. By default the job deletes itself after finished(), so
// listeners connect to it right after start() and must not keep the pointer.
class ContentJob : public QObject
{
    Q_OBJECT
public:
    enum Error {
        NoError = 0,
        Abandoned = 1,       // ended by abandon() before it could finish
        FirstJobError = 100, // the first value of a job's own errors
    };

    explicit ContentJob(QObject *parent = nullptr);

    void start();
    // Ends the job now with Abandoned and the reason, unless it has finished. Work it has
    // already handed on still runs; its answers are ignored.
    void abandon(const QString &reason);

    int error() const { return _error; }
    QString errorText() const { return _errorText; }
    bool isFinished() const { return _finished; }
    void setAutoDelete(bool autoDelete) { _autoDelete = autoDelete; }

signals:
    void finished(ContentJob *job);

protected:
    virtual void doStart() = 0;
    // Ends the job: with NoError it succeeded. Only the first call counts.
    void finish(int error = NoError, const QString &errorText = {});

private:
    void report();

    int _error = NoError;
    QString _errorText;
    bool _started = false;
    bool _starting = false;
    bool _finished = false;
    bool _autoDelete = true;
};
