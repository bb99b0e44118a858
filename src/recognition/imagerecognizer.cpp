#include "recognition/imagerecognizer.h"

#include "recognition/appearancecheck.h"
#include "recognition/homographyverifier.h"
#include "recognition/logging.h"
#include "recognition/recognitionreference.h"

#include <QElapsedTimer>
#include <QImage>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

const QString ImageRecognizer::DETECT_TYPE_DETECT = QStringLiteral("_detect");
const QString ImageRecognizer::DETECT_TYPE_TRACK = QStringLiteral("_track");

namespace {

std::atomic<bool> g_exists{false};

// A reference needs a few votes before its geometry is worth checking (a vote within the
// match threshold counts two). A small or steep print gets few: most candidates this low
// are refused for too few matches before any model is fitted, which costs little.
constexpr int MIN_VOTES = 5;
// Appearance (AppearanceCheck) needed of a detection with MIN_INLIERS agreeing points,
// lowered by APPEARANCE_PER_INLIER for each further point down to APPEARANCE_FLOOR.
// Over the benchmark's frames a true detection scores 0.55 to 0.95 (a few blurred or
// half-hidden prints less), a wrong one at most about 0.3, the other pricing card
// included, and a wrong one never has more than about 20 agreeing points; a steep or
// reflecting view of the right picture with 30 to 70 agreeing points can score as low as
// 0.2, since the thumbnail cannot show what the view blurs or clips.
constexpr double APPEARANCE_AT_MIN_INLIERS = 0.55;
constexpr double APPEARANCE_PER_INLIER = 0.015;
constexpr double APPEARANCE_FLOOR = 0.15;
// Tracking (and the refinement of a fresh detection) looks for each reference point this
// far (frame pixels) from where the last homography puts it, and accepts a looser
// descriptor match there, since position already agrees.
constexpr float GUIDED_RADIUS = 14.f;
constexpr double GUIDED_DISTANCE_FACTOR = 1.3;
constexpr int REFINE_ROUNDS = 2;
// A candidate whose matches agree on a model of only a few points (glare or a small or
// steep view leaves few) is measured again near where that model puts its points; it
// counts when it then has this many agreeing points, a margin above MIN_INLIERS, since
// its model was found by fewer.
constexpr int RESCUE_MIN_INLIERS = 7;
constexpr int RESCUED_INLIERS = ImageRecognizer::MIN_INLIERS + 4;
// Candidates of a frame that came close (a model of their own, too few points or not
// quite the look) are kept for the next frame, which measures again near where their
// models put their points; the strongest few.
constexpr size_t MAX_TENTATIVE = 3;
constexpr double TENTATIVE_APPEARANCE_MARGIN = 0.15;
// References whose thumbnails correlate this well (the same shape give or take a tenth)
// are lookalikes: a detection of one must look more like the frame than the others.
constexpr double LOOKALIKE_CORRELATION = 0.45;
constexpr double LOOKALIKE_ASPECT = 0.1;
constexpr size_t MAX_LOOKALIKES = 3;
// A candidate with this share of its matches on a picture found in the same frame is
// not checked (onAFoundPicture).
constexpr double ON_FOUND_SHARE = 0.6;

} // namespace

std::unique_ptr<ImageRecognizer> ImageRecognizer::create()
{
    bool expected = false;
    if (!g_exists.compare_exchange_strong(expected, true)) {
        qCWarning(lcRecognition)
            << "an image recognizer already exists; only one may exist at a time";
        return nullptr;
    }
    return std::unique_ptr<ImageRecognizer>(new ImageRecognizer);
}

ImageRecognizer::ImageRecognizer()
{
    qRegisterMetaType<DetectedReference>();
    qRegisterMetaType<QList<DetectedReference>>();
    qRegisterMetaType<ImageRecognizer::Failure>();
}

ImageRecognizer::~ImageRecognizer()
{
    g_exists = false;
}

