// The content server against hostile content and hostile clients: links and FIFOs in
// the tree, range headers that ask for the same bytes many times, clients that trickle
// their requests or open many connections, requests refused before they are read, and
// comparisons that together want more memory than the server grants them.
#include "server/contentserverprocess.h"
#include "server/contenttreefixture.h"
#include "server/httptestclient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace {

// The range rows and their expected Content-Range values are worked out for these 70000 bytes, so
// a change of size means working them out anew.
const QByteArray kClip = ContentTreeFixture::bytes(70000, 3);

// Whatever is passed as extra must be whole header lines, each ending in CRLF, because it is
// pasted in front of the Connection line. The close asks the server to end the connection after
// the reply, which gives callers that read until the end a finish.
QByteArray getRequest(const QByteArray &path, const QByteArray &extra = {})
{
    return "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + extra + "Connection: close\r\n\r\n";
}

// The file list is turned into JSON text first and then stored as a string inside the outer
// object, so it is JSON within JSON. An empty object becomes the text {} and stands for a client
// that has no files.
QByteArray compareForm(const QJsonObject &values)
{
    const QJsonObject data{
        {"action", "compare"},
        {"basepath", "/app/2014/"},
        {"values", QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact))}};
    return HttpTestClient::formWithData(QJsonDocument(data).toJson(QJsonDocument::Compact));
}

// A connection from a chosen loopback address, so that one test can be several clients.
std::unique_ptr<QTcpSocket> connectFrom(const QString &source, quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    // Binding has to come before connecting, as it fixes the source address. No port is given, so
    // the system picks a free one. A failed bind or connect gives null, which callers must check
    // before using the socket.
    if (!socket->bind(QHostAddress(source)))
        return nullptr;
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(5000))
        return nullptr;
    return socket;
}

// Reads one whole reply (headers and a Content-Length body) or until the peer closes.
QByteArray readReply(QTcpSocket &socket, int timeoutMs = 10000)
{
    QByteArray data;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // The buffer is examined before each wait, so a reply that is already complete does not
        // cost another wait. With the blank line at offset 100 and a Content-Length of 50, reading
        // stops once 100 + 4 + 50 = 154 bytes are there. Bytes of a following reply may be
        // included, and after the deadline the result may be partial.
        const int end = data.indexOf("\r\n\r\n");
        if (end >= 0) {
            const QRegularExpression length(QStringLiteral("(?i)content-length:\\s*(\\d+)"));
            const auto match = length.match(QString::fromLatin1(data.left(end)));
            if (match.hasMatch() && data.size() >= end + 4 + match.captured(1).toInt())
                break;
        }
        // A peer can close while its last bytes are still in the socket's buffer, so a closed
        // state alone does not end the loop.
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        // QTcpSocket takes a time-out of -1 as no limit, so the lower bound of 1 keeps the wait
        // finite whatever the deadline reports.
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        data += socket.readAll();
    }
    return data;
}

// Waits until the server has closed the socket; false after timeoutMs.
bool waitForClose(QTcpSocket &socket, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        // The state changes only when the socket's events are handled, and with no event loop
        // running here this wait does that. What arrives is thrown away, so a caller that wants
        // the reply must read it first.
        socket.waitForReadyRead(100);
        socket.readAll();
    }
    return socket.state() != QAbstractSocket::ConnectedState;
}

// The access log line of a client port, once it has been written.
QByteArray logLineOf(ContentServerProcess &server, quint16 clientPort)
{
    // The trailing space keeps port 4000 from matching the line of port 40001. Clients that
    // connect from another loopback address are not found by this marker.
    const QByteArray marker = "127.0.0.1:" + QByteArray::number(clientPort) + " ";
    // The server is another process and may write its line after the client has seen the reply, so
    // the log is read again every 50 ms. After ten seconds the result is empty, and the callers'
    // checks on its content fail.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        const QByteArray log = server.accessLog();
        const int at = log.indexOf(marker);
        if (at >= 0) {
            const int end = log.indexOf('\n', at);
            // Without a newline after the marker indexOf gives -1 and the search goes on, so a
            // line caught half written is never returned without its status or duration.
            if (end > at)
                return log.mid(at, end - at);
        }
        QTest::qWait(50);
    }
    return {};
}

