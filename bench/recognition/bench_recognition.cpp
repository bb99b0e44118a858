// Recognition benchmark: 150 catalogue-like references (148 playground pictures and the
// two pricing cards) drawn by the tests' SceneMaker; positive frames of each as a held
// print ("held") and at its worst ("hard": small, steep, partly out of view, under
// reflections or a shadow, shaken), at least 1,000 negative frames (playground pictures
// that were not learnt, unrelated pictures, the empty desk), and the two pricing cards
// seen by little more than their shared header. Then, as a check on frames of another
// generator: the sample catalogue's reference files with its printable pictures filmed
// by HandheldCamera, one frame at a time and as scans (every 6th frame of a hand bringing
// the print into view, in turn), with prints the catalogue lacks as negatives. The
// recognizer runs as the scan screen sets it up; a baseline of OpenCV brute-force Hamming
// matching of the same ORB points, with the same homography check, runs on a subset.
// Measured on one core; each frame's time is the best of --repeat runs, so that what
// other programs take from a shared machine does not count.
//
// bench_recognition [--positives-per-reference N] [--hard-per-reference N] [--negatives N]
//                   [--baseline-every N] [--seed N] [--repeat N] [--catalogue APPDIR]
//                   [--study] [--held-only] [--dump DIR]
//   --baseline-every N  run the slow comparisons on every Nth frame only (default 4;
//                       0 leaves them out)
//   --seed N            draw another catalogue and other frames (default 0)
//   --repeat N          runs per frame, the fastest counts (default 3)
//   --catalogue APPDIR  the sample catalogue (default: the build's appdir)
//   --study             recall by one hardship at a time instead
//   --held-only         only the frames of the other generator (quicker)
//   --dump DIR          save the frames the recognizer gets wrong

#include "handheldcamera.h"
#include "scenemaker.h"

#include "artwork/artwork.h"
#include "platform/percentile.h"
#include "recognition/featureextractor.h"
#include "recognition/homographyverifier.h"
#include "recognition/imagerecognizer.h"
#include "recognition/recognitionreference.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QStringList>

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#include <time.h>
#endif

namespace {

constexpr int REFERENCES = 150;
// The last two slots are the pricing cards: 0 to 147 hold playground pictures, 148 and 149 the
// cards. Code below addresses a card as PLAYGROUNDS plus 0 or 1.
constexpr int PLAYGROUNDS = REFERENCES - 2;

// One generated frame with what it should be recognized as. The view is kept beside the image for
// the tallies and the dump file names; negative frames leave it at its defaults, as their view is
// drawn on the spot and not stored.
struct Frame
{
    QImage image;
    SceneMaker::View view;
    SceneMaker::Conditions conditions;
    int expected = -1; // reference slot, or -1 for a negative frame
    const char *kind = "";
    bool hard = false;
};

// The hard positives by what makes them hard (a frame can be in several).
struct HardTally
{
    const char *name;
    std::function<bool(const Frame &)> applies;
    int frames = 0;
    int recalled = 0;
};

// Results of a series of frames. score() adds one entry to both time lists per frame, so entry i
// belongs to the i-th frame scored; main() relies on that when it reuses ours.times[i] for
// frames[i]. The other members count frames, not detections.
struct Outcome
{
    std::vector<double> times;    // ms, elapsed
    std::vector<double> cpuTimes; // ms, processor time of the thread
    int positives = 0;
    int recalled = 0;
    int wrongOnPositive = 0;
    int negatives = 0;
    int falseOnNegative = 0;
};

// Processor time of this thread: what a frame costs, without the time the machine gave
// to other programs meanwhile.
qint64 threadNanoseconds()
{
#ifdef __linux__
    // The clock is that of the calling thread, so work handed to other threads would be left out.
    // Widening tv_sec first makes the product a 64-bit one: 2 s and 5 ns give 2000000005. On other
    // platforms the function returns 0, and only the elapsed times mean something.
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
#else
    return 0;
#endif
}

#ifdef __linux__
// The processors the program may use at its start: frames are drawn on all of them even
// after the measuring thread has been pinned to one (threads inherit the pinning).
cpu_set_t g_startProcessors;
// Initialised before main() runs, hence before pinToOneCore() narrows the set. If the call fails
// the flag is false and the workers keep what they inherit.
const bool g_startProcessorsKnown =
    sched_getaffinity(0, sizeof g_startProcessors, &g_startProcessors) == 0;
#endif

// Calls body once for each index from 0 to count - 1 and returns when all calls are done. They run
// at the same time in no fixed order, so body may write only to what belongs to its index. Callers
// that draw at random seed their generator from the index, so the result does not depend on which
// thread took it.
void parallelFor(int count, const std::function<void(int)> &body)
{
    // Four at most: the machine is often shared with builds and other benchmarks.
    const int workers = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::vector<std::thread> threads;
    std::atomic<int> next{0};
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
#ifdef __linux__
            // The thread that starts the workers may be pinned already; without this they would
            // all share its one core.
            if (g_startProcessorsKnown)
                sched_setaffinity(0, sizeof g_startProcessors, &g_startProcessors);
#endif
            // next++ hands out an index exactly once. With 4 workers and count 5, the values 0 to
            // 4 are worked on and each worker stops at the first value past them, leaving next at
            // 9.
            for (int i = next++; i < count; i = next++)
                body(i);
        });
    }
    for (std::thread &t : threads)
        t.join();
}

// Keeps the calling thread on the core it is running on now, and OpenCV from spreading its work
// over several threads. Frames can still be drawn on more processors later, as parallelFor() lifts
// the pinning for its own workers.
void pinToOneCore()
{
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(sched_getcpu(), &set);
    sched_setaffinity(0, sizeof set, &set);
#endif
    cv::setNumThreads(1);
}

// The scan screen hands the recognizer the grey of each camera frame, taken straight from
// its luminance plane; the frames here are handed over in the same form, so that a
// colour conversion the app never makes is not timed as part of detection.
QImage asScanFrame(const QImage &frame)
{
    return frame.convertToFormat(QImage::Format_Grayscale8);
}

// An ordinary held print: tilt up to 40 degrees, roll within 25 either way, coverage from 0.25 to
// 0.8. The order of the draws is part of the result: a draw added or moved gives other frames for
// the same seed, and the figures can no longer be compared with earlier ones.
SceneMaker::View randomView(QRandomGenerator &r)
{
    SceneMaker::View v;
    v.tiltDegrees = r.generateDouble() * 40;
    v.tiltAxisDegrees = r.generateDouble() * 360;
    v.rollDegrees = -25 + r.generateDouble() * 50;
    v.coverage = 0.25 + r.generateDouble() * 0.55;
    v.offsetX = -1 + 2 * r.generateDouble();
    v.offsetY = -1 + 2 * r.generateDouble();
    v.focalScale = 0.8 + r.generateDouble() * 0.5;
    return v;
}