bool ImageRecognizer::initialise(int frameWidth, int frameHeight, int maxPoints, int maxReferences,
                                 int maxDistance)
{
    _initialised = false;
    _references.clear();
    _slotOfIndex.clear();
    _index.clear();
    _tracked.clear();
    _tentative.clear();
    // The camera model belongs to the frame size.
    _camera.reset();
    const bool usable = frameWidth >= 64 && frameWidth <= 4096 && frameHeight >= 64 &&
                        frameHeight <= 4096 && maxPoints >= 16 &&
                        maxPoints <= RecognitionReference::MAX_POINTS && maxReferences >= 1 &&
                        maxReferences <= 100000 && maxDistance >= 1 && maxDistance <= 128;
    if (!usable) {
        qCWarning(lcRecognition,
                  "cannot initialise with frame %d x %d, %d points, %d references, distance %d",
                  frameWidth, frameHeight, maxPoints, maxReferences, maxDistance);
        return false;
    }
    _frameWidth = frameWidth;
    _frameHeight = frameHeight;
    _maxPoints = maxPoints;
    _maxReferences = maxReferences;
    _maxDistance = maxDistance;
    _extractor.setMaxPoints(maxPoints);
    _initialised = true;
    return true;
}

void ImageRecognizer::resetDetection()
{
    _tracked.clear();
    _tentative.clear();
}

void ImageRecognizer::setupIndexing(int tables, int keyBits, bool enabled)
{
    _index.configure(tables, keyBits, enabled);
}

void ImageRecognizer::setMatchThreshold(int threshold)
{
    _matchThreshold = std::clamp(threshold, 0, 256);
}

bool ImageRecognizer::setUseDictionary(bool on)
{
    if (on) {
        qCWarning(lcRecognition)
            << "dictionary matching is not available; matching stays on the point index";
        return false;
    }
    return true;
}

void ImageRecognizer::setMaxReferencesPerFrame(int count)
{
    _maxPerFrame = std::max(1, count);
}

void ImageRecognizer::applyCameraParameters()
{
    if (!_initialised) {
        qCWarning(lcRecognition) << "camera parameters need the frame size: initialise first";
        return;
    }
    _camera = CameraParameters::defaultsFor(_frameWidth, _frameHeight);
}

void ImageRecognizer::applyCameraParameters(const CameraParameters &parameters)
{
    if (parameters.isValid())
        _camera = parameters;
    else
        _camera.reset();
}

int ImageRecognizer::addReference(const QByteArray &bytes)
{
    QString error;
    const std::optional<RecognitionReference> ref = RecognitionReference::fromData(bytes, &error);
    if (!ref) {
        qCWarning(lcRecognition) << "reference refused:" << error;
        return -1;
    }
    return addReference(*ref);
}

int ImageRecognizer::addReference(const RecognitionReference &reference)
{
    if (!_initialised) {
        qCWarning(lcRecognition) << "reference refused: the recognizer is not initialised";
        return -1;
    }
    if (int(_references.size()) >= _maxReferences) {
        qCWarning(lcRecognition) << "reference refused: the limit of" << _maxReferences
                                 << "is reached";
        return -1;
    }
    if (reference.features().size() < RecognitionReference::MIN_POINTS ||
        reference.thumbnail().empty()) {
        qCWarning(lcRecognition) << "reference refused: too few points or no thumbnail";
        return -1;
    }
    Reference r;
    r.id = int(_references.size());
    r.features = reference.features();
    r.features.truncate(_maxPoints);
    r.thumbnail = reference.thumbnail();
    r.firstIndex = _index.add(r.features.descriptors);
    _slotOfIndex.insert(_slotOfIndex.end(), r.features.descriptors.size(), int(_references.size()));
    _references.push_back(std::move(r));
    _lookalikesKnown = false;
    return _references.back().id;
}

void ImageRecognizer::prepare()
{
    _index.build();
    findLookalikes();
}

void ImageRecognizer::fail(Failure failure)
{
    emit detectionFailed(failure);
}

