/*
 * Runs the image recogniser on rendered camera frames and checks what it reports, with no camera
 * involved. The learnt pictures are drawn once, turned into reference files and added in order, so
 * a picture's index is also the id the recogniser gives it. A test poses a picture with a view and
 * conditions, renders the frame, passes it to detect() and reads the signals collected meanwhile
 * in a Reports object. One recogniser is shared by the tests and only one may exist, so a test
 * that needs its own destroys the shared one first and afterwards rebuilds it, adds the same files
 * in the same order and connects the reports again. The recogniser carries state from frame to
 * frame, so tests call resetDetection() wherever a frame must be judged on its own.
 */
#include "scenemaker.h"

#include "artwork/artwork.h"
#include "recognition/imagerecognizer.h"
#include "recognition/recognitionreference.h"

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

// Lets both types travel through QVariant, which the test tables need for addColumn and QFETCH.
// The macro has to stand outside any namespace and before the first use of the types.
Q_DECLARE_METATYPE(SceneMaker::View)
Q_DECLARE_METATYPE(SceneMaker::Conditions)

namespace {

// The learnt set: catalogue pictures of seeds 1..PLAYGROUNDS, then the two pricing cards.
constexpr int PLAYGROUNDS = 18;
// Serves both as index into the picture and file lists and as expected id. With 18 playgrounds,
// ids 0 to 17 are the seeds 1 to 18, the card drawn with true is 18 and the one drawn with false
// is 19.
constexpr int CARD_ON = PLAYGROUNDS;
// Must follow the order in which initTestCase() appends the two cards.
constexpr int CARD_OFF = PLAYGROUNDS + 1;

// Angles are in degrees. The outside field is not set here and keeps the default of the type;
// withOutside() changes it.
SceneMaker::View view(double tilt, double axis, double roll, double coverage, double offsetX = 0,
                      double offsetY = 0, double focalScale = 1.0)
{
    SceneMaker::View v;
    v.tiltDegrees = tilt;
    v.tiltAxisDegrees = axis;
    v.rollDegrees = roll;
    v.coverage = coverage;
    v.offsetX = offsetX;
    v.offsetY = offsetY;
    v.focalScale = focalScale;
    return v;
}

// The seed comes first and has no default, so a caller has to choose one. Glare, shadow and motion
// keep the defaults of the type unless one of the with... helpers below adds them.
SceneMaker::Conditions conditions(quint32 seed, double gradient = 0, double blur = 0,
                                  double noise = 0, int jpeg = 0, bool clutter = true)
{
    SceneMaker::Conditions c;
    c.seed = seed;
    c.gradient = gradient;
    c.blurSigma = blur;
    c.noiseSigma = noise;
    c.jpegQuality = jpeg;
    c.clutter = clutter;
    return c;
}

// Takes the view by value and returns the changed copy, so that it can be wrapped around view()
// inside a single table row.
SceneMaker::View withOutside(SceneMaker::View v, double outside)
{
    v.outside = outside;
    return v;
}

SceneMaker::Conditions withGlare(SceneMaker::Conditions c, int count, double size)
{
    c.glare = count;
    c.glareSize = size;
    return c;
}

SceneMaker::Conditions withShadow(SceneMaker::Conditions c, double shadow)
{
    c.shadow = shadow;
    return c;
}

SceneMaker::Conditions withMotion(SceneMaker::Conditions c, double length, double angle)
{
    c.motionLength = length;
    c.motionAngle = angle;
    return c;
}

// Compares corner 0 with corner 0, corner 1 with corner 1 and so on, so both outlines must have at
// least four points and start at the same corner of the picture. The right quadrilateral listed
// from another corner gives a large error. A corner that is off by 3 px across and 4 px down
// counts as 5.
double largestCornerError(const QPolygonF &a, const QPolygonF &b)
{
    double worst = 0;
    for (int i = 0; i < 4; ++i)
        worst = std::max(worst, std::hypot(a[i].x() - b[i].x(), a[i].y() - b[i].y()));
    return worst;
}

// What one detect() call reported, collected while it ran.
struct Reports
{
    // One entry for each detected signal; the entry itself is the list of references found in that
    // frame.
    QList<QList<DetectedReference>> detections;
    QList<ImageRecognizer::Failure> failures;

    // The recogniser is also the context of both connections, so they end with it, and every newly
    // made recogniser has to be watched again. The lambdas hold a pointer to this object, which
    // therefore must stay in place as long as signals can arrive. Watching the same recogniser
    // twice would record each signal twice.
    void watch(ImageRecognizer *r)
    {
        QObject::connect(r, &ImageRecognizer::detected, r,
                         [this](const QList<DetectedReference> &d) { detections << d; });
        QObject::connect(r, &ImageRecognizer::detectionFailed, r,
                         [this](ImageRecognizer::Failure f) { failures << f; });
    }
    // Call this before detect(), since reports otherwise pile up over several frames.
    void clear()
    {
        detections.clear();
        failures.clear();
    }
    // Counts both kinds of signal, so a value of 1 after one detect() also rules out a detection
    // that came with a failure.
    int count() const { return int(detections.size() + failures.size()); }
};

} // namespace

