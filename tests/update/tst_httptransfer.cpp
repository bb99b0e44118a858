#include "server/contentserverprocess.h"
#include "server/contenttreefixture.h"
#include "update/httptransfer.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// A server that answers each request with the bytes a test scripts, on real sockets:
// for answers the content server never gives (chunks, bodies ended by closing,
// interim answers, broken ones) and for connections that end at chosen moments.
class ScriptedServer : public QObject
{
public:
    // Called once per request, in order; writes the answer (or closes) itself.
    using Answer = std::function<void(QTcpSocket *socket, int request)>;

    explicit ScriptedServer(Answer answer) : _answer(std::move(answer))
    {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                ++_connections;
                auto *pending = new QByteArray;
                connect(socket, &QObject::destroyed, this, [pending] { delete pending; });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, pending] {
                    *pending += socket->readAll();
                    int end = 0;
                    while ((end = pending->indexOf("\r\n\r\n")) >= 0) {
                        _requests << pending->left(end);
                        pending->remove(0, end + 4);
                        _answer(socket, int(_requests.size()) - 1);
                    }
                });
            }
        });
    }

    bool listen() { return _server.listen(QHostAddress::LocalHost); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(path));
    }
    int connections() const { return _connections; }
    const QList<QByteArray> &requests() const { return _requests; }

private:
    QTcpServer _server;
    Answer _answer;
    int _connections = 0;
    QList<QByteArray> _requests;
};

QByteArray answer(const QByteArray &body, const QByteArray &extra = {})
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
           extra + "\r\n" + body;
}

// One transfer and what it handed out.
struct Outcome
{
    std::unique_ptr<HttpTransfer> transfer = std::make_unique<HttpTransfer>();
    QByteArray body;
    int finished = 0;
    std::function<void()> onHeaders;

    void start(const QUrl &url, const HttpTransfer *after = nullptr, int timeoutMs = 10000)
    {
        QNetworkRequest request(url);
        request.setTransferTimeout(timeoutMs);
        HttpTransfer::Handlers handlers;
        handlers.headers = [this] {
            if (onHeaders)
                onHeaders();
        };
        handlers.body = [this](const char *data, qint64 size) { body.append(data, size); };
        handlers.finished = [this] { ++finished; };
        transfer->start(request, handlers, after);
    }
    bool waitFinished()
    {
        return QTest::qWaitFor([this] { return finished > 0; }, 10000);
    }
};

HttpTransfer::Counters since(const HttpTransfer::Counters &before)
{
    const HttpTransfer::Counters now = HttpTransfer::counters();
    return {now.requests - before.requests, now.connections - before.connections,
            now.pipelined - before.pipelined, now.resent - before.resent};
}

} // namespace

// HTTP transfers on real sockets: answers framed every way a server may frame them,
// broken answers, and the kept-alive connections with requests sent behind each other,
// whose answers must reach the right transfer also when a connection ends early.
class TestHttpTransfer : public QObject
{
    Q_OBJECT

private slots:
    void init() { HttpTransfer::closeIdleConnections(); }

    void readsEveryFraming_data();
    void readsEveryFraming();
    void brokenAnswersFail_data();
    void brokenAnswersFail();
    void chainedFilesFollowOnOneConnection();
    void requestNeverAnsweredGoesOutAgain_data();
    void requestNeverAnsweredGoesOutAgain();
    void droppedFrontSendsTheNextElsewhere();
};

void TestHttpTransfer::readsEveryFraming_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("closeAfter");

    QTest::newRow("content length")
        << answer("hello world") << 200 << QByteArray("hello world") << false;
    QTest::newRow("chunks with an extension and a trailer")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "5;name=x\r\nhello\r\n6\r\n world\r\n0\r\nX-Trailer: 1\r\n\r\n")
        << 200 << QByteArray("hello world") << false;
    QTest::newRow("ended by closing") << QByteArray("HTTP/1.0 200 OK\r\n\r\nuntil the end") << 200
                                      << QByteArray("until the end") << true;
    QTest::newRow("an interim answer first")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") + answer("after") << 200
        << QByteArray("after") << false;
    QTest::newRow("not modified has no body")
        << QByteArray("HTTP/1.1 304 Not Modified\r\nContent-Length: 1234\r\n\r\n") << 304
        << QByteArray() << false;
    QTest::newRow("an error page is an answer")
        << answer("<html>gone</html>").replace("200 OK", "404 Not Found") << 404
        << QByteArray("<html>gone</html>") << false;
}