bool ImageRecognizer::detect(const QImage &frame)
{
    if (!_initialised) {
        fail(Failure::NotInitialised);
        return false;
    }
    if (frame.isNull() || frame.width() != _frameWidth || frame.height() != _frameHeight) {
        qCWarning(lcRecognition) << "frame of size" << frame.size() << "instead of" << _frameWidth
                                 << "x" << _frameHeight;
        fail(Failure::WrongFrame);
        return false;
    }
    if (_references.empty()) {
        fail(Failure::NoReferences);
        return false;
    }
    if (!_lookalikesKnown)
        findLookalikes();
    QElapsedTimer timer;
    timer.start();
    _times = StageTimes();
    const cv::Mat gray = FeatureExtractor::grayOf(frame);
    const FeatureSet features = _extractor.extractFrame(gray);
    _times.extractNs = timer.nsecsElapsed();

    QString type = DETECT_TYPE_TRACK;
    std::vector<Found> found = track(features, gray);
    std::vector<Tracked> tentative;
    if (found.empty()) {
        type = DETECT_TYPE_DETECT;
        // What the last frame nearly found, then the whole index.
        found = confirm(features, gray);
        if (found.empty())
            found = search(features, gray, tentative);
    }
    _tracked.clear();
    _tentative = found.empty() ? std::move(tentative) : std::vector<Tracked>();
    if (found.empty()) {
        fail(Failure::NotFound);
        return false;
    }
    std::sort(found.begin(), found.end(),
              [](const Found &a, const Found &b) { return a.inliers < b.inliers; });
    QList<DetectedReference> reports;
    for (const Found &f : found) {
        _tracked.push_back({f.slot, f.homography});
        DetectedReference d;
        d.id = _references[size_t(f.slot)].id;
        d.detectType = type;
        d.matchedPoints = f.inliers;
        for (const cv::Point2f &c : f.corners)
            d.outline << QPointF(c.x, c.y);
        reports << d;
    }
    emit detected(reports);
    return true;
}

bool ImageRecognizer::looksAlike(const Reference &reference, const Found &found,
                                 const cv::Mat &gray, double *similarityOut,
                                 double *neededOut) const
{
    const double similarity =
        AppearanceCheck::similarity(gray, found.homography, reference.features.width,
                                    reference.features.height, reference.thumbnail);
    // The more points agree on the position, the less the layout of light and dark
    // needs to confirm it: few agreeing points can be chance, many cannot.
    const double needed = std::clamp(APPEARANCE_AT_MIN_INLIERS -
                                         APPEARANCE_PER_INLIER * (found.inliers - MIN_INLIERS),
                                     APPEARANCE_FLOOR, APPEARANCE_AT_MIN_INLIERS);
    qCDebug(lcRecognition,
            "reference %d: %d points, outline (%.0f,%.0f) (%.0f,%.0f) (%.0f,%.0f) (%.0f,%.0f), "
            "appearance %.3f, %.3f needed",
            reference.id, found.inliers, found.corners[0].x, found.corners[0].y, found.corners[1].x,
            found.corners[1].y, found.corners[2].x, found.corners[2].y, found.corners[3].x,
            found.corners[3].y, similarity, needed);
    if (similarityOut)
        *similarityOut = similarity;
    if (neededOut)
        *neededOut = needed;
    if (similarity < needed)
        return false;
    // Pictures that share a part (the two pricing cards share their header) match each
    // other's points there; the one that looks more like the frame everywhere is the one
    // in view.
    for (const int other : reference.lookalikes) {
        const Reference &r = _references[size_t(other)];
        const cv::Matx33d toOwn(double(reference.features.width) / r.features.width, 0, 0, 0,
                                double(reference.features.height) / r.features.height, 0, 0, 0, 1);
        const double theirs = AppearanceCheck::similarity(
            gray, found.homography * toOwn, r.features.width, r.features.height, r.thumbnail);
        if (theirs > similarity) {
            qCDebug(lcRecognition, "reference %d: reference %d looks more alike (%.3f)",
                    reference.id, r.id, theirs);
            return false;
        }
    }
    return true;
}

