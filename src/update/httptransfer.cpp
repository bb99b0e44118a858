#include "update/httptransfer.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <deque>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#endif
#include <memory>

namespace {

constexpr qint64 kReadPiece = 256 * 1024;
constexpr qint64 kSocketBuffer = 1024 * 1024;
constexpr qint64 kMaxHeaderBytes = 64 * 1024;
// Kept connections are given up before a server's usual keep-alive time-out, so a
// request rarely meets one the server is closing.
constexpr qint64 kIdleLimitMs = 4000;
constexpr int kIdlePerServer = 8;
// Requests on one connection: the one being answered and the next.
constexpr std::size_t kPipelineDepth = 2;

QString serverKey(const QUrl &url)
{
    return url.scheme() + QLatin1Char('/') + url.host() + QLatin1Char(':') +
           QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

bool containsToken(const QByteArray &value, const char *token)
{
    for (const QByteArray &part : value.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

class ConnectionPool;

thread_local HttpTransfer::Counters t_counters;

} // namespace

// One connection to a server and the requests written to it, answered in order: the
// front one reads the socket, the others wait behind it.
class HttpConnection : public QObject
{
    friend class HttpTransfer;

public:
    HttpConnection(const QUrl &url, const QString &key, QObject *parent);
    ~HttpConnection() override;

    QTcpSocket *socket() const { return _socket; }
    const QString &key() const { return _key; }
    bool idle() const { return _queue.empty(); }
    HttpTransfer *front() const { return _queue.empty() ? nullptr : _queue.front(); }
    bool usable() const
    {
        return !_closing && _socket && _socket->state() == QAbstractSocket::ConnectedState &&
               _socket->bytesAvailable() == 0;
    }
    // Kept alive by the server at least once, and room for one more request.
    bool canPipeline() const
    {
        return _proven && !_closing && _queue.size() < kPipelineDepth && _socket &&
               (_socket->state() == QAbstractSocket::ConnectedState);
    }

    void send(HttpTransfer *transfer);
    // The front's answer is complete; reusable: the connection may carry more.
    void frontDone(bool reusable);
    // A transfer gives up: the connection cannot be read in step any more.
    void drop(HttpTransfer *transfer);
    void closeIdle();

    QElapsedTimer idleSince;

private:
    void onReadyRead();
    void onEnded();
    void shutDown(HttpTransfer *except);

    QTcpSocket *_socket = nullptr;
    QString _key;
    std::deque<HttpTransfer *> _queue;
    bool _plain = true; // not encrypted
    bool _proven = false;
    bool _closing = false;
    bool _dead = false;
};

namespace {

// The idle kept-alive connections of one thread, by server.
class ConnectionPool : public QObject
{
public:
    static ConnectionPool *current()
    {
        thread_local QPointer<ConnectionPool> pool;
        if (!pool) {
            QCoreApplication *app = QCoreApplication::instance();
            if (app && app->thread() == QThread::currentThread()) {
                pool = new ConnectionPool(app);
            } else {
                pool = new ConnectionPool(nullptr);
                QObject::connect(QThread::currentThread(), &QThread::finished, pool,
                                 &QObject::deleteLater, Qt::DirectConnection);
            }
        }
        return pool;
    }

    explicit ConnectionPool(QObject *parent) : QObject(parent) {}

    HttpConnection *take(const QString &key)
    {
        auto it = _idle.find(key);
        if (it == _idle.end())
            return nullptr;
        HttpConnection *found = nullptr;
        while (!it->isEmpty() && !found) {
            HttpConnection *connection = it->takeLast();
            if (connection->idleSince.elapsed() < kIdleLimitMs && connection->usable())
                found = connection;
            else
                connection->closeIdle();
        }
        if (it->isEmpty())
            _idle.erase(it);
        return found;
    }

    void put(HttpConnection *connection)
    {
        QList<HttpConnection *> &idle = _idle[connection->key()];
        if (idle.size() >= kIdlePerServer) {
            connection->closeIdle();
            return;
        }
        connection->idleSince.start();
        idle.append(connection);
    }

    void remove(HttpConnection *connection)
    {
        auto it = _idle.find(connection->key());
        if (it == _idle.end())
            return;
        it->removeAll(connection);
        if (it->isEmpty())
            _idle.erase(it);
    }

    void clear()
    {
        const auto idle = std::exchange(_idle, {});
        for (const QList<HttpConnection *> &list : idle) {
            for (HttpConnection *connection : list)
                connection->closeIdle();
        }
    }

private:
    QHash<QString, QList<HttpConnection *>> _idle;
};

} // namespace

HttpConnection::HttpConnection(const QUrl &url, const QString &key, QObject *parent)
    : QObject(parent), _key(key)
{
    ++t_counters.connections;
    const bool secure = url.scheme() == QLatin1String("https");
    _plain = !secure;
    _socket = secure ? new QSslSocket(this) : new QTcpSocket(this);
    _socket->setReadBufferSize(kSocketBuffer);
    connect(_socket, &QTcpSocket::connected, this,
            [this] { _socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    connect(_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(_socket, &QTcpSocket::disconnected, this, &HttpConnection::onEnded);
    connect(_socket, &QTcpSocket::errorOccurred, this, &HttpConnection::onEnded);
    if (secure)
        static_cast<QSslSocket *>(_socket)->connectToHostEncrypted(url.host(),
                                                                   quint16(url.port(443)));
    else
        _socket->connectToHost(url.host(), quint16(url.port(80)));
}

HttpConnection::~HttpConnection()
{
    if (_socket)
        _socket->disconnect(this);
    // Gone with the thread's pool (the application quits): transfers still queued here
    // hear nothing more, and do not reach for it.
    for (HttpTransfer *transfer : _queue)
        transfer->_connection = nullptr;
}

void HttpConnection::send(HttpTransfer *transfer)
{
    ++t_counters.requests;
    if (!_queue.empty())
        ++t_counters.pipelined;
    _queue.push_back(transfer);
    if (_dead) {
        // The socket failed at once (while it was being set up): the transfer hears of
        // it from the event loop, never from inside its own start().
        QMetaObject::invokeMethod(
            transfer,
            [transfer, reason = _socket->errorString()] {
                if (transfer->_connection)
                    return;
                transfer->connectionEnded(true, reason);
            },
            Qt::QueuedConnection);
        _queue.clear();
        transfer->_connection = nullptr;
        return;
    }
    const QByteArray &bytes = transfer->_requestBytes;
    qint64 sent = 0;
#ifdef Q_OS_LINUX
    // On a connected plain socket with nothing queued, the request (a few hundred bytes)
    // goes straight out: the socket's own write path would switch its write notifier on
    // and off again, and each switch wakes the event loop once more per request.
    if (_plain && _socket->state() == QAbstractSocket::ConnectedState &&
        _socket->bytesToWrite() == 0) {
        const ssize_t n = ::send(int(_socket->socketDescriptor()), bytes.constData(),
                                 size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent = n;
    }
#endif
    if (sent == bytes.size())
        return;
    // The rest, or all of it while the socket still connects, goes through the socket.
    _socket->write(bytes.constData() + sent, bytes.size() - sent);
    if (_socket->state() == QAbstractSocket::ConnectedState)
        _socket->flush(); // now, not on the next turn of the event loop
}

void HttpConnection::onReadyRead()
{
    // The front reads its answer; when that ends, the next one may already be buffered.
    while (!_dead && !_queue.empty() && _socket->bytesAvailable() > 0) {
        HttpTransfer *reader = _queue.front();
        reader->_sinceProgress.restart();
        reader->process();
        if (!_queue.empty() && _queue.front() == reader)
            break; // waits for more
    }
    if (!_dead && _queue.empty() && _socket->bytesAvailable() > 0) {
        // Nothing was asked for this: the connection is out of step.
        shutDown(nullptr);
    }
}

void HttpConnection::frontDone(bool reusable)
{
    _queue.pop_front();
    if (!reusable || _closing) {
        _closing = true;
        // The requests behind go elsewhere; the server answers none of them here.
        shutDown(nullptr);
        return;
    }
    _proven = true;
    if (HttpTransfer *next = front()) {
        next->becameFront();
        return;
    }
    ConnectionPool::current()->put(this);
}

void HttpConnection::drop(HttpTransfer *transfer)
{
    if (front() == transfer) {
        // Its answer is cut off where it is: nothing more can be read in step.
        shutDown(transfer);
        return;
    }
    // Its answer still comes after the front's, so the connection carries nothing more
    // once the front is answered; the requests behind it go elsewhere then.
    _queue.erase(std::find(_queue.begin(), _queue.end(), transfer));
    _closing = true;
}

void HttpConnection::closeIdle()
{
    shutDown(nullptr);
}

void HttpConnection::onEnded()
{
    if (_dead)
        return;
    // What arrived before the end is read first.
    onReadyRead();
    if (_dead)
        return;
    _dead = true;
    ConnectionPool::current()->remove(this);
    const QString reason = _socket->error() == QAbstractSocket::RemoteHostClosedError
                               ? QString()
                               : _socket->errorString();
    std::deque<HttpTransfer *> waiting;
    waiting.swap(_queue);
    bool first = true;
    for (HttpTransfer *transfer : waiting) {
        transfer->_connection = nullptr;
        transfer->connectionEnded(first, reason);
        first = false;
    }
    _socket->disconnect(this);
    _socket->abort();
    deleteLater();
}

void HttpConnection::shutDown(HttpTransfer *except)
{
    if (_dead)
        return;
    _dead = true;
    ConnectionPool::current()->remove(this);
    std::deque<HttpTransfer *> waiting;
    waiting.swap(_queue);
    _socket->disconnect(this);
    _socket->abort();
    deleteLater();
    for (HttpTransfer *transfer : waiting) {
        transfer->_connection = nullptr;
        if (transfer != except)
            transfer->sendElsewhere();
    }
}

HttpTransfer::HttpTransfer(QObject *parent) : QObject(parent)
{}

HttpTransfer::~HttpTransfer()
{
    abort();
}

bool HttpTransfer::supports(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") ||
            (scheme == QLatin1String("https") && QSslSocket::supportsSsl()));
}

void HttpTransfer::closeIdleConnections()
{
    ConnectionPool::current()->clear();
}

HttpTransfer::Counters HttpTransfer::counters()
{
    return t_counters;
}

void HttpTransfer::start(const QNetworkRequest &request, Handlers handlers,
                         const HttpTransfer *after)
{
    abort();
    _url = request.url();
    _key = serverKey(_url);
    _handlers = std::move(handlers);
    _running = true;
    _retried = false;
    _error = Error::None;
    _errorString.clear();
    _timeoutMs = request.transferTimeout();

    QByteArray target = _url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (_url.hasQuery())
        target += '?' + _url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = _url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const bool secure = _url.scheme() == QLatin1String("https");
    if (_url.port() >= 0 && _url.port() != (secure ? 443 : 80))
        host += ':' + QByteArray::number(_url.port());
    _requestBytes = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const QByteArray &name : request.rawHeaderList()) {
        if (name.compare("Host", Qt::CaseInsensitive) == 0 ||
            name.compare("Connection", Qt::CaseInsensitive) == 0)
            continue;
        _requestBytes += name + ": " + request.rawHeader(name) + "\r\n";
    }
    _requestBytes += "\r\n";

    if (!_watchdog) {
        _watchdog = new QTimer(this);
        _watchdog->setSingleShot(true);
        connect(_watchdog, &QTimer::timeout, this, &HttpTransfer::onWatchdog);
    }
    _sinceProgress.start();
    if (_timeoutMs > 0)
        _watchdog->start(_timeoutMs);

    HttpConnection *connection = nullptr;
    _pipelined = false;
    if (after && after->_running && after->_connection && after->_connection->key() == _key &&
        after->_connection->canPipeline()) {
        connection = after->_connection;
        _pipelined = true;
    }
    attach(connection);
}

void HttpTransfer::attach(HttpConnection *connection)
{
    resetResponse();
    _keptConnection = false;
    if (!connection) {
        connection = ConnectionPool::current()->take(_key);
        _keptConnection = connection != nullptr;
    }
    if (!connection)
        connection = new HttpConnection(_url, _key, ConnectionPool::current());
    _connection = connection;
    connection->send(this);
}

void HttpTransfer::sendElsewhere()
{
    ++t_counters.resent;
    // Its request was never answered: it goes out again on another connection.
    _pipelined = false;
    _sinceProgress.restart();
    attach(nullptr);
}

void HttpTransfer::resetResponse()
{
    _state = State::StatusLine;
    _framing = Framing::None;
    _status = 0;
    _http10 = false;
    _reusable = false;
    _headerBytes = 0;
    _headers.clear();
    _contentLength = -1;
    _remaining = 0;
    _bodyBytes = 0;
    _responseBytes = 0;
}

void HttpTransfer::becameFront()
{
    // The time-out counts from when the answer is the next to come.
    _sinceProgress.restart();
}

QByteArray HttpTransfer::header(const QByteArray &name) const
{
    QByteArray value;
    for (const auto &[key, text] : _headers) {
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!value.isEmpty())
            value += ", ";
        value += text;
    }
    return value;
}

bool HttpTransfer::readLine(QByteArray &line)
{
    if (!_connection->socket()->canReadLine()) {
        if (_connection->socket()->bytesAvailable() > kMaxHeaderBytes)
            fail(Error::Network, QStringLiteral("the response's header is too long"));
        return false;
    }
    line = _connection->socket()->readLine(kMaxHeaderBytes);
    _responseBytes += line.size();
    _headerBytes += line.size();
    if (_headerBytes > kMaxHeaderBytes || !line.endsWith('\n')) {
        fail(Error::Network, QStringLiteral("the response's header is too long"));
        return false;
    }
    line.chop(line.endsWith("\r\n") ? 2 : 1);
    return true;
}

void HttpTransfer::process()
{
    QByteArray line;
    while (_running && _connection && _connection->front() == this) {
        switch (_state) {
        case State::StatusLine:
            if (!readLine(line))
                return;
            if (line.isEmpty())
                continue; // a stray empty line before the status line
            if (!parseStatusLine(line))
                return;
            _state = State::Headers;
            break;
        case State::Headers: {
            if (!readLine(line))
                return;
            if (line.isEmpty()) {
                headersDone();
                break;
            }
            const int colon = line.indexOf(':');
            if (colon <= 0) {
                fail(Error::Network, QStringLiteral("malformed response header"));
                return;
            }
            _headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
            break;
        }
        case State::Body:
        case State::ChunkData:
            if (!deliver(_framing == Framing::UntilClose ? kReadPiece : _remaining))
                return;
            if (_framing != Framing::UntilClose && _remaining == 0) {
                if (_state == State::ChunkData)
                    _state = State::ChunkEnd;
                else
                    complete();
            }
            break;
        case State::ChunkSize: {
            if (!readLine(line))
                return;
            _headerBytes = 0; // chunk lines are not the header
            const QByteArray size = line.split(';').value(0).trimmed();
            bool ok = false;
            const qint64 bytes = size.toLongLong(&ok, 16);
            if (!ok || bytes < 0) {
                fail(Error::Network, QStringLiteral("malformed chunk size"));
                return;
            }
            _remaining = bytes;
            _state = bytes == 0 ? State::Trailer : State::ChunkData;
            break;
        }
        case State::ChunkEnd:
            if (!readLine(line))
                return;
            _headerBytes = 0;
            if (!line.isEmpty()) {
                fail(Error::Network, QStringLiteral("malformed chunk"));
                return;
            }
            _state = State::ChunkSize;
            break;
        case State::Trailer:
            if (!readLine(line))
                return;
            if (line.isEmpty())
                complete();
            break;
        case State::Done:
            return;
        }
    }
}

bool HttpTransfer::parseStatusLine(const QByteArray &line)
{
    // "HTTP/1.1 200 OK"
    const QList<QByteArray> parts = line.split(' ');
    bool ok = false;
    const int status = parts.value(1).toInt(&ok);
    if (!parts.value(0).startsWith("HTTP/1.") || !ok || status < 100 || status > 999) {
        fail(Error::Network, QStringLiteral("not an HTTP response"));
        return false;
    }
    _status = status;
    _http10 = parts.value(0) == "HTTP/1.0";
    _headers.clear();
    return true;
}

void HttpTransfer::headersDone()
{
    if (_status >= 100 && _status < 200) {
        // An interim response: the real one follows.
        _state = State::StatusLine;
        _headerBytes = 0;
        return;
    }
    const QByteArray connection = header("connection");
    _reusable =
        _http10 ? containsToken(connection, "keep-alive") : !containsToken(connection, "close");
    const QByteArray length = header("content-length");
    bool ok = false;
    const qint64 declared = length.toLongLong(&ok);
    _contentLength = ok && declared >= 0 ? declared : -1;
    if (_status == 204 || _status == 304) {
        _framing = Framing::None;
    } else if (containsToken(header("transfer-encoding"), "chunked")) {
        _framing = Framing::Chunked;
        _contentLength = -1;
    } else if (_contentLength >= 0) {
        _framing = _contentLength > 0 ? Framing::Length : Framing::None;
    } else {
        _framing = Framing::UntilClose;
        _reusable = false;
    }
    // A connection the server keeps alive may carry the next request before this
    // answer is complete.
    if (_reusable && _connection)
        _connection->_proven = true;
    _remaining = _framing == Framing::Length ? _contentLength : 0;
    _state = _framing == Framing::Chunked ? State::ChunkSize : State::Body;
    if (_handlers.headers)
        _handlers.headers();
    if (!_running)
        return;
    if (_framing == Framing::None)
        complete();
}

bool HttpTransfer::deliver(qint64 most)
{
    const qint64 available = _connection->socket()->bytesAvailable();
    if (available <= 0)
        return false;
    // One buffer for the thread: the handler is done with a piece before the next read,
    // and a chain of small files does not allocate and clear one per file.
    thread_local std::unique_ptr<char[]> buffer(new char[kReadPiece]);
    const qint64 n =
        _connection->socket()->read(buffer.get(), std::min({available, most, kReadPiece}));
    if (n <= 0)
        return false;
    _responseBytes += n;
    _bodyBytes += n;
    if (_framing != Framing::UntilClose)
        _remaining -= n;
    if (_handlers.body)
        _handlers.body(buffer.get(), n);
    return _running;
}

void HttpTransfer::connectionEnded(bool front, const QString &reason)
{
    if (!_running)
        return;
    if (front && _state == State::Body && _framing == Framing::UntilClose) {
        _reusable = false;
        complete();
        return;
    }
    if ((_keptConnection || _pipelined || !front) && _responseBytes == 0 && !_retried) {
        // The server closed the connection before it answered this request.
        _retried = true;
        sendElsewhere();
        return;
    }
    const bool inBody = _state == State::Body || _state == State::ChunkData ||
                        _state == State::ChunkSize || _state == State::ChunkEnd;
    QString text;
    if (inBody && _contentLength >= 0)
        text = QStringLiteral("the connection ended after %1 of %2 bytes")
                   .arg(_bodyBytes)
                   .arg(_contentLength);
    else if (inBody)
        text = QStringLiteral("the connection ended inside the body");
    else if (!reason.isEmpty())
        text = reason;
    else
        text = QStringLiteral("the server closed the connection without an answer");
    fail(Error::Network, text);
}

void HttpTransfer::onWatchdog()
{
    if (!_running)
        return;
    const qint64 idle = _sinceProgress.elapsed();
    const bool waitingBehind = _connection && _connection->front() != this;
    if (waitingBehind || idle < _timeoutMs) {
        _watchdog->start(int(waitingBehind ? _timeoutMs : _timeoutMs - idle));
        return;
    }
    fail(Error::TimedOut, QStringLiteral("timed out"));
}

void HttpTransfer::complete()
{
    _state = State::Done;
    _running = false;
    if (_watchdog)
        _watchdog->stop();
    if (HttpConnection *connection = std::exchange(_connection, nullptr))
        connection->frontDone(_reusable);
    if (_handlers.finished)
        _handlers.finished();
}

void HttpTransfer::fail(Error error, const QString &text)
{
    _state = State::Done;
    _running = false;
    _error = error;
    _errorString = text;
    if (_watchdog)
        _watchdog->stop();
    if (HttpConnection *connection = std::exchange(_connection, nullptr))
        connection->drop(this);
    if (_handlers.finished)
        _handlers.finished();
}

void HttpTransfer::abort()
{
    if (!_running)
        return;
    _running = false;
    _state = State::Done;
    if (_watchdog)
        _watchdog->stop();
    if (HttpConnection *connection = std::exchange(_connection, nullptr))
        connection->drop(this);
}
