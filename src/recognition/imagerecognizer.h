#pragma once

#include "recognition/cameraparameters.h"
#include "recognition/detectedreference.h"
#include "recognition/featureextractor.h"
#include "recognition/hammingindex.h"
#include "recognition/pointmatch.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QImage;
class RecognitionReference;

// Recognises printed reference pictures (catalogue photographs, pricing cards) in small
// camera frames. Only one exists at a time (create()). Everything runs on the calling
// thread.
//
// Set-up, in the order the scan screen uses it:
// - initialise(frameWidth, frameHeight, maxPoints, maxReferences, maxDistance): frames
//   must then have exactly that size; at most maxPoints ORB points are taken from a
//   frame and kept per reference (the first of its file: all its sizes); at most
//   maxReferences can be added;
//   maxDistance is the largest Hamming distance, in bits of the 256-bit descriptor, at
//   which a frame point and a reference point can be the same point (50 suits blurred,
//   tilted frames; much less loses points, much more adds chance matches).
//   Initialising again forgets every reference and the camera parameters.
// - resetDetection(): forgets the references being followed and the near misses (see
//   below).
// - setupIndexing(tables, keyBits, enabled): the point index (HammingIndex): tables
//   hash tables keyed by keyBits bits each. Disabled, every frame point is compared with
//   every reference point (exact, about five times slower at 150 references).
// - setMatchThreshold(threshold = 32): each frame point votes for the reference that
//   holds its nearest point (within maxDistance); the vote counts twice when that point
//   is within threshold bits. Votes only choose which references are worth checking.
// - setUseDictionary(on): matching through a visual-word dictionary is not provided;
//   off is the only mode, and asking for on is refused (returns false).
// - setMaxReferencesPerFrame(count): at most count references, those with the most
//   votes, are checked (and so can be reported) per frame.
// - applyCameraParameters(): from then on a detection must also be a view of a flat
//   picture through a camera of CameraParameters::defaultsFor(frame size) (or of the
//   given parameters); before it, only the outline of the picture is checked.
// - addReference(bytes): a reference file (RecognitionReference) or an encoded JPEG or
//   PNG picture; returns the reference's id (0, 1, 2, ... in order of adding) or -1.
//   The index is rebuilt at the next frame (or prepare()).
//
// detect(frame) reports before it returns, through exactly one of detected() or
// detectionFailed(). A checked reference counts as detected when
// - at least MIN_INLIERS of its points agree on one homography (RANSAC, 3 pixels) - or
//   a few agree on a model, and measured again near where that model puts the
//   reference's points, a margin more than MIN_INLIERS agree (small, steep or
//   reflecting prints leave few points to find by descriptor alone),
// - that homography (or, where its outline is none a held picture has, an affine map
//   through enough of the points) is one a flat picture held in front of the camera can
//   have (HomographyVerifier),
// - the frame, seen through it, has the picture's layout of light and dark
//   (AppearanceCheck, which leaves out what lies outside the frame and what a
//   reflection clips to white); the fewer points agree, the closer that layout must be,
// - and no reference that looks much like it (the pricing cards share their header)
//   looks more like the frame there.
// Of two detections at the same place only the one with more agreeing points is kept;
// a candidate whose matches lie mostly on a picture already found in the frame is not
// checked at all, unless the two look alike.
// After a detection the next frames follow the same references ("_track"): their points
// are compared only with that reference's points near where the last homography puts
// them, which is cheaper and holds on to the picture through more blur and tilt; when
// every followed reference is lost, the frame is searched afresh ("_detect"). A frame
// that detects nothing keeps its near misses (a model of their own, too few points or
// not quite the look); the next frame measures them again near where they were before
// searching afresh, and one that then passes as a fresh detection is reported as one
// ("_detect"). A scan that hands its frames in turn so finds a picture sooner.
// Detected references are reported weakest first, so the last is the most certain.
class ImageRecognizer : public QObject
{
    Q_OBJECT
public:
    enum class Failure {
        NotInitialised, // initialise() has not succeeded
        WrongFrame,     // the frame is empty or not of the initialised size
        NoReferences,   // nothing has been learnt yet
        NotFound,       // no reference is in the frame
    };
    Q_ENUM(Failure)

    static const QString DETECT_TYPE_DETECT; // "_detect"
    static const QString DETECT_TYPE_TRACK;  // "_track"
    static constexpr int DEFAULT_MATCH_THRESHOLD = 32;
    static constexpr int MIN_INLIERS = 12;
    static constexpr int MIN_TRACK_INLIERS = 10;