// The private slots are the tests, and a slot whose name ends in _data fills the table for the
// slot of the same name without that ending.
class TestImageRecognizer : public QObject
{
    Q_OBJECT
private:
    // Kept after learning because the tests render their frames from these pictures. The order
    // must not change, as the index is the reference id.
    QList<QImage> _pictures;
    // The learnt form of the picture at the same index, kept so that a rebuilt recogniser can be
    // taught again without drawing and analysing the pictures anew.
    QList<QByteArray> _files;
    std::unique_ptr<ImageRecognizer> _recognizer;
    Reports _reports;

    // Set up the way the scan screen does, with the whole learnt set.
    std::unique_ptr<ImageRecognizer> makeRecognizer(int maxReferences = 150)
    {
        // Gives null while another recogniser is alive, and that null is handed on to the caller.
        std::unique_ptr<ImageRecognizer> r = ImageRecognizer::create();
        if (!r)
            return r;
        // The arguments are frame width and height, points, the most references that can be
        // learnt, and the matching distance. Frames of another size than 320 by 240 are refused
        // afterwards.
        r->initialise(320, 240, 300, maxReferences, 50);
        r->resetDetection();
        // The last argument chooses between the index (true) and comparing exhaustively (false).
        // Tests that change it have to put back exactly these values.
        r->setupIndexing(12, 10, true);
        r->setMatchThreshold();
        r->setUseDictionary(false);
        // Well above one on purpose: a wrong reference reported next to the right one then shows
        // up in the id list instead of being cut off by the limit.
        r->setMaxReferencesPerFrame(12);
        r->applyCameraParameters();
        return r;
    }

    // Detects frame with a fresh start and returns the ids reported (empty: failure).
    QList<int> detectFresh(const QImage &frame)
    {
        // Old reports must go first, because the ids are read from the first detection in the
        // list.
        _reports.clear();
        // Without this, a print followed from an earlier frame could influence the result, and the
        // outcome would depend on the order of the tests.
        _recognizer->resetDetection();
        _recognizer->detect(frame);
        QList<int> ids;
        // A failure leaves the detections empty, and first() may not be called on an empty list.
        if (!_reports.detections.isEmpty()) {
            for (const DetectedReference &d : _reports.detections.first())
                ids << d.id;
        }
        return ids;
    }

private slots:
    void initTestCase()
    {
        Artwork::loadFonts();
        // Index i gets seed i + 1, so seeds 1 to 18 are learnt. Tests that need a strange picture
        // have to use a seed outside this range.
        for (int i = 0; i < PLAYGROUNDS; ++i)
            _pictures << SceneMaker::playground(quint32(i + 1));
        _pictures << SceneMaker::pricingCard(true) << SceneMaker::pricingCard(false);
        for (const QImage &p : std::as_const(_pictures)) {
            _files << RecognitionReference::fromPicture(p);
            // An empty result means that no reference could be made from the picture. A failure
            // here makes Qt Test skip the test functions, which could not run without the full
            // set.
            QVERIFY(!_files.last().isEmpty());
        }
        _recognizer = makeRecognizer();
        QVERIFY(_recognizer);
        // Pins the rule that the other tests build on: ids count up from 0 in the order of adding.
        for (int i = 0; i < _files.size(); ++i)
            QCOMPARE(_recognizer->addReference(_files[i]), i);
        _reports.watch(_recognizer.get());
    }

    // Destroys the recogniser while _reports still exists. Left to the destructor, _reports would
    // go first, being declared after the recogniser whose connections point to it.
    void cleanupTestCase() { _recognizer.reset(); }

    void onlyOneRecognizerExistsAtATime()
    {
        // The shared recogniser is alive at this point, so a second one must be denied.
        QVERIFY(ImageRecognizer::create() == nullptr);
        _recognizer.reset();
        std::unique_ptr<ImageRecognizer> other = ImageRecognizer::create();
        QVERIFY(other);
        QVERIFY(ImageRecognizer::create() == nullptr);
        // Has to happen before makeRecognizer(), which would otherwise return null and leave
        // nothing to add the references to.
        other.reset();
        // Restore the shared fixture.
        _recognizer = makeRecognizer();
        // The same files in the same order give the same ids as in initTestCase().
        for (const QByteArray &f : std::as_const(_files))
            _recognizer->addReference(f);
        _reports.watch(_recognizer.get());
    }

