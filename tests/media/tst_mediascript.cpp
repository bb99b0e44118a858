// The media script commands in the real application on the sample catalogue: a design's
// gallery, each kind of medium opened as a tap does, its state line and closing.

#include "support/appscriptrun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Each test starts the application with a script through run() and judges it from outside: by its
// exit code, its printed lines and the screenshots it leaves in the temporary folder. No object of
// the application is reached directly, so a changed output text has to be changed here as well.
class TestMediaScript : public QObject
{
    Q_OBJECT

    QString _binary;
    QString _appDir;
    QTemporaryDir _tmp;

    // Built from the path of _tmp, so it must stay declared below it: members are constructed in
    // the order of their declaration.
    AppScriptRun _app{_tmp.path()};

    int run(const QStringList &lines, QString *out, QString *err, const QStringList &extra = {})
    {
        // Every run gets --print-opens ahead of the extra arguments; the Android test relies on
        // the "open:" line in the output.
        const AppScriptRun::Result r = _app.run(lines, QStringList{"--print-opens"} + extra);
        *out = r.out;
        *err = r.err;
        return r.code;
    }

    // Keeps the order of the output, so index n holds the answer to the script's media-state
    // command number n + 1.
    static QStringList stateLines(const QString &out)
    {
        QStringList lines;
        for (const QString &line : out.split('\n'))
            if (line.startsWith("media: "))
                lines << line;
        return lines;
    }

private slots:
    // A check that fails here makes Qt Test skip the test functions, so a missing program or
    // catalogue is reported once and not as a series of script failures.
    void initTestCase()
    {
        const QString bin = qEnvironmentVariable("CORVELLA_BINARY_DIR");
        _binary = bin + "/corvella";
        _appDir = bin + "/appdir";
        QVERIFY2(QFile::exists(_binary), qPrintable(_binary));
        QVERIFY2(QFile::exists(_appDir + "/app/2014/_database/orv-db.db"),
                 "sample catalogue not built");
    }

    void opensEachKindOfMedium()
    {
        QString out, err;
        const int code = run({"wait-ready",
                              "open @0",
                              "section gallery",
                              "media-state",
                              "media-open photo",
                              "media-state",
                              "shot photo.png",
                              "media-close",
                              "media-open video",
                              "media-state",
                              "shot video-a.png",
                              "wait 1000",
                              "shot video-b.png",
                              "media-state",
                              "media-close",
                              "media-state",
                              "media-open document",
                              "media-state",
                              "shot document.png",
                              "media-close",
                              "quit"},
                             &out, &err);
        QVERIFY2(code == 0, qPrintable(err));
        const QStringList lines = stateLines(out);
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[0], QString("media: none"));
        // Only the form is fixed, since the number after "shown" may be any.
        QVERIFY2(QRegularExpression("^media: photo shown \\d+$").match(lines[1]).hasMatch(),
                 qPrintable(lines[1]));
        const QRegularExpression playing("^media: video playing (\\d+)$");
        const auto first = playing.match(lines[2]);
        const auto second = playing.match(lines[3]);
        QVERIFY2(first.hasMatch(), qPrintable(lines[2]));
        // One second later the video has moved on (or ended, for a short one).
        if (second.hasMatch())
            QVERIFY(second.captured(1).toInt() > first.captured(1).toInt() + 500);
        else
            QVERIFY2(lines[3].startsWith("media: video ended"), qPrintable(lines[3]));
        QCOMPARE(lines[4], QString("media: none"));
        QCOMPARE(lines[5], QString("media: document shown 1"));

        // Two shots of the playing video a second apart differ.
        const QImage a(_tmp.filePath("video-a.png"));
        const QImage b(_tmp.filePath("video-b.png"));
        QCOMPARE(a.size(), QSize(1024, 768));
        QVERIFY(a != b);
        // The document's page stands in the middle of the black overlay.
        const QImage page(_tmp.filePath("document.png"));
        // The middle only has to be brighter than 40 of 255, whatever the page shows, while the
        // corner must be exactly black.
        QVERIFY(qGray(page.pixel(512, 370)) > 40);
        QCOMPARE(page.pixel(5, 5), qRgb(0, 0, 0));
    }

    void androidHandsTheCopyToTheSystem()
    {
        QString out, err;
        // With --android the video does not play in the overlay: an "open:" line names a copy
        // under Documents/video-temp, and the media state stays "none".
        const int code = run(
            {"wait-ready", "open @0", "section gallery", "media-open video", "media-state", "quit"},
            &out, &err, {"--android"});
        QVERIFY2(code == 0, qPrintable(err));
        // The multiline option lets ^ and $ match at each line, as the pattern is tried on the
        // whole output at once.
        const QRegularExpression opened("^open: file://.*/Documents/video-temp/[^/]+\\.mp4$",
                                        QRegularExpression::MultilineOption);
        QVERIFY2(opened.match(out).hasMatch(), qPrintable(out));
        QCOMPARE(stateLines(out), QStringList{"media: none"});
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("no gallery on show") << QStringList{"wait-ready", "media-open 0"};
        QTest::newRow("not a kind")
            << QStringList{"wait-ready", "open @0", "section gallery", "media-open song"};
        QTest::newRow("no such thumbnail")
            << QStringList{"wait-ready", "open @0", "section gallery", "media-open 99"};
    }
    void badArguments()
    {
        QFETCH(QStringList, lines);
        QString out, err;
        const int code = run(lines, &out, &err);
        QCOMPARE(code, 2);
        QVERIFY2(err.contains(QStringLiteral("script error: line %1:").arg(lines.size())),
                 qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(TestMediaScript)
#include "tst_mediascript.moc"