// A line without a duration gives -1, which falls below the lower bound of both tests that use
// this, so a missing duration fails them too.
double loggedMilliseconds(const QByteArray &line)
{
    const QRegularExpression ms(QStringLiteral(" ([0-9.]+) ms"));
    const auto match = ms.match(QString::fromLatin1(line));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

} // namespace

// Qt Test runs the slots in the order they are declared and feeds each test from the function of
// the same name ending in _data, once per row. Tests that need limits of their own start a second
// server on the same folder; the others share _server, so a request that blocks it spoils the
// tests that follow.
class TestContentServerLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void badLimitValues_data();
    void badLimitValues();

    void onlyRegularFilesInsideTheRoot_data();
    void onlyRegularFilesInsideTheRoot();
    void comparisonListsOnlyFilesInsideTheRoot();
    void rangesCannotAmplify_data();
    void rangesCannotAmplify();
    void tricklingClientsHoldNoThread();
    void requestDeadline_data();
    void requestDeadline();
    void idleConnectionsAreClosed_data();
    void idleConnectionsAreClosed();
    void connectionsPerAddress();
    void pipelinedRequests();
    void unreadBodyEndsTheConnection_data();
    void unreadBodyEndsTheConnection();
    void refusedRequestsAreLogged_data();
    void refusedRequestsAreLogged();
    void comparisonsBeyondTheMemoryBudget();

private:
    // Members are destroyed in reverse order, so the folder, declared first, outlives the tree
    // object and the server that use it.
    QTemporaryDir _dir;
    std::unique_ptr<ContentTreeFixture> _tree;
    ContentServerProcess _server; // one request thread: a blocked request shows at once
    HttpTestClient _http;
};

// If a check fails here, Qt Test skips all the tests. The comparison test lists the files served
// from this tree by name, so a file added here has to be added there as well.
void TestContentServerLimits::initTestCase()
{
    QVERIFY(QFileInfo(ContentServerProcess::binaryPath()).isExecutable());
    QVERIFY(_dir.isValid());
    _tree = std::make_unique<ContentTreeFixture>(_dir.path());
    QVERIFY(_tree->write("videos/clip.mp4", kClip));
    QVERIFY(_tree->write("photos/plain.jpg", "plain"));
    QVERIFY(_tree->write("_database/orv-db.db", ContentTreeFixture::bytes(4096, 4)));
    // Outside app/2014/ although inside the folder given as --root.
    const QString outside = _dir.path() + "/outside";
    QVERIFY(QDir().mkpath(outside));
    QFile secret(outside + "/secret.txt");
    // The write must report 6, the length of the text. The not-found rows look for this word in
    // replies, and an empty file would let them pass without proving anything.
    QVERIFY(secret.open(QIODevice::WriteOnly) && secret.write("secret") == 6);
    secret.close();
    QVERIFY(QFile::link(outside, _tree->pathOf("etc")));
    QVERIFY(QFile::link(outside + "/secret.txt", _tree->pathOf("photos/out.jpg")));
    // A relative link target is resolved from the folder that holds the link, here photos/, hence
    // the step up before videos/.
    QVERIFY(QFile::link("../videos/clip.mp4", _tree->pathOf("photos/in.mp4")));
    QVERIFY(QFile::link(".", _tree->pathOf("loop"))); // the root itself: not a folder of it
    // A FIFO has a directory entry like a file but no content of its own, and mkfifo returns 0 on
    // success. Its name ends in .jpg, so the extension does not tell it apart from the pictures.
    QCOMPARE(::mkfifo(QFile::encodeName(_tree->pathOf("photos/pipe.jpg")).constData(), 0644), 0);
    // The server starts last, when the links and the FIFO are already in place.
    QVERIFY(_server.start(_dir.path(), {"--threads", "1"}));
}