void ImageRecognizer::findLookalikes()
{
    _lookalikesKnown = true;
    // Thumbnails compared coarsely, each at the same grid, their overall light and dark
    // taken out: a high correlation means large parts in common.
    const cv::Size grid(16, 12);
    std::vector<cv::Mat> coarse;
    for (const Reference &r : _references) {
        cv::Mat small, f;
        cv::resize(r.thumbnail, small, grid, 0, 0, cv::INTER_AREA);
        small.convertTo(f, CV_32F);
        f -= cv::mean(f)[0];
        const double norm = cv::norm(f);
        coarse.push_back(norm > 1e-6 ? f / norm : f);
    }
    for (size_t a = 0; a < _references.size(); ++a) {
        Reference &ra = _references[a];
        const double aspectA = double(ra.features.width) / ra.features.height;
        std::vector<std::pair<double, int>> alike;
        for (size_t b = 0; b < _references.size(); ++b) {
            const Reference &rb = _references[b];
            const double aspectB = double(rb.features.width) / rb.features.height;
            if (a == b || std::abs(aspectA / aspectB - 1) > LOOKALIKE_ASPECT)
                continue;
            const double correlation = coarse[a].dot(coarse[b]);
            if (correlation >= LOOKALIKE_CORRELATION)
                alike.push_back({correlation, int(b)});
        }
        std::sort(alike.begin(), alike.end(), std::greater<>());
        ra.lookalikes.clear();
        for (size_t i = 0; i < alike.size() && i < MAX_LOOKALIKES; ++i)
            ra.lookalikes.push_back(alike[i].second);
    }
}

void ImageRecognizer::guidedMatches(const FeatureSet &ref, const FeatureSet &frame,
                                    const cv::Matx33d &homography,
                                    std::vector<PointMatch> &matches) const
{
    const int maxDistance = std::min(256, int(_maxDistance * GUIDED_DISTANCE_FACTOR));
    matches.clear();
    // The reference points filed by where the homography puts them, in cells as wide as
    // the search radius: a frame point looks only into its cell and the eight around it.
    const float cell = GUIDED_RADIUS;
    const int cols = int(std::ceil(frame.width / cell)) + 2;
    const int rows = int(std::ceil(frame.height / cell)) + 2;
    std::vector<int> start(size_t(cols) * rows + 1, 0);
    std::vector<int> cellOf(size_t(ref.size()), -1);
    for (int i = 0; i < ref.size(); ++i) {
        const FeaturePoint &p = ref.points[size_t(i)];
        const cv::Vec3d v = homography * cv::Vec3d(p.x, p.y, 1.0);
        if (!(v[2] > 1e-9))
            continue;
        const double x = v[0] / v[2];
        const double y = v[1] / v[2];
        // One cell of margin round the frame, for points just outside its edge.
        const int cx = int(std::floor(x / cell)) + 1;
        const int cy = int(std::floor(y / cell)) + 1;
        if (cx < 0 || cy < 0 || cx >= cols || cy >= rows)
            continue;
        cellOf[size_t(i)] = cy * cols + cx;
        ++start[size_t(cellOf[size_t(i)]) + 1];
    }
    for (size_t c = 1; c < start.size(); ++c)
        start[c] += start[c - 1];
    std::vector<int> filed(size_t(start.back()));
    std::vector<cv::Point2f> at(size_t(start.back()));
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int i = 0; i < ref.size(); ++i) {
            if (cellOf[size_t(i)] < 0)
                continue;
            const int slot = fill[size_t(cellOf[size_t(i)])]++;
            filed[size_t(slot)] = i;
            const FeaturePoint &p = ref.points[size_t(i)];
            const cv::Vec3d v = homography * cv::Vec3d(p.x, p.y, 1.0);
            at[size_t(slot)] = cv::Point2f(float(v[0] / v[2]), float(v[1] / v[2]));
        }
    }
    for (int f = 0; f < frame.size(); ++f) {
        const FeaturePoint &fp = frame.points[size_t(f)];
        const int cx = int(std::floor(fp.x / cell)) + 1;
        const int cy = int(std::floor(fp.y / cell)) + 1;
        int best = maxDistance + 1;
        int bestRef = -1;
        for (int y = std::max(0, cy - 1); y <= std::min(rows - 1, cy + 1); ++y) {
            for (int x = std::max(0, cx - 1); x <= std::min(cols - 1, cx + 1); ++x) {
                const int c = y * cols + x;
                for (int k = start[size_t(c)]; k < start[size_t(c) + 1]; ++k) {
                    const cv::Point2f &q = at[size_t(k)];
                    if (std::abs(q.x - fp.x) > GUIDED_RADIUS ||
                        std::abs(q.y - fp.y) > GUIDED_RADIUS)
                        continue;
                    const int i = filed[size_t(k)];
                    const int d =
                        hammingDistance(frame.descriptors[size_t(f)], ref.descriptors[size_t(i)]);
                    // Ties go to the earlier (stronger) reference point, as before.
                    if (d < best || (d == best && i < bestRef)) {
                        best = d;
                        bestRef = i;
                    }
                }
            }
        }
        if (bestRef >= 0)
            matches.push_back({bestRef, f, best});
    }
}

