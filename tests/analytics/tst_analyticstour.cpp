// The built application on the sample catalogue, its endpoint setting pointed at a
// collector on 127.0.0.1, driven through a scripted tour.

#include "testcollector.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
// What one run left behind; code stays -1 when the run was killed after its time limit or ended in
// a crash.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};
} // namespace

// The runs share one storage folder and one collector, so what a run leaves unsent can arrive with
// the next. The tests therefore depend on their order: the second expects no hits left over from
// the first.
class TestAnalyticsTour : public QObject
{
    Q_OBJECT

    QString _binary;
    QString _appDir;
    QTemporaryDir _tmp;
    TestCollector _collector;

    // Runs the app offscreen on a script while this test's event loop serves the collector.
    Run run(const QString &name, const QStringList &lines)
    {
        const QString script = _tmp.filePath(name + ".script");
        QFile file(script);
        if (file.open(QIODevice::WriteOnly))
            file.write(lines.join('\n').toUtf8());
        file.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", _tmp.filePath("runtime"));
        // Logging rules from outside could add lines to standard error, which expectUsualOutput()
        // wants empty.
        env.remove("QT_LOGGING_RULES");
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(_tmp.path());
        process.start(_binary, {"--app-dir", _appDir, "--storage-dir", _tmp.filePath("storage"),
                                "--print-opens", "--no-update-check", "--setting",
                                "analyticsEndpoint=" + _collector.endpoint(), "--setting",
                                "analyticsPlatform=ANDROID", "--script", script});
        Run result;
        // Waiting this way keeps the event loop turning, so the collector can answer the app; a
        // blocking waitForFinished() would leave its requests unanswered.
        if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; },
                             120000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        if (process.exitStatus() == QProcess::NormalExit)
            result.code = process.exitCode();
        return result;
    }

    // Every line of standard output is one the tour asks for.
    static void expectUsualOutput(const Run &r)
    {
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        // Passes lines such as "shot: a.png" or an opened https or mailto address; anything else,
        // say "open: file:x", fails the run.
        static const QRegularExpression usual("^(open: (https|mailto):\\S+|shot: \\S+)$");
        for (const QString &line : r.out.split('\n', Qt::SkipEmptyParts))
            QVERIFY2(usual.match(line).hasMatch(), qPrintable(line));
    }

private slots:
    void initTestCase()
    {
        const QString bin = qEnvironmentVariable("CORVELLA_BINARY_DIR");
        _binary = bin + "/corvella";
        _appDir = bin + "/appdir";
        // A failure in initTestCase() skips the test functions, so a missing build is reported
        // once.
        QVERIFY2(QFile::exists(_binary), qPrintable(_binary));
        QVERIFY2(QFile::exists(_appDir + "/app/2014/_database/orv-db.db"),
                 "sample catalogue not built");
        QVERIFY(QDir().mkpath(_tmp.filePath("runtime")));
        // Qt warns about a runtime folder that others can enter, and a warning would break the
        // check for an empty standard error.
        QFile::setPermissions(_tmp.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(_collector.start());
    }

    void tourReportsEachStep()
    {
        _collector.clear();
        const Run r =
            run("tour", {"wait-ready", "tap 27 320", "open @0", "section share", "open @1",
                         // hits go within five seconds while the collector answers
                         "wait 6000", "quit"});
        expectUsualOutput(r);

        const QStringList actions = _collector.acceptedField("ea");
        QCOMPARE(actions.size(), 5);
        QCOMPARE(actions.mid(0, 2), (QStringList{"landing-screen", "view-catalog"}));
        // Captures the name before the suffix: "abc-view" gives "abc", and the share that follows
        // must then read "abc-share".
        const QRegularExpression view("^([0-9a-z-]+)-view$");
        const QString first = view.match(actions.at(2)).captured(1);
        QVERIFY2(!first.isEmpty(), qPrintable(actions.at(2)));
        QCOMPARE(actions.at(3), first + "-share");
        QVERIFY2(view.match(actions.at(4)).hasMatch(), qPrintable(actions.at(4)));
        // The second entry opened has to be a different one.
        QVERIFY(actions.at(4) != actions.at(2));
        QCOMPARE(_collector.acceptedField("ec"),
                 (QStringList{"app-open-ANDROID", "view-catalog-ANDROID", "view-playground-ANDROID",
                              "share-playground-ANDROID", "view-playground-ANDROID"}));
        QCOMPARE(_collector.acceptedField("el"),
                 (QStringList{"app-open", "view-catalog", "view-playground", "share-playground",
                              "view-playground"}));
    }

    void hitsOfARunWithoutCollectorArriveWithTheNextRun()
    {
        _collector.clear();
        // Kept so the collector can come back where the offline run looked for it.
        const quint16 port = _collector.port();
        _collector.stop();
        // The script quits without a wait: the two hits have to outlast the process in its storage
        // folder.
        const Run offline = run("offline", {"wait-ready", "tap 27 320", "quit"});
        expectUsualOutput(offline);
        QVERIFY(_collector.requests().isEmpty());

        QVERIFY(_collector.start(port));
        const Run online = run("online", {"wait-ready", "wait 1000", "quit"});
        expectUsualOutput(online);
        // The earlier run's hits first, in their order, then this run's start.
        QCOMPARE(_collector.acceptedField("ea"),
                 (QStringList{"landing-screen", "view-catalog", "landing-screen"}));
        const QStringList clients = _collector.acceptedField("cid");
        // All three hits carry the same client id, so it too was kept between the runs.
        QCOMPARE(clients.count(clients.first()), 3);
    }
};

// A core application is enough here, since the app under test runs as a process of its own.
QTEST_GUILESS_MAIN(TestAnalyticsTour)
#include "tst_analyticstour.moc"