// The messages are fragments looked for in the error output, so the wording around them may
// change. Each row breaks one option only.
void TestContentServerLimits::badLimitValues_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    QTest::newRow("no request time")
        << QStringList{"--request-timeout", "0"} << "--request-timeout takes seconds";
    QTest::newRow("idle time in words")
        << QStringList{"--idle-timeout", "five"} << "--idle-timeout takes seconds";
    QTest::newRow("no connections per address")
        << QStringList{"--max-connections-per-address", "0"} << "--max-connections-per-address";
    // A number parser that stops at the first letter would take this as 512; the row expects the
    // whole value to be refused.
    QTest::newRow("comparison memory with a unit")
        << QStringList{"--comparison-memory", "512M"} << "--comparison-memory takes megabytes";
}

void TestContentServerLimits::badLimitValues()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QProcess process;
    // The folder is valid and port 0 lets the system choose a free port, so the limit under test
    // is the one thing wrong with the command line.
    process.start(ContentServerProcess::binaryPath(),
                  QStringList{"--root", _dir.path(), "--port", "0"} + args);
    // A server that accepted the value would keep running, and this wait would then fail after ten
    // seconds.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    const QString error = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TestContentServerLimits::onlyRegularFilesInsideTheRoot_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");

    QTest::newRow("file in a linked folder outside")
        << QByteArray("/app/2014/etc/secret.txt") << 404;
    QTest::newRow("link to a file outside") << QByteArray("/app/2014/photos/out.jpg") << 404;
    QTest::newRow("link to a file inside") << QByteArray("/app/2014/photos/in.mp4") << 200;
    // Opening a FIFO waits for a writer: the one request thread would be gone for good.
    QTest::newRow("FIFO") << QByteArray("/app/2014/photos/pipe.jpg") << 404;
    // The order of the rows matters. If the first FIFO request held the single thread, this one
    // and the plain file after it would get no answer within their ten seconds.
    QTest::newRow("FIFO again") << QByteArray("/app/2014/photos/pipe.jpg") << 404;
    QTest::newRow("plain file after them") << QByteArray("/app/2014/photos/plain.jpg") << 200;
}

void TestContentServerLimits::onlyRegularFilesInsideTheRoot()
{
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    const auto reply = HttpTestClient::rawUntilEnd(_server.port(), getRequest(path), 10000);
    QCOMPARE(reply.status, status);
    // The link inside the tree must deliver the clip it points to, and the plain file its five
    // letters. In the refused cases an error page must not carry the linked content either.
    if (status == 200)
        QVERIFY(reply.body == kClip || reply.body == "plain");
    else
        QVERIFY(!reply.body.contains("secret"));
}

void TestContentServerLimits::comparisonListsOnlyFilesInsideTheRoot()
{
    // A client that reports no files needs everything, so the update part of the answer is the
    // server's full list of the tree.
    const auto reply =
        _http.post(_server.baseUrl() + "/compareFilesController.php", compareForm(QJsonObject()));
    QCOMPARE(reply.status, 200);
    const QJsonObject update = QJsonDocument::fromJson(reply.body).object()["update"].toObject();
    QStringList listed;
    // The answer maps each folder to an object whose keys are file names, so photos with the key
    // in.mp4 is listed as photos/in.mp4.
    for (auto folder = update.begin(); folder != update.end(); ++folder) {
        const QJsonObject files = folder.value().toObject();
        for (auto file = files.begin(); file != files.end(); ++file)
            listed << folder.key() + "/" + file.key();
    }
    // Sorting makes the check independent of the order in the reply. The exact comparison also
    // proves what is absent: etc/secret.txt, photos/out.jpg, the FIFO and anything reached through
    // loop.
    listed.sort();
    QCOMPARE(listed, QStringList({"_database/orv-db.db", "photos/in.mp4", "photos/plain.jpg",
                                  "videos/clip.mp4"}));
}