    // The first row is the accepted set of values; the others depart from it in the frame size,
    // the points, the references or the distance, so that a refusal can be put down to that value.
    void initialiseRefusesValuesItCannotWorkWith_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("references");
        QTest::addColumn<int>("distance");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the scan screen's values") << 320 << 240 << 300 << 150 << 50 << true;
        QTest::newRow("no frame") << 0 << 0 << 300 << 150 << 50 << false;
        QTest::newRow("negative height") << 320 << -240 << 300 << 150 << 50 << false;
        QTest::newRow("too few points") << 320 << 240 << 3 << 150 << 50 << false;
        QTest::newRow("no references") << 320 << 240 << 300 << 0 << 50 << false;
        QTest::newRow("zero distance") << 320 << 240 << 300 << 150 << 0 << false;
        QTest::newRow("distance beyond half the bits") << 320 << 240 << 300 << 150 << 200 << false;
    }

    void initialiseRefusesValuesItCannotWorkWith()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, points);
        QFETCH(int, references);
        QFETCH(int, distance);
        QFETCH(bool, accepted);
        // create() below would return null as long as the shared recogniser existed.
        _recognizer.reset();
        std::unique_ptr<ImageRecognizer> r = ImageRecognizer::create();
        QVERIFY(r);
        // Announcing a message also demands it: Qt Test fails the test if the warning does not
        // come. It is therefore announced only for the rows that are refused.
        if (!accepted)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot initialise"));
        QCOMPARE(r->initialise(width, height, points, references, distance), accepted);
        QCOMPARE(r->isInitialised(), accepted);
        if (accepted) {
            // Id 0 shows that the accepted recogniser starts with an empty set and can really
            // learn.
            QCOMPARE(r->addReference(_files[0]), 0);
        } else {
            // After a refused initialise() the object stays usable in the sense that
            // addReference() answers with -1 and a warning.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not initialised"));
            QCOMPARE(r->addReference(_files[0]), -1);
        }
        r.reset();
        _recognizer = makeRecognizer();
        for (const QByteArray &f : std::as_const(_files))
            _recognizer->addReference(f);
        _reports.watch(_recognizer.get());
    }

    // Walks through the conditions of detect() one at a time: not initialised, nothing learnt,
    // wrong frame, and finally a frame that works. The failures are compared right after each call
    // without running an event loop, so a signal that was queued would be missed and fail the
    // test.
    void failuresAreReportedBeforeDetectReturns()
    {
        _recognizer.reset();
        std::unique_ptr<ImageRecognizer> r = ImageRecognizer::create();
        Reports reports;
        reports.watch(r.get());
        const QImage frame = SceneMaker::frame(_pictures[0], view(0, 0, 0, 0.5), conditions(1));

        QVERIFY(!r->detect(frame));
        QCOMPARE(reports.failures,
                 QList<ImageRecognizer::Failure>{ImageRecognizer::Failure::NotInitialised});

        // From here on the only thing lacking is a reference, so the failure must change from
        // NotInitialised to NoReferences.
        r->initialise(320, 240, 300, 150, 50);
        reports.clear();
        QVERIFY(!r->detect(frame));
        QCOMPARE(reports.failures,
                 QList<ImageRecognizer::Failure>{ImageRecognizer::Failure::NoReferences});

        r->addReference(_files[0]);
        reports.clear();
        // One announcement covers one warning, so the two refused frames below need one each.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("frame of size"));
        QVERIFY(!r->detect(frame.scaled(640, 480)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("frame of size"));
        // A null image counts as a frame of the wrong size and gets the same failure.
        QVERIFY(!r->detect(QImage()));
        QCOMPARE(reports.failures,
                 QList<ImageRecognizer::Failure>(
                     {ImageRecognizer::Failure::WrongFrame, ImageRecognizer::Failure::WrongFrame}));
        reports.clear();
        // Succeeds after nothing but initialise() and one addReference(). The further settings
        // made in makeRecognizer() are not a condition for detecting, and the refused frames
        // before have left no trace.
        QVERIFY(r->detect(frame));
        QCOMPARE(reports.detections.size(), 1);
        QVERIFY(reports.failures.isEmpty());
        r.reset();
        _recognizer = makeRecognizer();
        for (const QByteArray &f : std::as_const(_files))
            _recognizer->addReference(f);
        _reports.watch(_recognizer.get());
    }

    void addReferenceGivesIdsAndRefusesWhatItCannotLearn()
    {
        _recognizer.reset();
        // Room for three references only, so that the limit is reached with few files.
        std::unique_ptr<ImageRecognizer> r = makeRecognizer(3);
        QCOMPARE(r->addReference(_files[0]), 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("reference refused"));
        QCOMPARE(r->addReference(QByteArray("not a reference")), -1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("reference refused"));
        // A single missing byte at the end is enough for a refusal; a truncated file is not learnt
        // in part.
        QCOMPARE(r->addReference(_files[1].left(_files[1].size() - 1)), -1);
        // A plain picture is learnt the way the content tool would make its reference.
        QByteArray png;
        // Writes the PNG into memory, so that addReference() gets the bytes of an ordinary image
        // file.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        _pictures[1].save(&buffer, "PNG");
        // Id 1 directly after id 0 shows that the two refused calls in between used up no id.
        QCOMPARE(r->addReference(png), 1);
        QCOMPARE(r->addReference(_files[2]), 2);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("limit of 3"));
        // The limit counts what was learnt, not the calls: this is the sixth call but the fourth
        // valid reference, and it is refused with the count staying at 3.
        QCOMPARE(r->addReference(_files[3]), -1);
        QCOMPARE(r->referenceCount(), 3);

        Reports reports;
        reports.watch(r.get());
        // Shows that the reference made from the PNG can be recognised as well, under the id it
        // was given.
        r->detect(SceneMaker::frame(_pictures[1], view(20, 30, 10, 0.45),
                                    conditions(7, 0.3, 0.6, 2, 80)));
        QCOMPARE(reports.detections.size(), 1);
        QCOMPARE(reports.detections.first().first().id, 1);
        r.reset();
        _recognizer = makeRecognizer();
        for (const QByteArray &f : std::as_const(_files))
            _recognizer->addReference(f);
        _reports.watch(_recognizer.get());
    }

    // A row reads as tilt, tilt axis, roll, coverage, offsets and focal scale, then seed,
    // gradient, blur, noise, JPEG quality and clutter. The row "turned -25" thus has tilt 10 about
    // axis 120, roll -25, a coverage of 0.25 and offsets 0.6 and -0.5. Each row has its own seed,
    // 11 to 45, so changing one row leaves the scenes of the others as they are.
    void heldPrintsAreRecognised_data()
    {
        QTest::addColumn<int>("reference");
        QTest::addColumn<SceneMaker::View>("view");
        QTest::addColumn<SceneMaker::Conditions>("conditions");
        QTest::newRow("frontal, half the frame") << 0 << view(0, 0, 0, 0.5) << conditions(11);
        QTest::newRow("tilted 40 degrees top away") << 1 << view(40, 0, 0, 0.45) << conditions(12);
        QTest::newRow("tilted 40 degrees sideways") << 2 << view(40, 90, 0, 0.45) << conditions(13);
        QTest::newRow("tilted 40 on a diagonal, turned 25")
            << 3 << view(40, 45, 25, 0.4) << conditions(14);
        QTest::newRow("turned -25, a quarter of the frame")
            << 4 << view(10, 120, -25, 0.25, 0.6, -0.5) << conditions(15);
        QTest::newRow("a quarter of the frame, in a corner")
            << 5 << view(15, 200, 5, 0.25, -1, 1) << conditions(16);
        QTest::newRow("filling 80 percent") << 6 << view(20, 300, 10, 0.8) << conditions(17);
        QTest::newRow("light falling off across the print")
            << 7 << view(25, 60, -10, 0.4) << conditions(18, 0.8);
        QTest::newRow("soft focus") << 8 << view(15, 10, 5, 0.5) << conditions(19, 0, 1.6);
        QTest::newRow("sensor noise") << 9 << view(20, 160, -15, 0.4) << conditions(20, 0, 0.3, 6);
        QTest::newRow("strong compression")
            << 10 << view(30, 250, 20, 0.4) << conditions(21, 0.2, 0, 2, 50);
        QTest::newRow("everything at once")
            << 11 << view(35, 330, -20, 0.35, 0.3, 0.3) << conditions(22, 0.6, 1.2, 4, 60);
        // The focal scale changes only the rendering. The recogniser keeps the camera parameters
        // it was set up with, so this row and the next test how far a real lens may differ from
        // them.
        QTest::newRow("wider lens than modelled")
            << 12 << view(35, 20, 10, 0.4, 0, 0, 0.8) << conditions(23, 0.3, 0.5, 2, 75);
        QTest::newRow("longer lens than modelled")
            << 13 << view(35, 110, -10, 0.4, 0, 0, 1.3) << conditions(24, 0.3, 0.5, 2, 75);
        QTest::newRow("plain grey wall behind")
            << 14 << view(25, 75, 15, 0.3) << conditions(25, 0.4, 0.8, 3, 70, false);
        QTest::newRow("pricing card on, tilted")
            << CARD_ON << view(35, 30, 15, 0.4) << conditions(26, 0.4, 0.8, 3, 70);
        QTest::newRow("pricing card off, turned")
            << CARD_OFF << view(20, 200, -25, 0.35) << conditions(27, 0.4, 0.8, 3, 70);
        QTest::newRow("pricing card on, small")
            << CARD_ON << view(10, 90, 5, 0.25) << conditions(28, 0.2, 0.5, 2, 80);
        QTest::newRow("pricing card off, large")
            << CARD_OFF << view(30, 0, 5, 0.7) << conditions(29, 0.2, 0.5, 2, 80);
        // Where held prints used to be lost: small and far, steep, partly out of view,
        // under a reflection or a shadow, shaken.
        QTest::newRow("a sixth of the frame")
            << 15 << view(15, 40, 10, 0.16, 0.5, -0.4) << conditions(30, 0.3, 0.5, 2, 75);
        QTest::newRow("an eighth of the frame, far off")
            << 16 << view(10, 300, -5, 0.12, -0.6, 0.5) << conditions(31, 0.2, 0.4, 2, 80);
        QTest::newRow("tilted 45 degrees") << 17 << view(45, 70, 8, 0.45) << conditions(32, 0.3);
        QTest::newRow("a quarter out of the frame")
            << 0 << withOutside(view(20, 150, 5, 0.55, 1, 0.3), 0.25) << conditions(33, 0.3);
        QTest::newRow("two reflections")
            << 1 << view(20, 10, -8, 0.45) << withGlare(conditions(34, 0.3, 0.5, 2, 75), 2, 0.1);
        QTest::newRow("a shadow across")
            << 2 << view(15, 100, 12, 0.45) << withShadow(conditions(35, 0.2, 0.5, 2, 75), 0.6);
        QTest::newRow("shaken, 8 px of motion")
            << 3 << view(20, 220, -6, 0.4) << withMotion(conditions(36, 0.2, 0.3, 3, 75), 8, 35);
        QTest::newRow("small, tilted and shaken")
            << 4 << view(35, 20, 10, 0.2) << withMotion(conditions(37, 0.3, 0.5, 2, 75), 4, 120);
        QTest::newRow("pricing card on under a reflection")
            << CARD_ON << view(20, 60, 5, 0.4)
            << withGlare(conditions(38, 0.2, 0.5, 2, 80), 1, 0.12);
        // Hand-held at its worst: a large reflection over a small print, steep views
        // on a diagonal with glare or motion, a print far off and shaken.
        QTest::newRow("a fifth of the frame under a large reflection")
            << 5 << view(20, 130, 10, 0.2, -0.3, 0.2)
            << withGlare(conditions(39, 0.3, 0.5, 2, 75), 1, 0.2);
        QTest::newRow("three reflections on a tilted print")
            << 6 << view(30, 200, -12, 0.4) << withGlare(conditions(40, 0.2, 0.5, 2, 75), 3, 0.1);
        QTest::newRow("tilted 45 on a diagonal under a reflection")
            << 7 << view(45, 45, 15, 0.45) << withGlare(conditions(41, 0.3, 0.5, 2, 75), 1, 0.12);
        QTest::newRow("tilted 50, a third of the frame")
            << 8 << view(50, 160, -10, 0.35) << conditions(42, 0.3, 0.5, 2, 75);
        QTest::newRow("tilted 40 and shaken 6 px across the tilt")
            << 9 << view(40, 0, 5, 0.4) << withMotion(conditions(43, 0.2, 0.4, 3, 75), 6, 90);
        QTest::newRow("a seventh of the frame, shaken 4 px")
            << 10 << view(15, 250, 20, 0.14, 0.4, 0.4)
            << withMotion(conditions(44, 0.2, 0.4, 2, 80), 4, 10);
        QTest::newRow("pricing card off, steep and under a reflection")
            << CARD_OFF << view(40, 120, -10, 0.45)
            << withGlare(conditions(45, 0.2, 0.5, 2, 80), 1, 0.12);
    }

    void heldPrintsAreRecognised()
    {
        QFETCH(int, reference);
        QFETCH(SceneMaker::View, view);
        QFETCH(SceneMaker::Conditions, conditions);
        QPolygonF truth;
        // Besides the frame this fills truth with the corners where the print was drawn, the
        // measure for the outline below.
        const QImage frame = SceneMaker::frame(_pictures[reference], view, conditions, &truth);
        _reports.clear();
        _recognizer->resetDetection();
        QVERIFY(_recognizer->detect(frame));
        // Reported while detect() ran, exactly once.
        QCOMPARE(_reports.count(), 1);
        QCOMPARE(_reports.detections.size(), 1);
        const QList<DetectedReference> &found = _reports.detections.first();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().id, reference);
        // A fresh search is marked "_detect", a followed print "_track". After the reset above
        // only the former can be right.
        QCOMPARE(found.first().detectType, QStringLiteral("_detect"));
        QVERIFY2(found.first().matchedPoints >= ImageRecognizer::MIN_INLIERS,
                 qPrintable(QString::number(found.first().matchedPoints)));
        // The picture is found where it is, not just named.
        const double error = largestCornerError(found.first().outline, truth);
        qInfo("corner error %.1f px, %d points", error, found.first().matchedPoints);
        // 8 px is 2.5 percent of the frame width of 320.
        QVERIFY2(error < 8.0, qPrintable(QStringLiteral("corner off by %1 px").arg(error)));
    }

    void framesWithoutALearntPictureFindNothing_data()
    {
        QTest::addColumn<QImage>("frame");
        // Derives the whole pose from the seed. Seed 53 gives tilt 15 + 13 = 28, axis 1961 % 360 =
        // 161, roll 13 - 20 = -7 and coverage 0.3 + 3 * 0.1 = 0.6.
        const auto held = [](const QImage &picture, quint32 seed) {
            // The roll is cast to int before 20 is taken away. In unsigned arithmetic a seed of 40
            // would give 0 - 20 and wrap round to a huge angle instead of -20.
            return SceneMaker::frame(
                picture,
                view(15 + seed % 20, seed * 37 % 360, int(seed % 40) - 20, 0.3 + (seed % 5) * 0.1),
                conditions(seed, 0.4, 0.6, 3, 75));
        };
        // Picture seeds 500 to 505 lie outside the learnt 1 to 18; the second number, 40 to 45,
        // only sets pose and conditions.
        for (int i = 0; i < 6; ++i) {
            QTest::addRow("catalogue picture not learnt %d", i)
                << held(SceneMaker::playground(quint32(500 + i)), quint32(40 + i));
        }
        QTest::newRow("page of text") << held(SceneMaker::unrelated(0), 50);
        QTest::newRow("bookshelf") << held(SceneMaker::unrelated(1), 51);
        QTest::newRow("abstract shapes") << held(SceneMaker::unrelated(2), 52);
        QTest::newRow("street") << held(SceneMaker::unrelated(3), 53);
        QTest::newRow("park without play equipment") << held(SceneMaker::unrelated(4), 54);
        QTest::newRow("empty desk") << SceneMaker::emptyFrame(conditions(55, 0.3, 0.5, 2, 80));
        QTest::newRow("grey wall") << SceneMaker::emptyFrame(conditions(56, 0, 0, 0, 0, false));
        QImage noise(320, 240, QImage::Format_RGB32);
        // A fixed seed gives the same noise in each run, so a failure can be repeated. The top
        // byte of each pixel is set to FF because Format_RGB32 expects it.
        QRandomGenerator rng(57);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, rng.generate() | 0xFF000000u);
        QTest::newRow("pure noise") << noise;
    }

    void framesWithoutALearntPictureFindNothing()
    {
        QFETCH(QImage, frame);
        _reports.clear();
        _recognizer->resetDetection();
        QVERIFY(!_recognizer->detect(frame));
        QVERIFY(_reports.detections.isEmpty());
        // Comparing with NotFound and not just with any failure makes sure that the frame was
        // really searched, and not turned away for its size, for instance.
        QCOMPARE(_reports.failures,
                 QList<ImageRecognizer::Failure>{ImageRecognizer::Failure::NotFound});
    }

    void lookalikeCataloguePicturesAreNeverTakenForLearntOnes()
    {
        // Pictures of the same kind, drawn the same way, but not learnt: under every
        // condition at once, none may be reported as a learnt one.
        int falseDetections = 0;
        QStringList which;
        for (int i = 0; i < 40; ++i) {
            const quint32 seed = quint32(1000 + i);
            // The remainders have different periods, so that the conditions meet in changing
            // combinations. Frame 39 has tilt 39, axis 1833 % 360 = 33, roll 14, coverage 0.25 + 3
            // * 0.05 = 0.4, gradient 0.8, blur 1.5, noise 4 and JPEG quality 89.
            const QImage frame =
                SceneMaker::frame(SceneMaker::playground(seed),
                                  view(i % 40, i * 47 % 360, i % 50 - 25, 0.25 + (i % 12) * 0.05),
                                  conditions(seed, (i % 5) * 0.2, (i % 4) * 0.5, i % 7, 50 + i));
            const QList<int> ids = detectFresh(frame);
            if (!ids.isEmpty()) {
                ++falseDetections;
                which << QString::number(i);
            }
        }
        QVERIFY2(falseDetections == 0, qPrintable(which.join(QLatin1Char(' '))));
    }

    void pricingCardsAreToldApart()
    {
        // The two cards share their header and heading; each must be taken for itself
        // only, and detections of the other card must not come along.
        for (int i = 0; i < 6; ++i) {
            for (int card : {CARD_ON, CARD_OFF}) {
                // Pose and seed depend on i alone, so both cards are shown in the same way and
                // only the card itself differs. The last round has tilt 35, axis 300, roll 20 and
                // coverage 0.7.
                const QImage frame = SceneMaker::frame(
                    _pictures[card], view(i * 7, i * 60, i * 8 - 20, 0.3 + i * 0.08),
                    conditions(quint32(70 + i), 0.5, 0.7, 3, 70));
                const QList<int> ids = detectFresh(frame);
                // Compares the whole list, so the right card together with the other one fails
                // too.
                QCOMPARE(ids, QList<int>{card});
            }
        }
    }

    void aCardShowingLittleMoreThanTheSharedHeaderIsNotTakenForTheOther()
    {
        // The body mostly out of view, or washed out: the shared header matches both
        // cards' points, and only the card the frame looks more like may be reported.
        for (int i = 0; i < 8; ++i) {
            for (int card : {CARD_ON, CARD_OFF}) {
                SceneMaker::View v = view(10 + i * 4, i * 45, i * 4 - 14, 0.45);
                v.offsetY = 1;
                // Grows from 0.3 in the first round to 0.51 in the last.
                v.outside = 0.3 + 0.03 * i;
                SceneMaker::Conditions c = conditions(quint32(140 + i), 0.3, 0.5, 2, 75);
                // Odd rounds add two reflections, so that both ways of losing the body are
                // covered.
                if (i % 2)
                    c = withGlare(c, 2, 0.14);
                const QList<int> ids = detectFresh(SceneMaker::frame(_pictures[card], v, c));
                // Finding nothing is a valid answer here, as too little may be visible; naming the
                // other card is not. The message shows -1 for an empty list, which has no first
                // id.
                QVERIFY2(ids.isEmpty() || ids == QList<int>{card},
                         qPrintable(QStringLiteral("view %1 of card %2 gave %3")
                                        .arg(i)
                                        .arg(card)
                                        .arg(ids.isEmpty() ? -1 : ids.first())));
            }
        }
    }

    void framesInARowFindMoreThanEachFrameAlone()
    {
        // Pictures so small that a frame alone often leaves too few points, held for six
        // frames. In a row, a found picture is followed, and a near miss is measured
        // again in the next frame near where it was: more frames find it than alone.
        int alone = 0, inARow = 0, frames = 0;
        for (int i = 0; i < PLAYGROUNDS; ++i) {
            // The first pass resets before each frame, the second only at the start of a series.
            // Both see 18 * 6 = 108 frames.
            for (bool history : {false, true}) {
                _recognizer->resetDetection();
                for (int k = 0; k < 6; ++k) {
                    // The pose drifts slightly, as in a hand: from k = 0 to 5 the tilt goes from
                    // 20 to 25, the roll from 5 to 8.5 and the horizontal offset from 0.3 to 0.4.
                    SceneMaker::View v =
                        view(20 + k, i * 37, 5 + 0.7 * k, 0.07, 0.3 + 0.02 * k, -0.2);
                    // With k below 10 the seed is different for each frame but does not depend on
                    // history, so both passes judge identical frames and the totals can be
                    // compared.
                    const QImage frame = SceneMaker::frame(
                        _pictures[i], v, conditions(quint32(1000 + 10 * i + k), 0.3, 0.6, 3, 75));
                    if (!history)
                        _recognizer->resetDetection();
                    _reports.clear();
                    _recognizer->detect(frame);
                    const bool found = !_reports.detections.isEmpty();
                    // The last entry is the most certain one, so it is the one that has to be the
                    // picture shown.
                    if (found)
                        QCOMPARE(_reports.detections.first().last().id, i);
                    (history ? inARow : alone) += found ? 1 : 0;
                    // Counted in one pass only, as the other one repeats the same frames.
                    frames += history ? 0 : 1;
                }
            }
        }
        // Keeps the print followed last from reaching into the next test.
        _recognizer->resetDetection();
        qInfo("%d of %d frames found alone, %d in a row", alone, frames, inARow);
        // Only the totals are compared: a single frame may do worse in a row, but the sum has to
        // be strictly larger.
        QVERIFY2(
            inARow > alone,
            qPrintable(
                QStringLiteral("%1 alone, %2 in a row of %3").arg(alone).arg(inARow).arg(frames)));
    }

    void detectionIsFollowedThenSearchedAfreshWhenLost()
    {
        SceneMaker::View v = view(20, 40, 5, 0.45, -0.3, 0);
        const SceneMaker::Conditions c = conditions(80, 0.3, 0.6, 2, 80);
        _reports.clear();
        _recognizer->resetDetection();
        QVERIFY(_recognizer->detect(SceneMaker::frame(_pictures[5], v, c)));
        QCOMPARE(_reports.detections.last().first().detectType, QStringLiteral("_detect"));
        QVERIFY(_recognizer->isTracking());

        // The print moves and turns a little from frame to frame: followed.
        for (int step = 0; step < 6; ++step) {
            // The changes add up, since v is not set back: after six steps the tilt is 32, the
            // roll 17 and the horizontal offset 0.3. The frames further down use this final pose.
            v.rollDegrees += 2;
            v.tiltDegrees += 2;
            v.offsetX += 0.1;
            _reports.clear();
            // There must be no reset inside this loop, or the reports would say "_detect" instead
            // of "_track".
            QVERIFY(_recognizer->detect(SceneMaker::frame(_pictures[5], v, c)));
            const DetectedReference &d = _reports.detections.last().first();
            QCOMPARE(d.id, 5);
            QCOMPARE(d.detectType, QStringLiteral("_track"));
            // Followed prints are held to their own minimum, separate from the MIN_INLIERS of a
            // fresh search.
            QVERIFY(d.matchedPoints >= ImageRecognizer::MIN_TRACK_INLIERS);
        }

        // Reset: the same print is searched for afresh.
        _recognizer->resetDetection();
        QVERIFY(!_recognizer->isTracking());
        _reports.clear();
        QVERIFY(_recognizer->detect(SceneMaker::frame(_pictures[5], v, c)));
        QCOMPARE(_reports.detections.last().first().detectType, QStringLiteral("_detect"));

        // Another print in the same place: the followed one is lost and the new one is
        // found afresh, not taken for the old.
        _reports.clear();
        // Left without a reset on purpose, because picture 5 has to be followed when picture 6
        // appears. Losing the one and finding the other happens within this single call, so no
        // frame is wasted.
        QVERIFY(_recognizer->detect(SceneMaker::frame(_pictures[6], v, c)));
        QCOMPARE(_reports.detections.last().size(), 1);
        QCOMPARE(_reports.detections.last().first().id, 6);
        QCOMPARE(_reports.detections.last().first().detectType, QStringLiteral("_detect"));

        // The print taken away: nothing, and nothing is followed any more.
        _reports.clear();
        QVERIFY(!_recognizer->detect(SceneMaker::emptyFrame(c)));
        QCOMPARE(_reports.failures,
                 QList<ImageRecognizer::Failure>{ImageRecognizer::Failure::NotFound});
        // Checked in addition to the failure, because a lost print that was still followed would
        // influence later frames.
        QVERIFY(!_recognizer->isTracking());
    }

    void twoPrintsInOneFrameAreBothReportedUpToTheLimit()
    {
        // The pictures are placed flat and by hand because SceneMaker::frame() takes one picture.
        // Each lies on a white sheet that is 4 px wider on every side, for example 150 + 8 = 158.
        // The sheets span 2 to 160 and 162 to 318, so both fit into the 320 px without touching.
        QImage frame = SceneMaker::desk(90, QSize(320, 240));
        {
            // The extra block ends the painter before the frame is handed to detect().
            QPainter p(&frame);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.fillRect(QRectF(2, 50, 158, 120), Qt::white);
            p.drawImage(QRectF(6, 54, 150, 112), _pictures[2]);
            p.fillRect(QRectF(162, 60, 156, 118), Qt::white);
            p.drawImage(QRectF(166, 64, 148, 110), _pictures[9]);
        }
        _reports.clear();
        _recognizer->resetDetection();
        QVERIFY(_recognizer->detect(frame));
        QList<int> ids;
        const QList<DetectedReference> found = _reports.detections.first();
        for (const DetectedReference &d : found)
            ids << d.id;
        // The order of the report depends on the strength of the matches, not on the id, so the
        // ids are sorted before comparing.
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, QList<int>({2, 9}));
        // Weakest first: the last report is the most certain.
        QVERIFY(found.first().matchedPoints <= found.last().matchedPoints);

        // The same frame with room for one reference must give one, although two can be found.
        _recognizer->setMaxReferencesPerFrame(1);
        _reports.clear();
        _recognizer->resetDetection();
        QVERIFY(_recognizer->detect(frame));
        QCOMPARE(_reports.detections.first().size(), 1);
        // Puts back the value from makeRecognizer(), as the recogniser is shared with the tests
        // that follow.
        _recognizer->setMaxReferencesPerFrame(12);
    }

    void exhaustiveMatchingFindsWhatTheIndexFinds()
    {
        QList<QImage> frames;
        // Uses the pictures 0, 3, 6, 9 and 12, with the tilt rising from 10 to 34 and the coverage
        // from 0.3 to 0.7. The frame added afterwards shows a picture that is not learnt, so
        // agreement on finding nothing is tested as well.
        for (int i = 0; i < 5; ++i)
            frames << SceneMaker::frame(_pictures[i * 3],
                                        view(10 + i * 6, i * 70, i * 5 - 10, 0.3 + i * 0.1),
                                        conditions(quint32(100 + i), 0.3, 0.5, 2, 80));
        frames << SceneMaker::frame(SceneMaker::playground(777), view(20, 10, 0, 0.5),
                                    conditions(105));
        QList<QList<int>> hashed;
        for (const QImage &f : std::as_const(frames))
            hashed << detectFresh(f);
        _recognizer->setupIndexing(12, 10, false);
        QList<QList<int>> exhaustive;
        for (const QImage &f : std::as_const(frames))
            exhaustive << detectFresh(f);
        // Switched back before the comparisons, because a failing QCOMPARE leaves the function at
        // once and the shared recogniser would stay in exhaustive mode.
        _recognizer->setupIndexing(12, 10, true);
        QCOMPARE(exhaustive, hashed);
        // The comparison above would also hold if both ways were wrong in the same manner, so the
        // result is checked against the true ids too.
        QCOMPARE(hashed, QList<QList<int>>({{0}, {3}, {6}, {9}, {12}, {}}));
    }

    void framesOfAnyPixelFormatAreAccepted_data()
    {
        // The format is carried as a plain int and cast back to QImage::Format in the test.
        QTest::addColumn<int>("format");
        QTest::newRow("ARGB32") << int(QImage::Format_ARGB32);
        QTest::newRow("ARGB32 premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("RGB888") << int(QImage::Format_RGB888);
        QTest::newRow("Grayscale8") << int(QImage::Format_Grayscale8);
    }

    void framesOfAnyPixelFormatAreAccepted()
    {
        QFETCH(int, format);
        const QImage frame = SceneMaker::frame(_pictures[4], view(15, 45, 5, 0.45),
                                               conditions(110, 0.2, 0.4, 2, 85));
        QCOMPARE(detectFresh(frame.convertToFormat(QImage::Format(format))), QList<int>{4});
    }

    void cameraParametersOfAnotherCameraRefuseWhatThisOneSees()
    {
        const QImage frame = SceneMaker::frame(_pictures[7], view(35, 0, 0, 0.45), conditions(120));
        // Shows first that the frame is recognised with the usual parameters, so that the refusal
        // further down can only come from the changed ones.
        QCOMPARE(detectFresh(frame), QList<int>{7});
        // Through a lens of ten times the focal length a flat picture hardly converges
        // however it is tilted: what this camera sees of a 35 degree tilt is no view of
        // a flat picture through that one.
        CameraParameters telephoto = CameraParameters::defaultsFor(320, 240);
        telephoto.fx *= 10;
        telephoto.fy *= 10;
        // Takes effect on references already learnt; nothing has to be added again.
        _recognizer->applyCameraParameters(telephoto);
        QCOMPARE(detectFresh(frame), QList<int>{});
        // Without an argument this returns to the parameters set up in makeRecognizer(). The check
        // after it proves that the other camera has left nothing behind.
        _recognizer->applyCameraParameters();
        QCOMPARE(detectFresh(frame), QList<int>{7});
    }

    void dictionaryMatchingIsRefused()
    {
        // Switching the dictionary off is accepted, so the return value tells whether the
        // requested setting is in force, not whether a dictionary exists.
        QVERIFY(_recognizer->setUseDictionary(false));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dictionary"));
        QVERIFY(!_recognizer->setUseDictionary(true));
        // Matching goes on as before.
        const QImage frame = SceneMaker::frame(_pictures[8], view(10, 0, 0, 0.5), conditions(130));
        QCOMPARE(detectFresh(frame), QList<int>{8});
    }
};

// Supplies main(), which creates the application object and runs the slots. The moc file has to be
// included because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestImageRecognizer)
#include "tst_imagerecognizer.moc"
