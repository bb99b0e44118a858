/*
 * Runs the real content server as a separate process and checks it from outside, through its
 * command line, its HTTP replies, its log and its exit status. One server without extra options
 * serves a small tree built at the start, and tests that need options start their own on the same
 * tree. Requests go through Qt's network stack where ordinary client behaviour is enough, and as
 * raw bytes where the exact request or the way the connection ends matters. Expected bodies are
 * generated again from the same size and seed as the files, so those numbers must agree across the
 * tests. The comparison tests expect exact lists, so a test that adds files to the shared tree has
 * to remove them.
 */
#include "server/contentserverprocess.h"
#include "server/contenttreefixture.h"
#include "server/httptestclient.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

// Lets the enum travel through a test data column, which stores its values as QVariant. The macro
// has to stand outside the unnamed namespace and before the first use in a column.
Q_DECLARE_METATYPE(HttpTestClient::End)

namespace {

// Local times, as the device writes them.
const QDateTime kBase(QDate(2020, 5, 1), QTime(10, 0, 30));

// Builds the JSON text a device sends. The inventory is not nested as an object: it is turned into
// JSON text first and put in as a string, so its quotes are escaped once more in the result and
// the server has to parse twice.
QByteArray compareData(const QJsonObject &values)
{
    QJsonObject data{
        {"action", "compare"},
        {"basepath", "/app/2014/"},
        {"values", QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact))}};
    return QJsonDocument(data).toJson(QJsonDocument::Compact);
}

// "folder/name" for every file listed under "update" (the database as "_database/name").
QStringList listedUpdates(const QJsonObject &reply)
{
    QStringList out;
    const QJsonObject update = reply.value("update").toObject();
    for (auto f = update.begin(); f != update.end(); ++f) {
        // A value that is not an object becomes an empty one here. The server sends an empty
        // string for "_database" when the database is current, and that adds nothing to the list.
        const QJsonObject files = f.value().toObject();
        for (auto it = files.begin(); it != files.end(); ++it)
            out << f.key() + "/" + it.key();
    }
    // Sorted so that tests can compare whole lists; the expected lists must be written in the same
    // order.
    out.sort();
    return out;
}

// The counterpart of listedUpdates(). Under "delete" each folder holds an array of plain names,
// not an object with members for each file.
QStringList listedDeletes(const QJsonObject &reply)
{
    QStringList out;
    const QJsonObject del = reply.value("delete").toObject();
    for (auto f = del.begin(); f != del.end(); ++f) {
        for (const QJsonValue &name : f.value().toArray())
            out << f.key() + "/" + name.toString();
    }
    out.sort();
    return out;
}

} // namespace

// Qt runs the slots in the order they are declared, on one shared tree and mostly one shared
// server. The rows of comparison() name each file the tree should hold, so a file left over from
// an earlier slot would make them fail.
class TestContentServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void commandLine_data();
    void commandLine();
    void helpAndVersionWithoutDisplay_data();
    void helpAndVersionWithoutDisplay();
    void metadata_data();
    void metadata();
    void files_data();
    void files();
    void rangeRequests_data();
    void rangeRequests();
    void conditionalRequests_data();
    void conditionalRequests();
    void tagFollowsContent();
    void pathsLeavingRoot_data();
    void pathsLeavingRoot();
    void comparison_data();
    void comparison();
    void comparisonMemberValues();
    void comparisonSeesChangesAtOnce();
    void badComparisons_data();
    void badComparisons();
    void oversizedBody();
    void survivesGarbage_data();
    void survivesGarbage();
    void stopLetsRepliesFinish();
    void manyClientsAtOnce();
    void accessLog();
    void faults_data();
    void faults();
    void stallDelaysOnlyMatchingReplies();
    void stopEndsStalls();
    void resumeThroughResets();
    void restartOnSamePort();

private:
    // Declared before the server, so it is destroyed after it: the folder is still there while the
    // server is being stopped.
    QTemporaryDir _dir;
    // Created in initTestCase(), once the temporary folder is known to be valid.
    std::unique_ptr<ContentTreeFixture> _tree;
    // Runs without extra options for the whole test. Tests that need faults, limits or a stop of
    // their own start a local server instead, so that this one stays usable for the next slot.
    ContentServerProcess _server;
    // Shared by the tests, so connections may be kept alive and used again from one request to the
    // next.
    HttpTestClient _http;
};

void TestContentServer::initTestCase()
{
    // Checked first, so that a server that was not built shows up here and not as a failed start.
    QVERIFY(QFileInfo(ContentServerProcess::binaryPath()).isExecutable());
    QVERIFY(_dir.isValid());
    _tree = std::make_unique<ContentTreeFixture>(_dir.path());
    // Size and seed together define the content. Other tests call bytes() with the same pair to
    // get what they expect, for example 70000 and 3 for the clip or 4096 and 4 for the database.
    QVERIFY(_tree->write("photos/old.jpg", ContentTreeFixture::bytes(3000, 1), kBase));
    QVERIFY(_tree->write("photos/new.jpg", ContentTreeFixture::bytes(5000, 2), kBase.addDays(10)));
    QVERIFY(_tree->write("videos/clip.mp4", ContentTreeFixture::bytes(70000, 3), kBase));
    QVERIFY(_tree->write("documents/plan.pdf", "%PDF-1.4 plan", kBase));
    QVERIFY(_tree->write("documents/empty.txt", "", kBase));
    // The leading dot makes this a hidden file. It must be neither served nor offered in a
    // comparison.
    QVERIFY(_tree->write("documents/.draft.pdf", "hidden", kBase));
    // Checks that names outside ASCII survive percent-encoding in addresses and the JSON of the
    // comparison.
    QVERIFY(_tree->write(QString::fromUtf8("spielplätze/grün.jpg"), "gruen", kBase));
    QVERIFY(_tree->write("_database/orv-db.db", ContentTreeFixture::bytes(4096, 4), kBase));
    QVERIFY(_server.start(_dir.path()));
}

void TestContentServer::cleanupTestCase()
{
    _server.stop();
}

// Each row gives the arguments, the exit status and a piece of text that must appear. Apart from
// the help row they expect status 2, the status for bad usage.
void TestContentServer::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");

    QTest::newRow("help states the rule")
        << QStringList{"--help"} << 0 << "older than the file's modification time";
    QTest::newRow("no root") << QStringList{"--port", "0"} << 2 << "--root";
    QTest::newRow("root without content")
        << QStringList{"--root", "/nonexistent-corvella", "--port", "0"} << 2
        << "no content folder";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << "unknown argument";
    QTest::newRow("bad port") << QStringList{"--root", ".", "--port", "70000"} << 2 << "--port";
    QTest::newRow("flag without a value")
        << QStringList{"--root", ".", "--fault-truncate"} << 2 << "--fault-truncate needs a value";
    QTest::newRow("switch with a value")
        << QStringList{"--root", ".", "--fault-garbage-json=1"} << 2 << "takes no value";

    // Bad fault values are refused before anything is served.
    const auto fault = [](const char *flag, const char *value) {
        // Root and port are valid here, so the fault option is the one thing left to refuse.
        return QStringList{"--root", ".", "--port", "0", flag, value};
    };
    QTest::newRow("fault status without a glob")
        << fault("--fault-status", "500") << 2 << "--fault-status takes CODE:GLOB";
    QTest::newRow("fault status that is not a number")
        << fault("--fault-status", "oops:/x") << 2 << "CODE is not a number";
    // An interim status such as 100 does not end an exchange, so a client would go on waiting for
    // the real reply.
    QTest::newRow("fault status below 200")
        << fault("--fault-status", "100:/x") << 2 << "CODE must be an HTTP status";
    // A 304 reply has no body by the rules of HTTP, so it cannot carry the page that a status
    // fault sends.
    QTest::newRow("fault status without a body")
        << fault("--fault-status", "304:/x") << 2 << "CODE must be an HTTP status";
    QTest::newRow("fault status above 599")
        << fault("--fault-status", "600:/x") << 2 << "CODE must be an HTTP status";
    // The value starts with a dash. It must be read as the value of the flag and refused as a
    // number, not taken for another option.
    QTest::newRow("fault reset with a negative count")
        << fault("--fault-reset-after", "-1:/x") << 2 << "--fault-reset-after: BYTES must be";
    QTest::newRow("fault truncate with a unit")
        << fault("--fault-truncate", "10k:/x") << 2 << "BYTES is not a number";
    QTest::newRow("fault truncate with an empty glob")
        << fault("--fault-truncate", "10:") << 2 << "GLOB must match request paths";
    // Request paths start with a slash, so this pattern could never match. A leading star is a
    // different matter: faults_data() uses "*.mp4" and expects it to work.
    QTest::newRow("fault glob without the leading slash")
        << fault("--fault-status", "500:app/2014/*") << 2 << "GLOB must match request paths";
    // One more than the limit. stopEndsStalls() uses 600000 itself, so both sides of the bound are
    // covered.
    QTest::newRow("fault stall too long")
        << fault("--fault-stall", "600001:/x") << 2 << "--fault-stall: MS must be from 0 to 600000";
    QTest::newRow("fault stall without a number")
        << fault("--fault-stall", ":/x") << 2 << "MS is not a number";
    QTest::newRow("unknown fault") << fault("--fault-explode", "1:/x") << 2 << "unknown argument";
}