void TestContentServerLimits::rangesCannotAmplify_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentRange"); // of a single part; empty otherwise
    QTest::addColumn<int>("parts");               // of a multipart reply; 0 otherwise

    // The text starts at 8 bytes and grows by 3 each time, so it ends at 8000 bytes with 2665
    // ranges. Sent as separate parts, they would come to about 186 MB for one small request.
    QByteArray same = "bytes=0-";
    while (same.size() < 8000)
        same += ",0-";
    QTest::newRow("the whole file thousands of times")
        << same << 206 << QByteArray("bytes 0-69999/70000") << 0;
    // These are 0-0, 700-700 and so on up to 69300-69300. They neither overlap nor lie close
    // together, and the expected answer is the plain file with status 200 instead of a hundred
    // parts.
    QByteArray hundred = "bytes=";
    for (int i = 0; i < 100; ++i)
        hundred += (i ? "," : "") + QByteArray::number(i * 700) + "-" + QByteArray::number(i * 700);
    QTest::newRow("a hundred separate bytes") << hundred << 200 << QByteArray() << 0;
    // Joined, the three ranges cover 0 to 199 without a gap, so one part of 200 bytes answers them
    // and no byte is sent twice.
    QTest::newRow("overlapping ranges")
        << QByteArray("bytes=0-99,50-149,100-199") << 206 << QByteArray("bytes 0-199/70000") << 0;
    // Bytes 10 to 19 were not asked for but are sent along, since the two ranges are answered as
    // one.
    QTest::newRow("ranges a few bytes apart")
        << QByteArray("bytes=0-9,20-29") << 206 << QByteArray("bytes 0-29/70000") << 0;
    // The suffix means the last 100 bytes, 69900 to 69999, and the open range from 69950 lies
    // wholly inside it.
    QTest::newRow("suffix inside an open range")
        << QByteArray("bytes=-100,69950-") << 206 << QByteArray("bytes 69900-69999/70000") << 0;
    // The later range is asked for first, so this row also shows whether the parts come back in
    // file order.
    QTest::newRow("distant ranges stay parts")
        << QByteArray("bytes=50000-50009,0-9") << 206 << QByteArray() << 2;
    // The two ranges hold 40000 + 29800 = 69800 bytes and leave out just 200, so the whole file is
    // expected instead of two parts with headers of their own.
    QTest::newRow("parts that cost the whole file")
        << QByteArray("bytes=0-39999,40200-69999") << 200 << QByteArray() << 0;
}

void TestContentServerLimits::rangesCannotAmplify()
{
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(QByteArray, contentRange);
    QFETCH(int, parts);
    const auto reply = HttpTestClient::rawUntilEnd(
        _server.port(), getRequest("/app/2014/videos/clip.mp4", "Range: " + range + "\r\n"), 10000);
    QCOMPARE(reply.status, status);
    // The announced length is held against the bytes that really arrived. A missing header reads
    // as 0 and fails as well, since none of the rows has an empty body.
    QCOMPARE(reply.headers.value("content-length").toLongLong(), qint64(reply.body.size()));
    QCOMPARE(reply.headers.value("content-range"), contentRange);
    if (status == 200)
        QCOMPARE(reply.body, kClip);
    if (!contentRange.isEmpty()) {
        // Dropping the 6 characters of "bytes " from bytes 0-29/70000 and cutting at the slash
        // leaves 0-29. Both ends are inclusive, so the length is 29 - 0 + 1 = 30.
        const QList<QByteArray> span = contentRange.mid(6).split('/').first().split('-');
        QCOMPARE(reply.body, kClip.mid(span[0].toInt(), span[1].toInt() - span[0].toInt() + 1));
    }
    if (parts > 0) {
        QVERIFY(reply.headers.value("content-type").startsWith("multipart/byteranges"));
        QCOMPARE(int(reply.body.count("Content-Range: bytes ")), parts);
        // Ascending order: the first part is the start of the file.
        QVERIFY(reply.body.indexOf("bytes 0-9/70000") < reply.body.indexOf("bytes 50000-50009"));
        // The headers alone would not show wrong content, so the ten bytes of the distant part are
        // compared with the clip too.
        QVERIFY(reply.body.contains(kClip.mid(50000, 10)));
    }
}

