// Recognition benchmark: 150 catalogue-like references (148 playground pictures and the
// two pricing cards), positive frames of each under the conditions of a held print,
// and at least 1,000 negative frames (playground pictures that were not learnt,
// unrelated pictures, the empty desk). The recognizer runs as the scan screen sets it
// up; a baseline of OpenCV brute-force Hamming matching of the same ORB points, with
// the same homography check, runs on the same frames. Measured on one core.
//
// bench_recognition [--positives-per-reference N] [--negatives N] [--baseline-every N]
//                   [--seed N] [--dump DIR]
//   --baseline-every N  run the slow comparisons on every Nth frame only (default 4;
//                       0 leaves them out)
//   --seed N            draw another catalogue and other frames (default 0)
//   --dump DIR          save the frames the recognizer gets wrong

#include "scenemaker.h"

#include "artwork/artwork.h"
#include "platform/percentile.h"
#include "recognition/featureextractor.h"
#include "recognition/homographyverifier.h"
#include "recognition/imagerecognizer.h"
#include "recognition/recognitionreference.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
constexpr int PLAYGROUNDS = REFERENCES - 2;

struct Frame
{
    QImage image;
    SceneMaker::View view;
    SceneMaker::Conditions conditions;
    int expected = -1; // reference slot, or -1 for a negative frame
    const char *kind = "";
};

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
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
#else
    return 0;
#endif
}