    // The recognizer, or null (with a warning) while another one exists.
    static std::unique_ptr<ImageRecognizer> create();
    ~ImageRecognizer() override;

    bool initialise(int frameWidth, int frameHeight, int maxPoints, int maxReferences,
                    int maxDistance);
    bool isInitialised() const { return _initialised; }
    void resetDetection();
    void setupIndexing(int tables, int keyBits, bool enabled);
    void setMatchThreshold(int threshold = DEFAULT_MATCH_THRESHOLD);
    bool setUseDictionary(bool on);
    void setMaxReferencesPerFrame(int count);
    void applyCameraParameters();
    void applyCameraParameters(const CameraParameters &parameters);
    int addReference(const QByteArray &bytes);
    int addReference(const RecognitionReference &reference);
    bool detect(const QImage &frame);

    int referenceCount() const { return int(_references.size()); }
    int matchThreshold() const { return _matchThreshold; }
    int maxReferencesPerFrame() const { return _maxPerFrame; }
    bool isTracking() const { return !_tracked.empty(); }
    // Builds the point index now rather than at the next frame (after adding references).
    void prepare();
    // Stored points measured by the index so far (for benchmarks).
    quint64 pointsMeasured() const { return _index.measured(); }

    // Where the last detect() spent its time (for benchmarks).
    struct StageTimes
    {
        qint64 extractNs = 0; // grey conversion and ORB points
        qint64 matchNs = 0;   // tracking or index search and voting
        qint64 verifyNs = 0;  // homography checks
        int checked = 0;      // references whose geometry was checked
    };
    const StageTimes &lastStageTimes() const { return _times; }

signals:
    void detected(const QList<DetectedReference> &references);
    void detectionFailed(ImageRecognizer::Failure failure);

private:
    struct Reference
    {
        int id;
        FeatureSet features;
        cv::Mat thumbnail;
        int firstIndex;
        std::vector<int> lookalikes; // slots of references that share much of its look
    };
    struct Tracked
    {
        int slot;
        cv::Matx33d homography;
    };
    struct Found
    {
        int slot;
        int inliers;
        cv::Matx33d homography;
        std::array<cv::Point2f, 4> corners;
    };

    ImageRecognizer();
    std::vector<Found> track(const FeatureSet &frame, const cv::Mat &gray);
    std::vector<Found> confirm(const FeatureSet &frame, const cv::Mat &gray);
    // Each model's reference measured again near where its homography puts the points:
    // a detection with at least minInliers agreeing points and the reference's look;
    // refinedInliers > 0 refines it first and asks that many.
    std::vector<Found> measureNear(const std::vector<Tracked> &models, const FeatureSet &frame,
                                   const cv::Mat &gray, int minInliers, int refinedInliers);
    std::vector<Found> search(const FeatureSet &frame, const cv::Mat &gray,
                              std::vector<Tracked> &tentative);
    void guidedMatches(const FeatureSet &ref, const FeatureSet &frame,
                       const cv::Matx33d &homography, std::vector<PointMatch> &matches) const;
    void refine(const Reference &ref, const FeatureSet &frame, Found &found) const;
    bool looksAlike(const Reference &reference, const Found &found, const cv::Mat &gray,
                    double *similarity = nullptr, double *needed = nullptr) const;
    static std::vector<Found> onePerPlace(std::vector<Found> found);
    bool onAFoundPicture(int slot, const std::vector<PointMatch> &matches, const FeatureSet &frame,
                         const std::vector<Found> &found) const;
    static bool insideOutline(const std::array<cv::Point2f, 4> &corners, cv::Point2f p);
    void findLookalikes();
    void fail(Failure failure);

    bool _initialised = false;
    int _frameWidth = 0;
    int _frameHeight = 0;
    int _maxPoints = 300;
    int _maxReferences = 150;
    int _maxDistance = 50;
    int _matchThreshold = DEFAULT_MATCH_THRESHOLD;
    int _maxPerFrame = 12;
    std::optional<CameraParameters> _camera;
    FeatureExtractor _extractor;
    HammingIndex _index;
    std::vector<Reference> _references;
    std::vector<int> _slotOfIndex;
    std::vector<Tracked> _tracked;
    std::vector<Tracked> _tentative;
    bool _lookalikesKnown = true;
    std::vector<HammingIndex::Hit> _hits;
    StageTimes _times;
};
