// The application's command line as a user of Unix tools meets it: the built binary run
// without a display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM).

#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The code stays -1 when the process did not start, ran out of time or crashed, so it cannot be
// mistaken for the exit statuses 0, 1 and 2 the tests expect.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};
} // namespace

// The tests run the built binary through run() and compare its exit status, stdout and stderr.
// Status 0 stands for success, 1 for a missing display and 2 for bad usage. What a row needs from
// the environment is passed as NAME=VALUE text, and scripts are written by script() into the
// temporary folder that is also the working directory.
class TestCommandLine : public QObject
{
    Q_OBJECT

    QString _binary;
    QString _appDir;
    QTemporaryDir _tmp;

    // Runs the application without a display; env adds NAME=VALUE variables.
    Run run(const QStringList &arguments, const QStringList &env = {})
    {
        // Starts from the caller's environment, takes the display variables out and then applies
        // env. The order matters: a row that sets QT_QPA_PLATFORM=xcb would otherwise lose it
        // again.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // Without a desktop session Qt would warn about its runtime folder on stderr.
        if (!environment.contains(QStringLiteral("XDG_RUNTIME_DIR"))) {
            const QString runtime = _tmp.filePath(QStringLiteral("runtime"));
            QDir().mkpath(runtime);
            // Qt also warns when the runtime folder is open to other users, and that text would
            // break the tests that expect an empty stderr.
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        }
        // Splits at the first equals sign and keeps later ones in the value: A=b=c sets A to b=c.
        for (const QString &assignment : env)
            environment.insert(assignment.section(QLatin1Char('='), 0, 0),
                               assignment.section(QLatin1Char('='), 1));
        QProcess process;
        process.setProcessEnvironment(environment);
        // Relative paths in arguments and scripts resolve here, such as quit.script and the shot
        // ready.png.
        process.setWorkingDirectory(_tmp.path());
        process.start(_binary, arguments);
        Run result;
        // Also false when the binary could not be started. The second wait lets a killed process
        // end before its QProcess is destroyed; the result then keeps code -1 and empty output.
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        // exitCode() has no meaning after a crash, so the code stays -1 then, while the output
        // read so far is still returned.
        if (process.exitStatus() == QProcess::NormalExit)
            result.code = process.exitCode();
        return result;
    }

    // Writes the lines under the given name, replacing an earlier file, and returns the full path.
    // The file is flushed and closed when the function returns, so the application can read it
    // straight away.
    QString script(const QString &name, const QStringList &lines)
    {
        const QString path = _tmp.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(lines.join(QLatin1Char('\n')).toUtf8());
        return path;
    }

private slots:
    void initTestCase()
    {
        const QString bin = qEnvironmentVariable("CORVELLA_BINARY_DIR");
        _binary = bin + QStringLiteral("/corvella");
        // Not checked here, because most tests do without the catalogue; the one that needs it
        // skips itself when the database is absent.
        _appDir = bin + QStringLiteral("/appdir");
        QVERIFY2(QFile::exists(_binary), qPrintable(_binary));
    }