void parallelFor(int count, const std::function<void(int)> &body)
{
    const int workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    std::atomic<int> next{0};
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            for (int i = next++; i < count; i = next++)
                body(i);
        });
    }
    for (std::thread &t : threads)
        t.join();
}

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
    void add(const FeatureSet &features)
    {
        const int slot = int(_refs.size());
        _refs.push_back(features);
        for (int i = 0; i < features.size(); ++i) {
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
        _matcher->add(std::vector<cv::Mat>{_all});
        _matcher->train();
    }

    std::vector<int> detect(const FeatureSet &frame, int maxDistance,
                            const CameraParameters &camera)
    {
        std::vector<int> found;
        if (frame.isEmpty())
            return found;
        cv::Mat query(frame.size(), 32, CV_8U);
        for (int i = 0; i < frame.size(); ++i)
            std::memcpy(query.ptr(i), frame.descriptors[size_t(i)].w, 32);
        std::vector<cv::DMatch> matches;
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
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return perRef[size_t(a)].size() > perRef[size_t(b)].size();
        });
        HomographyVerifier::Options options;
        options.minInliers = ImageRecognizer::MIN_INLIERS;
        options.camera = &camera;
        for (size_t i = 0; i < 12 && i < order.size(); ++i) {
            const int slot = order[i];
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    Artwork::loadFonts();
    int positivesPerReference = 4;
    int negatives = 1200;
    int baselineEvery = 4;
    quint32 seed = 0;
    QString dumpDir;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--positives-per-reference") && i + 1 < args.size())
            positivesPerReference = args[++i].toInt();
        else if (args[i] == QLatin1String("--negatives") && i + 1 < args.size())
            negatives = args[++i].toInt();
        else if (args[i] == QLatin1String("--baseline-every") && i + 1 < args.size())
            baselineEvery = std::max(0, args[++i].toInt());
        else if (args[i] == QLatin1String("--seed") && i + 1 < args.size())
            seed = args[++i].toUInt();
        else if (args[i] == QLatin1String("--dump") && i + 1 < args.size())
            dumpDir = args[++i];
    }

    QElapsedTimer clock;
    clock.start();
    std::vector<QImage> pictures(REFERENCES);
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
    const int positives = REFERENCES * positivesPerReference;
    frames.resize(size_t(positives + negatives));
    parallelFor(int(frames.size()), [&](int i) {
        QRandomGenerator r(quint32(i) * 977u + 5u + seed * 7919u);
        const SceneMaker::Conditions c = randomConditions(r, seed * 100000u + quint32(i + 1));
        Frame &f = frames[size_t(i)];
        if (i < positives) {
            f.expected = i % REFERENCES;
            f.kind = "positive";
            f.view = randomView(r);
            f.conditions = c;
            f.image = SceneMaker::frame(pictures[size_t(f.expected)], f.view, c);
            return;
        }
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
    for (const QByteArray &bytes : files)
        recognizer->addReference(bytes);
    recognizer->prepare();
    const double learnMs = clock.nsecsElapsed() / 1e6;
    std::printf("learning %d references: %.2f ms (%.3f ms per reference)\n",
                recognizer->referenceCount(), learnMs, learnMs / REFERENCES);

    std::vector<int> found;
    QObject::connect(recognizer.get(), &ImageRecognizer::detected,
                     [&](const QList<DetectedReference> &refs) {
                         for (const DetectedReference &d : refs)
                             found.push_back(d.id);
                     });

    Outcome ours;
    std::vector<std::vector<int>> foundPerFrame;
    std::vector<double> stageExtract, stageMatch, stageVerify, stageChecked;
    int lookalikeFalse = 0, unrelatedFalse = 0, emptyFalse = 0;
    for (const Frame &f : frames) {
        found.clear();
        recognizer->resetDetection();
        const qint64 cpu0 = threadNanoseconds();
        clock.restart();
        recognizer->detect(f.image);
        const double ms = clock.nsecsElapsed() / 1e6;
        score(ours, f, found, ms, (threadNanoseconds() - cpu0) / 1e6);
        foundPerFrame.push_back(found);
        if (!dumpDir.isEmpty()) {
            const bool missed =
                f.expected >= 0 && std::find(found.begin(), found.end(), f.expected) == found.end();
            const bool wrong =
                std::any_of(found.begin(), found.end(), [&](int id) { return id != f.expected; });
            if (missed || wrong) {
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

    // Following a detected picture over the next frames: the same print, moved a little.
    std::vector<double> trackTimes;
    int tracked = 0;
    int trackAttempts = 0;
    for (int i = 0; i < 40; ++i) {
        QRandomGenerator r(quint32(i) * 31u + 7u);
        SceneMaker::View v = randomView(r);
        const SceneMaker::Conditions c = randomConditions(r, quint32(50000 + i));
        recognizer->resetDetection();
        found.clear();
        if (!recognizer->detect(SceneMaker::frame(pictures[size_t(i)], v, c)))
            continue;
        for (int step = 0; step < 5; ++step) {
            v.rollDegrees += 1.0;
            v.offsetX = std::clamp(v.offsetX + 0.05, -1.0, 1.0);
            const QImage next = SceneMaker::frame(pictures[size_t(i)], v, c);
            bool wasTrack = false;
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
            if (wasTrack) {
                ++tracked;
                trackTimes.push_back(ms);
            }
        }
    }

    FeatureExtractor extractor(300);

    std::printf("\nper frame, one core, %d references of up to 300 points:\n", REFERENCES);
    print("recognizer", ours);
    std::printf("           false detections by kind: lookalike %d, unrelated %d, empty desk %d\n",
                lookalikeFalse, unrelatedFalse, emptyFalse);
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
        std::vector<const Frame *> subset;
        for (size_t i = 0; i < frames.size(); i += size_t(baselineEvery))
            subset.push_back(&frames[i]);
        std::printf("\non every %d%s frame (%d frames):\n", baselineEvery,
                    baselineEvery == 1 ? "" : "th", int(subset.size()));

        // The same recognizer comparing every frame point with every reference point.
        recognizer->setupIndexing(12, 10, false);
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
            const qint64 cpu0 = threadNanoseconds();
            clock.restart();
            const FeatureSet set = extractor.extractFrame(FeatureExtractor::grayOf(f->image));
            const std::vector<int> got = base.detect(set, 50, camera);
            score(theirs, *f, got, clock.nsecsElapsed() / 1e6, (threadNanoseconds() - cpu0) / 1e6);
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

    const double recall = 100.0 * ours.recalled / std::max(1, ours.positives);
    const double falseRate = 100.0 * ours.falseOnNegative / std::max(1, ours.negatives);
    std::printf("\ngoals: recall >= 90 %%: %s | false <= 0.5 %% of >= 1000 negatives: %s | no "
                "wrong reference on a positive: %s"
                " | p95 <= 10 ms: %s | learning 150 in < 1 s: %s\n",
                recall >= 90 ? "met" : "MISSED",
                falseRate <= 0.5 && ours.negatives >= 1000 ? "met" : "MISSED",
                ours.wrongOnPositive == 0 ? "met" : "MISSED",
                percentile(ours.times, 0.95) <= 10 ? "met" : "MISSED",
                learnMs < 1000 ? "met" : "MISSED");
    return 0;
}