std::vector<ImageRecognizer::Found> ImageRecognizer::track(const FeatureSet &frame,
                                                           const cv::Mat &gray)
{
    return measureNear(_tracked, frame, gray, MIN_TRACK_INLIERS, 0);
}

std::vector<ImageRecognizer::Found> ImageRecognizer::measureNear(const std::vector<Tracked> &models,
                                                                 const FeatureSet &frame,
                                                                 const cv::Mat &gray,
                                                                 int minInliers, int refinedInliers)
{
    std::vector<Found> found;
    if (models.empty() || frame.isEmpty())
        return found;
    HomographyVerifier::Options options;
    options.minInliers = minInliers;
    options.orientationFilter = false;
    options.preferAffine = false;
    options.camera = _camera ? &*_camera : nullptr;
    std::vector<PointMatch> matches;
    for (const Tracked &t : models) {
        const Reference &ref = _references[size_t(t.slot)];
        QElapsedTimer timer;
        timer.start();
        guidedMatches(ref.features, frame, t.homography, matches);
        _times.matchNs += timer.nsecsElapsed();
        timer.restart();
        const HomographyVerifier::Result r =
            HomographyVerifier::verify(ref.features, frame, matches, options);
        ++_times.checked;
        if (r.accepted) {
            Found f{t.slot, r.inliers, r.homography, r.corners};
            if (refinedInliers > 0)
                refine(ref, frame, f);
            if (f.inliers >= refinedInliers && looksAlike(ref, f, gray))
                found.push_back(f);
        }
        _times.verifyNs += timer.nsecsElapsed();
    }
    return found;
}

void ImageRecognizer::refine(const Reference &ref, const FeatureSet &frame, Found &found) const
{
    // The model of a fresh detection rests on the points that survived voting and the
    // rotation filter, often bunched on the picture's busiest part; every reference point
    // near where it lands, measured afresh, spreads the fit over the whole picture. A
    // second round starts from the better model.
    HomographyVerifier::Options options;
    options.orientationFilter = false;
    options.preferAffine = false;
    options.camera = _camera ? &*_camera : nullptr;
    std::vector<PointMatch> matches;
    for (int round = 0; round < REFINE_ROUNDS; ++round) {
        guidedMatches(ref.features, frame, found.homography, matches);
        options.minInliers = found.inliers;
        const HomographyVerifier::Result r =
            HomographyVerifier::verify(ref.features, frame, std::move(matches), options);
        if (!r.accepted || r.inliers < found.inliers)
            return;
        const bool grew = r.inliers > found.inliers;
        found.inliers = r.inliers;
        found.homography = r.homography;
        found.corners = r.corners;
        if (!grew)
            return;
    }
}

