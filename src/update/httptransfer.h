#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QTcpSocket;
class QTimer;

// One HTTP/1.1 GET whose body is handed out as it arrives, for downloads into files.
//
// Connections are kept alive and shared by the transfers of one thread, so a chain of
// small files costs one request and one response each, not a connection each; the
// response is read from the socket in large pieces and the body goes straight to the
// caller's handler, without another thread or a queued event per piece. A kept
// connection that the server has closed meanwhile is replaced once, before any byte of
// the response has arrived. Bodies framed by Content-Length, by chunks or by the end of
// the connection are read; redirects are not followed (the status is the caller's).
//
// The handlers run on the thread that started the transfer, inside its socket
// notifications; each may call abort(), after which nothing more is called. finished
// is called exactly once for a started transfer that is not aborted, as the last thing
// the transfer does. A transfer whose connection makes no progress for the request's
// transfer time-out fails as timed out.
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
    void start(const QNetworkRequest &request, Handlers handlers);
    void abort();
    bool isRunning() const { return _running; }

    int status() const { return _status; }
    // The value of a response header (name in any case); several are joined with ", ".
    QByteArray header(const QByteArray &name) const;
    // Content-Length of the body, -1 when the response gives none.
    qint64 contentLength() const { return _contentLength; }
    qint64 bodyBytes() const { return _bodyBytes; }

    Error error() const { return _error; }
    QString errorString() const { return _errorString; }

    // Closes the kept connections of the calling thread.
    static void closeIdleConnections();

private:
    enum class State { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Done };
    enum class Framing { None, Length, Chunked, UntilClose };

    void connectSocket(bool allowKept);
    void onReadyRead();
    void process();
    bool readLine(QByteArray &line);
    bool parseStatusLine(const QByteArray &line);
    void headersDone();
    bool deliver(qint64 most);
    void onSocketEnded();
    void onWatchdog();
    void complete();
    void fail(Error error, const QString &text);
    void dropSocket(bool keep);

    QUrl _url;
    QByteArray _requestBytes;
    Handlers _handlers;
    QPointer<QTcpSocket> _socket;
    QTimer *_watchdog = nullptr;
    QElapsedTimer _sinceProgress;
    int _timeoutMs = 0;
    bool _running = false;
    bool _keptConnection = false; // the socket served an earlier response
    bool _retried = false;
    qint64 _responseBytes = 0; // bytes of this response read so far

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
    std::vector<char> _buffer;

    Error _error = Error::None;
    QString _errorString;
};