// A held print as it often is in a shop or a park office: small or far, steeply tilted,
// partly out of the frame, under a reflection or a shadow, shaken.
SceneMaker::View hardView(QRandomGenerator &r)
{
    SceneMaker::View v;
    v.tiltDegrees = r.generateDouble() * 50;
    v.tiltAxisDegrees = r.generateDouble() * 360;
    v.rollDegrees = -35 + r.generateDouble() * 70;
    // Small pictures: four in ten cover under 30 % of the frame.
    v.coverage =
        r.generateDouble() < 0.4 ? 0.1 + r.generateDouble() * 0.2 : 0.3 + r.generateDouble() * 0.5;
    v.offsetX = -1 + 2 * r.generateDouble();
    v.offsetY = -1 + 2 * r.generateDouble();
    v.focalScale = 0.75 + r.generateDouble() * 0.6;
    // One view in five goes up to 30 % outside; the rest keep the default. Taking the branch uses
    // one more draw, which shifts later draws of this frame but not of others, as the callers make
    // a generator per frame.
    if (r.generateDouble() < 0.2)
        v.outside = r.generateDouble() * 0.3;
    return v;
}

// Draws from wider ranges than randomConditions(), and about a third of the calls add one or two
// glares, a quarter a shadow of 0.3 to 0.7, a third motion of 2 to 10. bounded() leaves out its
// limit, so jpegQuality lies between 45 and 94. Members a branch does not reach keep their
// defaults.
SceneMaker::Conditions hardConditions(QRandomGenerator &r, quint32 seed)
{
    SceneMaker::Conditions c;
    c.seed = seed;
    c.clutter = r.generateDouble() < 0.9;
    c.gradient = r.generateDouble() * 0.9;
    c.blurSigma = r.generateDouble() * 1.6;
    c.noiseSigma = r.generateDouble() * 7;
    c.jpegQuality = 45 + int(r.bounded(50));
    if (r.generateDouble() < 0.35) {
        c.glare = 1 + int(r.bounded(2));
        c.glareSize = 0.06 + r.generateDouble() * 0.1;
    }
    if (r.generateDouble() < 0.25)
        c.shadow = 0.3 + r.generateDouble() * 0.4;
    if (r.generateDouble() < 0.35) {
        c.motionLength = 2 + r.generateDouble() * 8;
        c.motionAngle = r.generateDouble() * 180;
    }
    return c;
}

SceneMaker::Conditions randomConditions(QRandomGenerator &r, quint32 seed)
{
    SceneMaker::Conditions c;
    c.seed = seed;
    c.clutter = r.generateDouble() < 0.85;
    c.gradient = r.generateDouble() * 0.8;
    c.blurSigma = r.generateDouble() * 1.6;
    c.noiseSigma = r.generateDouble() * 6;
    c.jpegQuality = 50 + int(r.bounded(45));
    return c;
}

// Brute-force matching of every frame point against every reference point with
// OpenCV's matcher, the best match per frame point kept when within the same distance
// limit, then the same geometric check for the 12 references with most matches.
class BaselineRecognizer
{
public:
    // The order of calls is add() for each reference, train() once, then detect(). _all, _slot and
    // _point grow together, one row or entry per point, so that a row number leads back to its
    // reference and point: after references of 300 and 280 points, row 310 is point 10 of slot 1.
    void add(const FeatureSet &features)
    {
        const int slot = int(_refs.size());
        _refs.push_back(features);
        for (int i = 0; i < features.size(); ++i) {
            // This Mat only wraps the descriptor's 32 bytes, and const_cast is there because the
            // constructor wants a non-const pointer; nothing is written through it. clone() gives
            // the stored row memory of its own.
            cv::Mat row(1, 32, CV_8U,
                        const_cast<std::uint64_t *>(features.descriptors[size_t(i)].w));
            _all.push_back(row.clone());
            _slot.push_back(slot);
            _point.push_back(i);
        }
    }

    void train()
    {
        _matcher = cv::BFMatcher::create(cv::NORM_HAMMING);
        // All points go in as a single matrix, so trainIdx in a match is the row in _all. One
        // matrix per reference would need imgIdx as well and would break the look-up through _slot
        // and _point.
        _matcher->add(std::vector<cv::Mat>{_all});
        _matcher->train();
    }

    std::vector<int> detect(const FeatureSet &frame, int maxDistance,
                            const CameraParameters &camera)
    {
        std::vector<int> found;
        // A frame without points ends here, before a matrix without rows reaches the matcher.
        if (frame.isEmpty())
            return found;
        cv::Mat query(frame.size(), 32, CV_8U);
        // Row i must be frame point i, since queryIdx is used below as the point's number.
        for (int i = 0; i < frame.size(); ++i)
            std::memcpy(query.ptr(i), frame.descriptors[size_t(i)].w, 32);
        std::vector<cv::DMatch> matches;
        // match() gives one result per frame point, the nearest of all reference points, so a
        // point votes for one reference at most. Where two references hold nearly the same points,
        // as in the cards' shared header, the votes can be split between them.
        _matcher->match(query, matches);
        std::vector<std::vector<PointMatch>> perRef(_refs.size());
        for (const cv::DMatch &m : matches) {
            if (m.distance <= maxDistance)
                perRef[size_t(_slot[size_t(m.trainIdx)])].push_back(
                    {_point[size_t(m.trainIdx)], m.queryIdx, int(m.distance)});
        }
        std::vector<int> order(_refs.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        // Sorts slot numbers, not the lists, by falling match count; the loop below depends on
        // this order when it stops early.
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return perRef[size_t(a)].size() > perRef[size_t(b)].size();
        });
        HomographyVerifier::Options options;
        options.minInliers = ImageRecognizer::MIN_INLIERS;
        options.camera = &camera;
        for (size_t i = 0; i < 12 && i < order.size(); ++i) {
            const int slot = order[i];
            // There cannot be more inliers than matches, and the slots after this one have no more
            // matches than it has, so the search can end.
            if (int(perRef[size_t(slot)].size()) < options.minInliers)
                break;
            if (HomographyVerifier::verify(_refs[size_t(slot)], frame, perRef[size_t(slot)],
                                           options)
                    .accepted)
                found.push_back(slot);
        }
        return found;
    }

private:
    std::vector<FeatureSet> _refs;
    cv::Mat _all;
    std::vector<int> _slot;
    std::vector<int> _point;
    cv::Ptr<cv::BFMatcher> _matcher;
};

// Adds one frame to the totals. A positive can be right and wrong at once: expecting 7 and finding
// 7 and 9 raises both counters. With nothing found it is neither, and lowers recall through
// positives alone. For a negative, one or more detections make one false frame, however many ids
// were found.
void score(Outcome &o, const Frame &f, const std::vector<int> &found, double ms, double cpuMs)
{
    o.times.push_back(ms);
    o.cpuTimes.push_back(cpuMs);
    if (f.expected >= 0) {
        ++o.positives;
        bool right = false;
        bool wrong = false;
        for (int id : found) {
            right |= id == f.expected;
            wrong |= id != f.expected;
        }
        o.recalled += right ? 1 : 0;
        o.wrongOnPositive += wrong ? 1 : 0;
    } else {
        ++o.negatives;
        o.falseOnNegative += found.empty() ? 0 : 1;
    }
}