std::vector<ImageRecognizer::Found> ImageRecognizer::confirm(const FeatureSet &frame,
                                                             const cv::Mat &gray)
{
    // A second view of a near miss: it counts when, measured near where the last
    // frame's model puts its points, it has the points and the look of a fresh detection.
    return onePerPlace(measureNear(_tentative, frame, gray, MIN_INLIERS, RESCUED_INLIERS));
}

std::vector<ImageRecognizer::Found> ImageRecognizer::search(const FeatureSet &frame,
                                                            const cv::Mat &gray,
                                                            std::vector<Tracked> &tentative)
{
    std::vector<Found> found;
    if (frame.isEmpty())
        return found;
    QElapsedTimer timer;
    timer.start();
    struct Candidate
    {
        int slot;
        PointMatch match;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(size_t(frame.size()) * 16);
    const size_t refCount = _references.size();
    std::vector<int> votes(refCount, 0);
    std::vector<int> lastVoter(refCount, -1);
    for (int q = 0; q < frame.size(); ++q) {
        _hits.clear();
        _index.query(frame.descriptors[size_t(q)], _maxDistance, _hits);
        int nearest = _maxDistance + 1;
        for (const HammingIndex::Hit &h : _hits) {
            const int slot = _slotOfIndex[size_t(h.index)];
            candidates.push_back(
                {slot, {h.index - _references[size_t(slot)].firstIndex, q, h.distance}});
            nearest = std::min(nearest, h.distance);
        }
        // Each frame point votes for the reference (or references, on a tie) holding its
        // nearest point; twice when that point is within the match threshold.
        for (const HammingIndex::Hit &h : _hits) {
            const int slot = _slotOfIndex[size_t(h.index)];
            if (h.distance == nearest && lastVoter[size_t(slot)] != q) {
                lastVoter[size_t(slot)] = q;
                votes[size_t(slot)] += h.distance <= _matchThreshold ? 2 : 1;
            }
        }
    }
    std::vector<int> order;
    for (size_t slot = 0; slot < refCount; ++slot) {
        if (votes[slot] >= MIN_VOTES)
            order.push_back(int(slot));
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return votes[size_t(a)] > votes[size_t(b)]; });
    if (int(order.size()) > _maxPerFrame)
        order.resize(size_t(_maxPerFrame));
    if (order.empty()) {
        _times.matchNs += timer.nsecsElapsed();
        return found;
    }
    if (lcRecognition().isDebugEnabled()) {
        QString list;
        for (int slot : order)
            list +=
                QStringLiteral(" %1:%2").arg(_references[size_t(slot)].id).arg(votes[size_t(slot)]);
        qCDebug(lcRecognition) << "candidates (id:votes)" << list;
    }
    std::vector<int> rank(refCount, -1);
    for (size_t i = 0; i < order.size(); ++i)
        rank[size_t(order[i])] = int(i);
    std::vector<std::vector<PointMatch>> perCandidate(order.size());
    for (const Candidate &c : candidates) {
        if (rank[size_t(c.slot)] >= 0)
            perCandidate[size_t(rank[size_t(c.slot)])].push_back(c.match);
    }
    _times.matchNs += timer.nsecsElapsed();
    timer.restart();

    // Near misses, by their agreeing points.
    std::vector<std::pair<int, Tracked>> near;
    HomographyVerifier::Options options;
    options.minInliers = RESCUE_MIN_INLIERS;
    options.camera = _camera ? &*_camera : nullptr;
    int checked = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const Reference &ref = _references[size_t(order[i])];
        const int matchCount = int(perCandidate[i].size());
        if (onAFoundPicture(order[i], perCandidate[i], frame, found)) {
            qCDebug(lcRecognition, "reference %d: %d votes, its matches on a picture found", ref.id,
                    votes[size_t(order[i])]);
            continue;
        }
        ++checked;
        const HomographyVerifier::Result r =
            HomographyVerifier::verify(ref.features, frame, std::move(perCandidate[i]), options);
        qCDebug(lcRecognition,
                "reference %d: %d votes, %d matches, %d after filters, %d inliers%s%s", ref.id,
                votes[size_t(order[i])], matchCount, r.matches, r.inliers,
                r.accepted ? "" : ", rejected: ", r.rejection);
        if (!r.accepted)
            continue;
        Found f{order[i], r.inliers, r.homography, r.corners};
        const bool weak = r.inliers < MIN_INLIERS;
        refine(ref, frame, f);
        double similarity = 0, needed = 0;
        if (weak && f.inliers < RESCUED_INLIERS) {
            near.push_back({f.inliers, {f.slot, f.homography}});
            continue;
        }
        if (looksAlike(ref, f, gray, &similarity, &needed))
            found.push_back(f);
        else if (similarity >= needed - TENTATIVE_APPEARANCE_MARGIN)
            near.push_back({f.inliers, {f.slot, f.homography}});
    }
    _times.verifyNs += timer.nsecsElapsed();
    _times.checked += checked;
    std::stable_sort(near.begin(), near.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    for (size_t i = 0; i < near.size() && i < MAX_TENTATIVE; ++i)
        tentative.push_back(near[i].second);
    return onePerPlace(std::move(found));
}

