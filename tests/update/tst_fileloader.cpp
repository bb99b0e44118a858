#include "server/contentserverprocess.h"
#include "server/contenttreefixture.h"
#include "update/fileloader.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestFileLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void deliversTheWholeBody();
    void withoutRequestNothingLoads();
    void failures_data();
    void failures();
    void stalledTransferTimesOut();
    void newRequestReplacesTheRunningOne();

private:
    QString url(const QString &path) const { return _server.baseUrl() + path; }

    QTemporaryDir _dir;
    std::unique_ptr<ContentTreeFixture> _tree;
    ContentServerProcess _server;
};

void TestFileLoader::initTestCase()
{
    QVERIFY(_dir.isValid());
    _tree = std::make_unique<ContentTreeFixture>(_dir.path());
    QVERIFY(_tree->write("videos/big.mp4", ContentTreeFixture::bytes(3 << 20, 11)));
    QVERIFY(_tree->write("photos/small.jpg", ContentTreeFixture::bytes(900, 12)));
    QVERIFY(_tree->write("photos/empty.jpg", ""));
    QVERIFY(_server.start(_dir.path()));
}

void TestFileLoader::deliversTheWholeBody()
{
    const QUrl address(url("/app/2014/videos/big.mp4"));
    FileLoader loader{QNetworkRequest(address)};
    QVERIFY(loader.isLoading());
    QCOMPARE(loader.url(), address);
    QSignalSpy loaded(&loader, &FileLoader::loaded);
    QSignalSpy failed(&loader, &FileLoader::failed);
    QVERIFY(loaded.wait(10000));
    QCOMPARE(loaded.first().first().toByteArray(), ContentTreeFixture::bytes(3 << 20, 11));
    QCOMPARE(loader.data().size(), 3 << 20);
    QCOMPARE(loader.httpStatus(), 200);
    QVERIFY(!loader.isLoading());
    QTest::qWait(100);
    QCOMPARE(loaded.count() + failed.count(), 1);

    // An empty body is a completed download too.
    loader.loadFile(QNetworkRequest(QUrl(url("/app/2014/photos/empty.jpg"))));
    QVERIFY(loaded.wait(10000));
    QCOMPARE(loader.data(), QByteArray());
    QCOMPARE(failed.count(), 0);
}

void TestFileLoader::withoutRequestNothingLoads()
{
    FileLoader loader;
    QVERIFY(!loader.isLoading());
    QVERIFY(loader.url().isEmpty());
}

void TestFileLoader::failures_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("status");
    QTest::newRow("missing file") << "/app/2014/photos/none.jpg" << 404;
    QTest::newRow("refused request") << "/compareFilesController.php" << 405;
    QTest::newRow("nothing listening") << "CLOSED" << 0;
}

void TestFileLoader::failures()
{
    QFETCH(QString, address);
    QFETCH(int, status);
    if (address == "CLOSED") {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        address = QString("http://127.0.0.1:%1/app/2014/photos/small.jpg").arg(probe.serverPort());
        probe.close();
    } else {
        address = url(address);
    }
    FileLoader loader{QNetworkRequest(QUrl::fromEncoded(address.toUtf8()))};
    QSignalSpy loaded(&loader, &FileLoader::loaded);
    QSignalSpy failed(&loader, &FileLoader::failed);
    QVERIFY(failed.wait(10000));
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(loader.httpStatus(), status);
    QVERIFY(!loader.errorString().isEmpty());
    QVERIFY(loader.data().isEmpty());
}

void TestFileLoader::stalledTransferTimesOut()
{
    // A server that accepts and then never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const int saved = FileLoader::defaultTimeout();
    FileLoader::setDefaultTimeout(300);
    FileLoader loader{QNetworkRequest(QUrl(QString("http://127.0.0.1:%1/app/2014/photos/x.jpg").arg(silent.serverPort())))};
    FileLoader::setDefaultTimeout(saved);
    QSignalSpy failed(&loader, &FileLoader::failed);
    QVERIFY(failed.wait(10000));
    QCOMPARE(loader.errorString(), QString("timed out"));
    QVERIFY(silent.hasPendingConnections() || silent.waitForNewConnection(0));
}

void TestFileLoader::newRequestReplacesTheRunningOne()
{
    FileLoader loader{QNetworkRequest(QUrl(url("/app/2014/videos/big.mp4")))};
    QSignalSpy loaded(&loader, &FileLoader::loaded);
    QSignalSpy failed(&loader, &FileLoader::failed);
    loader.loadFile(QNetworkRequest(QUrl(url("/app/2014/photos/small.jpg"))));
    QCOMPARE(loader.url(), QUrl(url("/app/2014/photos/small.jpg")));
    QVERIFY(loaded.wait(10000));
    QTest::qWait(300);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(loaded.first().first().toByteArray(), ContentTreeFixture::bytes(900, 12));
}

QTEST_GUILESS_MAIN(TestFileLoader)
#include "tst_fileloader.moc"
