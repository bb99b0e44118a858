/*
 * Runs the recognize command within the test process on made-up camera frames and checks its
 * status, its output and its messages. initTestCase() writes one folder of references and the
 * frames to try; the tests only read these, and the one that needs another folder makes its own.
 * Each test goes through run(), which gives the command streams over strings and returns what it
 * wrote to either.
 */
#include "scenemaker.h"

#include "artwork/artwork.h"
#include "recognition/recognitionreference.h"
#include "recognizecommand.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

struct Run
{
    int status;
    QString out;
    QString err;
};

Run run(const QStringList &args)
{
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    const int status = runRecognizeCommand(args, o, e);
    return {status, out, err};
}

// Tilt, roll and coverage differ from frame to frame, while the axis of the tilt is the same in
// all of them.
SceneMaker::View heldView(double tilt, double roll, double coverage)
{
    SceneMaker::View v;
    v.tiltDegrees = tilt;
    v.tiltAxisDegrees = 30;
    v.rollDegrees = roll;
    v.coverage = coverage;
    return v;
}

// Every frame gets the same light, blur, noise and JPEG quality. Only the seed differs, and it is
// a constant for each frame, so no run depends on chance values.
SceneMaker::Conditions officeLight(quint32 seed)
{
    SceneMaker::Conditions c;
    c.seed = seed;
    c.gradient = 0.4;
    c.blurSigma = 0.6;
    c.noiseSigma = 2;
    c.jpegQuality = 80;
    return c;
}

} // namespace

class TestRecognizeCommand : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir _dir;
    QString _refs;

    QString path(const QString &name) const { return _dir.filePath(name); }