void TestContentServerLimits::tricklingClientsHoldNoThread()
{
    // Two request threads, and more clients than that which trickle their request heads
    // or keep an idle connection; the deadline is far off. Others must still be served.
    ContentServerProcess server;
    // A server of its own is needed for the second thread and the long deadline. With 120 seconds
    // to go, the tricklers cannot be freed by a time-out while the downloads run.
    QVERIFY(server.start(_dir.path(), {"--threads", "2", "--request-timeout", "120", "--quiet"}));
    std::vector<std::unique_ptr<QTcpSocket>> tricklers;
    for (int i = 0; i < 6; ++i) {
        auto socket = connectFrom("127.0.0.1", server.port());
        QVERIFY(socket);
        // The head stops inside a header value with no blank line, so each added letter only
        // lengthens the value and the request never becomes complete.
        socket->write("GET /metadata.json HTTP/1.1\r\nHost: x\r\nX-Slow: ");
        tricklers.push_back(std::move(socket));
    }
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 3; ++i) {
        auto socket = connectFrom("127.0.0.1", server.port());
        QVERIFY(socket);
        socket->write("GET /metadata.json HTTP/1.1\r\nHost: x\r\n\r\n");
        // The connection stays open after this reply, so reading ends by its Content-Length and
        // not by a close.
        QVERIFY(readReply(*socket).startsWith("HTTP/1.1 200"));
        idle.push_back(std::move(socket));
    }
    // The timer fires only while an event loop runs in this thread. It is declared after tricklers
    // and so destroyed before them, which matters because its lambda refers to those sockets.
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        for (auto &socket : tricklers)
            socket->write("a");
    });
    trickle.start(200);

    // If each trickling or idle connection held a thread, nine of them would compete for two and
    // these downloads would not be served.
    for (int i = 0; i < 3; ++i) {
        const auto reply = _http.get(server.baseUrl() + "/app/2014/videos/clip.mp4");
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, kClip);
    }
    // The trickling connections are still open: they were waiting, not dropped.
    for (auto &socket : tricklers)
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
}

void TestContentServerLimits::requestDeadline_data()
{
    QTest::addColumn<QByteArray>("start");  // sent at once
    QTest::addColumn<QByteArray>("logged"); // the request as the log names it

    QTest::newRow("head") << QByteArray("GET /metadata.json HTTP/1.1\r\nHost: x\r\nX-Slow: ")
                          << QByteArray("\"GET /metadata.json\" 408");
    // The body announces 100000 bytes and sends 5. The test adds at most 300 more, so it cannot
    // complete before the deadline.
    QTest::newRow("body") << QByteArray("POST /compareFilesController.php HTTP/1.1\r\nHost: x\r\n"
                                        "Content-Type: application/x-www-form-urlencoded\r\n"
                                        "Content-Length: 100000\r\n\r\ndata=")
                          << QByteArray("\"POST /compareFilesController.php\" 408");
}

