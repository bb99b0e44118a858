#include "content/contentjob.h"

#include "content/logging.h"
#include "platform/logging.h"

ContentJob::ContentJob(QObject *parent) : QObject(parent)
{}

void ContentJob::start()
{
    CORVELLA_EXPECT(!_started, lcContent);
    _started = true;
    if (_finished) // abandoned before it started
        return;
    _starting = true;
    doStart();
    _starting = false;
}

void ContentJob::abandon(const QString &reason)
{
    finish(Abandoned, reason);
}

void ContentJob::finish(int error, const QString &errorText)
{
    if (_finished)
        return;
    _finished = true;
    _error = error;
    _errorText = errorText;
    // The caller of start() connects after it returns, so an early end waits for the
    // event loop.
    if (_starting)
        QMetaObject::invokeMethod(this, &ContentJob::report, Qt::QueuedConnection);
    else
        report();
}

void ContentJob::report()
{
    emit finished(this);
    if (_autoDelete)
        deleteLater();
}