private slots:
    void initTestCase()
    {
        Artwork::loadFonts();
        QVERIFY(_dir.isValid());
        QVERIFY(QDir(_dir.path()).mkdir("refs"));
        _refs = path("refs");
        // Reference files under any name, a plain picture, a stray text file and a
        // reference file that does not check out.
        QVERIFY(SceneMaker::playground(1).save(path("design-1.jpg")));
        // The picture itself lies outside the reference folder, so only the reference file made
        // from it can be learnt.
        QVERIFY(RecognitionReference::writeFile(path("design-1.jpg"), _refs + "/design-1.crvr"));
        QVERIFY(SceneMaker::playground(2).save(path("design-2.png")));
        // Has no suffix at all, so the command cannot go by file names to find its references.
        QVERIFY(RecognitionReference::writeFile(path("design-2.png"), _refs + "/design-2"));
        QVERIFY(SceneMaker::pricingCard(true).save(_refs + "/pricing-on.png"));
        QFile readme(_refs + "/README.txt");
        QVERIFY(readme.open(QIODevice::WriteOnly));
        readme.write("reference pictures of the sample catalogue\n");
        readme.close();
        // Starts like a reference file but holds too little to be one. It must be reported as
        // skipped, while the README is passed over in silence.
        QFile broken(_refs + "/broken.crvr");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("CRVR\x01\x00 cut short");
        broken.close();

        // Frames: the camera's 640 x 480 picture, an already scaled frame, a 16:9 photo.
        QImage frame =
            SceneMaker::frame(SceneMaker::playground(1), heldView(25, 10, 0.45), officeLight(1));
        QVERIFY(frame.scaled(640, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(path("frame-1.jpg"), "JPG", 90));
        QVERIFY(
            SceneMaker::frame(SceneMaker::playground(2), heldView(15, -20, 0.35), officeLight(2))
                .save(path("frame-2.png")));
        const QImage card =
            SceneMaker::frame(SceneMaker::pricingCard(true), heldView(20, 5, 0.4), officeLight(3));
        // 427 x 240 is close to 16:9. The card's frame goes in the middle: a width of 320 leaves
        // 107 columns, and half of that, rounded down, is 53.
        QImage wide(427, 240, QImage::Format_RGB32);
        wide.fill(Qt::darkGray);
        {
            QPainter p(&wide);
            p.drawImage(53, 0, card);
        }
        QVERIFY(wide.save(path("frame-card-wide.png")));
        // Picture 300 is not among the references, so this frame must come out as "none" and not
        // as the nearest match.
        QVERIFY(SceneMaker::frame(SceneMaker::playground(300), heldView(20, 0, 0.5), officeLight(4))
                    .save(path("frame-other.png")));
    }

    void eachFrameGetsItsReferenceOrNone()
    {
        const Run r = run({"--refs", _refs, path("frame-1.jpg"), path("frame-2.png"),
                           path("frame-card-wide.png"), path("frame-other.png")});
        // Neither a frame without a match nor a broken reference file counts as a failure.
        QCOMPARE(r.status, 0);
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        // The first group is greedy and may contain colons and spaces. A line "/tmp/a.jpg:
        // design-2 12.3 ms" splits into the path, "design-2" and "12.3"; the time must have
        // exactly one decimal.
        const QRegularExpression line(QStringLiteral("^(.+): (.+) (\\d+\\.\\d) ms$"));
        const QStringList expected = {"design-1.crvr", "design-2", "pricing-on.png", "none"};
        const QStringList frames = {"frame-1.jpg", "frame-2.png", "frame-card-wide.png",
                                    "frame-other.png"};
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = line.match(lines[i]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
            QCOMPARE(m.captured(1), path(frames[i]));
            QCOMPARE(m.captured(2), expected[i]);
        }
        // Three are learnt: two reference files and the plain picture of the card.
        QVERIFY2(r.err.contains("learnt 3 references"), qPrintable(r.err));
        QVERIFY2(r.err.contains("skipped broken.crvr"), qPrintable(r.err));
        QVERIFY(!r.err.contains("README"));
    }

    void anUnreadableFrameIsNamedAndTheRestStillRun()
    {
        // Also covers the spelling with an equals sign; the other tests pass the folder as a
        // separate argument.
        const Run r = run({"--refs=" + _refs, path("missing.jpg"), path("frame-2.png")});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("cannot read " + path("missing.jpg")), qPrintable(r.err));
        // The space after the name keeps a longer one, such as "design-20", from passing.
        QVERIFY2(r.out.startsWith(path("frame-2.png") + ": design-2 "), qPrintable(r.out));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QStringList() << "usage:";
        QTest::newRow("no frames") << QStringList({"--refs", "x"}) << "usage:";
        QTest::newRow("no folder after --refs")
            << QStringList({"frame.png", "--refs"}) << "--refs needs a folder";
        // The folder x need not exist: the option has to be reported in any case.
        QTest::newRow("unknown option")
            << QStringList({"--fast", "--refs", "x", "f.png"}) << "unknown option --fast";
        QTest::newRow("missing folder")
            << QStringList({"--refs", "/no/such/folder", "f.png"}) << "no such folder";
    }

    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = run(args);
        // Here a missing folder counts as bad usage too, with status 2; status 1 is for frames
        // that cannot be read.
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    void aFolderWithoutReferencesIsAnError()
    {
        QVERIFY(QDir(_dir.path()).mkdir("empty"));
        // The folder holds a file, but not one to learn from, so the command must count references
        // and not just files.
        QFile readme(path("empty/notes.txt"));
        QVERIFY(readme.open(QIODevice::WriteOnly));
        readme.close();
        const Run r = run({"--refs", path("empty"), path("frame-1.jpg")});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains("no references in"), qPrintable(r.err));
    }

    void helpGoesToStandardOutput()
    {
        const Run r = run({"--help"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.startsWith("usage: corvella-content recognize --refs DIR FRAME..."));
    }
};

// The tests load fonts and paint pictures, which needs the GUI application that this macro sets
// up.
QTEST_MAIN(TestRecognizeCommand)
#include "tst_recognizecommand.moc"