// The 1.0 percentile is the largest time. max(1, ...) keeps the division defined for a series
// without positives or without negatives, which then prints 0 % (0/0).
void print(const char *name, const Outcome &o)
{
    std::printf("%-10s detect p50 %6.2f ms  p95 %6.2f ms  max %6.2f ms (processor time p50 %6.2f "
                "ms  p95 %6.2f ms) | recall %5.1f %% (%d/%d)  wrong on positive %d"
                " | false detections %5.2f %% (%d/%d)\n",
                name, percentile(o.times, 0.5), percentile(o.times, 0.95), percentile(o.times, 1.0),
                percentile(o.cpuTimes, 0.5), percentile(o.cpuTimes, 0.95),
                100.0 * o.recalled / std::max(1, o.positives), o.recalled, o.positives,
                o.wrongOnPositive, 100.0 * o.falseOnNegative / std::max(1, o.negatives),
                o.falseOnNegative, o.negatives);
}

// Where detect() spends its time, over a set of frames.
struct StageFigures
{
    // Four lists filled in step, one entry per frame. The first three hold milliseconds, checked a
    // number of references.
    std::vector<double> extract, match, verify, checked;

    void add(const ImageRecognizer::StageTimes &t)
    {
        extract.push_back(t.extractNs / 1e6);
        match.push_back(t.matchNs / 1e6);
        verify.push_back(t.verifyNs / 1e6);
        checked.push_back(t.checked);
    }

    void print(const char *name) const
    {
        std::printf("           stages p50/p95 %s: points %.2f/%.2f ms, matching %.2f/%.2f ms, "
                    "geometry %.2f/%.2f ms (%.0f/%.0f references checked)\n",
                    name, percentile(extract, 0.5), percentile(extract, 0.95),
                    percentile(match, 0.5), percentile(match, 0.95), percentile(verify, 0.5),
                    percentile(verify, 0.95), percentile(checked, 0.5), percentile(checked, 0.95));
    }
};

struct HeldOut
{
    // Stays false when the catalogue is missing; the goal line then says "not measured" and
    // --held-only exits with 1.
    bool ran = false;
    Outcome outcome;
    int references = 0;
};