void TestContentServer::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QProcess process;
    process.start(ContentServerProcess::binaryPath(), args);
    // This also fails if the server accepts the bad arguments and starts serving, since it would
    // then not end within 10 seconds.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), exitCode);
    // Both streams are joined because the help goes to standard output, while a row does not say
    // where its error message is written.
    const QString all =
        QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    QVERIFY2(all.contains(output), qPrintable(all));
}

void TestContentServer::helpAndVersionWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("output"); // each must appear on standard output

    // The version macro is a string literal, so the three pieces join into one text including the
    // line break. For this row the test demands the whole output, not just a part.
    QTest::newRow("version") << QStringList{"--version"}
                             << QStringList{"corvella-content-server " CORVELLA_PROJECT_VERSION
                                            "\n"};
    QTest::newRow("help") << QStringList{"--help"}
                          << QStringList{"Usage: corvella-content-server",
                                         "--fault-status CODE:GLOB",
                                         "--fault-reset-after BYTES:GLOB",
                                         "--fault-stall MS:GLOB",
                                         "--fault-truncate BYTES:GLOB",
                                         "--fault-garbage-json",
                                         "Exit status: 0",
                                         "2 for bad usage",
                                         "(default 8642)",
                                         "If-None-Match",
                                         "If-Range"};
    QTest::newRow("short help") << QStringList{"-h"} << QStringList{"Usage:"};
    // The help request is enough by itself: no root is given, and the exit status must still be 0.
    QTest::newRow("help before a bad option")
        << QStringList{"--help", "--port", "1"} << QStringList{"Usage:"};
}

void TestContentServer::helpAndVersionWithoutDisplay()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, output);
    // Without these variables a program that needs a window system could not start. The server has
    // to work on a machine that has no display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(ContentServerProcess::binaryPath(), args);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // Warnings count as failures too, for instance from a library that looks for a display.
    QCOMPARE(process.readAllStandardError(), QByteArray());
    if (args == QStringList{"--version"})
        QCOMPARE(out, output.first());
    for (const QString &expected : output)
        QVERIFY2(out.contains(expected), qPrintable(expected));
}

void TestContentServer::metadata_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("required");
    QTest::newRow("default") << QStringList{} << 1;
    QTest::newRow("major version 2") << QStringList{"--major-version-required", "2"} << 2;
}

void TestContentServer::metadata()
{
    QFETCH(QStringList, args);
    QFETCH(int, required);
    // The required version is fixed by the arguments at start, so each row needs a server of its
    // own.
    ContentServerProcess server;
    QVERIFY(server.start(_dir.path(), args));
    const auto reply = _http.get(server.baseUrl() + "/metadata.json");
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.headers.value("content-type").startsWith("application/json"));
    const QJsonObject meta =
        QJsonDocument::fromJson(reply.body).object().value("metadata").toObject();
    // The default of -1 keeps a missing or wrongly typed member from passing as a number.
    QCOMPARE(meta.value("major_version_required").toInt(-1), required);
}

void TestContentServer::files_data()
{
    // The same path is used for the address and, below the temporary folder, for the file on disk.
    // This works because the server's addresses mirror the tree from "/app/2014/" on.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("picture") << "/app/2014/photos/old.jpg" << 200 << QByteArray("image/jpeg");
    QTest::newRow("video") << "/app/2014/videos/clip.mp4" << 200 << QByteArray("video/mp4");
    QTest::newRow("document") << "/app/2014/documents/plan.pdf" << 200
                              << QByteArray("application/pdf");
    QTest::newRow("database") << "/app/2014/_database/orv-db.db" << 200
                              << QByteArray("application/vnd.sqlite3");
    QTest::newRow("empty file") << "/app/2014/documents/empty.txt" << 200
                                << QByteArray("text/plain");
    QTest::newRow("non-ASCII name")
        << QString::fromUtf8("/app/2014/spielplätze/grün.jpg") << 200 << QByteArray("image/jpeg");
    QTest::newRow("missing file") << "/app/2014/photos/none.jpg" << 404 << QByteArray();
    QTest::newRow("missing folder") << "/app/2014/nothing/none.jpg" << 404 << QByteArray();
    // Folders are not listed. Asking for one gives the same 404 as a name that does not exist.
    QTest::newRow("a folder") << "/app/2014/photos" << 404 << QByteArray();
    QTest::newRow("the content root") << "/app/2014/" << 404 << QByteArray();
    // The file does exist on disk, so the 404 shows that hidden names are held back and not just
    // missing.
    QTest::newRow("hidden file") << "/app/2014/documents/.draft.pdf" << 404 << QByteArray();
    QTest::newRow("outside the content tree") << "/index.html" << 404 << QByteArray();
}

void TestContentServer::files()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    const auto reply = _http.get(_server.baseUrl() + path);
    QCOMPARE(reply.status, status);
    if (status != 200) {
        QVERIFY(!reply.body.isEmpty()); // a short message, not an empty error
        return;
    }
    QFile file(_dir.path() + path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray expected = file.readAll();
    QCOMPARE(reply.body, expected);
    QCOMPARE(reply.headers.value("content-length").toLongLong(), qint64(expected.size()));
    // Compares the start of the header so that an addition such as a character set after
    // text/plain is accepted.
    QVERIFY2(reply.headers.value("content-type").startsWith(type),
             reply.headers.value("content-type"));
}

void TestContentServer::rangeRequests_data()
{
    // The rows use the clip of 70000 bytes, whose last offset is 69999. Both ends of a range are
    // included, so 1000-1999 means 1000 bytes.
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentRange");
    QTest::addColumn<int>("from"); // the bytes expected: from .. from + length
    QTest::addColumn<int>("length");

    QTest::newRow("inside the file") << QByteArray("bytes=1000-1999") << 206
                                     << QByteArray("bytes 1000-1999/70000") << 1000 << 1000;
    QTest::newRow("open end") << QByteArray("bytes=69000-") << 206
                              << QByteArray("bytes 69000-69999/70000") << 69000 << 1000;
    // An end beyond the file is cut to its last byte and is no error: 60000 to 69999 gives 10000
    // bytes.
    QTest::newRow("end past the file") << QByteArray("bytes=60000-99999999") << 206
                                       << QByteArray("bytes 60000-69999/70000") << 60000 << 10000;
    // A suffix counts from the end: the last 500 of 70000 bytes start at 69500. One longer than
    // the file, as in the next row, gives the whole file, still as a 206.
    QTest::newRow("suffix") << QByteArray("bytes=-500") << 206
                            << QByteArray("bytes 69500-69999/70000") << 69500 << 500;
    QTest::newRow("suffix longer than the file")
        << QByteArray("bytes=-99999") << 206 << QByteArray("bytes 0-69999/70000") << 0 << 70000;
    QTest::newRow("start at the end")
        << QByteArray("bytes=70000-") << 416 << QByteArray("bytes */70000") << 0 << 0;
    QTest::newRow("start past the end")
        << QByteArray("bytes=99999999-") << 416 << QByteArray("bytes */70000") << 0 << 0;
    // The last zero bytes are no range at all, so this is answered like a start past the end.
    QTest::newRow("empty suffix") << QByteArray("bytes=-0") << 416 << QByteArray("bytes */70000")
                                  << 0 << 0;
}

void TestContentServer::rangeRequests()
{
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(QByteArray, contentRange);
    QFETCH(int, from);
    QFETCH(int, length);
    const auto reply = HttpTestClient::raw(
        _server.port(), "GET /app/2014/videos/clip.mp4 HTTP/1.1\r\nHost: x\r\nRange: " + range +
                            "\r\nConnection: close\r\n\r\n");
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.headers.value("content-range"), contentRange);
    // The length announced is the length sent.
    QCOMPARE(reply.headers.value("content-length").toLongLong(), qint64(reply.body.size()));
    // For a 416 the body is a message and not part of the file, so the from and length of those
    // rows are not used.
    if (status == 206)
        QCOMPARE(reply.body, ContentTreeFixture::bytes(70000, 3).mid(from, length));
}