    // Every text in the expected list must occur somewhere in stdout, so the help rows pin
    // selected phrases and not the whole page.
    void helpAndVersionNeedNoDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected");
        const QStringList help{QStringLiteral("Usage: corvella"), QStringLiteral("--screen WxH"),
                               QStringLiteral("default: 1024x768"),
                               QStringLiteral("Exit status: 0 success, 1 failure at run time, 2 "
                                              "bad usage")};
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << help;
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << help;
        QTest::newRow("help after other options")
            << QStringList{QStringLiteral("--android"), QStringLiteral("--help")} << help;
        // The xcb platform cannot start without a display, so this row passes only if help is
        // answered before Qt loads its platform plugin.
        QTest::newRow("help beside a Qt option")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"),
                           QStringLiteral("--help")}
            << help;
        // The number comes from the same defaults the application is built with, so a new version
        // needs no change here. The newline makes sure nothing follows the number on its line.
        QTest::newRow("--version")
            << QStringList{QStringLiteral("--version")}
            << QStringList{QStringLiteral("corvella %1\n").arg(Settings::defaults().version)};
    }
    void helpAndVersionNeedNoDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        const Run r = run(arguments);
        QCOMPARE(r.code, 0);
        for (const QString &text : expected)
            QVERIFY2(r.out.contains(text), qPrintable(r.out));
        // A successful request for help must leave stderr empty, so warnings from Qt count as
        // failures too.
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    }

    // The reason is a piece of the message that points the user to the mistake: the offending word
    // in quotes, the option's name or the rule that was broken.
    void badUsageExitsTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--frobnicate")} << QStringLiteral("'frobnicate'");
        QTest::newRow("missing value")
            << QStringList{QStringLiteral("--screen")} << QStringLiteral("--screen");
        // Well formed but below the minimum in both directions, so the message must name the limit
        // and not the WxH form.
        QTest::newRow("screen too small")
            << QStringList{QStringLiteral("--screen"), QStringLiteral("300x200")}
            << QStringLiteral("at least 320x240");
        QTest::newRow("screen not WxH")
            << QStringList{QStringLiteral("--screen"), QStringLiteral("wide")}
            << QStringLiteral("WxH");
        QTest::newRow("unknown setting")
            << QStringList{QStringLiteral("--setting"), QStringLiteral("colour=red")}
            << QStringLiteral("'colour=red'");
        QTest::newRow("setting without a value")
            << QStringList{QStringLiteral("--setting"), QStringLiteral("serverUrl")}
            << QStringLiteral("'serverUrl'");
        QTest::newRow("unreadable script")
            << QStringList{QStringLiteral("--script"), QStringLiteral("/nonexistent/a.script")}
            << QStringLiteral("cannot read script");
        QTest::newRow("stray argument")
            << QStringList{QStringLiteral("catalogue")} << QStringLiteral("'catalogue'");
        // This option belongs to Qt, not to the application, yet leaving out its value must be
        // reported in the same way as for the application's own.
        QTest::newRow("Qt option without its value")
            << QStringList{QStringLiteral("-platform")} << QStringLiteral("-platform");
    }
    void badUsageExitsTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        const Run r = run(arguments);
        // Status 2 keeps a mistyped command apart from a failure at run time, which gives 1. The
        // message must begin with the program's name and point to the help, and stdout stays empty
        // so that a pipe receives no error text.
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.startsWith(QStringLiteral("corvella: ")), qPrintable(r.err));
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("corvella --help")), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    void noDisplayWithoutScriptExitsOne_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("env");
        QTest::newRow("no platform chosen") << QStringList() << QStringList();
        QTest::newRow("xcb chosen")
            << QStringList() << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb")};
        QTest::newRow("-platform xcb")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb")} << QStringList();
        // A script alone makes the application go offscreen, but an explicit choice of platform is
        // not overridden, so this still fails.
        QTest::newRow("xcb chosen, even with a script")
            << QStringList{QStringLiteral("--script"), QStringLiteral("quit.script")}
            << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb")};
        // Qt reads the semicolon as a list of platforms to try in turn; neither of these two can
        // open a display.
        QTest::newRow("wayland chosen")
            << QStringList() << QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland;xcb")};
    }
    void noDisplayWithoutScriptExitsOne()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, env);
        // Written for every row, though just one uses it. That row passes the bare name, which
        // resolves because run() works in the same folder.
        script(QStringLiteral("quit.script"), {QStringLiteral("quit")});
        const Run r = run(arguments, env);
        QCOMPARE(r.code, 1);
        // One line that says what is missing and how to run without a window.
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(r.err.contains(QStringLiteral("no display")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen")), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    // With a script and no display the app runs offscreen by itself; its output is on
    // stdout and, without --verbose, stderr stays empty.
    void scriptRunsOffscreenAndQuietly_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("expectedErr");
        QTest::newRow("quiet") << QStringList() << QString();
        QTest::newRow("--verbose") << QStringList{QStringLiteral("--verbose")}
                                   << QStringLiteral("corvella.content: database open");
    }
    void scriptRunsOffscreenAndQuietly()
    {
        QFETCH(QStringList, extra);
        QFETCH(QString, expectedErr);
        if (!QFile::exists(_appDir + QStringLiteral("/app/2014/_database/orv-db.db")))
            QSKIP("sample catalogue not built");
        // The pair of frame-times commands brackets a wait of 200 ms, which gives the application
        // time to draw frames for the report checked below.
        const QString file =
            script(QStringLiteral("shot.script"),
                   {QStringLiteral("wait-ready"), QStringLiteral("shot ready.png"),
                    QStringLiteral("frame-times begin"), QStringLiteral("wait 200"),
                    QStringLiteral("frame-times end"), QStringLiteral("quit")});
        const Run r =
            run(QStringList{QStringLiteral("--app-dir"), _appDir, QStringLiteral("--storage-dir"),
                            _tmp.filePath(QStringLiteral("storage")), QStringLiteral("--script"),
                            file} +
                extra);
        QCOMPARE(r.code, 0);
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The script names the shot by a relative path, but the first line printed must hold the
        // absolute one. value(0) gives an empty string when there was no output, so that case
        // fails with a message instead of an assertion.
        QVERIFY2(lines.value(0) == QStringLiteral("shot: ") +
                                       QDir(_tmp.path()).filePath(QStringLiteral("ready.png")),
                 qPrintable(r.out));
        QVERIFY(QFile::exists(_tmp.filePath(QStringLiteral("ready.png"))));
        // The report has a line for each of the three kinds; the trailing space in the pattern
        // lets the count of frames vary.
        for (const char *kind : {"frame", "paint", "tick"})
            QVERIFY2(
                r.out.contains(QStringLiteral("frame-times: %1 frames ").arg(QLatin1String(kind))),
                qPrintable(r.out));
        if (expectedErr.isEmpty())
            QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        else
            QVERIFY2(r.err.contains(expectedErr), qPrintable(r.err));
    }
};

// The test process needs no GUI application of its own, so it too runs without a display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