void TestHttpTransfer::readsEveryFraming()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, closeAfter);
    ScriptedServer server([&](QTcpSocket *socket, int) {
        // In small pieces, so that no line or chunk arrives whole by luck.
        for (int at = 0; at < raw.size(); at += 3) {
            socket->write(raw.mid(at, 3));
            socket->flush();
        }
        if (closeAfter)
            socket->disconnectFromHost();
    });
    QVERIFY(server.listen());
    Outcome out;
    out.start(server.url("/a/file.jpg?v=1"));
    QVERIFY(out.waitFinished());
    QCOMPARE(out.transfer->error(), HttpTransfer::Error::None);
    QCOMPARE(out.transfer->status(), status);
    QCOMPARE(out.body, body);
    QTest::qWait(50);
    QCOMPARE(out.finished, 1);
    QVERIFY(server.requests().value(0).startsWith("GET /a/file.jpg?v=1 HTTP/1.1\r\n"));
    QVERIFY(server.requests().value(0).contains("\r\nHost: 127.0.0.1:"));
}

void TestHttpTransfer::brokenAnswersFail_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("text");

    QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n")
                              << QString("not an HTTP response");
    QTest::newRow("body cut short")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this")
        << QString("the connection ended after 9 of 100 bytes");
    QTest::newRow("chunk cut short")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n20\r\nshort")
        << QString("the connection ended inside the body");
    QTest::newRow("bad chunk size")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
        << QString("malformed chunk size");
    QTest::newRow("endless header")
        << QByteArray("HTTP/1.1 200 OK\r\nX-Long: ") + QByteArray(70000, 'a')
        << QString("the response's header is too long");
    QTest::newRow("closed without an answer")
        << QByteArray() << QString("the server closed the connection without an answer");
}

void TestHttpTransfer::brokenAnswersFail()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, text);
    ScriptedServer server([&](QTcpSocket *socket, int) {
        socket->write(raw);
        socket->flush();
        socket->disconnectFromHost();
    });
    QVERIFY(server.listen());
    Outcome out;
    out.start(server.url("/x"));
    QVERIFY(out.waitFinished());
    QCOMPARE(out.transfer->error(), HttpTransfer::Error::Network);
    QCOMPARE(out.transfer->errorString(), text);
    QTest::qWait(50);
    QCOMPARE(out.finished, 1);
}

void TestHttpTransfer::chainedFilesFollowOnOneConnection()
{
    // Files of different sizes from the real server: each answer must reach the transfer
    // that asked for it, although the requests wait behind each other.
    QTemporaryDir dir;
    ContentTreeFixture tree(dir.path());
    const int count = 12;
    for (int i = 0; i < count; ++i)
        QVERIFY(tree.write(QString("f/%1.jpg").arg(i),
                           ContentTreeFixture::bytes(i % 3 == 0 ? 300000 : 700 + 50 * i, i)));
    ContentServerProcess server;
    QVERIFY(server.start(dir.path(), {"--quiet"}));

    const HttpTransfer::Counters before = HttpTransfer::counters();
    std::vector<std::unique_ptr<Outcome>> outs;
    std::function<void(int)> fetch = [&](int i) {
        outs.push_back(std::make_unique<Outcome>());
        Outcome *out = outs.back().get();
        const HttpTransfer *after = i > 0 ? outs[i - 1]->transfer.get() : nullptr;
        // As a download chain does: the next request once this answer has begun.
        if (i + 1 < count)
            out->onHeaders = [&fetch, i] { fetch(i + 1); };
        out->start(QUrl(server.baseUrl() + QString("/app/2014/f/%1.jpg").arg(i)), after);
    };
    fetch(0);
    QVERIFY(QTest::qWaitFor(
        [&] {
            return int(outs.size()) == count &&
                   std::all_of(outs.begin(), outs.end(), [](const auto &o) { return o->finished; });
        },
        20000));
    for (int i = 0; i < count; ++i) {
        QCOMPARE(outs[i]->transfer->error(), HttpTransfer::Error::None);
        QCOMPARE(outs[i]->body, ContentTreeFixture::bytes(i % 3 == 0 ? 300000 : 700 + 50 * i, i));
    }
    const HttpTransfer::Counters done = since(before);
    QCOMPARE(done.connections, 1);
    QCOMPARE(done.requests, count);
    QCOMPARE(done.pipelined, count - 1);
    QCOMPARE(done.resent, 0);
}