void TestContentServer::conditionalRequests_data()
{
    // The rows leave out the protocol version, Host and Connection, which conditionalRequests()
    // adds. Each line must end with a line break, including the last.
    QTest::addColumn<QByteArray>("request"); // method, path and extra header lines
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("from");   // the body expected: from .. from + length
    QTest::addColumn<int>("length"); // -1: no file bytes

    const QByteArray clip = ContentTreeFixture::bytes(70000, 3);
    // The tag is the SHA-256 of the content in hexadecimal between double quotes, 66 characters in
    // all. The quotes belong to the tag.
    const QByteArray tag =
        '"' + QCryptographicHash::hash(clip, QCryptographicHash::Sha256).toHex() + '"';
    const QByteArray get = "GET /app/2014/videos/clip.mp4\r\n";
    const QByteArray head = "HEAD /app/2014/videos/clip.mp4\r\n";

    QTest::newRow("GET carries the tag") << get << 200 << 0 << 70000;
    QTest::newRow("HEAD carries the tag") << head << 200 << 0 << -1;
    QTest::newRow("If-None-Match with the tag") << get + "If-None-Match: " + tag + "\r\n"
                                                << 304 << 0 << -1;
    QTest::newRow("If-None-Match with the tag, HEAD") << head + "If-None-Match: " + tag + "\r\n"
                                                      << 304 << 0 << -1;
    // If-None-Match uses the weak comparison of HTTP, in which the W/ prefix is ignored. A cached
    // copy is therefore still recognised.
    QTest::newRow("If-None-Match with the weak form") << get + "If-None-Match: W/" + tag + "\r\n"
                                                      << 304 << 0 << -1;
    // The first tag contains a comma inside its quotes and there is stray space before another
    // comma. Splitting the header at each comma would break the list.
    QTest::newRow("If-None-Match list holding the tag")
        << get + "If-None-Match: \"a,b\", W/\"0123\" ," + tag + "\r\n"
        << 304 << 0 << -1;
    QTest::newRow("If-None-Match star") << get + "If-None-Match: *\r\n" << 304 << 0 << -1;
    QTest::newRow("If-None-Match with another tag")
        << get + "If-None-Match: \"0123\", W/\"4567\"\r\n"
        << 200 << 0 << 70000;
    // Without quotes this is not a valid tag. It must not match, and the client gets the whole
    // file instead of an error.
    QTest::newRow("If-None-Match with the tag unquoted")
        << get + "If-None-Match: " + tag.mid(1, tag.size() - 2) + "\r\n"
        << 200 << 0 << 70000;
    // The star matches any existing file. With no file there is nothing to match, so the answer is
    // 404 and not 304.
    QTest::newRow("If-None-Match star on a missing file")
        << QByteArray("GET /app/2014/videos/none.mp4\r\nIf-None-Match: *\r\n") << 404 << 0 << -1;
    // The client already has the content, so the range is not looked at. Answering 206 here would
    // send bytes for nothing.
    QTest::newRow("If-None-Match comes before Range")
        << get + "If-None-Match: " + tag + "\r\nRange: bytes=0-9\r\n"
        << 304 << 0 << -1;
    QTest::newRow("Range with the tag in If-Range")
        << get + "Range: bytes=1000-1999\r\nIf-Range: " + tag + "\r\n"
        << 206 << 1000 << 1000;
    QTest::newRow("Range with another tag in If-Range")
        << get + "Range: bytes=1000-1999\r\nIf-Range: \"0123\"\r\n"
        << 200 << 0 << 70000;
    // If-Range uses the strong comparison, unlike If-None-Match. A weak tag does not promise
    // identical bytes, so joining parts under it could mix two versions; the whole file is sent
    // instead.
    QTest::newRow("Range with the weak form in If-Range")
        << get + "Range: bytes=1000-1999\r\nIf-Range: W/" + tag + "\r\n"
        << 200 << 0 << 70000;
    // The server's tags come from the content. A date such as this one does not count as a match,
    // so the range is dropped.
    QTest::newRow("Range with a date in If-Range")
        << get + "Range: bytes=1000-1999\r\nIf-Range: Wed, 21 Oct 2015 07:28:00 GMT\r\n"
        << 200 << 0 << 70000;
    QTest::newRow("If-Range without Range") << get + "If-Range: \"0123\"\r\n" << 200 << 0 << 70000;
    // The tag matches, so the range applies and is then found to lie past the end. In the next row
    // the tag does not match, the range is ignored, and the same numbers give a plain 200.
    QTest::newRow("unsatisfiable Range with the tag")
        << get + "Range: bytes=99999999-\r\nIf-Range: " + tag + "\r\n"
        << 416 << 0 << -1;
    QTest::newRow("unsatisfiable Range with another tag")
        << get + "Range: bytes=99999999-\r\nIf-Range: \"0123\"\r\n"
        << 200 << 0 << 70000;
}

void TestContentServer::conditionalRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(int, from);
    QFETCH(int, length);
    const QByteArray clip = ContentTreeFixture::bytes(70000, 3);
    const QByteArray tag =
        '"' + QCryptographicHash::hash(clip, QCryptographicHash::Sha256).toHex() + '"';
    const int space = request.indexOf(' ');
    const int lineEnd = request.indexOf("\r\n");
    // Puts the missing parts in place. "GET /x" followed by header lines becomes "GET /x
    // HTTP/1.1", then Host, then those lines, then Connection: close and the empty line that ends
    // the request.
    const QByteArray full = request.left(lineEnd) + " HTTP/1.1\r\nHost: x\r\n" +
                            request.mid(lineEnd + 2) + "Connection: close\r\n\r\n";
    const bool head = request.left(space) == "HEAD";
    const auto reply = HttpTestClient::rawUntilEnd(_server.port(), full);
    QCOMPARE(reply.status, status);
    // The connection must end in order and not by a reset, also after replies that have no body.
    QCOMPARE(reply.end, HttpTestClient::End::Closed);
    // A 304 has to carry the tag as well. The 404 and 416 rows are left out of this check.
    if (status == 200 || status == 206 || status == 304)
        QCOMPARE(reply.headers.value("etag"), tag);
    if (length < 0) {
        // HEAD and 304 send headers alone, with the length the whole file would have. A client
        // must not wait for those 70000 bytes.
        if (head || status == 304) {
            QCOMPARE(reply.body.size(), 0);
            // The length a whole reply has.
            QCOMPARE(reply.headers.value("content-length").toLongLong(), 70000);
        } else {
            QVERIFY(!reply.body.isEmpty()); // a short message
        }
        return;
    }
    QCOMPARE(reply.headers.value("content-length").toLongLong(), qint64(length));
    QCOMPARE(reply.body, clip.mid(from, length));
    // The last offset is included, so it is from + length - 1: 1000 + 1000 - 1 = 1999.
    if (status == 206)
        QCOMPARE(reply.headers.value("content-range"),
                 QByteArray("bytes %1-%2/70000")
                     .replace("%1", QByteArray::number(from))
                     .replace("%2", QByteArray::number(from + length - 1)));
}