void TestContentServerLimits::requestDeadline()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, logged);
    ContentServerProcess server;
    // The access log is read afterwards, so this server is started without --quiet.
    QVERIFY(server.start(_dir.path(), {"--request-timeout", "1"}));
    auto socket = connectFrom("127.0.0.1", server.port());
    QVERIFY(socket);
    // The port is noted while the socket is connected, because a closed QTcpSocket no longer
    // reports it and the log line is found by it.
    const quint16 clientPort = socket->localPort();
    socket->write(start);
    // A byte every 100 ms: never idle long enough for a read time-out, and 30 s away
    // from a complete request.
    QByteArray reply;
    for (int i = 0; i < 300 && socket->state() == QAbstractSocket::ConnectedState; ++i) {
        socket->write("a");
        // QTcpSocket buffers what is written, and this wait also sends it. It doubles as the pause
        // between two bytes.
        socket->waitForReadyRead(100);
        reply += socket->readAll();
    }
    // The loop ends as soon as the state changes, so bytes that came with the close may still be
    // in the buffer.
    reply += socket->readAll();
    QVERIFY2(reply.startsWith("HTTP/1.1 408"), reply.constData());
    QVERIFY(waitForClose(*socket, 10000));

    const QByteArray line = logLineOf(server, clientPort);
    QVERIFY2(line.contains(logged), line.constData());
    // The time the request really took: at least the deadline, far below the trickle.
    const double ms = loggedMilliseconds(line);
    // The lower bound lies a little under the one-second limit to leave room for timer and
    // rounding differences.
    QVERIFY2(ms >= 900 && ms < 20000, line.constData());
}

void TestContentServerLimits::idleConnectionsAreClosed_data()
{
    QTest::addColumn<QByteArray>("request"); // before the connection goes idle

    QTest::newRow("after a reply") << QByteArray("GET /metadata.json HTTP/1.1\r\nHost: x\r\n\r\n");
    // An empty request skips the exchange in the test, so the connection is idle from its first
    // moment.
    QTest::newRow("without a request") << QByteArray();
}

void TestContentServerLimits::idleConnectionsAreClosed()
{
    QFETCH(QByteArray, request);
    ContentServerProcess server;
    QVERIFY(server.start(_dir.path(), {"--idle-timeout", "1", "--quiet"}));
    auto socket = connectFrom("127.0.0.1", server.port());
    QVERIFY(socket);
    if (!request.isEmpty()) {
        socket->write(request);
        const QByteArray reply = readReply(*socket);
        QVERIFY(reply.startsWith("HTTP/1.1 200"));
        // The limit given on the command line must also be announced to the client, which can then
        // avoid reusing a connection about to be closed.
        QVERIFY(reply.contains("Keep-Alive: timeout=1"));
    }
    // Fifteen seconds for a limit of one leaves slack for a busy machine. The test proves that the
    // close comes, not that it is punctual.
    QVERIFY(waitForClose(*socket, 15000));
}

void TestContentServerLimits::connectionsPerAddress()
{
    ContentServerProcess server;
    QVERIFY(server.start(_dir.path(), {"--max-connections-per-address", "3"}));
    // Three keep-alive connections from one address, idle after a request each.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 3; ++i) {
        auto socket = connectFrom("127.0.0.1", server.port());
        QVERIFY(socket);
        socket->write("GET /metadata.json HTTP/1.1\r\nHost: x\r\n\r\n");
        // Waiting for each reply makes sure the server has taken this connection in before the
        // next one is opened, so the count is exactly three when the fourth arrives.
        QVERIFY(readReply(*socket).startsWith("HTTP/1.1 200"));
        held.push_back(std::move(socket));
    }
    // A fourth from that address is refused ...
    auto fourth = connectFrom("127.0.0.1", server.port());
    QVERIFY(fourth);
    const quint16 fourthPort = fourth->localPort();
    // Nothing has been written on this connection: the refusal must come without waiting for a
    // request.
    const QByteArray refused = readReply(*fourth);
    QVERIFY2(refused.startsWith("HTTP/1.1 503"), refused.constData());
    QVERIFY(waitForClose(*fourth, 10000));
    QVERIFY(logLineOf(server, fourthPort).contains(" 503 "));
    // ... while another address is served ...
    auto other = connectFrom("127.0.0.2", server.port());
    QVERIFY(other);
    other->write(getRequest("/metadata.json"));
    QVERIFY(readReply(*other).startsWith("HTTP/1.1 200"));
    // ... and the held connections still work.
    held[0]->write("GET /metadata.json HTTP/1.1\r\nHost: x\r\n\r\n");
    QVERIFY(readReply(*held[0]).startsWith("HTTP/1.1 200"));

    // A closed connection gives its place back.
    held.pop_back();
    QByteArray again;
    // The server learns of the close at a moment of its own, so early attempts may still meet 503.
    // Up to 50 attempts, each after a pause of 100 ms, allow for that, and each socket is gone
    // before the next one is opened.
    for (int attempt = 0; attempt < 50 && !again.startsWith("HTTP/1.1 200"); ++attempt) {
        QTest::qWait(100);
        auto socket = connectFrom("127.0.0.1", server.port());
        QVERIFY(socket);
        socket->write(getRequest("/metadata.json"));
        again = readReply(*socket);
    }
    QVERIFY2(again.startsWith("HTTP/1.1 200"), again.constData());
}

