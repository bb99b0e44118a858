#include "platform/systemservices.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Handing addresses and files to the system: what is refused before the system is asked,
// and what the user is told when the system has nothing that opens them.
class TestSystemServices : public QObject
{
    Q_OBJECT

    SystemServices *services() const { return SystemServices::instance(); }

private slots:
    void cleanup()
    {
        services()->setMode(SystemServices::Mode::Record);
        services()->clearOpened();
    }

    void addressesThatNothingOpens_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("refused"); // refused before the system is asked
        QTest::addColumn<QString>("text");
        QTest::newRow("mail") << "mailto:someone@example.com" << false
                              << "No e-mail app on this device can send this message.";
        QTest::newRow("web") << "https://www.example.com/x" << false
                             << "No web browser on this device can open this page.";
        QTest::newRow("phone") << "tel:+15550100" << false << "This device cannot place calls.";
        QTest::newRow("other scheme") << "file:///etc/passwd" << true << "";
        QTest::newRow("empty") << "" << true << "";
    }
    void addressesThatNothingOpens()
    {
        QFETCH(QString, address);
        QFETCH(bool, refused);
        QFETCH(QString, text);
        services()->setMode(SystemServices::Mode::Unavailable);
        QSignalSpy failed(services(), &SystemServices::openFailed);
        QSignalSpy opened(services(), &SystemServices::urlOpened);
        QVERIFY(!services()->openUrl(address));
        QCOMPARE(opened.size(), 0);
        QVERIFY(services()->opened().isEmpty());
        // A refused address is nothing the user can act on; a valid one is said.
        QCOMPARE(failed.size(), refused ? 0 : 1);
        if (!refused)
            QCOMPARE(SystemServices::failureText(failed.first().first().toUrl()), text);

        // The same address with a system that opens it.
        services()->setMode(SystemServices::Mode::Record);
        QCOMPARE(services()->openUrl(address), !refused);
        QCOMPARE(opened.size(), refused ? 0 : 1);
        QCOMPARE(failed.size(), refused ? 0 : 1);
    }

    void filesThatNothingOpens()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("drawing.pdf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4\n") > 0);
        file.close();
        services()->setMode(SystemServices::Mode::Unavailable);
        QSignalSpy failed(services(), &SystemServices::openFailed);
        QVERIFY(!services()->openFile(path));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(SystemServices::failureText(failed.first().first().toUrl()),
                 QString("No app on this device can open this file."));
        // A missing file is not handed on at all.
        QVERIFY(!services()->openFile(dir.filePath("missing.pdf")));
        QCOMPARE(failed.size(), 1);
    }
};

QTEST_MAIN(TestSystemServices)
#include "tst_systemservices.moc"
