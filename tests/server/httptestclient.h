#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Blocking HTTP requests for tests: through Qt's network stack, or as raw bytes on a
// socket when the request must reach the server exactly as written (Qt would tidy a
// path like "/a/../b") or when the way the server ends the connection matters.
class HttpTestClient
{
public:
    // How the server left the connection of a raw exchange.
    enum class End { Open, Closed, Reset };

    struct Result
    {
        int status = 0; // 0: no reply
        QByteArray body;
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QString error;
        End end = End::Open; // rawUntilEnd() only
    };

    Result get(const QString &url, const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        QNetworkRequest request{QUrl(url)};
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        return wait(_network.get(request));
    }

    Result post(const QString &url, const QByteArray &body,
                const QByteArray &contentType = "application/x-www-form-urlencoded")
    {
        QNetworkRequest request{QUrl(url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        return wait(_network.post(request, body));
    }

    // The form body of a comparison request whose "data" is the given JSON text.
    static QByteArray formWithData(const QByteArray &json)
    {
        return "data=" + QUrl::toPercentEncoding(QString::fromUtf8(json));
    }

    // Sends request bytes as they stand on a fresh connection and reads the reply until
    // the server closes it.
    static Result raw(quint16 port, const QByteArray &request)
    {
        Result result;
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForConnected(5000)) {
            result.error = socket.errorString();
            return result;
        }
        socket.write(request);
        socket.flush();
        QByteArray reply;
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
            reply += socket.readAll();
        reply += socket.readAll();
        parseReply(reply, result);
        return result;
    }

    // Sends request bytes on a fresh connection and reads until the server closes it
    // in order (FIN), resets it (RST) or sends nothing for timeoutMs; end tells which.
    static Result rawUntilEnd(quint16 port, const QByteArray &request, int timeoutMs = 5000)
    {
        Result result;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            result.error = QString::fromLocal8Bit(strerror(errno));
            if (fd >= 0)
                ::close(fd);
            return result;
        }
        for (qsizetype sent = 0; sent < request.size();) {
            const ssize_t n =
                ::send(fd, request.constData() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                result.error = QStringLiteral("send failed");
                ::close(fd);
                return result;
            }
            sent += n;
        }
        QByteArray reply;
        char buffer[65536];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) {
                result.end = End::Open;
                break;
            }
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                reply.append(buffer, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            result.end = n == 0 ? End::Closed : End::Reset;
            if (n < 0 && errno != ECONNRESET)
                result.error = QString::fromLocal8Bit(strerror(errno));
            break;
        }
        ::close(fd);
        parseReply(reply, result);
        return result;
    }

    static Result rawGet(quint16 port, const QByteArray &target)
    {
        return raw(port,
                   "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    }

private:
    static void parseReply(const QByteArray &reply, Result &result)
    {
        const int end = reply.indexOf("\r\n\r\n");
        const QList<QByteArray> lines = reply.left(end).split('\n');
        if (lines.isEmpty() || !lines.first().startsWith("HTTP/1."))
            return;
        result.status = lines.first().split(' ').value(1).toInt();
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                result.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                      lines[i].mid(colon + 1).trimmed());
        }
        result.body = end >= 0 ? reply.mid(end + 4) : QByteArray();
    }

    Result wait(QNetworkReply *reply)
    {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        loop.exec();
        Result result;
        if (!reply->isFinished()) {
            reply->abort();
            result.error = QStringLiteral("no reply within 15 s");
        }
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        for (const auto &[name, value] : reply->rawHeaderPairs())
            result.headers.insert(name.toLower(), value);
        if (result.error.isEmpty() && reply->error() != QNetworkReply::NoError &&
            result.status == 0)
            result.error = reply->errorString();
        reply->deleteLater();
        return result;
    }

    QNetworkAccessManager _network;
};