void TestContentServerLimits::pipelinedRequests()
{
    // Requests sent back to back in one write, then one more after the replies: each
    // is answered once, in order, on the same connection.
    auto socket = connectFrom("127.0.0.1", _server.port());
    QVERIFY(socket);
    socket->write("GET /metadata.json HTTP/1.1\r\nHost: x\r\n\r\n"
                  "GET /app/2014/photos/plain.jpg HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray replies;
    QDeadlineTimer deadline(10000);
    // readReply would stop at the length of the first reply, so this loop counts status lines
    // itself. It also waits for the ending, because the second status line can arrive before its
    // body.
    while (replies.count("HTTP/1.1 200") < 2 || !replies.endsWith("plain")) {
        QVERIFY(!deadline.hasExpired());
        socket->waitForReadyRead(100);
        replies += socket->readAll();
    }
    // Each text occurs in just one of the two bodies, so their positions show that the replies
    // came in the order of the requests.
    QVERIFY(replies.indexOf("major_version_required") < replies.indexOf("plain"));
    socket->write(getRequest("/app/2014/photos/plain.jpg"));
    const QByteArray last = readReply(*socket);
    QVERIFY(last.startsWith("HTTP/1.1 200"));
    QVERIFY(last.endsWith("plain"));
}

void TestContentServerLimits::unreadBodyEndsTheConnection_data()
{
    // The blank line is left out of the head, because the test still adds the Content-Length
    // before ending it.
    QTest::addColumn<QByteArray>("head"); // of a request refused before its body is read

    QTest::newRow("multipart comparison")
        << QByteArray("POST /compareFilesController.php HTTP/1.1\r\nHost: x\r\n"
                      "Content-Type: multipart/form-data; boundary=b\r\n");
    QTest::newRow("POST to another address")
        << QByteArray("POST /elsewhere HTTP/1.1\r\nHost: x\r\n"
                      "Content-Type: application/x-www-form-urlencoded\r\n");
}

void TestContentServerLimits::unreadBodyEndsTheConnection()
{
    // A body the server does not read must not be read as the next request: this one
    // holds a request of its own.
    QFETCH(QByteArray, head);
    // The inner request is complete, so a server that went on parsing after its refusal would find
    // it and answer it on the same connection.
    const QByteArray body = "--b\r\n\r\nGET /metadata.json HTTP/1.1\r\nHost: x\r\n\r\n--b--\r\n";
    const auto reply = HttpTestClient::rawUntilEnd(
        _server.port(),
        head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body, 10000);
    QVERIFY(reply.status == 400 || reply.status == 404);
    QCOMPARE(reply.headers.value("connection"), QByteArray("close"));
    QVERIFY(reply.end != HttpTestClient::End::Open);
    // A second reply on the connection would follow the first and show up here as a further status
    // line or as the metadata content.
    QVERIFY2(!reply.body.contains("HTTP/1.1") && !reply.body.contains("major_version"),
             reply.body.constData());
}

void TestContentServerLimits::refusedRequestsAreLogged_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("logged");

    // There is no target the log could name, so the row looks only for the closing quote and the
    // status.
    QTest::newRow("request line without a target")
        << QByteArray("GET\r\n\r\n") << QByteArray("\" 400 ");
    // The request line itself is short and valid, so the log must still name it although the head
    // as a whole is refused.
    QTest::newRow("head too large")
        << "GET /metadata.json HTTP/1.1\r\nX-Big: " + QByteArray(70000, 'b') + "\r\n\r\n"
        << QByteArray("\"GET /metadata.json\" 431 ");
}

