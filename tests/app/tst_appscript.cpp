// Runs the real application binary offscreen on the sample catalogue with scripts.

#include "support/appscriptrun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Each test hands script lines to run(), which starts the application through AppScriptRun and
// returns its exit code and both output streams. Scripts and shots share one temporary folder,
// which is removed with the test object.
class TestAppScript : public QObject
{
    Q_OBJECT

    QString _binary;
    QString _appDir;
    QTemporaryDir _tmp;

    // Initialised from _tmp, so it must stay declared after it: members are constructed in the
    // order of declaration.
    AppScriptRun _app{_tmp.path()};

    int run(const QStringList &lines, QString *out, QString *err, const QStringList &extra = {})
    {
        const AppScriptRun::Result r = _app.run(
            lines, QStringList{"--storage-dir", _tmp.filePath("storage"), "--print-opens"} + extra);
        *out = r.out;
        *err = r.err;
        return r.code;
    }

private slots:
    void initTestCase()
    {
        const QString bin = qEnvironmentVariable("CORVELLA_BINARY_DIR");
        _binary = bin + "/corvella";
        _appDir = bin + "/appdir";
        QVERIFY2(QFile::exists(_binary), qPrintable(_binary));
        QVERIFY2(QFile::exists(_appDir + "/app/2014/_database/orv-db.db"),
                 "sample catalogue not built");
    }

    void scriptErrorsNameTheLine_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("line");
        QTest::newRow("unknown command") << QStringList{"# comment", "", "frobnicate 1"} << 3;
        QTest::newRow("bad tap") << QStringList{"wait 1", "tap 10"} << 2;
        QTest::newRow("bad key") << QStringList{"key escape"} << 1;
        QTest::newRow("unknown state") << QStringList{"wait-ready", "state panel_nowhere"} << 2;
        QTest::newRow("shot needs png") << QStringList{"shot picture.jpg"} << 1;
    }
    void scriptErrorsNameTheLine()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, line);
        QString out, err;
        const int code = run(lines, &out, &err);
        QVERIFY2(code != 0, qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("script error: line %1:").arg(line)), qPrintable(err));
    }

    void startsOnTheSampleCatalogueAndTakesAShot()
    {
        QString out, err;
        const int code = run({"wait-ready", "shot ready.png", "quit"}, &out, &err, {"--timings"});
        QCOMPARE(code, 0);
        QVERIFY2(err.contains("timing: database open"), qPrintable(err));
        QVERIFY2(err.contains("timing: explore ready"), qPrintable(err));
        // A missing or unreadable file gives a null image, which fails the size check below.
        const QImage shot(_tmp.filePath("ready.png"));
        QCOMPARE(shot.size(), QSize(1024, 768));
        // The start-up screen has gone: the band and list fill the screen with varied colour.
        QSet<QRgb> colours;
        // Samples every 16th pixel both ways, 64 by 48 points. The mask keeps the upper four bits
        // of each channel, so 0x123456 counts as 0x103050 and slight shade differences do not add
        // colours.
        for (int y = 0; y < shot.height(); y += 16)
            for (int x = 0; x < shot.width(); x += 16)
                colours.insert(shot.pixel(x, y) & 0xF0F0F0);
        QVERIFY2(colours.size() > 40, "the screen looks empty");
    }
};

QTEST_GUILESS_MAIN(TestAppScript)
#include "tst_appscript.moc"
