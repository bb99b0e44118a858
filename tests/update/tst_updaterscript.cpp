/*
 * Starts the built application as a separate process, feeds it a script file and judges the run by
 * exit code, printed events and error text. One server serves all tests, while init() gives each
 * test an empty directory, so the first run() in a test is a first start. A second run() in the
 * same test finds the storage of the first.
 */
#include "platform/securestore.h"
#include "server/contentserverprocess.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The application binary with its updater wired in, on the sample catalogue served by
// the real content server: printed events, the wait-event and update-check script
// commands, --no-update-check, and offline mode stored at the first start.
class TestUpdaterScript : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void eventsArePrintedAndAwaited();
    void waitEventFailsAfterItsTime();
    void noAutomaticCheckButAScriptedOne();
    void offlineModeIsStoredAtTheFirstStart();

private:
    // The code stays -1, and both outputs empty, if the program could not be started or had to be
    // killed after 60 seconds, so checks for 0 or 2 fail in that case.
    struct Run
    {
        int code = -1;
        QStringList out;
        QString err;
    };
    // Writes the lines as the script, one command per line, and runs the application on it to its
    // end. Events are printed in each run, which lets a test also prove that none occurred. Extra
    // options come last on the command line.
    Run run(const QStringList &lines, const QStringList &extra = {})
    {
        const QString script = _tmp->filePath("run.script");
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write(lines.join('\n').toUtf8());
        file.close();
        QProcess app;
        app.setWorkingDirectory(_tmp->path());
        app.start(_binary, QStringList{"--app-dir", _appDir, "--storage-dir", storage(), "--server",
                                       _server.baseUrl(), "--print-opens", "--print-events",
                                       "--script", script} +
                               extra);
        Run result;
        if (!app.waitForFinished(60000)) {
            app.kill();
            app.waitForFinished();
            return result;
        }
        result.code = app.exitCode();
        result.out = QString::fromUtf8(app.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        result.err = QString::fromUtf8(app.readAllStandardError());
        return result;
    }
    QString storage() const { return _tmp->filePath("storage"); }

    QString _binary;
    QString _appDir;
    ContentServerProcess _server;
    std::unique_ptr<QTemporaryDir> _tmp;
};

void TestUpdaterScript::initTestCase()
{
    // An unset variable gives an empty string, and the paths would then start at the root
    // directory; the two checks below are there to report a missing build clearly.
    const QString build = qEnvironmentVariable("CORVELLA_BINARY_DIR");
    _binary = build + "/corvella";
    _appDir = build + "/appdir";
    QVERIFY2(QFile::exists(_binary), qPrintable(_binary));
    QVERIFY2(QFile::exists(_appDir + "/app/2014/_database/orv-db.db"),
             "sample catalogue not built");
    // The device's own catalogue: nothing on the server is newer.
    QVERIFY(_server.start(_appDir, {"--quiet"}));
}

void TestUpdaterScript::init()
{
    _tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(_tmp->isValid());
}

void TestUpdaterScript::eventsArePrintedAndAwaited()
{
    // The first start checks by itself; the scripted check meets it under way.
    const Run r = run({"wait-ready", "update-check force", "wait-event update_checking 10000",
                       "wait-event no_app_update 20000", "quit"});
    // Exit code 0 already proves that both awaited events came in time; the checks below deal with
    // their number and order.
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList events = r.out.filter(QRegularExpression("^event: "));
    // A single event, although two checks were asked for: the forced one joined the one already
    // running.
    QCOMPARE(events.count("event: update_checking"), 1);
    QVERIFY2(events.indexOf("event: update_checking") < events.indexOf("event: no_app_update"),
             qPrintable(events.join('\n')));
    QVERIFY(!events.contains("event: update_alert"));
}

void TestUpdaterScript::waitEventFailsAfterItsTime()
{
    const Run r = run(
        {"wait-ready", "wait-event no_app_update 20000", "wait-event update_alert 300", "quit"});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("script error: line 3: no update_alert event within 300 ms"),
             qPrintable(r.err));
}

// The option switches off only the check at the start. The second of waiting in the first run
// gives an automatic check time to show itself, and the second run asks for a check under the same
// option.
void TestUpdaterScript::noAutomaticCheckButAScriptedOne()
{
    const Run quiet = run({"wait-ready", "wait 1000", "quit"}, {"--no-update-check"});
    QVERIFY2(quiet.code == 0, qPrintable(quiet.err));
    QVERIFY2(quiet.out.filter("event: ").isEmpty(), qPrintable(quiet.out.join('\n')));

    const Run asked = run({"wait-ready", "update-check", "wait-event update_checking 1000",
                           "wait-event no_app_update 20000", "quit"},
                          {"--no-update-check"});
    QVERIFY2(asked.code == 0, qPrintable(asked.err));
}

// The store is read after the process has ended. Comparing with a filled optional makes a missing
// entry fail just like a stored false.
void TestUpdaterScript::offlineModeIsStoredAtTheFirstStart()
{
    const Run r = run({"wait-ready", "quit"}, {"--no-update-check"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    SecureStore store(storage() + "/corvella.store");
    QCOMPARE(store.boolean("offline_mode"), std::optional<bool>(true));
}

// The application under test has its own process, so the test itself needs no GUI.
QTEST_GUILESS_MAIN(TestUpdaterScript)
#include "tst_updaterscript.moc"