void TestContentServerLimits::refusedRequestsAreLogged()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, logged);
    // A fresh server: a duration counted from some earlier request would show.
    ContentServerProcess server;
    QVERIFY(server.start(_dir.path()));
    auto socket = connectFrom("127.0.0.1", server.port());
    QVERIFY(socket);
    const quint16 clientPort = socket->localPort();
    socket->write(request);
    const QByteArray reply = readReply(*socket);
    QVERIFY2(reply.startsWith("HTTP/1.1 4"), reply.left(200).constData());
    const QByteArray line = logLineOf(server, clientPort);
    QVERIFY2(line.contains(logged), line.constData());
    const double ms = loggedMilliseconds(line);
    // The lower bound rejects the -1 of a line without a duration. Both requests are sent whole in
    // one go, so a time of ten seconds or more would not be theirs.
    QVERIFY2(ms >= 0 && ms < 10000, line.constData());
}

void TestContentServerLimits::comparisonsBeyondTheMemoryBudget()
{
    // Each comparison claims more than the whole budget: they must run one at a time,
    // and every one must still be answered in full.
    ContentServerProcess server;
    // The option counts megabytes, so the budget of 1 is the 1 << 20 bytes used in the check
    // below.
    QVERIFY(server.start(_dir.path(), {"--comparison-memory", "1", "--quiet"}));
    QJsonObject files;
    // None of these names exists in the tree, so the right answer tells the client to delete all
    // 4000.
    for (int i = 0; i < 4000; ++i)
        files.insert(QString("gone%1.jpg").arg(i), "2020-01-01 00:00:00");
    const QByteArray form = compareForm(QJsonObject{{"photos", files}});
    // This holds for a form of more than 131072 bytes. The 4000 entries have up to 37 characters
    // each, about 147,000 together before form encoding; with far fewer the check would fail and
    // the test would no longer reach the budget.
    QVERIFY(form.size() * 8 > (1 << 20));

    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < 4; ++i) {
        auto socket = connectFrom("127.0.0.1", server.port());
        QVERIFY(socket);
        socket->write("POST /compareFilesController.php HTTP/1.1\r\nHost: x\r\n"
                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                      QByteArray::number(form.size()) + "\r\nConnection: close\r\n\r\n" + form);
        clients.push_back(std::move(socket));
    }
    for (auto &socket : clients) {
        // The time is longer than the default because an answer may have to wait until the
        // comparisons ahead of it are done.
        const QByteArray reply = readReply(*socket, 30000);
        QVERIFY(reply.startsWith("HTTP/1.1 200"));
        const QJsonObject answer =
            QJsonDocument::fromJson(reply.mid(reply.indexOf("\r\n\r\n") + 4)).object();
        // The full count shows that waiting for memory did not shorten the answer.
        QCOMPARE(answer["delete"].toObject()["photos"].toArray().size(), 4000);
    }
}

// The guiless main creates a QCoreApplication, enough for sockets, timers and qWait, so the tests
// run without a display.
QTEST_GUILESS_MAIN(TestContentServerLimits)
#include "tst_contentserverlimits.moc"
