/*
 * Reads HTTP requests from local sockets and files their hits by the status it answers with.
 * onConnection() hands each new socket to onReadable(), which gathers bytes in that socket's
 * buffer and answers once a whole request is there. Everything runs from the event loop of the
 * thread, so a test sees no hits unless it lets that loop run.
 */
#include "testcollector.h"

#include <QHostAddress>
#include <QTcpSocket>

TestCollector::TestCollector(QObject *parent) : QObject(parent)
{
    connect(&_server, &QTcpServer::newConnection, this, &TestCollector::onConnection);
}

TestCollector::~TestCollector()
{
    stop();
}

bool TestCollector::start(quint16 port)
{
    if (!_server.listen(QHostAddress::LocalHost, port))
        return false;
    // Port 0 lets the system choose, so the real one is read back; it outlives stop(), and a test
    // can reopen the same address.
    _port = _server.serverPort();
    return true;
}

void TestCollector::stop()
{
    _server.close();
    for (QTcpSocket *socket : std::as_const(_sockets)) {
        // abort() can emit disconnected, whose handler would take the socket out of _sockets
        // during this loop; cutting the connection first prevents that.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    _sockets.clear();
    _buffers.clear();
}

QString TestCollector::endpoint() const
{
    return QStringLiteral("http://127.0.0.1:%1/collect").arg(_port);
}

QStringList TestCollector::acceptedField(const QString &name) const
{
    QStringList values;
    for (const QUrlQuery &hit : _accepted)
        values.append(hit.queryItemValue(name, QUrl::FullyDecoded));
    return values;
}

void TestCollector::clear()
{
    _requests.clear();
    _accepted.clear();
    _refused.clear();
}

void TestCollector::onConnection()
{
    // One newConnection signal may stand for several waiting sockets.
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        _sockets.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            _sockets.removeOne(socket);
            _buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestCollector::onReadable(QTcpSocket *socket)
{
    QByteArray &buffer = _buffers[socket];
    buffer += socket->readAll();
    // Requests may share a kept-alive connection: answer every complete one in turn.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name == "content-type")
                request.contentType = value;
        }
        // With an 80-byte header and a length of 30, the request ends at 80 + 4 + 30 = 114; at 113
        // bytes it stays buffered until more arrives.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);

        // Each request uses up one status: after answerWith({500}) the first gets 500, the second
        // 200.
        request.status = _statuses.isEmpty() ? 200 : _statuses.takeFirst();
        const bool ok = request.status >= 200 && request.status < 300;
        for (const QByteArray &line : request.body.split('\n')) {
            if (line.isEmpty())
                continue;
            // One body line is one hit.
            const QUrlQuery hit(QString::fromUtf8(line));
            (ok ? _accepted : _refused).append(hit);
        }
        _requests.append(request);
        socket->write("HTTP/1.1 " + QByteArray::number(request.status) + (ok ? " OK" : " Error") +
                      "\r\nContent-Length: 0\r\n\r\n");
        emit requestAnswered();
    }
}