void TestContentServer::tagFollowsContent()
{
    // A file rewritten in place with the same size and its old modification time set
    // back, the hardest change to see: its tag must follow its bytes.
    const QString relative = "documents/revised.pdf";
    // This and the second version have the same size and differ in the seed, so size and date
    // cannot tell them apart.
    const QByteArray first = ContentTreeFixture::bytes(20000, 11);
    QVERIFY(_tree->write(relative, first, kBase));
    const QString url = _server.baseUrl() + "/app/2014/" + relative;
    const auto before = _http.get(url);
    QCOMPARE(before.status, 200);
    const QByteArray oldTag = before.headers.value("etag");
    QCOMPARE(oldTag,
             '"' + QCryptographicHash::hash(first, QCryptographicHash::Sha256).toHex() + '"');

    // The comparison lists the digest the tag is made of.
    const auto listing = _http.post(_server.baseUrl() + "/compareFilesController.php",
                                    HttpTestClient::formWithData(compareData({})));
    const QJsonObject member = QJsonDocument::fromJson(listing.body)
                                   .object()
                                   .value("update")
                                   .toObject()
                                   .value("documents")
                                   .toObject()
                                   .value("revised.pdf")
                                   .toObject();
    // The listing gives the bare digest and the header gives it in quotes. A client can thus form
    // the tag of a file from the comparison alone.
    QCOMPARE('"' + member.value("sha256").toString().toLatin1() + '"', oldTag);

    const QByteArray second = ContentTreeFixture::bytes(20000, 12);
    {
        // ReadWrite opens the file without emptying it, so the bytes are replaced in place. The
        // block closes the file before the date is set back; a write flushed later would change
        // the date again.
        QFile file(_tree->pathOf(relative));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(second), qint64(second.size()));
    }
    QVERIFY(_tree->setModified(relative, kBase));

    // If the server kept a digest by size and date, it would answer 304 here and the client would
    // stay on the old content.
    const auto unchanged = _http.get(url, {{"If-None-Match", oldTag}});
    QCOMPARE(unchanged.status, 200);
    QCOMPARE(unchanged.body, second);
    const QByteArray newTag = unchanged.headers.value("etag");
    QCOMPARE(newTag,
             '"' + QCryptographicHash::hash(second, QCryptographicHash::Sha256).toHex() + '"');

    // A resume under the old tag gets the whole new file, never a splice of both.
    const auto resumed = _http.get(url, {{"Range", "bytes=10000-"}, {"If-Range", oldTag}});
    // A 206 would be wrong here: the client holds the first 10000 bytes of the old version and
    // would append the rest of the new one.
    QCOMPARE(resumed.status, 200);
    QCOMPARE(resumed.body, second);
    const auto current = _http.get(url, {{"Range", "bytes=10000-"}, {"If-Range", newTag}});
    QCOMPARE(current.status, 206);
    QCOMPARE(current.body, second.mid(10000));
    // The counterpart of the request with the old tag: the tag of the new content must be
    // recognised from now on.
    const auto notModified = _http.get(url, {{"If-None-Match", newTag}});
    QCOMPARE(notModified.status, 304);
    QCOMPARE(notModified.body, QByteArray());
    // The kept-alive connection stays in step after a reply without a body.
    QCOMPARE(_http.get(url).body, second);
    // comparison() runs later and expects exact lists, so the extra file has to go.
    QVERIFY(QFile::remove(_tree->pathOf(relative)));
}

// Every row expects status 400, not 404: such a path is refused as malformed before it is looked
// up.
void TestContentServer::pathsLeavingRoot_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("dot-dot") << QByteArray("/app/2014/../../etc/passwd");
    QTest::newRow("dot-dot inside a folder") << QByteArray("/app/2014/photos/../../../etc/passwd");
    QTest::newRow("encoded dot-dot") << QByteArray("/app/2014/%2e%2e/%2e%2e/etc/passwd");
    // The slashes and dots appear only after decoding, so a check on the raw text alone would miss
    // them.
    QTest::newRow("encoded slashes") << QByteArray("/app/2014/photos/..%2f..%2f..%2fetc%2fpasswd");
    QTest::newRow("empty segment") << QByteArray("/app/2014//etc/passwd");
    QTest::newRow("backslash") << QByteArray("/app/2014/photos/..%5c..%5cetc");
    // In a C string the path would end at the NUL byte and name old.jpg, a file that exists.
    QTest::newRow("NUL byte") << QByteArray("/app/2014/photos/old.jpg%00.png");
    // Tidied up, this would be the address of an existing picture. It is refused all the same,
    // because the rule looks at the segments and not at where the path ends up.
    QTest::newRow("dot-dot before the prefix") << QByteArray("/../app/2014/photos/old.jpg");
}

void TestContentServer::pathsLeavingRoot()
{
    QFETCH(QByteArray, target);
    const auto reply = HttpTestClient::rawGet(_server.port(), target);
    QCOMPARE(reply.status, 400);
    QVERIFY(!reply.body.contains("root:")); // nothing of /etc/passwd
}

void TestContentServer::comparison_data()
{
    QTest::addColumn<QJsonObject>("values");
    QTest::addColumn<QStringList>("update");
    QTest::addColumn<QStringList>("remove");

    // The zeros are literal text in the format. The file is dated 10:00:30 and the device reports
    // 10:00:00, so the server's copy looks 30 seconds newer although it is the same. Such a file
    // must not be offered again.
    const QString same = kBase.toString("yyyy-MM-dd HH:mm:00"); // the device drops seconds
    // One full minute earlier, 09:59:30, which is enough to count as older even when seconds are
    // dropped.
    const QString older = kBase.addSecs(-60).toString("yyyy-MM-dd HH:mm:ss");
    const QString newer = kBase.addDays(30).toString("yyyy-MM-dd HH:mm:ss");
    // The inventory of a device that has everything. The rows change one entry of it, so each
    // difference in the reply has one cause. The hidden draft is left out because a device never
    // receives it.
    const QJsonObject current{
        {"photos", QJsonObject{{"old.jpg", same},
                               {"new.jpg", kBase.addDays(10).toString("yyyy-MM-dd HH:mm:00")}}},
        {"videos", QJsonObject{{"clip.mp4", same}}},
        {"documents", QJsonObject{{"plan.pdf", same}, {"empty.txt", same}}},
        {"_database", QJsonObject{{"orv-db.db", same}}},
        {QString::fromUtf8("spielplätze"), QJsonObject{{QString::fromUtf8("grün.jpg"), same}}}};
    const auto with = [&current](const QString &folder, const QString &file,
                                 const QJsonValue &date) {
        // QJsonObject works by value, so the changed folder has to be put back into the copy. An
        // undefined date removes the file from the inventory instead of adding it.
        QJsonObject values = current;
        QJsonObject files = values.value(folder).toObject();
        if (date.isUndefined())
            files.remove(file);
        else
            files.insert(file, date);
        values.insert(folder, files);
        return values;
    };

    QTest::newRow("device up to date") << current << QStringList{} << QStringList{};
    // An empty inventory must bring each visible file, and the list is in the order
    // listedUpdates() sorts it.
    QTest::newRow("empty inventory")
        << QJsonObject{}
        << QStringList{"_database/orv-db.db", "documents/empty.txt",
                       "documents/plan.pdf",  "photos/new.jpg",
                       "photos/old.jpg",      QString::fromUtf8("spielplätze/grün.jpg"),
                       "videos/clip.mp4"}
        << QStringList{};
    QTest::newRow("new file on the server") << with("photos", "new.jpg", QJsonValue::Undefined)
                                            << QStringList{"photos/new.jpg"} << QStringList{};
    QTest::newRow("older device file")
        << with("videos", "clip.mp4", older) << QStringList{"videos/clip.mp4"} << QStringList{};
    // Only an older device file is replaced. One with a later date stays, even though the dates
    // differ.
    QTest::newRow("newer device file")
        << with("videos", "clip.mp4", newer) << QStringList{} << QStringList{};
    QTest::newRow("file only on the device")
        << with("photos", "gone.jpg", same) << QStringList{} << QStringList{"photos/gone.jpg"};
    // The lambda is called on the spot, since this row adds a whole folder and with() changes a
    // single file. The reply must name each file of the folder.
    QTest::newRow("folder only on the device") << [&] {
        QJsonObject v = current;
        v.insert("retired", QJsonObject{{"a.png", same}, {"b.png", same}});
        return v;
    }() << QStringList{} << QStringList{"retired/a.png", "retired/b.png"};
    QTest::newRow("older non-ASCII file")
        << with(QString::fromUtf8("spielplätze"), QString::fromUtf8("grün.jpg"), older)
        << QStringList{QString::fromUtf8("spielplätze/grün.jpg")} << QStringList{};
    QTest::newRow("older database") << with("_database", "orv-db.db", older)
                                    << QStringList{"_database/orv-db.db"} << QStringList{};
    // The database folder is an exception to the delete rule: a file there that the server does
    // not know is left on the device. The same case in "photos" leads to a delete.
    QTest::newRow("database file only on the device is kept")
        << with("_database", "old-db.db", same) << QStringList{} << QStringList{};
    // A date that cannot be read leads to a fresh download and not to an error, so one bad entry
    // does not stop the update.
    QTest::newRow("unreadable date counts as older")
        << with("documents", "plan.pdf", "yesterday") << QStringList{"documents/plan.pdf"}
        << QStringList{};
    QTest::newRow("date that is not text counts as older")
        << with("documents", "plan.pdf", 12345) << QStringList{"documents/plan.pdf"}
        << QStringList{};
    // Gives "05/01/20 10:00". It must be read with the month first and in the year 2020; any other
    // reading would make the file look older or leave the date unreadable.
    QTest::newRow("month-first date of the first run")
        << with("documents", "plan.pdf", kBase.toString("MM/dd/yy HH:mm")) << QStringList{}
        << QStringList{};
    QTest::newRow("date without seconds")
        << with("documents", "plan.pdf", kBase.toString("yyyy-MM-dd HH:mm")) << QStringList{}
        << QStringList{};
    // The entry is not in the inventory anyway, so this sends the unchanged one. The draft lies on
    // the server and must still not appear as a new file.
    QTest::newRow("hidden server file is not offered")
        << with("documents", ".draft.pdf", QJsonValue::Undefined) << QStringList{} << QStringList{};
}

