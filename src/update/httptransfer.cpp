#include "update/httptransfer.h"

#include <QCoreApplication>
#include <QHash>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace {

constexpr qint64 kReadPiece = 256 * 1024;
constexpr qint64 kSocketBuffer = 1024 * 1024;
constexpr qint64 kMaxHeaderBytes = 64 * 1024;
// Kept connections are given up before a server's usual keep-alive time-out, so a
// request rarely meets one the server is closing.
constexpr qint64 kIdleLimitMs = 4000;
constexpr int kIdlePerServer = 8;

QString serverKey(const QUrl &url)
{
    return url.scheme() + QLatin1Char('/') + url.host() + QLatin1Char(':') +
           QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

// The idle kept-alive connections of one thread, by server.
class ConnectionPool : public QObject
{
public:
    struct Idle
    {
        QTcpSocket *socket;
        QElapsedTimer since;
    };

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

    QTcpSocket *take(const QString &key)
    {
        auto it = _idle.find(key);
        if (it == _idle.end())
            return nullptr;
        QTcpSocket *found = nullptr;
        while (!it->isEmpty() && !found) {
            Idle idle = it->takeLast();
            idle.socket->disconnect(this);
            const bool usable = idle.since.elapsed() < kIdleLimitMs &&
                                idle.socket->state() == QAbstractSocket::ConnectedState &&
                                idle.socket->bytesAvailable() == 0;
            if (usable)
                found = idle.socket;
            else
                discard(idle.socket);
        }
        if (it->isEmpty())
            _idle.erase(it);
        if (found)
            found->setParent(nullptr);
        return found;
    }

    void put(const QString &key, QTcpSocket *socket)
    {
        QList<Idle> &idle = _idle[key];
        if (idle.size() >= kIdlePerServer) {
            discard(socket);
            return;
        }
        socket->setParent(this);
        QElapsedTimer since;
        since.start();
        idle.append({socket, since});
        // Anything the server sends to an idle connection, its close included, ends it.
        const auto drop = [this, key, socket] { remove(key, socket); };
        connect(socket, &QTcpSocket::readyRead, this, drop);
        connect(socket, &QTcpSocket::disconnected, this, drop);
        connect(socket, &QTcpSocket::errorOccurred, this, drop);
    }

    void clear()
    {
        for (QList<Idle> &list : _idle) {
            for (const Idle &idle : list) {
                idle.socket->disconnect(this);
                discard(idle.socket);
            }
        }
        _idle.clear();
    }

    static void discard(QTcpSocket *socket)
    {
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    }

private:
    void remove(const QString &key, QTcpSocket *socket)
    {
        auto it = _idle.find(key);
        if (it == _idle.end())
            return;
        for (int i = 0; i < it->size(); ++i) {
            if (it->at(i).socket == socket) {
                it->removeAt(i);
                discard(socket);
                break;
            }
        }
        if (it->isEmpty())
            _idle.erase(it);
    }

    QHash<QString, QList<Idle>> _idle;
};

bool containsToken(const QByteArray &value, const char *token)
{
    for (const QByteArray &part : value.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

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

void HttpTransfer::start(const QNetworkRequest &request, Handlers handlers)
{
    abort();
    _url = request.url();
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
    connectSocket(true);
}

void HttpTransfer::connectSocket(bool allowKept)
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

    const QString key = serverKey(_url);
    QTcpSocket *socket = allowKept ? ConnectionPool::current()->take(key) : nullptr;
    _keptConnection = socket != nullptr;
    if (!socket) {
        const bool secure = _url.scheme() == QLatin1String("https");
        socket = secure ? new QSslSocket : new QTcpSocket;
        socket->setReadBufferSize(kSocketBuffer);
        connect(socket, &QTcpSocket::connected, socket,
                [socket] { socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
        if (secure)
            static_cast<QSslSocket *>(socket)->connectToHostEncrypted(_url.host(),
                                                                      quint16(_url.port(443)));
        else
            socket->connectToHost(_url.host(), quint16(_url.port(80)));
    }
    socket->setParent(this);
    _socket = socket;
    connect(socket, &QTcpSocket::readyRead, this, &HttpTransfer::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &HttpTransfer::onSocketEnded);
    connect(socket, &QTcpSocket::errorOccurred, this, &HttpTransfer::onSocketEnded);
    // Written once connected (a socket still connecting keeps it until then).
    socket->write(_requestBytes);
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

void HttpTransfer::onReadyRead()
{
    if (!_running || sender() != _socket)
        return;
    _sinceProgress.restart();
    process();
}

bool HttpTransfer::readLine(QByteArray &line)
{
    if (!_socket->canReadLine()) {
        if (_socket->bytesAvailable() > kMaxHeaderBytes)
            fail(Error::Network, QStringLiteral("the response's header is too long"));
        return false;
    }
    line = _socket->readLine(kMaxHeaderBytes);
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
    while (_running && _socket) {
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
    const qint64 available = _socket->bytesAvailable();
    if (available <= 0)
        return false;
    if (_buffer.empty())
        _buffer.resize(size_t(kReadPiece));
    const qint64 n = _socket->read(_buffer.data(), std::min({available, most, kReadPiece}));
    if (n <= 0)
        return false;
    _responseBytes += n;
    _bodyBytes += n;
    if (_framing != Framing::UntilClose)
        _remaining -= n;
    if (_handlers.body)
        _handlers.body(_buffer.data(), n);
    return _running;
}

void HttpTransfer::onSocketEnded()
{
    if (!_running || sender() != _socket)
        return;
    // What arrived before the end is read first.
    process();
    if (!_running)
        return;
    if (_state == State::Body && _framing == Framing::UntilClose) {
        complete();
        return;
    }
    if (_keptConnection && _responseBytes == 0 && !_retried) {
        // The server closed the kept connection before this request reached it.
        _retried = true;
        dropSocket(false);
        connectSocket(false);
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
    else if (_socket && _socket->error() != QAbstractSocket::UnknownSocketError &&
             _socket->error() != QAbstractSocket::RemoteHostClosedError)
        text = _socket->errorString();
    else
        text = QStringLiteral("the server closed the connection without an answer");
    fail(Error::Network, text);
}

void HttpTransfer::onWatchdog()
{
    if (!_running)
        return;
    const qint64 idle = _sinceProgress.elapsed();
    if (idle < _timeoutMs) {
        _watchdog->start(int(_timeoutMs - idle));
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
    dropSocket(_reusable);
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
    dropSocket(false);
    if (_handlers.finished)
        _handlers.finished();
}

void HttpTransfer::dropSocket(bool keep)
{
    QTcpSocket *socket = _socket;
    _socket = nullptr;
    if (!socket)
        return;
    socket->disconnect(this);
    if (keep && socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
        ConnectionPool::current()->put(serverKey(_url), socket);
    else
        ConnectionPool::discard(socket);
}

void HttpTransfer::abort()
{
    if (!_running)
        return;
    _running = false;
    _state = State::Done;
    if (_watchdog)
        _watchdog->stop();
    dropSocket(false);
}
