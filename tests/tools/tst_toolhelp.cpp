// corvella-content's help, version and usage errors as a user of Unix tools meets them:
// the built binary run without a display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM).

#include "platform/settings.h"

#include <QProcess>
#include <QTest>

// Help and version must come on standard output with nothing on standard error, and bad usage the
// other way round, so both tests look at both streams. Every row starts its own process, so no
// state passes from one to the next.
class TestToolHelp : public QObject
{
    Q_OBJECT

    struct Run
    {
        // Stays -1 if the tool does not start, hangs or crashes. No test expects that value, so
        // such a run cannot pass.
        int code = -1;
        QString out;
        QString err;
    };

    static Run run(const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The rest of the environment is kept, because the tool may need it to start. These three
        // have to go: with a display or a chosen platform plugin in place, a tool that wrongly
        // needs a screen could still pass.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        QProcess process;
        process.setProcessEnvironment(environment);
        // The arguments reach the tool as a list, without a shell in between, so they need no
        // quoting.
        process.start(QStringLiteral(CORVELLA_CONTENT_TOOL), arguments);
        Run result;
        // False after a minute without an end, and also at once if the tool could not be started.
        // The second wait lets the killed process go before its QProcess is destroyed.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        // After a crash the exit code has no meaning, so the result keeps its -1.
        if (process.exitStatus() == QProcess::NormalExit)
            result.code = process.exitCode();
        return result;
    }

private slots:
    void helpAndVersionGoToStdout_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected");
        // Expected in the overview and in the help of sample, import and validate; the row for
        // recognize does not ask for it.
        const QString exitStatus = QStringLiteral("Exit status: 0 success, 1 failure");
        const QStringList overview{QStringLiteral("usage: corvella-content COMMAND"),
                                   QStringLiteral("sample [--designs N]"),
                                   QStringLiteral("recognize --refs DIR FRAME..."), exitStatus};
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << overview;
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << overview;
        QTest::newRow("help") << QStringList{QStringLiteral("help")} << overview;
        const QStringList sample{QStringLiteral("usage: corvella-content sample"),
                                 QStringLiteral("(default: 48)"), QStringLiteral("(default: 2016)"),
                                 exitStatus};
        QTest::newRow("sample --help")
            << QStringList{QStringLiteral("sample"), QStringLiteral("--help")} << sample;
        // Help must win over the rest of the line, although this one names no folder to write to.
        QTest::newRow("sample with options and -h")
            << QStringList{QStringLiteral("sample"), QStringLiteral("--designs"),
                           QStringLiteral("3"), QStringLiteral("-h")}
            << sample;
        QTest::newRow("help sample")
            << QStringList{QStringLiteral("help"), QStringLiteral("sample")} << sample;
        QTest::newRow("import --help")
            << QStringList{QStringLiteral("import"), QStringLiteral("--help")}
            << QStringList{QStringLiteral("usage: corvella-content import APPDIR"), exitStatus};
        QTest::newRow("validate --help")
            << QStringList{QStringLiteral("validate"), QStringLiteral("--help")}
            << QStringList{QStringLiteral("usage: corvella-content validate APPDIR"), exitStatus};
        QTest::newRow("recognize --help")
            << QStringList{QStringLiteral("recognize"), QStringLiteral("--help")}
            << QStringList{QStringLiteral("usage: corvella-content recognize --refs DIR")};
        // The expected version comes from the settings, so a new version needs no change here. The
        // line break is part of the text, so nothing may follow the number on its line.
        QTest::newRow("--version")
            << QStringList{QStringLiteral("--version")}
            << QStringList{
                   QStringLiteral("corvella-content %1\n").arg(Settings::defaults().version)};
    }
    void helpAndVersionGoToStdout()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        const Run r = run(arguments);
        QCOMPARE(r.code, 0);
        // Only these fragments are fixed; the wording around them may change without breaking the
        // test.
        for (const QString &text : expected)
            QVERIFY2(r.out.contains(text), qPrintable(r.out));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    }

    void badUsageExitsTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        // The two commands word this differently: sample names the option in quotes and without
        // its dashes, import with them. The comparison is case-sensitive, so each wording must
        // stay as it is.
        QTest::newRow("unknown option of sample")
            << QStringList{QStringLiteral("sample"), QStringLiteral("--colours"),
                           QStringLiteral("out")}
            << QStringLiteral("Unknown option 'colours'");
        QTest::newRow("unknown option of import")
            << QStringList{QStringLiteral("import"), QStringLiteral("--fast"), QStringLiteral("a")}
            << QStringLiteral("unknown option --fast");
        QTest::newRow("help for an unknown command")
            << QStringList{QStringLiteral("help"), QStringLiteral("draw")}
            << QStringLiteral("unknown command draw");
    }
    void badUsageExitsTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        const Run r = run(arguments);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        // The reason alone is not enough: the usage text has to come with it on the same stream,
        // and standard output must stay empty so that a pipe receives nothing.
        QVERIFY2(r.err.contains(QStringLiteral("usage:")), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }
};

// Sets up an application without a GUI, so the test itself can also run without a display.
QTEST_GUILESS_MAIN(TestToolHelp)
#include "tst_toolhelp.moc"