void TestContentServer::comparison()
{
    QFETCH(QJsonObject, values);
    QFETCH(QStringList, update);
    QFETCH(QStringList, remove);

    const auto reply = _http.post(_server.baseUrl() + "/compareFilesController.php",
                                  HttpTestClient::formWithData(compareData(values)));
    QCOMPARE(reply.status, 200);
    QJsonParseError error{};
    const QJsonObject json = QJsonDocument::fromJson(reply.body, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);

    QCOMPARE(listedUpdates(json), update);
    QCOMPARE(listedDeletes(json), remove);
    // When the database is current, "_database" is still present and holds an empty string instead
    // of an object. The row with an older database takes the other form.
    if (!update.contains("_database/orv-db.db")) {
        QVERIFY(json.value("update").toObject().value("_database").isString());
        QCOMPARE(json.value("update").toObject().value("_database").toString(), QString());
    }
    // The announced size is the sum of the files offered. For the empty inventory this is 4096 + 0
    // + 13 + 5000 + 3000 + 5 + 70000 = 82114 bytes in 7 files.
    qint64 size = 0;
    for (const QString &listed : update)
        size += QFileInfo(_tree->pathOf(listed)).size();
    QCOMPARE(json.value("size").toInteger(-1), size);
    QCOMPARE(json.value("filecount").toInteger(-1), qint64(update.size()));
}

void TestContentServer::comparisonMemberValues()
{
    const auto reply = _http.post(_server.baseUrl() + "/compareFilesController.php",
                                  HttpTestClient::formWithData(compareData({})));
    QCOMPARE(reply.status, 200);
    const QJsonObject update =
        QJsonDocument::fromJson(reply.body).object().value("update").toObject();
    // Covers a large file, the database and an empty file. The empty one must still have a size of
    // 0 and a digest, namely that of no bytes.
    for (const QString relative :
         {"videos/clip.mp4", "_database/orv-db.db", "documents/empty.txt"}) {
        QFile file(_tree->pathOf(relative));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The part before the first slash is the folder and the rest is the file name, which is
        // how the reply nests them.
        const QJsonObject member = update.value(relative.section('/', 0, 0))
                                       .toObject()
                                       .value(relative.section('/', 1))
                                       .toObject();
        // With -1 as the default, a missing size cannot pass for the 0 of the empty file.
        QCOMPARE(member.value("size").toInteger(-1), qint64(bytes.size()));
        QCOMPARE(member.value("sha256").toString().toLatin1(),
                 QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
}

void TestContentServer::comparisonSeesChangesAtOnce()
{
    // A file replaced in place on the server, between two comparisons.
    QVERIFY(_tree->write("documents/notes.txt", "first", kBase));
    // The inventory names a single file, so the others in the tree are offered each time. The
    // checks therefore look for one entry and not for an exact list.
    const QJsonObject values{
        {"documents", QJsonObject{{"notes.txt", kBase.toString("yyyy-MM-dd HH:mm:00")}}}};
    auto reply = _http.post(_server.baseUrl() + "/compareFilesController.php",
                            HttpTestClient::formWithData(compareData(values)));
    QVERIFY(!listedUpdates(QJsonDocument::fromJson(reply.body).object())
                 .contains("documents/notes.txt"));

    // Two minutes later than before: the server now has 10:02:30 against the device's 10:00:00,
    // clearly newer even without seconds.
    QVERIFY(_tree->write("documents/notes.txt", "second version", kBase.addSecs(120)));
    reply = _http.post(_server.baseUrl() + "/compareFilesController.php",
                       HttpTestClient::formWithData(compareData(values)));
    const QJsonObject json = QJsonDocument::fromJson(reply.body).object();
    QVERIFY(listedUpdates(json).contains("documents/notes.txt"));
    const QJsonObject member =
        json.value("update").toObject().value("documents").toObject().value("notes.txt").toObject();
    // The digest must belong to the new bytes. One remembered from the first comparison would make
    // the client refuse a good download.
    QCOMPARE(member.value("sha256").toString().toLatin1(),
             QCryptographicHash::hash("second version", QCryptographicHash::Sha256).toHex());

    // A folder that appears, and a file removed: both seen by the next request.
    QVERIFY(_tree->write("newfolder/added.jpg", "added", kBase));
    QVERIFY(QFile::remove(_tree->pathOf("documents/notes.txt")));
    reply = _http.post(_server.baseUrl() + "/compareFilesController.php",
                       HttpTestClient::formWithData(compareData(values)));
    const QJsonObject after = QJsonDocument::fromJson(reply.body).object();
    QVERIFY(listedUpdates(after).contains("newfolder/added.jpg"));
    // An exact list works here, since a delete can only concern the one file the inventory names.
    QCOMPARE(listedDeletes(after), QStringList{"documents/notes.txt"});

    // A file renamed into place, the way content tools replace files.
    QVERIFY(_tree->write("newfolder/.incoming", "replacement", kBase.addDays(40)));
    // QFile::rename() does not replace an existing file, so the old one is removed first.
    QVERIFY(QFile::remove(_tree->pathOf("newfolder/added.jpg")));
    QVERIFY(
        QFile::rename(_tree->pathOf("newfolder/.incoming"), _tree->pathOf("newfolder/added.jpg")));
    // Renaming keeps the date of the moved file, which is 40 days after the base date. The device
    // claims 1 day after it, so the replaced file must be offered.
    const QJsonObject addedCurrent{
        {"newfolder",
         QJsonObject{{"added.jpg", kBase.addDays(1).toString("yyyy-MM-dd HH:mm:00")}}}};
    reply = _http.post(_server.baseUrl() + "/compareFilesController.php",
                       HttpTestClient::formWithData(compareData(addedCurrent)));
    QVERIFY(listedUpdates(QJsonDocument::fromJson(reply.body).object())
                .contains("newfolder/added.jpg"));
    // Removes the extra folder, as any later comparison would list it.
    QVERIFY(QDir(_tree->pathOf("newfolder")).removeRecursively());
}

void TestContentServer::badComparisons_data()
{
    // Every body here must give status 400 with a message that names the cause. The rows go from
    // the outside in: the form, the JSON in it, its members, and then the names in the inventory.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("message");

    const QByteArray form = "application/x-www-form-urlencoded";
    const auto data = [](const QByteArray &json) { return HttpTestClient::formWithData(json); };
    QTest::newRow("no data variable") << QByteArray("other=1") << form << "data";
    // The first escape is valid and "%zz" is not hexadecimal, so the form itself is refused before
    // any JSON is read.
    QTest::newRow("broken escape") << QByteArray("data=%7B%zz") << form << "malformed form";
    QTest::newRow("data is not JSON") << data("{\"action\":") << form << "not JSON";
    QTest::newRow("data is an array") << data("[1,2]") << form << "not a JSON object";
    QTest::newRow("unknown action")
        << data(R"({"action":"list","basepath":"/app/2014/","values":"{}"})") << form << "action";
    QTest::newRow("unknown basepath")
        << data(R"({"action":"compare","basepath":"/etc/","values":"{}"})") << form << "basepath";
    QTest::newRow("no values") << data(R"({"action":"compare","basepath":"/app/2014/"})") << form
                               << "values";
    // The outer JSON is valid and holds a string that is not. The message has to say which of the
    // two levels is broken.
    QTest::newRow("values text is not JSON")
        << data(R"({"action":"compare","basepath":"/app/2014/","values":"{\"a\":"})") << form
        << "values is not JSON";
    QTest::newRow("folder is not an object")
        << data(R"({"action":"compare","basepath":"/app/2014/","values":"{\"photos\":\"x\"}"})")
        << form << "photos";
    // File and folder names from the device are checked although they are only compared, so that a
    // name with a path in it cannot point outside its folder.
    QTest::newRow("file name leaves its folder")
        << data(
               R"({"action":"compare","basepath":"/app/2014/","values":"{\"photos\":{\"../../x\":\"2020-01-01 00:00:00\"}}"})")
        << form << "bad file name";
    QTest::newRow("folder name leaves the root")
        << data(
               R"({"action":"compare","basepath":"/app/2014/","values":"{\"..\":{\"x\":\"2020-01-01 00:00:00\"}}"})")
        << form << "bad folder name";
    // The field has the right name but is sent in the wrong kind of form. The message tells the
    // client which kind is expected.
    QTest::newRow("multipart form")
        << QByteArray("--b\r\nContent-Disposition: form-data; name=\"data\"\r\n\r\n{}\r\n--b--\r\n")
        << QByteArray("multipart/form-data; boundary=b") << "x-www-form-urlencoded";
}

void TestContentServer::badComparisons()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, message);
    const auto reply =
        _http.post(_server.baseUrl() + "/compareFilesController.php", body, contentType);
    QCOMPARE(reply.status, 400);
    QVERIFY2(QString::fromUtf8(reply.body).contains(message), reply.body.constData());
    // A bad request must cost the client its answer and not the server its life.
    QVERIFY(_server.isRunning());
}

