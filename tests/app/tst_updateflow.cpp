// The update dialog in the real application, driven by scripts against the real content
// server: a first start that finds a newer catalogue, a server that does not answer and
// a server that wants a newer application.

#include "server/contentserverprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Each test hands run() a list of script commands; run() starts the application as a separate
// offscreen process and collects its exit code, output, errors and running time. The tests judge
// the dialog by the lines the script prints, filtered through only(), and by screenshots it saves.
// initTestCase first builds a second catalogue for the server, which the later tests rely on. A
// test that needs a server starts the shared _server before calling run() and stops it at its end.
class TestUpdateFlow : public QObject
{
    Q_OBJECT

    struct Run
    {
        // Stays -1 when the script file cannot be opened, the process does not finish in time or
        // it crashes, so a comparison with 0 or 2 fails.
        int code = -1;
        QStringList out;
        QString err;
        qint64 ms = 0;
    };

    QString _bin;
    QString _appDir;
    QTemporaryDir _tmp;
    QString _serverTree;
    QString _newDesign; // a design only the server's catalogue has
    ContentServerProcess _server;

    Run run(const QString &server, const QStringList &lines)
    {
        // The counter lives across all tests, so script and storage names do not repeat in the
        // shared temporary folder: run1.script with run1-storage, then run2.script with
        // run2-storage.
        static int n = 0;
        const QString name = QStringLiteral("run%1").arg(++n);
        const QString script = _tmp.filePath(name + ".script");
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(lines.join('\n').toUtf8());
        file.close();
        QProcess process;
        process.setWorkingDirectory(_tmp.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", _tmp.filePath("runtime"));
        process.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        // Every run is a first start: a storage folder of its own.
        process.start(_bin + "/corvella",
                      {"--app-dir", _appDir, "--storage-dir", _tmp.filePath(name + "-storage"),
                       "--server", server, "--print-events", "--script", script});
        Run result;
        // False also covers a program that could not be started. The wait after kill() lets the
        // process end before the QProcess is destroyed, and the caller gets the defaults: code -1
        // and no output.
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.ms = clock.elapsed();
        result.out = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
        result.err = QString::fromUtf8(process.readAllStandardError());
        if (process.exitStatus() == QProcess::NormalExit)
            result.code = process.exitCode();
        return result;
    }
    static bool tool(const QString &program, const QStringList &args)
    {
        QProcess process;
        process.start(program, args);
        return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    // The design numbers of a catalogue's sheet (its first column, below the two header
    // lines).
    static QStringList designs(const QString &appDir)
    {
        QFile sheet(appDir + "/config/case_studies.csv");
        if (!sheet.open(QIODevice::ReadOnly))
            return {};
        QStringList ids;
        const QList<QByteArray> rows = sheet.readAll().split('\n');
        // A row such as "101,Maple" gives 101; splitting at every comma is enough, as only the
        // first column is read. The empty piece after a final newline gives an empty id and is
        // dropped.
        for (qsizetype i = 2; i < rows.size(); ++i) {
            const QString id = QString::fromUtf8(rows.at(i).split(',').value(0)).trimmed();
            if (!id.isEmpty())
                ids << id;
        }
        return ids;
    }
    // Lines of out that begin with one of the prefixes, in order.
    static QStringList only(const QStringList &out, const QStringList &prefixes)
    {
        QStringList kept;
        for (const QString &line : out) {
            for (const QString &prefix : prefixes) {
                if (line.startsWith(prefix)) {
                    kept << line;
                    // A line that fits two prefixes is kept once.
                    break;
                }
            }
        }
        return kept;
    }
    static bool isScreenShot(const QString &path)
    {
        const QImage shot(path);
        // A missing or unreadable file loads as a null image of size 0 x 0, so this also checks
        // that the shot was written.
        return shot.size() == QSize(1024, 768);
    }
    QString closedServer() const
    {
        // Port 9 (discard) has no listener here: every request is refused at once.
        return QStringLiteral("http://127.0.0.1:9");
    }

private slots:
    void initTestCase()
    {
        _bin = qEnvironmentVariable("CORVELLA_BINARY_DIR");
        _appDir = _bin + "/appdir";
        // A failure in initTestCase makes Qt Test skip the test functions, so a missing catalogue
        // is reported once, here.
        QVERIFY2(QFile::exists(_appDir + "/app/2014/_database/orv-db.db"),
                 "sample catalogue not built");
        // A newer catalogue on the server: another seed, fewer designs, a new database.
        _serverTree = _tmp.filePath("server");
        const QString content = _bin + "/tools/content/corvella-content";
        QVERIFY(tool(content, {"sample", "--designs", "6", "--seed", "77", _serverTree}));
        // Works on the tree the sample command has just written, so the two calls cannot change
        // places.
        QVERIFY(tool(content, {"import", _serverTree}));
        const QStringList packaged = designs(_appDir);
        // Takes the first id the packaged catalogue lacks. Opening it later shows that the
        // server's catalogue is in use, which an id found in both would not prove.
        for (const QString &id : designs(_serverTree)) {
            if (!packaged.contains(id)) {
                _newDesign = id;
                break;
            }
        }
        QVERIFY2(!_newDesign.isEmpty(), "the server's catalogue has no design of its own");
    }

    void firstStartFetchesTheNewCatalogue()
    {
        QVERIFY(_server.start(_serverTree, {"--quiet"}));
        const QString shots = _tmp.filePath("flow-");
        const Run r =
            run(_server.baseUrl(),
                {"wait-ready", "wait-event update_checking 10000",
                 // The refresh can end the check just before the offer comes.
                 "wait-dialog prompt 30000", "dialog-state", "shot " + shots + "prompt.png",
                 "dialog continue", "wait-dialog updating 10000", "dialog-state",
                 "wait-dialog completed 120000", "dialog-state", "shot " + shots + "completed.png",
                 "wait-dialog none 3000", "dialog-state",
                 // The explore list now pages through the new catalogue.
                 "open " + _newDesign, "quit"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(only(r.out, {"dialog: "}), (QStringList{"dialog: prompt", "dialog: updating",
                                                         "dialog: completed", "dialog: none"}));
        const QStringList events = only(r.out, {"event: "});
        QCOMPARE(events.value(0), QString("event: update_checking"));
        // The number of progress events is left open, so positions are compared instead of the
        // full list. indexOf gives -1 for a missing event, which fails the checks: the alert must
        // be there, the start must follow it, and a progress event must follow the start.
        const qsizetype alert = events.indexOf("event: update_alert");
        const qsizetype started = events.indexOf("event: update_started");
        QVERIFY(alert >= 0 && started > alert);
        QVERIFY(events.indexOf("event: update_progress", started) > started);
        QCOMPARE(events.last(), QString("event: update_complete"));
        QVERIFY(isScreenShot(shots + "prompt.png"));
        QVERIFY(isScreenShot(shots + "completed.png"));
        _server.stop();
    }

    void serverThatDoesNotAnswer()
    {
        const Run r =
            run(closedServer(), {"wait-ready", "wait-event update_checking 10000", "dialog-state",
                                 "wait-dialog ioError 15000", "dialog-state",
                                 "wait-dialog none 4000", "dialog-state", "quit"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Events and dialog states are kept in one list, so their order against each other is
        // checked too. The time bound below lies 500 ms under the 13 seconds that the two phases
        // take together.
        QCOMPARE(only(r.out, {"dialog: ", "event: "}),
                 (QStringList{"event: update_checking", "dialog: checking", "event: update_failed",
                              "event: update_error", "dialog: ioError", "dialog: none"}));
        // Ten seconds of checking, then three of the message.
        QVERIFY2(r.ms > 12500, qPrintable(QString::number(r.ms)));
    }

    void newerApplicationRequired()
    {
        // The server is told to require major version 2, so the dialog shows appUpdate instead of
        // the catalogue offer, although the tree holds a newer catalogue.
        QVERIFY(_server.start(_serverTree, {"--quiet", "--major-version-required", "2"}));
        const QString shot = _tmp.filePath("app-update.png");
        // The dialog stays until the user leaves it; then the screens take taps again.
        const Run r =
            run(_server.baseUrl(), {"wait-ready", "wait-dialog appUpdate 10000", "wait 3000",
                                    "dialog-state", "shot " + shot, "dialog hide",
                                    "wait-dialog none 100", "open @0", "section details", "quit"});
        // Exit code 0 also shows that the section command worked after "dialog hide"; the same
        // command fails while the dialog is up, as tapsUnderTheDialogFail checks.
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(only(r.out, {"dialog: "}), QStringList{"dialog: appUpdate"});
        QVERIFY(isScreenShot(shot));
        _server.stop();
    }

    void tapsUnderTheDialogFail()
    {
        QVERIFY(_server.start(_serverTree, {"--quiet", "--major-version-required", "2"}));
        const Run r = run(_server.baseUrl(), {"wait-ready", "wait-dialog appUpdate 10000",
                                              "open @0", "section details"});
        QCOMPARE(r.code, 2);
        // The tap position is matched as any digits, so a change of layout does not break the
        // test.
        QVERIFY2(r.err.contains(QRegularExpression(
                     "script error: line 4: the tap at \\(\\d+, \\d+\\) does not reach the "
                     "details button: StageBlocker covers it")),
                 qPrintable(r.err));
        // A button the dialog does not show is named as such.
        const Run other =
            run(_server.baseUrl(), {"wait-ready", "wait-dialog appUpdate 10000", "dialog ok"});
        QCOMPARE(other.code, 2);
        QVERIFY2(other.err.contains("the update dialog (appUpdate) has no ok button on show; it "
                                    "shows hide_btn"),
                 qPrintable(other.err));
        _server.stop();
    }
};

QTEST_MAIN(TestUpdateFlow)
#include "tst_updateflow.moc"
