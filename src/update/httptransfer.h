#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class HttpConnection;
class QTimer;

// One HTTP/1.1 GET whose body is handed out as it arrives, for downloads into files.
//
// Connections are kept alive and shared by the transfers of one thread, so a chain of
// small files costs one request and one response each, not a connection each; the
// response is read from the socket in large pieces and the body goes straight to the
// caller's handler, without another thread or a queued event per piece. A transfer
// started after another may be sent on that one's connection before its answer is
// complete (pipelined), once the connection has proven itself kept alive, so the
// server has the next request at hand when it finishes the current one.
//
// A request that a connection ends before any byte of its answer has arrived (a kept
// connection the server has closed meanwhile, or the requests queued behind a
// response that closed the connection) is sent once more on another connection.
// Bodies framed by Content-Length, by chunks or by the end of the connection are read;
// redirects are not followed (the status is the caller's).
//
// The handlers run on the thread that started the transfer, inside its socket
// notifications; each may call abort(), after which nothing more is called. finished
// is called exactly once for a started transfer that is not aborted, as the last thing
// the transfer does. A transfer whose answer makes no progress for the request's
// transfer time-out (counted from when its answer is the next on the connection) fails
// as timed out.
class HttpTransfer : public QObject
{
    Q_OBJECT
public:
    enum class Error {
        None,
        Network,  // no connection, a reset, a malformed response, a body cut short
        TimedOut, // no progress within the time-out
    };

    struct Handlers
    {
        std::function<void()> headers;                  // status and headers are known
        std::function<void(const char *, qint64)> body; // the next piece of the body
        std::function<void()> finished;
    };

    explicit HttpTransfer(QObject *parent = nullptr);
    ~HttpTransfer() override;

    // http and https addresses; the request's raw headers are sent as they are.
    static bool supports(const QUrl &url);
    // after: a running transfer to the same server whose connection this request may
    // follow on; nullptr for a connection of its own (an idle kept one or a new one).
    void start(const QNetworkRequest &request, Handlers handlers,
               const HttpTransfer *after = nullptr);
    void abort();
    bool isRunning() const { return _running; }

    int status() const { return _status; }
    // The value of a response header (name in any case); several are joined with ", ".
    QByteArray header(const QByteArray &name) const;
    // Content-Length of the body, -1 when the response gives none.
    qint64 contentLength() const { return _contentLength; }
    qint64 bodyBytes() const { return _bodyBytes; }
    // The request was sent behind another one on its connection.
    bool pipelined() const { return _pipelined; }

    Error error() const { return _error; }
    QString errorString() const { return _errorString; }

    // Closes the kept connections of the calling thread.
    static void closeIdleConnections();

    // What the transfers of the calling thread have done since it started.
    struct Counters
    {
        qint64 requests = 0;    // requests sent, those sent again included
        qint64 connections = 0; // connections opened
        qint64 pipelined = 0;   // requests sent behind another one's
        qint64 resent = 0;      // requests sent again after a connection ended unanswered
    };
    static Counters counters();

private:
    friend class HttpConnection;

    enum class State { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Done };
    enum class Framing { None, Length, Chunked, UntilClose };

    void attach(HttpConnection *connection);
    void sendElsewhere();
    void resetResponse();
    void becameFront();
    void process();
    bool readLine(QByteArray &line);
    bool parseStatusLine(const QByteArray &line);
    void headersDone();
    bool deliver(qint64 most);
    void connectionEnded(bool front, const QString &reason);
    void onWatchdog();
    void complete();
    void fail(Error error, const QString &text);

    QUrl _url;
    QString _key; // the server's
    QByteArray _requestBytes;
    Handlers _handlers;
    HttpConnection *_connection = nullptr;
    QTimer *_watchdog = nullptr;
    QElapsedTimer _sinceProgress;
    int _timeoutMs = 0;
    bool _running = false;
    bool _keptConnection = false; // sent on a connection that served an earlier answer
    bool _pipelined = false;
    bool _retried = false;
    qint64 _responseBytes = 0; // bytes of this answer read so far

    State _state = State::StatusLine;
    Framing _framing = Framing::None;
    int _status = 0;
    bool _http10 = false;
    bool _reusable = false;
    qint64 _headerBytes = 0;
    QList<QPair<QByteArray, QByteArray>> _headers; // names in lower case
    qint64 _contentLength = -1;
    qint64 _remaining = 0; // of the body or of the current chunk
    qint64 _bodyBytes = 0;

    Error _error = Error::None;
    QString _errorString;
};