void TestContentServer::oversizedBody()
{
    ContentServerProcess server;
    // Both bodies go to the same server: the empty inventory fits into 4096 bytes, and the long
    // one below does not.
    QVERIFY(server.start(_dir.path(), {"--max-body", "4096"}));
    const QByteArray small = HttpTestClient::formWithData(compareData({}));
    QCOMPARE(_http.post(server.baseUrl() + "/compareFilesController.php", small).status, 200);

    QJsonObject many;
    QJsonObject files;
    // The dates alone take 400 * 19 = 7600 bytes, so the body is over the limit before names and
    // escapes are counted.
    for (int i = 0; i < 400; ++i)
        files.insert(QString("file%1.jpg").arg(i), "2020-01-01 00:00:00");
    many.insert("photos", files);
    const auto reply = _http.post(server.baseUrl() + "/compareFilesController.php",
                                  HttpTestClient::formWithData(compareData(many)));
    QCOMPARE(reply.status, 413);
    QVERIFY(!reply.body.isEmpty());
    // GET of the comparison address is refused, not served.
    QCOMPARE(_http.get(server.baseUrl() + "/compareFilesController.php").status, 405);
    // After refusing a body and a method, the server must still answer an ordinary request.
    QCOMPARE(_http.get(server.baseUrl() + "/metadata.json").status, 200);
}

void TestContentServer::survivesGarbage_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status"); // 0: the server waits for bytes that never come

    // The length of 14 is given because the text begins with a NUL byte; without it the array
    // would be empty.
    QTest::newRow("binary noise") << QByteArray("\x00\x01\x02garbage\r\n\r\n", 14) << 400;
    QTest::newRow("request line without a target") << QByteArray("GET\r\n\r\n") << 400;
    // Declares 100 bytes and sends 10. The server has to wait for the other 90, so no status is
    // expected.
    QTest::newRow("body shorter than declared")
        << QByteArray(
               "POST /compareFilesController.php HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n"
               "Connection: close\r\n\r\ndata=short")
        << 0;
    QTest::newRow("length that is not a number")
        << QByteArray("POST /compareFilesController.php HTTP/1.1\r\nHost: x\r\nContent-Length: "
                      "banana\r\n\r\n")
        << 400;
    QTest::newRow("range beyond the file")
        << QByteArray(
               "GET /app/2014/photos/old.jpg HTTP/1.1\r\nHost: x\r\nRange: bytes=99999999-\r\n"
               "Connection: close\r\n\r\n")
        << 416;
}

void TestContentServer::survivesGarbage()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    // A socket of its own, not raw(), because the connection must stay open while other requests
    // are made.
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", _server.port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write(request);
    socket.flush();
    if (status != 0) {
        QByteArray reply;
        // Stops as soon as the status line is complete, so the test does not depend on whether the
        // server closes after a bad request.
        while (!reply.contains("\r\n") && socket.waitForReadyRead(5000))
            reply += socket.readAll();
        QVERIFY2(reply.startsWith("HTTP/1.1 " + QByteArray::number(status)), reply.constData());
    }
    // Others are served while this connection waits or is answered ...
    QCOMPARE(_http.get(_server.baseUrl() + "/metadata.json").status, 200);
    // ... and the client going away mid-request harms nothing either.
    socket.abort();
    QCOMPARE(_http.get(_server.baseUrl() + "/metadata.json").status, 200);
    QVERIFY(_server.isRunning());
}

void TestContentServer::stopLetsRepliesFinish()
{
    QTemporaryDir dir;
    ContentTreeFixture tree(dir.path());
    // 24 << 20 is 25165824 bytes, or 24 MiB.
    const QByteArray big = ContentTreeFixture::bytes(24 << 20, 9);
    QVERIFY(tree.write("videos/long.mp4", big));
    ContentServerProcess server;
    QVERIFY(server.start(dir.path(), {"--quiet"}));

    // One client asks for a file larger than the socket buffers and reads nothing yet,
    // another keeps an idle connection open.
    QTcpSocket reader;
    reader.connectToHost("127.0.0.1", server.port());
    QVERIFY(reader.waitForConnected(5000));
    reader.write("GET /app/2014/videos/long.mp4 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // Waits until the reply has begun. A stop sent earlier might reach the server before the
    // request does.
    QVERIFY(reader.waitForReadyRead(5000));
    QTcpSocket idle;
    idle.connectToHost("127.0.0.1", server.port());
    QVERIFY(idle.waitForConnected(5000));
    // Without "Connection: close" the server keeps this connection open after its reply. It must
    // not hold up the exit.
    idle.write("GET /metadata.json HTTP/1.1\r\nHost: x\r\n\r\n");
    QVERIFY(idle.waitForReadyRead(5000));

    // Sends the signal directly. stop() would wait 5 seconds and then kill the process, while the
    // reader has not yet taken its data.
    server.process().terminate();
    QByteArray reply = reader.readAll();
    while (reader.state() == QAbstractSocket::ConnectedState && reader.waitForReadyRead(5000))
        reply += reader.readAll();
    reply += reader.readAll();
    QVERIFY(reply.startsWith("HTTP/1.1 200"));
    // The body is what follows the empty line that ends the headers, hence the 4 for its two line
    // breaks. It must have the full size although the stop came in the middle.
    QCOMPARE(reply.size() - (reply.indexOf("\r\n\r\n") + 4), big.size());
    QVERIFY(reply.endsWith(big.right(4096)));
    // The exit has to come by itself, with the idle connection still open on the client's side,
    // and count as a normal end with status 0.
    QVERIFY(server.process().waitForFinished(10000));
    QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.process().exitCode(), 0);
}