bool ImageRecognizer::onAFoundPicture(int slot, const std::vector<PointMatch> &matches,
                                      const FeatureSet &frame,
                                      const std::vector<Found> &found) const
{
    // The points of a picture in view are the likeliest frame points to match some other
    // reference by chance. A candidate whose matches lie mostly on a picture already
    // found there would at best be dropped for it (one picture at one place), and costs a
    // full geometric check to find that out. A lookalike of the found reference is still
    // checked: which of the two it is is decided by their looks.
    if (found.empty() || matches.empty())
        return false;
    for (const Found &f : found) {
        const Reference &theirs = _references[size_t(f.slot)];
        const Reference &mine = _references[size_t(slot)];
        if (std::find(theirs.lookalikes.begin(), theirs.lookalikes.end(), slot) !=
                theirs.lookalikes.end() ||
            std::find(mine.lookalikes.begin(), mine.lookalikes.end(), f.slot) !=
                mine.lookalikes.end())
            return false;
    }
    int inside = 0;
    for (const PointMatch &m : matches) {
        const FeaturePoint &p = frame.points[size_t(m.framePoint)];
        for (const Found &f : found) {
            if (insideOutline(f.corners, cv::Point2f(p.x, p.y))) {
                ++inside;
                break;
            }
        }
    }
    return inside >= ON_FOUND_SHARE * double(matches.size());
}

bool ImageRecognizer::insideOutline(const std::array<cv::Point2f, 4> &corners, cv::Point2f p)
{
    // The outline is convex and runs clockwise on screen (HomographyVerifier).
    for (size_t i = 0; i < 4; ++i) {
        const cv::Point2f &a = corners[i];
        const cv::Point2f &b = corners[(i + 1) % 4];
        if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0)
            return false;
    }
    return true;
}

std::vector<ImageRecognizer::Found> ImageRecognizer::onePerPlace(std::vector<Found> found)
{
    // One printed picture lies at one place: of two detections where either outline holds
    // the other's centre (a lookalike that also fits), only the one with more agreeing
    // points stays.
    std::sort(found.begin(), found.end(),
              [](const Found &a, const Found &b) { return a.inliers > b.inliers; });
    std::vector<Found> kept;
    for (const Found &f : found) {
        const std::vector<cv::Point2f> mine(f.corners.begin(), f.corners.end());
        const cv::Point2f centre =
            (f.corners[0] + f.corners[1] + f.corners[2] + f.corners[3]) * 0.25f;
        bool covered = false;
        for (const Found &k : kept) {
            const std::vector<cv::Point2f> theirs(k.corners.begin(), k.corners.end());
            const cv::Point2f theirCentre =
                (k.corners[0] + k.corners[1] + k.corners[2] + k.corners[3]) * 0.25f;
            if (cv::pointPolygonTest(theirs, centre, false) >= 0 ||
                cv::pointPolygonTest(mine, theirCentre, false) >= 0) {
                covered = true;
                break;
            }
        }
        if (!covered)
            kept.push_back(f);
    }
    return kept;
}
