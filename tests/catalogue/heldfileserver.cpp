/*
 * Serves files over HTTP and lets a test decide when a held path is answered. Each connection
 * carries one request: onReadable() gathers its head, counts it and either answers at once or
 * parks the socket in _waiting until release() is called for that path.
 */
#include "heldfileserver.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>

HeldFileServer::HeldFileServer(const QString &root, QObject *parent)
    : QTcpServer(parent), _root(root)
{
    connect(this, &QTcpServer::newConnection, this, &HeldFileServer::onConnection);
    // Port 0 lets the system pick a free port, which address() then reports.
    listen(QHostAddress::LocalHost, 0);
}

QString HeldFileServer::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

void HeldFileServer::hold(const QString &path)
{
    _held.insert(path);
}

void HeldFileServer::release(const QString &path)
{
    // The path leaves _held first, so later requests for it are answered at once; the parked ones
    // follow in order of arrival.
    _held.remove(path);
    for (QTcpSocket *socket : _waiting.take(path))
        answer(socket, path);
}

void HeldFileServer::onConnection()
{
    while (QTcpSocket *socket = nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HeldFileServer::onReadable(QTcpSocket *socket)
{
    if (!socket->property("request").isNull())
        return;
    // A head can arrive in several pieces, so what has come so far is kept on the socket until the
    // blank line is there.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    socket->setProperty("head", head);
    if (!head.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
    const QString path = QString::fromUtf8(words.value(1));
    socket->setProperty("request", path);
    _requests[path] += 1;
    if (_held.contains(path))
        _waiting[path].append(socket);
    else
        answer(socket, path);
}

void HeldFileServer::answer(QTcpSocket *socket, const QString &path)
{
    // The leading slash is cut because QDir::filePath() returns an absolute path unchanged,
    // without the root.
    QFile file(QDir(_root).filePath(path.mid(1)));
    QByteArray response;
    if (!path.contains(QStringLiteral("..")) && file.open(QIODevice::ReadOnly)) {
        const QByteArray body = file.readAll();
        response = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    } else {
        response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    socket->write(response);
    socket->disconnectFromHost();
}