void TestContentServer::manyClientsAtOnce()
{
    // More simultaneous connections than the usual default listen backlog and thread
    // pool: every one must get its file.
    constexpr int clients = 120;
    // Held by pointer because a QTcpSocket can be neither copied nor moved.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    // connectToHost() returns at once, so the connections are all under way before the next loop
    // waits for the first one.
    for (int i = 0; i < clients; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost("127.0.0.1", _server.port());
        sockets.push_back(std::move(socket));
    }
    for (auto &socket : sockets) {
        QVERIFY(socket->waitForConnected(10000));
        socket->write(
            "GET /app/2014/videos/clip.mp4 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    }
    int complete = 0;
    // The sockets are read one after the other. Replies for those further back have to wait in the
    // buffers, and the server must cope with that.
    for (auto &socket : sockets) {
        QByteArray reply;
        while (socket->state() == QAbstractSocket::ConnectedState &&
               socket->waitForReadyRead(10000))
            reply += socket->readAll();
        reply += socket->readAll();
        // A reply counts when it has the right status and ends with the last 64 bytes of the clip,
        // so one that was cut short is not counted.
        if (reply.startsWith("HTTP/1.1 200") &&
            reply.endsWith(ContentTreeFixture::bytes(70000, 3).right(64)))
            ++complete;
    }
    QCOMPARE(complete, clients);
}

void TestContentServer::accessLog()
{
    QCOMPARE(_http.get(_server.baseUrl() + "/app/2014/photos/missing-for-log.jpg").status, 404);
    // The log line comes through a pipe and may arrive after the reply, so the check is repeated
    // for a while. accessLog() keeps what it has read, so no earlier part is lost between tries.
    QTRY_VERIFY(_server.accessLog().contains("\"GET /app/2014/photos/missing-for-log.jpg\" 404"));
    // A ranged reply counts the bytes of its parts.
    const auto ranged = HttpTestClient::raw(
        _server.port(), "GET /app/2014/videos/clip.mp4?ranged-for-log HTTP/1.1\r\nHost: x\r\n"
                        "Range: bytes=1000-1999\r\nConnection: close\r\n\r\n");
    QCOMPARE(ranged.status, 206);
    // The query makes this line unique, as other tests ask for ranges of the same clip. The space
    // after 1000 keeps a longer number such as 10000 from matching.
    QTRY_VERIFY(
        _server.accessLog().contains("\"GET /app/2014/videos/clip.mp4?ranged-for-log\" 206 1000 "));
}

namespace {

// Extra header lines must each end with a line break, because Connection: close follows them
// directly.
QByteArray getRequest(const QByteArray &path, const QByteArray &extra = {})
{
    return "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + extra + "Connection: close\r\n\r\n";
}

// Asks with an empty inventory, so the reply lists the whole tree. It is written by hand because
// the fault tests must see how the connection ends.
QByteArray compareRequest()
{
    const QByteArray form = HttpTestClient::formWithData(compareData({}));
    return "POST /compareFilesController.php HTTP/1.1\r\nHost: x\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           QByteArray::number(form.size()) + "\r\nConnection: close\r\n\r\n" + form;
}

} // namespace

void TestContentServer::faults_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("request");
    // Status and announced length are what the headers claim, and received and end are what really
    // happens. A fault shows in the difference between them.
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("announced"); // Content-Length; -1: not checked
    QTest::addColumn<qint64>("received");  // body bytes that arrive
    QTest::addColumn<HttpTestClient::End>("end");
    QTest::addColumn<QByteArray>("content"); // what the body starts with

    using End = HttpTestClient::End;
    const QByteArray clip = ContentTreeFixture::bytes(70000, 3);
    const QByteArray database = ContentTreeFixture::bytes(4096, 4);
    const QByteArray clipPath = "/app/2014/videos/clip.mp4";
    const QByteArray dbPath = "/app/2014/_database/orv-db.db";
    const QStringList dbStatus{"--fault-status", "503:/app/2014/_database/*"};

    QTest::newRow("status on a matching file")
        << dbStatus << getRequest(dbPath) << 503 << qint64(-1) << qint64(-1) << End::Closed
        << QByteArray("<html>");
    QTest::newRow("status leaves other files alone")
        << dbStatus << getRequest(clipPath) << 200 << qint64(70000) << qint64(70000) << End::Closed
        << clip;
    QTest::newRow("status 200 with a page in place of the database")
        << QStringList{"--fault-status", "200:/app/2014/_database/*"} << getRequest(dbPath) << 200
        << qint64(-1) << qint64(-1) << End::Closed << QByteArray("<html>");
    QTest::newRow("status on the version gate")
        << QStringList{"--fault-status", "500:/metadata.json"} << getRequest("/metadata.json")
        << 500 << qint64(-1) << qint64(-1) << End::Closed << QByteArray("<html>");
    QTest::newRow("status on the comparison")
        << QStringList{"--fault-status", "502:/compare*"} << compareRequest() << 502 << qint64(-1)
        << qint64(-1) << End::Closed << QByteArray("<html>");
    // In the pattern "[pv]*" matches "videos" by its first letter, and "c?ip.*" matches "clip.mp4"
    // with the question mark standing for the "l".
    QTest::newRow("status with a class pattern")
        << QStringList{"--fault-status", "404:/app/2014/[pv]*/c?ip.*"} << getRequest(clipPath)
        << 404 << qint64(-1) << qint64(-1) << End::Closed << QByteArray("<html>");
    // The star runs across folders, so "*.mp4" covers the whole path and not just a file name.
    QTest::newRow("star also matches slashes")
        << QStringList{"--fault-status", "429:*.mp4"} << getRequest(clipPath) << 429 << qint64(-1)
        << qint64(-1) << End::Closed << QByteArray("<html>");
    // Both rules match the clip. The order on the command line decides, so 500 wins over the wider
    // rule behind it.
    QTest::newRow("the first of two matching rules applies")
        << QStringList{"--fault-status", "500:/app/2014/videos/*", "--fault-status",
                       "503:/app/2014/*"}
        << getRequest(clipPath) << 500 << qint64(-1) << qint64(-1) << End::Closed
        << QByteArray("<html>");
    QTest::newRow("a later rule covers what the first does not")
        << QStringList{"--fault-status", "500:/app/2014/photos/*", "--fault-status",
                       "503:/app/2014/*"}
        << getRequest(clipPath) << 503 << qint64(-1) << qint64(-1) << End::Closed
        << QByteArray("<html>");

    const QStringList reset1000{"--fault-reset-after", "1000:/app/2014/_database/*"};
    // The headers still announce 4096 bytes. The client can tell from them that 1000 is not the
    // whole file.
    QTest::newRow("reset in the middle of the database")
        << reset1000 << getRequest(dbPath) << 200 << qint64(4096) << qint64(1000) << End::Reset
        << database;
    QTest::newRow("reset leaves other files alone")
        << reset1000 << getRequest(clipPath) << 200 << qint64(70000) << qint64(70000) << End::Closed
        << clip;
    // A count of 0 still lets the headers out: status and length arrive, and the reset comes
    // before the body.
    QTest::newRow("reset before the first body byte")
        << QStringList{"--fault-reset-after", "0:/app/2014/videos/*"} << getRequest(clipPath) << 200
        << qint64(70000) << qint64(0) << End::Reset << QByteArray();
    // The count is of body bytes in this reply and not of offsets in the file. From 60000 on there
    // are 10000 bytes to send, and the cut comes after 5000 of them.
    QTest::newRow("reset of a resumed download")
        << QStringList{"--fault-reset-after", "5000:/app/2014/videos/*"}
        << getRequest(clipPath, "Range: bytes=60000-\r\n") << 206 << qint64(10000) << qint64(5000)
        << End::Reset << clip.mid(60000);
    // The count equals the length of the body, so the whole file has gone out before the cut would
    // come, and the connection ends in order.
    QTest::newRow("reset after more than the body")
        << QStringList{"--fault-reset-after", "70000:/app/2014/videos/*"} << getRequest(clipPath)
        << 200 << qint64(70000) << qint64(70000) << End::Closed << clip;
    QTest::newRow("reset of the comparison reply")
        << QStringList{"--fault-reset-after", "20:/compareFilesController.php"} << compareRequest()
        << 200 << qint64(-1) << qint64(20) << End::Reset << QByteArray("{");

    // Unlike a reset, a truncated reply ends with an orderly close. The length in the header is
    // then the client's one sign that bytes are missing.
    QTest::newRow("truncated database")
        << QStringList{"--fault-truncate", "2500:/app/2014/_database/*"} << getRequest(dbPath)
        << 200 << qint64(4096) << qint64(2500) << End::Closed << database;
    QTest::newRow("truncate leaves other files alone")
        << QStringList{"--fault-truncate", "10:/app/2014/_database/*"} << getRequest(clipPath)
        << 200 << qint64(70000) << qint64(70000) << End::Closed << clip;
    // The whole reply is 41 bytes long, as the last row of this function shows in full. The five
    // that arrive are an opening brace, a quote and "met".
    QTest::newRow("truncated version gate")
        << QStringList{"--fault-truncate", "5:/metadata.json"} << getRequest("/metadata.json")
        << 200 << qint64(41) << qint64(5) << End::Closed << QByteArray("{\"met");
    QTest::newRow("truncate after more than the body")
        << QStringList{"--fault-truncate", "1000000:/app/2014/videos/*"} << getRequest(clipPath)
        << 200 << qint64(70000) << qint64(70000) << End::Closed << clip;
    // The smaller count also decides how the connection ends. Here 300 bytes come from the
    // truncation, so it closes; in the next row 900 bytes come from the reset, so it breaks.
    QTest::newRow("truncate and reset: the smaller count applies")
        << QStringList{"--fault-truncate", "300:/app/2014/*", "--fault-reset-after",
                       "900:/app/2014/videos/*"}
        << getRequest(clipPath) << 200 << qint64(70000) << qint64(300) << End::Closed << clip;
    QTest::newRow("reset and truncate: the smaller count applies")
        << QStringList{"--fault-truncate", "3000:/app/2014/*", "--fault-reset-after",
                       "900:/app/2014/videos/*"}
        << getRequest(clipPath) << 200 << qint64(70000) << qint64(900) << End::Reset << clip;
    // Two kinds of fault act on one reply: the error page replaces the content and is then itself
    // cut after 6 bytes, just enough for "<html>".
    QTest::newRow("status page cut short") << QStringList{"--fault-status", "500:/metadata.json",
                                                          "--fault-truncate", "6:/metadata.json"}
                                           << getRequest("/metadata.json") << 500 << qint64(-1)
                                           << qint64(6) << End::Closed << QByteArray("<html>");

    // The reply arrives whole with a correct length and the right first character. The fault shows
    // only when the JSON is parsed.
    QTest::newRow("garbage JSON from the comparison")
        << QStringList{"--fault-garbage-json"} << compareRequest() << 200 << qint64(-1)
        << qint64(-1) << End::Closed << QByteArray("{");
    QTest::newRow("garbage JSON leaves the version gate alone")
        << QStringList{"--fault-garbage-json"} << getRequest("/metadata.json") << 200 << qint64(41)
        << qint64(41) << End::Closed << QByteArray("{\"metadata\":{\"major_version_required\":1}}");
}

void TestContentServer::faults()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(qint64, announced);
    QFETCH(qint64, received);
    QFETCH(HttpTestClient::End, end);
    QFETCH(QByteArray, content);

    ContentServerProcess server;
    QVERIFY(server.start(_dir.path(), args));
    const auto reply = HttpTestClient::rawUntilEnd(server.port(), request);
    // A reset is reported through end and not as an error, so a message here means that the
    // exchange itself failed.
    QVERIFY2(reply.error.isEmpty(), qPrintable(reply.error));
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.end, end);
    if (announced >= 0)
        QCOMPARE(reply.headers.value("content-length").toLongLong(), announced);
    if (received >= 0)
        QCOMPARE(reply.body.size(), received);
    else // a whole reply
        QCOMPARE(reply.headers.value("content-length").toLongLong(), qint64(reply.body.size()));
    // Compares as many bytes as both sides have. With 1000 bytes received and the whole database
    // expected, the first 1000 are compared; with "<html>" expected, the first 6 of the page.
    QCOMPARE(reply.body.left(content.size()), content.left(reply.body.size()));

    const bool comparison = request.startsWith("POST /compareFilesController.php");
    // Replies cut on purpose are left out, as their JSON is broken anyway. The others must parse
    // exactly when the garbage option is not given.
    if (comparison && status == 200 && received < 0) {
        QJsonParseError error{};
        QJsonDocument::fromJson(reply.body, &error);
        QVERIFY2((error.error != QJsonParseError::NoError) == args.contains("--fault-garbage-json"),
                 reply.body.constData());
    }
    // The server goes on serving, injects the same again, and marks it in its log.
    const auto again = HttpTestClient::rawUntilEnd(server.port(), request);
    // The same request must fail in the same way again. A fault is a lasting rule and not used up
    // by its first reply.
    QCOMPARE(again.status, status);
    QCOMPARE(again.body.size(), reply.body.size());
    QCOMPARE(again.end, end);
    // Works out from the reply whether a fault took effect. The last condition is for the
    // comparison that is reset after 20 bytes, where no length is announced that the body could
    // fall short of.
    const bool injected = status != 200 || reply.body.size() < announced ||
                          (args.contains("--fault-garbage-json") && comparison) ||
                          (received >= 0 && end == HttpTestClient::End::Reset);
    if (injected)
        QTRY_VERIFY(server.accessLog().contains(" fault: "));
}

