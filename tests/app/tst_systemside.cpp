// The system's side of a tablet app, with the real binary on the sample catalogue: the
// back key acts as the side bar's Back, and a start after the system ended the app in
// the background returns to the screen and design that were on show; a normal quit
// starts afresh; an address the system cannot open is said on screen for a few seconds.

#include "support/appscriptrun.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestSystemSide : public QObject
{
    Q_OBJECT

    QTemporaryDir _tmp;
    AppScriptRun _app{_tmp.path()};

    // Runs a script to its end; its standard output (and its errors when it failed).
    QString run(const QString &storage, const QStringList &lines, const QStringList &extra = {})
    {
        const AppScriptRun::Result r =
            _app.run(lines, QStringList{"--storage-dir", storage} + extra);
        return r.code == 0 ? r.out : r.out + r.err;
    }
    // Runs a script until its output shows `until`, then ends the process as the system
    // ends a background app: at once, without a chance to clean up.
    QString runAndKill(const QString &storage, const QStringList &lines, const QString &until)
    {
        QProcess p;
        _app.start(p, lines, {"--storage-dir", storage});
        QString out;
        const bool seen = QTest::qWaitFor(
            [&] {
                out += QString::fromUtf8(p.readAllStandardOutput());
                return out.contains(until) || p.state() == QProcess::NotRunning;
            },
            120000);
        // SIGKILL, as the system ends a background app (QProcess::kill sends it to the
        // child only, and not at all once the child has ended).
        p.kill();
        p.waitForFinished();
        return seen ? out : QStringLiteral("never printed ") + until;
    }
    static QString value(const QString &out, const QString &key)
    {
        return AppScriptRun::Result{0, out, {}, 0}.value(key);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(AppScriptRun::binary()), qPrintable(AppScriptRun::binary()));
        QVERIFY(_tmp.isValid());
    }

    void backKeyActsAsTheSideBarsBack()
    {
        const QString out =
            run(_tmp.filePath("back"),
                {"wait-ready", "state panel_search", "wait 500", "open @2", "screen", "key back",
                 "wait 800", "screen", "key back", "wait 300", "screen"});
        const QStringList screens = out.split('\n')
                                        .filter(QRegularExpression("^screen: "))
                                        .replaceInStrings("screen: ", "");
        // Case study, back to the search list, and at the top nothing more to go back to.
        QCOMPARE(screens, (QStringList{"panel_case_study", "panel_search", "panel_search"}));
    }

    void anAddressNothingOpensIsSaidOnScreen_data()
    {
        QTest::addColumn<QStringList>("tap");
        QTest::addColumn<QString>("text");
        QTest::newRow("share by e-mail") << QStringList{"open @3", "section share"}
                                         << "No e-mail app on this device can send this message.";
        QTest::newRow("online catalogue")
            << QStringList{"tap 27 320"} << "No web browser on this device can open this page.";
    }
    void anAddressNothingOpensIsSaidOnScreen()
    {
        QFETCH(QStringList, tap);
        QFETCH(QString, text);
        const QString out = run(_tmp.filePath("notice"),
                                QStringList{"wait-ready"} + tap +
                                    QStringList{"wait 400", "notice", "wait 4500", "notice"},
                                {"--no-opener"});
        const QStringList notices = out.split('\n').filter(QRegularExpression("^notice: "));
        QCOMPARE(notices, (QStringList{"notice: " + text, "notice: none"}));
    }

    void startReturnsToWhatTheSystemEnded_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("design");
        QTest::newRow("case study") << QStringList{"open @5"} << "panel_case_study" << true;
        QTest::newRow("videos") << QStringList{"state panel_videos", "wait 300"} << "panel_videos"
                                << false;
        QTest::newRow("explore") << QStringList{} << "panel_explore" << false;
    }
    void startReturnsToWhatTheSystemEnded()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, screen);
        QFETCH(bool, design);
        const QString storage = _tmp.filePath(QString("restore-%1").arg(QTest::currentDataTag()));
        const QString first = runAndKill(storage,
                                         QStringList{"wait-ready"} + before +
                                             QStringList{"screen", "suspend", "wait 600000"},
                                         "suspend: noted");
        QVERIFY2(first.contains("suspend: noted"), qPrintable(first));
        const QString shown = value(first, "design");

        const QString second = run(storage, {"wait-ready", "wait 1500", "screen"});
        QCOMPARE(value(second, "screen"), screen);
        if (design) {
            QVERIFY(!shown.isEmpty());
            QCOMPARE(value(second, "design"), shown);
        }
        // That start ended normally: the next one begins at the explore screen.
        const QString third = run(storage, {"wait-ready", "wait 500", "screen"});
        QCOMPARE(value(third, "screen"), QString("panel_explore"));
    }
};

QTEST_MAIN(TestSystemSide)
#include "tst_systemside.moc"