// The recognizer set up as the scan screen sets it up, learning the sample catalogue's
// reference files, on frames of its printable pictures filmed by HandheldCamera.
HeldOut heldOutFigures(const QString &appDir, std::unique_ptr<ImageRecognizer> &recognizer,
                       const QString &dumpDir, int repeats)
{
    // Works in three steps: learn the catalogue's references, time single frames, then go through
    // whole scans. The recognizer passed in is replaced by a new one, which the caller keeps, so
    // what main() taught or connected to the old one is gone. Without reference files or the
    // prints directory it stays untouched and nothing is measured.
    HeldOut out;
    const QDir refs(QDir(appDir).filePath("app/2014/_image_recognition"));
    const QDir prints(QDir(appDir).filePath("prints"));
    const QStringList files = refs.entryList({"*.ref"}, QDir::Files, QDir::Name);
    if (files.isEmpty() || !prints.exists()) {
        std::printf("\n(no sample catalogue at %s: frames of another generator left out)\n",
                    qPrintable(appDir));
        return out;
    }
    recognizer.reset();
    recognizer = ImageRecognizer::create();
    // These set-up calls take the same arguments as those in main(); change both together, or the
    // two series no longer measure the same recognizer.
    recognizer->initialise(320, 240, 300, REFERENCES, 50);
    recognizer->setupIndexing(12, 10, true);
    recognizer->setMatchThreshold();
    recognizer->setUseDictionary(false);
    recognizer->setMaxReferencesPerFrame(12);
    recognizer->applyCameraParameters();
    // pictures and ids run in parallel: an entry goes into both or, when the reference cannot be
    // read, its picture is missing or the id is negative, into neither. The picture is found by
    // name, so a.b.ref goes with a.b.jpg.
    std::vector<QImage> pictures;
    std::vector<int> ids;
    for (const QString &name : files) {
        QFile file(refs.filePath(name));
        const QImage picture(prints.filePath(QFileInfo(name).completeBaseName() + ".jpg"));
        if (!file.open(QIODevice::ReadOnly) || picture.isNull())
            continue;
        const int id = recognizer->addReference(file.readAll());
        if (id < 0)
            continue;
        pictures.push_back(picture);
        ids.push_back(id);
    }
    recognizer->prepare();
    out.references = int(ids.size());
    constexpr int SHOTS = 8;
    constexpr int NEGATIVES = 400;
    // The positive frames come first. With 10 pictures they are 0 to 79, and index 23 shows
    // picture 3 in its third shot; the 400 after them are negatives.
    const int positives = int(pictures.size()) * SHOTS;
    std::vector<QImage> frames(size_t(positives + NEGATIVES));
    std::vector<int> expected(frames.size(), -1);
    std::vector<HandheldCamera::Pose> poses(frames.size());
    std::vector<HandheldCamera::Look> looks(frames.size());
    parallelFor(int(frames.size()), [&](int i) {
        // Seeded by the index alone: --seed has no part in it, so this series keeps the same poses
        // and looks whatever main() draws. The unsigned product may wrap, which does not matter
        // for a seed.
        QRandomGenerator r(quint32(i) * 104729u + 11u);
        HandheldCamera::Pose pose;
        // The print (with its margins) from 45 % of the frame's width to a little wider than
        // the frame, mostly inside it.
        pose.width = (0.45 + 0.6 * r.generateDouble()) * HandheldCamera::WIDTH;
        // How far the centre may lie from the middle. A print 0.6 of the frame wide has (1 - 0.6)
        // / 2 + 0.06 = 0.26 of slack, so its centre lies between 0.24 and 0.76 and, before
        // turning, at most 0.06 of the frame's width sticks out, a tenth of the print. abs()
        // serves prints wider than the frame. For the height the print is taken as 0.8 of its
        // width.
        const double slackX = std::abs(HandheldCamera::WIDTH - pose.width) / 2 + 0.1 * pose.width;
        const double slackY =
            std::abs(HandheldCamera::HEIGHT - 0.8 * pose.width) / 2 + 0.1 * pose.width;
        pose.centre = QPointF(HandheldCamera::WIDTH / 2.0 + slackX * (2 * r.generateDouble() - 1),
                              HandheldCamera::HEIGHT / 2.0 + slackY * (2 * r.generateDouble() - 1));
        pose.roll = -30 + 60 * r.generateDouble();
        pose.pitch = -35 + 70 * r.generateDouble();
        pose.yaw = -35 + 70 * r.generateDouble();
        HandheldCamera::Look look;
        look.seed = quint32(900 + i);
        look.exposure = 0.85 + 0.4 * r.generateDouble();
        if (r.generateDouble() < 0.5)
            look.reflection = 0.6 * r.generateDouble();
        look.reflectionAt = QPointF(r.generateDouble(), r.generateDouble());
        look.shade = 0.4 * r.generateDouble();
        if (r.generateDouble() < 0.4)
            look.motion = QPointF(-8 + 16 * r.generateDouble(), -8 + 16 * r.generateDouble());
        look.defocus = 1.5 * r.generateDouble();
        look.noise = 1 + 4 * r.generateDouble();
        QImage picture;
        // The negatives go round in threes: a remainder of 1 shows a playground, 2 an unrelated
        // picture, and 0 leaves picture a null image. expected keeps its initial -1 for them.
        if (i < positives) {
            picture = pictures[size_t(i % int(pictures.size()))];
            expected[size_t(i)] = ids[size_t(i % int(pictures.size()))];
        } else if (i % 3 != 0) {
            // Prints of pictures the catalogue does not hold.
            picture = i % 3 == 1 ? SceneMaker::playground(quint32(500000 + i))
                                 : SceneMaker::unrelated(quint32(i));
        }
        poses[size_t(i)] = pose;
        looks[size_t(i)] = look;
        QImage small = HandheldCamera::half(HandheldCamera::shot(picture, pose, look));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // Saved at a quality of 60 to 90 and read back, so the recognizer gets a picture with
        // compression losses in it.
        small.save(&buffer, "JPEG", 60 + int(r.bounded(31)));
        frames[size_t(i)] = asScanFrame(QImage::fromData(jpeg, "JPEG"));
    });
    std::vector<int> found;
    // Connected without a context object, so the lambda runs directly when the signal is emitted;
    // found is read as soon as detect() has returned. The lambda appends, which is why found is
    // cleared before each call.
    auto connection = QObject::connect(recognizer.get(), &ImageRecognizer::detected,
                                       [&](const QList<DetectedReference> &list) {
                                           for (const DetectedReference &d : list)
                                               found.push_back(d.id);
                                       });
    QElapsedTimer clock;
    StageFigures stagesPositive, stagesNegative;
    for (size_t i = 0; i < frames.size(); ++i) {
        Frame f;
        f.expected = expected[i];
        // The best of a few runs, as for the frames above.
        double ms = 1e9, cpuMs = 1e9;
        for (int run = 0; run < repeats; ++run) {
            found.clear();
            // Without this a later run could follow the picture found by the one before it instead
            // of detecting it afresh.
            recognizer->resetDetection();
            const qint64 cpu0 = threadNanoseconds();
            clock.restart();
            recognizer->detect(frames[i]);
            ms = std::min(ms, clock.nsecsElapsed() / 1e6);
            cpuMs = std::min(cpuMs, (threadNanoseconds() - cpu0) / 1e6);
        }
        score(out.outcome, f, found, ms, cpuMs);
        // These are the last run's stages, as found holds the last run's detections, so they need
        // not add up to the best time scored above.
        const ImageRecognizer::StageTimes &st = recognizer->lastStageTimes();
        (f.expected >= 0 ? stagesPositive : stagesNegative).add(st);
        const bool missed =
            f.expected >= 0 && std::find(found.begin(), found.end(), f.expected) == found.end();
        // Saves missed prints and false detections. A print found together with a wrong reference
        // is not saved here, unlike in main().
        if (!dumpDir.isEmpty() && (missed || (f.expected < 0 && !found.empty()))) {
            const HandheldCamera::Pose &p = poses[i];
            const HandheldCamera::Look &l = looks[i];
            // Each arg() fills the lowest placeholder left, so the order of the calls must follow
            // %1 to %9. int() cuts towards zero: a pitch of -12.7 is named -12. The directory must
            // exist, as save() does not make it.
            frames[i].save(QStringLiteral("%1/held-%2-exp%3-w%4-p%5-y%6-r%7-refl%8-mot%9.png")
                               .arg(dumpDir)
                               .arg(i)
                               .arg(f.expected)
                               .arg(int(p.width))
                               .arg(int(p.pitch))
                               .arg(int(p.yaw))
                               .arg(int(p.roll))
                               .arg(l.reflection, 0, 'f', 2)
                               .arg(std::hypot(l.motion.x(), l.motion.y()), 0, 'f', 1));
        }
    }
    out.ran = true;

    // Scans: the frames a scan at 5 frames a second sees of a hand bringing a print into
    // view (every 6th of 30 a second, 5 s), looked at in turn without forgetting between
    // them, as the scan screen does; films of prints the catalogue does not hold must
    // find nothing.
    constexpr int SCANS_PER_PRINT = 2;
    constexpr int NEGATIVE_SCANS = 40;
    // Laid out like the single frames: two films per picture, then 40 films of other prints. 5 s
    // at 30 frames a second, of which every 6th is kept, make about 25 frames a film.
    const int positiveScans = int(pictures.size()) * SCANS_PER_PRINT;
    std::vector<std::vector<QImage>> films(size_t(positiveScans + NEGATIVE_SCANS));
    parallelFor(int(films.size()), [&](int i) {
        const QImage picture = i < positiveScans ? pictures[size_t(i % int(pictures.size()))]
                                                 : SceneMaker::playground(quint32(700000 + i));
        std::vector<QImage> frames = HandheldCamera::film(picture, 5.0, quint32(4000 + i), 6);
        for (QImage &f : frames)
            f = asScanFrame(HandheldCamera::half(f));
        films[size_t(i)] = std::move(frames);
    });
    std::vector<double> framesToDetect;
    int succeeded = 0, wrongScans = 0, falseScans = 0;
    for (size_t i = 0; i < films.size(); ++i) {
        const int want = int(i) < positiveScans ? ids[i % pictures.size()] : -1;
        // Once per film and not per frame: what the recognizer remembers from one frame to the
        // next is part of what a scan measures.
        recognizer->resetDetection();
        int at = -1;
        // A film ends at the first frame where anything is found, so it raises one counter at
        // most: found, wrong or false. A wrong reference ends it too, even if the right one would
        // have come later.
        for (size_t k = 0; k < films[i].size() && at < 0; ++k) {
            found.clear();
            recognizer->detect(films[i][k]);
            if (!found.empty()) {
                at = int(k);
                if (want < 0)
                    ++falseScans;
                else if (std::find(found.begin(), found.end(), want) == found.end())
                    ++wrongScans;
                else
                    ++succeeded;
            }
        }
        // at counts from 0, so a find at index 3 took 4 frames. Wrong finds are in this list as
        // well; films without a find are not, so the percentiles say nothing of them.
        if (want >= 0 && at >= 0)
            framesToDetect.push_back(at + 1);
    }
    std::printf("scans of filmed prints (5 s at 5 frames a second): %d of %d found (%.1f %%), "
                "wrong %d, frames until found p50 %.0f p95 %.0f; films of other prints: %d of %d "
                "found something\n",
                succeeded, positiveScans, 100.0 * succeeded / std::max(1, positiveScans),
                wrongScans, percentile(framesToDetect, 0.5), percentile(framesToDetect, 0.95),
                falseScans, NEGATIVE_SCANS);
    // found ends with this function while the recognizer lives on in the caller; a connection left
    // in place would write to a dead vector at the next detection.
    QObject::disconnect(connection);
    std::printf("\nframes of another generator (HandheldCamera: a room, a thumb, the window's "
                "reflection,\nmotion, defocus; prints of the sample catalogue, %d references, "
                "%d shots each):\n",
                out.references, SHOTS);
    print("recognizer", out.outcome);
    stagesPositive.print("with a print");
    stagesNegative.print("without one");
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // The platform has to be set before QGuiApplication is made, which reads it. A value from the
    // caller's environment wins.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    Artwork::loadFonts();
    int positivesPerReference = 4;
    int hardPerReference = 4;
    int negatives = 1200;
    int baselineEvery = 4;
    quint32 seed = 0;
    QString dumpDir;
    bool study = false;
    bool heldOnly = false;
    int repeats = 3;
    // The build directory from the environment comes first, then a place relative to the program;
    // --catalogue replaces either.
    QString catalogueDir = qEnvironmentVariable("CORVELLA_BINARY_DIR");
    catalogueDir = catalogueDir.isEmpty()
                       ? QDir(QCoreApplication::applicationDirPath()).filePath("../../appdir")
                       : QDir(catalogueDir).filePath("appdir");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // An option that needs a value but stands last matches no branch and is passed over, as is
        // an unknown word. toInt() gives 0 for text that is no number; --repeat is raised to at
        // least 1, since with no run the starting 1e9 ms would be scored.
        if (args[i] == QLatin1String("--positives-per-reference") && i + 1 < args.size())
            positivesPerReference = args[++i].toInt();
        else if (args[i] == QLatin1String("--hard-per-reference") && i + 1 < args.size())
            hardPerReference = args[++i].toInt();
        else if (args[i] == QLatin1String("--negatives") && i + 1 < args.size())
            negatives = args[++i].toInt();
        else if (args[i] == QLatin1String("--baseline-every") && i + 1 < args.size())
            baselineEvery = std::max(0, args[++i].toInt());
        else if (args[i] == QLatin1String("--seed") && i + 1 < args.size())
            seed = args[++i].toUInt();
        else if (args[i] == QLatin1String("--dump") && i + 1 < args.size())
            dumpDir = args[++i];
        else if (args[i] == QLatin1String("--study"))
            study = true;
        else if (args[i] == QLatin1String("--held-only"))
            heldOnly = true;
        else if (args[i] == QLatin1String("--repeat") && i + 1 < args.size())
            repeats = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--catalogue") && i + 1 < args.size())
            catalogueDir = args[++i];
    }

    // Leaves before main()'s own pictures and frames are drawn, which is what makes this mode
    // quicker. No goals are printed.
    if (heldOnly) {
        pinToOneCore();
        std::unique_ptr<ImageRecognizer> recognizer;
        const HeldOut held = heldOutFigures(catalogueDir, recognizer, dumpDir, repeats);
        return held.ran ? 0 : 1;
    }

    QElapsedTimer clock;
    clock.start();
    std::vector<QImage> pictures(REFERENCES);
    // Seeds start at seed * 1000 + 1, so --seed 1 draws 1001 to 1148. The lookalike negatives
    // further down add 100000 to the same base, which keeps them apart from the learnt pictures of
    // the run. Slot 148 asks for one card, 149 for the other.
    parallelFor(REFERENCES, [&](int i) {
        pictures[size_t(i)] = i < PLAYGROUNDS
                                  ? SceneMaker::playground(seed * 1000u + quint32(i + 1))
                                  : SceneMaker::pricingCard(i == PLAYGROUNDS);
    });
    std::vector<QByteArray> files(REFERENCES);
    parallelFor(REFERENCES, [&](int i) {
        files[size_t(i)] = RecognitionReference::fromPicture(pictures[size_t(i)]);
    });

    std::vector<Frame> frames;
    // With the defaults there are 600 standard and 600 hard positives, followed by 1200 negatives:
    // 2400 frames. Frame 601 is hard and shows reference 601 % 150 = 1.
    const int standard = REFERENCES * positivesPerReference;
    const int positives = standard + REFERENCES * hardPerReference;
    frames.resize(size_t(positives + negatives));
    parallelFor(int(frames.size()), [&](int i) {
        // Seeded by frame index and --seed, so a run can be repeated. Changing the number of
        // positives moves the negatives to other indices and so changes their views and conditions
        // too.
        QRandomGenerator r(quint32(i) * 977u + 5u + seed * 7919u);
        const SceneMaker::Conditions c = randomConditions(r, seed * 100000u + quint32(i + 1));
        Frame &f = frames[size_t(i)];
        if (i < positives) {
            f.expected = i % REFERENCES;
            f.kind = i < standard ? "positive" : "hard";
            f.hard = i >= standard;
            f.view = f.hard ? hardView(r) : randomView(r);
            f.conditions = f.hard ? hardConditions(r, c.seed) : c;
            f.image = SceneMaker::frame(pictures[size_t(f.expected)], f.view, c);
            return;
        }
        // Out of ten negatives six are lookalikes, three unrelated pictures and one an empty desk:
        // 720, 360 and 120 of the default 1200.
        const int n = i - positives;
        if (n % 10 < 6) {
            f.kind = "lookalike";
            f.image = SceneMaker::frame(SceneMaker::playground(seed * 1000u + quint32(100000 + n)),
                                        randomView(r), c);
        } else if (n % 10 < 9) {
            f.kind = "unrelated";
            f.image = SceneMaker::frame(SceneMaker::unrelated(seed * 1000u + quint32(n)),
                                        randomView(r), c);
        } else {
            f.kind = "empty";
            f.image = SceneMaker::emptyFrame(c);
        }
    });
    parallelFor(int(frames.size()),
                [&](int i) { frames[size_t(i)].image = asScanFrame(frames[size_t(i)].image); });
    std::printf("generated %d references and %d frames (%d positive, %d negative) in %.1f s\n",
                REFERENCES, int(frames.size()), positives, negatives, clock.elapsed() / 1000.0);

    pinToOneCore();

    // Making reference files (content tool side, once per catalogue build).
    clock.restart();
    for (int i = 0; i < 10; ++i)
        RecognitionReference::fromPicture(pictures[size_t(i)]);
    std::printf("making a reference file from a picture: %.2f ms each\n",
                clock.nsecsElapsed() / 1e6 / 10);

    std::unique_ptr<ImageRecognizer> recognizer = ImageRecognizer::create();
    recognizer->initialise(320, 240, 300, REFERENCES, 50);
    recognizer->resetDetection();
    recognizer->setupIndexing(12, 10, true);
    recognizer->setMatchThreshold();
    recognizer->setUseDictionary(false);
    recognizer->setMaxReferencesPerFrame(12);
    recognizer->applyCameraParameters();
    clock.restart();
    // The ids returned are not kept: Frame::expected is compared directly with the ids found, so
    // an id must equal the position in files. They therefore have to go in in this order, into a
    // fresh recognizer.
    for (const QByteArray &bytes : files)
        recognizer->addReference(bytes);
    recognizer->prepare();
    // Covers the adding and prepare() together, and is held against the 200 ms goal at the end.
    const double learnMs = clock.nsecsElapsed() / 1e6;
    std::printf("learning %d references: %.2f ms (%.3f ms per reference)\n",
                recognizer->referenceCount(), learnMs, learnMs / REFERENCES);

    std::vector<int> found;
    // Stays connected while this recognizer lives, so the series below share found and clear it
    // before a detection they mean to read.
    QObject::connect(recognizer.get(), &ImageRecognizer::detected,
                     [&](const QList<DetectedReference> &refs) {
                         for (const DetectedReference &d : refs)
                             found.push_back(d.id);
                     });

    Outcome ours;
    // Entry i belongs to frames[i], as in ours.times; the split into standard and hard and the
    // baseline's subset read both instead of detecting again.
    std::vector<std::vector<int>> foundPerFrame;
    std::vector<double> stageExtract, stageMatch, stageVerify, stageChecked;
    int lookalikeFalse = 0, unrelatedFalse = 0, emptyFalse = 0;
    for (const Frame &f : frames) {
        // The best of a few runs: what the frame costs, without what other programs on the
        // machine took from it meanwhile.
        double ms = 1e9, cpuMs = 1e9;
        for (int run = 0; run < repeats; ++run) {
            found.clear();
            recognizer->resetDetection();
            const qint64 cpu0 = threadNanoseconds();
            clock.restart();
            recognizer->detect(f.image);
            ms = std::min(ms, clock.nsecsElapsed() / 1e6);
            cpuMs = std::min(cpuMs, (threadNanoseconds() - cpu0) / 1e6);
        }
        score(ours, f, found, ms, cpuMs);
        foundPerFrame.push_back(found);
        if (!dumpDir.isEmpty()) {
            const bool missed =
                f.expected >= 0 && std::find(found.begin(), found.end(), f.expected) == found.end();
            // expected is -1 for a negative, so any id found there is wrong as well and the frame
            // is saved.
            const bool wrong =
                std::any_of(found.begin(), found.end(), [&](int id) { return id != f.expected; });
            if (missed || wrong) {
                // The index comes from the element's address, so f must stay a reference into
                // frames; it cannot be worked out from a copy.
                const int n = int(&f - frames.data());
                const QString name =
                    QStringLiteral("%1/%2-%3-exp%4-got%5-tilt%6-cov%7-blur%8-noise%9.png")
                        .arg(dumpDir, QString::fromLatin1(f.kind))
                        .arg(n)
                        .arg(f.expected)
                        .arg(found.empty() ? -1 : found.front())
                        .arg(int(f.view.tiltDegrees))
                        .arg(int(f.view.coverage * 100))
                        .arg(f.conditions.blurSigma, 0, 'f', 1)
                        .arg(f.conditions.noiseSigma, 0, 'f', 1);
                f.image.save(name);
            }
        }
        const ImageRecognizer::StageTimes &st = recognizer->lastStageTimes();
        stageExtract.push_back(st.extractNs / 1e6);
        stageMatch.push_back(st.matchNs / 1e6);
        stageVerify.push_back(st.verifyNs / 1e6);
        stageChecked.push_back(st.checked);
        if (f.expected < 0 && !found.empty()) {
            const QString kind = QString::fromLatin1(f.kind);
            lookalikeFalse += kind == QLatin1String("lookalike");
            unrelatedFalse += kind == QLatin1String("unrelated");
            emptyFalse += kind == QLatin1String("empty");
        }
    }
    const quint64 measured = recognizer->pointsMeasured();

    // The two pricing cards share their header: under hard views (their bodies partly out
    // of view, under reflections) each must be found as itself or not at all.
    constexpr int CARD_FRAMES = 200;
    std::vector<QImage> cardFrames(size_t(2 * CARD_FRAMES));
    // Indices 0 to 199 show slot 148, 200 to 399 slot 149. Even ones get the framing below, odd
    // ones a plain hard view.
    parallelFor(int(cardFrames.size()), [&](int i) {
        QRandomGenerator r(quint32(i) * 6151u + 17u);
        SceneMaker::View v = hardView(r);
        if (i % 2 == 0) {
            // The header in view, the body partly out of it.
            v.outside = 0.15 + 0.3 * r.generateDouble();
            v.offsetY = 1;
            v.offsetX = -0.5 + r.generateDouble();
            v.rollDegrees = -15 + 30 * r.generateDouble();
        }
        const SceneMaker::Conditions c = hardConditions(r, quint32(80000 + i));
        cardFrames[size_t(i)] =
            asScanFrame(SceneMaker::frame(pictures[size_t(PLAYGROUNDS + i / CARD_FRAMES)], v, c));
    });
    int cardsRight = 0, cardsWrong = 0;
    for (size_t i = 0; i < cardFrames.size(); ++i) {
        const int want = PLAYGROUNDS + int(i) / CARD_FRAMES;
        found.clear();
        recognizer->resetDetection();
        recognizer->detect(cardFrames[i]);
        cardsRight += std::find(found.begin(), found.end(), want) != found.end() ? 1 : 0;
        // Counts frames with some other id, even when the right card is found too, so the two
        // counters can add up to more than the number of frames.
        cardsWrong += std::any_of(found.begin(), found.end(), [&](int id) { return id != want; });
    }

    Outcome standardOnly, hardOnly;
    std::vector<HardTally> tallies = {
        {"small (< 30 % of the frame)", [](const Frame &f) { return f.view.coverage < 0.3; }},
        {"tilted over 45 degrees", [](const Frame &f) { return f.view.tiltDegrees > 45; }},
        {"partly out of the frame", [](const Frame &f) { return f.view.outside > 0.1; }},
        {"glare", [](const Frame &f) { return f.conditions.glare > 0; }},
        {"shadow", [](const Frame &f) { return f.conditions.shadow > 0; }},
        {"motion blur over 5 px", [](const Frame &f) { return f.conditions.motionLength > 5; }},
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame &f = frames[i];
        if (f.expected < 0)
            continue;
        score(f.hard ? hardOnly : standardOnly, f, foundPerFrame[i], ours.times[i],
              ours.cpuTimes[i]);
        if (!f.hard)
            continue;
        const bool right = std::find(foundPerFrame[i].begin(), foundPerFrame[i].end(),
                                     f.expected) != foundPerFrame[i].end();
        for (HardTally &t : tallies) {
            if (t.applies(f)) {
                ++t.frames;
                t.recalled += right ? 1 : 0;
            }
        }
    }

    // Following a detected picture over the next frames: the same print, moved a little.
    std::vector<double> trackTimes;
    int tracked = 0;
    int trackAttempts = 0;
    for (int i = 0; i < 40; ++i) {
        QRandomGenerator r(quint32(i) * 31u + 7u);
        SceneMaker::View v = randomView(r);
        const SceneMaker::Conditions c = randomConditions(r, quint32(50000 + i));
        // Forgetting happens once per picture, before its first frame, so that the five steps
        // after it can be followed. A picture missed at the start adds nothing to trackAttempts.
        recognizer->resetDetection();
        found.clear();
        if (!recognizer->detect(asScanFrame(SceneMaker::frame(pictures[size_t(i)], v, c))))
            continue;
        for (int step = 0; step < 5; ++step) {
            // The moves add up: the roll grows by 5 degrees over the five steps, and an offset
            // starting at 0.9 goes to 0.95, then 1.0, and stays there. c is the same throughout,
            // so what changes is the view.
            v.rollDegrees += 1.0;
            v.offsetX = std::clamp(v.offsetX + 0.05, -1.0, 1.0);
            const QImage next = asScanFrame(SceneMaker::frame(pictures[size_t(i)], v, c));
            bool wasTrack = false;
            // A second listener beside the one filling found. It refers to wasTrack, which ends
            // with this step, so it has to be disconnected before the step is over.
            auto conn = QObject::connect(recognizer.get(), &ImageRecognizer::detected,
                                         [&](const QList<DetectedReference> &refs) {
                                             wasTrack = !refs.isEmpty() &&
                                                        refs.last().detectType ==
                                                            ImageRecognizer::DETECT_TYPE_TRACK;
                                         });
            clock.restart();
            recognizer->detect(next);
            const double ms = clock.nsecsElapsed() / 1e6;
            QObject::disconnect(conn);
            ++trackAttempts;
            // A frame found again by full detection, or not at all, counts as an attempt but gives
            // no time, so the percentiles are those of tracking alone.
            if (wasTrack) {
                ++tracked;
                trackTimes.push_back(ms);
            }
        }
    }

    // Uses the recognizer taught above. The series before this point have run by then, but the
    // function returns before their report and the goals.
    if (study) {
        // One hardship at a time on an easy base view, one frame per reference a level.
        struct Level
        {
            const char *name;
            std::function<void(SceneMaker::View &, SceneMaker::Conditions &)> apply;
        };
        const std::vector<Level> levels = {
            {"base: 40 % of the frame, tilt 20", [](auto &, auto &) {}},
            {"coverage 25 %", [](auto &v, auto &) { v.coverage = 0.25; }},
            {"coverage 15 %", [](auto &v, auto &) { v.coverage = 0.15; }},
            {"coverage 10 %", [](auto &v, auto &) { v.coverage = 0.10; }},
            {"coverage 7 %", [](auto &v, auto &) { v.coverage = 0.07; }},
            {"tilt 45", [](auto &v, auto &) { v.tiltDegrees = 45; }},
            {"tilt 55", [](auto &v, auto &) { v.tiltDegrees = 55; }},
            {"tilt 65", [](auto &v, auto &) { v.tiltDegrees = 65; }},
            {"1 glare", [](auto &, auto &c) { c.glare = 1; }},
            {"3 glares", [](auto &, auto &c) { c.glare = 3; }},
            {"3 large glares",
             [](auto &, auto &c) {
                 c.glare = 3;
                 c.glareSize = 0.2;
             }},
            {"shadow 0.5", [](auto &, auto &c) { c.shadow = 0.5; }},
            {"shadow 0.8", [](auto &, auto &c) { c.shadow = 0.8; }},
            {"motion 4 px",
             [](auto &, auto &c) {
                 c.motionLength = 4;
                 c.motionAngle = 30;
             }},
            {"motion 8 px",
             [](auto &, auto &c) {
                 c.motionLength = 8;
                 c.motionAngle = 30;
             }},
            {"motion 12 px",
             [](auto &, auto &c) {
                 c.motionLength = 12;
                 c.motionAngle = 30;
             }},
            {"20 % outside",
             [](auto &v, auto &) {
                 v.outside = 0.2;
                 v.coverage = 0.6;
             }},
            {"35 % outside",
             [](auto &v, auto &) {
                 v.outside = 0.35;
                 v.coverage = 0.6;
             }},
            {"50 % outside",
             [](auto &v, auto &) {
                 v.outside = 0.5;
                 v.coverage = 0.6;
             }},
            {"15 %, tilt 45, motion 4",
             [](auto &v, auto &c) {
                 v.coverage = 0.15;
                 v.tiltDegrees = 45;
                 c.motionLength = 4;
             }},
        };
        std::printf("\nrecall by hardship (%d frames a level):\n", REFERENCES);
        for (size_t l = 0; l < levels.size(); ++l) {
            std::vector<QImage> images(REFERENCES);
            parallelFor(REFERENCES, [&](int i) {
                // The level number enters the seed, so levels differ in tilt axis, roll and place
                // as well, not in the hardship alone. The conditions' seeds step by 1000 a level,
                // more than the 150 references, so no two levels share one.
                QRandomGenerator r(quint32(i) * 7919u + quint32(l) * 31u + 3u);
                SceneMaker::View v;
                v.tiltDegrees = 20;
                v.tiltAxisDegrees = r.generateDouble() * 360;
                v.rollDegrees = -20 + r.generateDouble() * 40;
                v.coverage = 0.4;
                v.offsetX = -1 + 2 * r.generateDouble();
                v.offsetY = -1 + 2 * r.generateDouble();
                SceneMaker::Conditions c;
                c.seed = quint32(70000 + i + int(l) * 1000);
                c.gradient = 0.3;
                c.blurSigma = 0.5;
                c.noiseSigma = 3;
                c.jpegQuality = 75;
                // Comes last, so that it overrides the base values; called earlier it would be
                // undone by them.
                levels[l].apply(v, c);
                images[size_t(i)] = asScanFrame(SceneMaker::frame(pictures[size_t(i)], v, c));
            });
            Outcome o;
            for (int i = 0; i < REFERENCES; ++i) {
                found.clear();
                recognizer->resetDetection();
                Frame f;
                f.expected = i;
                clock.restart();
                recognizer->detect(images[size_t(i)]);
                // One run per frame, and no processor time: the 0 is a filler that the line
                // printed below does not use.
                score(o, f, found, clock.nsecsElapsed() / 1e6, 0);
                if (!dumpDir.isEmpty() && std::find(found.begin(), found.end(), i) == found.end())
                    images[size_t(i)].save(
                        QStringLiteral("%1/study-%2-%3.png").arg(dumpDir).arg(l).arg(i));
            }
            std::printf("  %-36s recall %5.1f %%  wrong %d  p50 %5.2f ms  p95 %5.2f ms\n",
                        levels[l].name, 100.0 * o.recalled / REFERENCES, o.wrongOnPositive,
                        percentile(o.times, 0.5), percentile(o.times, 0.95));
        }
        return 0;
    }

    // Used for the baseline's frame points, with the same limit of 300 to which its references are
    // cut.
    FeatureExtractor extractor(300);

    std::printf("\nper frame, one core, %d references of up to 300 points:\n", REFERENCES);
    print("recognizer", ours);
    std::printf("           false detections by kind: lookalike %d, unrelated %d, empty desk %d\n",
                lookalikeFalse, unrelatedFalse, emptyFalse);
    std::printf(
        "           recall on held prints %5.1f %% (%d/%d), on hard ones %5.1f %% (%d/%d)\n",
        100.0 * standardOnly.recalled / std::max(1, standardOnly.positives), standardOnly.recalled,
        standardOnly.positives, 100.0 * hardOnly.recalled / std::max(1, hardOnly.positives),
        hardOnly.recalled, hardOnly.positives);
    for (const HardTally &t : tallies)
        std::printf("             %-30s %5.1f %% (%d/%d)\n", t.name,
                    100.0 * t.recalled / std::max(1, t.frames), t.recalled, t.frames);
    std::printf("           pricing cards under hard views: %d of %d found as themselves, %d taken "
                "for something else\n",
                cardsRight, int(cardFrames.size()), cardsWrong);
    std::printf("           reference points measured per frame: %.0f\n",
                double(measured) / frames.size());
    std::printf("           tracking: %d of %d following frames tracked, p50 %.2f ms p95 %.2f ms\n",
                tracked, trackAttempts, percentile(trackTimes, 0.5), percentile(trackTimes, 0.95));
    std::printf("           stages p50/p95: points %.2f/%.2f ms, matching %.2f/%.2f ms, geometry "
                "%.2f/%.2f ms"
                " (%.0f/%.0f references checked)\n",
                percentile(stageExtract, 0.5), percentile(stageExtract, 0.95),
                percentile(stageMatch, 0.5), percentile(stageMatch, 0.95),
                percentile(stageVerify, 0.5), percentile(stageVerify, 0.95),
                percentile(stageChecked, 0.5), percentile(stageChecked, 0.95));

    if (baselineEvery > 0) {
        // Points into frames, so that vector must not grow or move while the subset is in use. A
        // step of 4 over 2400 frames takes 600 of them: 0, 4, 8 and so on.
        std::vector<const Frame *> subset;
        for (size_t i = 0; i < frames.size(); i += size_t(baselineEvery))
            subset.push_back(&frames[i]);
        std::printf("\non every %d%s frame (%d frames):\n", baselineEvery,
                    baselineEvery == 1 ? "" : "th", int(subset.size()));

        // The same recognizer comparing every frame point with every reference point.
        recognizer->setupIndexing(12, 10, false);
        // The references are learnt already and are not added again; prepare() has to follow the
        // changed set-up.
        recognizer->prepare();
        Outcome exhaustive;
        for (const Frame *f : subset) {
            found.clear();
            recognizer->resetDetection();
            const qint64 cpu0 = threadNanoseconds();
            clock.restart();
            recognizer->detect(f->image);
            score(exhaustive, *f, found, clock.nsecsElapsed() / 1e6,
                  (threadNanoseconds() - cpu0) / 1e6);
        }
        recognizer->setupIndexing(12, 10, true);
        print("popcount", exhaustive);
        std::printf("           (the recognizer with its index disabled: every point measured)\n");

        BaselineRecognizer base;
        clock.restart();
        for (const QByteArray &bytes : files) {
            FeatureSet set = RecognitionReference::parse(bytes)->features();
            set.truncate(300);
            base.add(set);
        }
        base.train();
        const double baseLearn = clock.nsecsElapsed() / 1e6;
        const CameraParameters camera = CameraParameters::defaultsFor(320, 240);
        Outcome theirs;
        Outcome oursOnSubset;
        for (const Frame *f : subset) {
            // Extraction is timed together with the matching, because the recognizer's detect() is
            // handed the frame itself and has to find the points too.
            const qint64 cpu0 = threadNanoseconds();
            clock.restart();
            const FeatureSet set = extractor.extractFrame(FeatureExtractor::grayOf(f->image));
            const std::vector<int> got = base.detect(set, 50, camera);
            score(theirs, *f, got, clock.nsecsElapsed() / 1e6, (threadNanoseconds() - cpu0) / 1e6);
            // Gives the frame's place in frames, so that the recognizer's recorded figures can be
            // scored for this subset without running it again.
            const size_t at = size_t(f - frames.data());
            score(oursOnSubset, *f, foundPerFrame[at], ours.times[at], ours.cpuTimes[at]);
        }
        print("baseline", theirs);
        std::printf("           (OpenCV BFMatcher, Hamming, best match per frame point within 50 "
                    "bits, the same\n"
                    "            homography check on the 12 references with most matches; learning "
                    "%.1f ms)\n",
                    baseLearn);
        print("recognizer", oursOnSubset);
        std::printf(
            "\nratio baseline/recognizer on these frames: p50 %.1fx  p95 %.1fx\n",
            percentile(theirs.times, 0.5) / std::max(1e-9, percentile(oursOnSubset.times, 0.5)),
            percentile(theirs.times, 0.95) / std::max(1e-9, percentile(oursOnSubset.times, 0.95)));
    }

    // Frames of another generator, of the sample catalogue's prints and references.
    HeldOut held = heldOutFigures(catalogueDir, recognizer, dumpDir, repeats);

    // Per-frame recall is judged on the frames of the other generator (not the one the
    // recognizer was tuned on); the rest on everything.
    const double heldRecall = 100.0 * held.outcome.recalled / std::max(1, held.outcome.positives);
    // With the defaults and a catalogue, 1200 + 400 = 1600 negatives are judged. Below 1000 the
    // goal counts as missed even without a false detection.
    const int falseAll = ours.falseOnNegative + held.outcome.falseOnNegative;
    const int negativesAll = ours.negatives + held.outcome.negatives;
    // Card frames count here too, but the scans do not: their wrong and false finds are printed by
    // heldOutFigures() and go no further.
    const int wrongAll = ours.wrongOnPositive + held.outcome.wrongOnPositive + cardsWrong;
    // The p95 is taken over both series together, not as a mean of two percentiles. It uses
    // processor time, as elapsed time includes what other programs took.
    std::vector<double> allCpu = ours.cpuTimes;
    allCpu.insert(allCpu.end(), held.outcome.cpuTimes.begin(), held.outcome.cpuTimes.end());
    const double p95 = percentile(allCpu, 0.95);
    std::printf("\ngoals: recall >= 97 %% per frame on another generator's frames: %s (%.1f %%) | "
                "no false detection on >= 1000 frames without a catalogue picture: %s (%d of "
                "%d) | never the wrong reference: %s (%d) | detect p95 <= 6 ms on one core: %s "
                "(%.2f ms processor time) | learning 150 references < 200 ms: %s (%.0f ms)\n",
                held.ran ? (heldRecall >= 97 ? "met" : "MISSED") : "not measured", heldRecall,
                falseAll == 0 && negativesAll >= 1000 ? "met" : "MISSED", falseAll, negativesAll,
                wrongAll == 0 ? "met" : "MISSED", wrongAll, p95 <= 6 ? "met" : "MISSED", p95,
                learnMs < 200 ? "met" : "MISSED", learnMs);
    std::printf("(recall on this generator's frames: held prints %.1f %%, hard ones %.1f %%)\n",
                100.0 * standardOnly.recalled / std::max(1, standardOnly.positives),
                100.0 * hardOnly.recalled / std::max(1, hardOnly.positives));
    // A missed goal does not show in the exit code; it has to be read from the goals line.
    return 0;
}