void TestContentServer::stallDelaysOnlyMatchingReplies()
{
    constexpr int stallMs = 2000;
    ContentServerProcess server;
    QVERIFY(server.start(_dir.path(),
                         {"--fault-stall", QString("%1:/app/2014/videos/*").arg(stallMs)}));
    // Started before the request is sent, so the measured time cannot be shorter than the stall
    // itself.
    QElapsedTimer clock;
    clock.start();
    QTcpSocket stalled;
    stalled.connectToHost("127.0.0.1", server.port());
    QVERIFY(stalled.waitForConnected(5000));
    stalled.write(getRequest("/app/2014/videos/clip.mp4"));
    // The request has to be on its way before the other one is made, or the stalled reply would
    // not yet be waiting.
    QVERIFY(stalled.waitForBytesWritten(5000));

    // Another request is answered while the stalled one waits.
    QCOMPARE(_http.get(server.baseUrl() + "/app/2014/photos/old.jpg").status, 200);
    // The request before this one ran an event loop, in which data for this socket would have been
    // read as well. Nothing may have come, not even the headers.
    QCOMPARE(stalled.bytesAvailable(), 0);

    QByteArray reply;
    while (stalled.state() == QAbstractSocket::ConnectedState && stalled.waitForReadyRead(10000))
        reply += stalled.readAll();
    reply += stalled.readAll();
    QVERIFY(clock.elapsed() >= stallMs);
    QVERIFY(reply.startsWith("HTTP/1.1 200"));
    QVERIFY(reply.endsWith(ContentTreeFixture::bytes(70000, 3).right(1000)));
    // The number in the text repeats stallMs and has to be changed together with it.
    QTRY_VERIFY(server.accessLog().contains("fault: stall 2000 ms"));
}

void TestContentServer::stopEndsStalls()
{
    ContentServerProcess server;
    // The longest stall allowed, 10 minutes. The test can pass only if the stop cuts it short.
    QVERIFY(server.start(_dir.path(), {"--fault-stall", "600000:/metadata.json"}));
    QTcpSocket stalled;
    stalled.connectToHost("127.0.0.1", server.port());
    QVERIFY(stalled.waitForConnected(5000));
    stalled.write(getRequest("/metadata.json"));
    QVERIFY(stalled.waitForBytesWritten(5000));
    QTest::qWait(300); // let the request reach its stall

    // A stop ends the stall at once: the reply goes out and the server exits cleanly,
    // long before the stall would have ended.
    server.process().terminate();
    // The limit of 8 seconds is far below the stall, so an exit within it proves that the server
    // did not sit the stall out.
    QVERIFY(server.process().waitForFinished(8000));
    QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.process().exitCode(), 0);
    // Read after the process has ended: the bytes were sent before the exit and still wait in the
    // socket. The client gets its normal reply although the stall was broken off.
    QByteArray reply = stalled.readAll();
    while (stalled.state() == QAbstractSocket::ConnectedState && stalled.waitForReadyRead(2000))
        reply += stalled.readAll();
    reply += stalled.readAll();
    QVERIFY2(reply.startsWith("HTTP/1.1 200"), reply.constData());
}

void TestContentServer::resumeThroughResets()
{
    // A client that keeps what it has and asks for the rest under the file's tag gets
    // the whole database through a connection that breaks every 3000 bytes.
    const QByteArray database = ContentTreeFixture::bytes(4096, 4);
    ContentServerProcess server;
    QVERIFY(server.start(_dir.path(), {"--fault-reset-after", "3000:/app/2014/_database/*"}));
    const QByteArray path = "/app/2014/_database/orv-db.db";
    // The first request breaks after 3000 of 4096 bytes. The headers came before the break, so the
    // tag needed for the resume is already known.
    auto reply = HttpTestClient::rawUntilEnd(server.port(), getRequest(path));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.end, HttpTestClient::End::Reset);
    QByteArray kept = reply.body;
    const QByteArray tag = reply.headers.value("etag");
    QCOMPARE(kept.size(), 3000);

    // Asks from the first byte that is missing, here "bytes=3000-". The tag in If-Range makes sure
    // the rest belongs to the same version as the part already kept.
    reply = HttpTestClient::rawUntilEnd(
        server.port(), getRequest(path, "Range: bytes=" + QByteArray::number(kept.size()) +
                                            "-\r\nIf-Range: " + tag + "\r\n"));
    QCOMPARE(reply.status, 206);
    QCOMPARE(reply.end, HttpTestClient::End::Closed); // the rest is shorter than the cut
    QCOMPARE(reply.headers.value("etag"), tag);
    // 1096 bytes are left. The count starts afresh with each reply, so the fault does not strike a
    // second time.
    QCOMPARE(reply.headers.value("content-range"), QByteArray("bytes 3000-4095/4096"));
    kept += reply.body;
    QCOMPARE(kept, database);

    // Once installed, the next refresh under that tag costs no body.
    reply = HttpTestClient::rawUntilEnd(server.port(),
                                        getRequest(path, "If-None-Match: " + tag + "\r\n"));
    QCOMPARE(reply.status, 304);
    QCOMPARE(reply.body, QByteArray());
}

void TestContentServer::restartOnSamePort()
{
    ContentServerProcess server;
    QVERIFY(server.start(_dir.path(), {"--fault-status", "500:/metadata.json"}));
    // Read before the second start, which stops the first server and replaces the address the port
    // is taken from.
    const quint16 port = server.port();
    QCOMPARE(_http.get(server.baseUrl() + "/metadata.json").status, 500);
    // The server must be able to listen on the port again right after the old process has gone.
    // The fault belongs to the old arguments, so it must be gone as well.
    QVERIFY(server.start(_dir.path(), {}, port));
    QCOMPARE(server.port(), port);
    QCOMPARE(_http.get(server.baseUrl() + "/metadata.json").status, 200);
}

// Sets up an application object without a window system. The network classes and process handling
// need the object, and like the server the test then runs without a display.
QTEST_GUILESS_MAIN(TestContentServer)
#include "tst_contentserver.moc"