void TestHttpTransfer::requestNeverAnsweredGoesOutAgain_data()
{
    QTest::addColumn<bool>("closeHeader");
    // The server says so in the first answer, and the request behind it is not answered
    // on that connection.
    QTest::newRow("answer with Connection: close") << true;
    // The server ends a kept connection without a word once it has answered (an idle
    // time-out that meets the next request).
    QTest::newRow("connection ended after an answer") << false;
}

void TestHttpTransfer::requestNeverAnsweredGoesOutAgain()
{
    QFETCH(bool, closeHeader);
    ScriptedServer server([&](QTcpSocket *socket, int request) {
        if (server.connections() == 1 && request > 0)
            return; // the first connection answers only its first request
        const QByteArray body = "file " + QByteArray::number(request);
        socket->write(answer(body, closeHeader ? "Connection: close\r\n" : ""));
        socket->flush();
        if (server.connections() == 1)
            socket->disconnectFromHost();
    });
    QVERIFY(server.listen());
    const HttpTransfer::Counters before = HttpTransfer::counters();
    Outcome first;
    Outcome second;
    first.onHeaders = [&] { second.start(server.url("/second"), first.transfer.get()); };
    first.start(server.url("/first"));
    QVERIFY(first.waitFinished());
    QVERIFY(second.waitFinished());
    QCOMPARE(first.transfer->error(), HttpTransfer::Error::None);
    QCOMPARE(first.body, QByteArray("file 0"));
    QCOMPARE(second.transfer->error(), HttpTransfer::Error::None);
    QVERIFY(second.body.startsWith("file "));
    QCOMPARE(server.connections(), 2);
    // A connection the server will close takes nothing behind its answer; one that ended
    // unannounced had the request, which went out again.
    const HttpTransfer::Counters done = since(before);
    QCOMPARE(done.pipelined, closeHeader ? 0 : 1);
    QCOMPARE(done.resent, closeHeader ? 0 : 1);
    QTest::qWait(50);
    QCOMPARE(second.finished, 1);
}

void TestHttpTransfer::droppedFrontSendsTheNextElsewhere()
{
    // The first answer never ends; when its transfer gives up, the one waiting behind it
    // is answered on another connection.
    QByteArray slowHead = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\nstart";
    ScriptedServer server([&](QTcpSocket *socket, int request) {
        if (server.connections() == 1 && request == 0) {
            socket->write(slowHead);
            socket->flush();
            return;
        }
        if (server.connections() > 1) {
            socket->write(answer("second"));
            socket->flush();
        }
    });
    QVERIFY(server.listen());
    Outcome first;
    Outcome second;
    first.onHeaders = [&] { second.start(server.url("/second"), first.transfer.get()); };
    first.start(server.url("/first"));
    QVERIFY(QTest::qWaitFor([&] { return first.body == "start"; }, 10000));
    QVERIFY(second.transfer->pipelined());
    first.transfer->abort();
    QVERIFY(second.waitFinished());
    QCOMPARE(second.transfer->error(), HttpTransfer::Error::None);
    QCOMPARE(second.body, QByteArray("second"));
    QCOMPARE(first.finished, 0);
}

QTEST_GUILESS_MAIN(TestHttpTransfer)
#include "tst_httptransfer.moc"
