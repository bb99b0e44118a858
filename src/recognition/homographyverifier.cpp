#include "recognition/homographyverifier.h"

#include "recognition/homographyransac.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr int ANGLE_BINS = 30; // 12 degrees each
// An affine fit with at least 9/10 of the homography's inliers is preferred to it.
constexpr int AFFINE_PREFERENCE_NUM = 9;
constexpr int AFFINE_PREFERENCE_DEN = 10;
// Opposite sides of the outline may differ by this factor at most: a picture tilted by
// about 60 degrees at close range.
constexpr double MAX_SIDE_RATIO = 3.0;
// Smallest outline, as a share of the frame: a picture that small has too few pixels to
// be told apart from others.
constexpr double MIN_AREA_SHARE = 0.03;
constexpr double MAX_AREA_SHARE = 6.0;
// The outline's corners may lie a little outside the frame (a picture held close), but
// a homography that throws them far away is an extrapolation from a few chance points.
constexpr double MAX_OUTSIDE = 1.5;

double cross(const cv::Point2f &o, const cv::Point2f &a, const cv::Point2f &b)
{
    return double(a.x - o.x) * (b.y - o.y) - double(a.y - o.y) * (b.x - o.x);
}

double distance(const cv::Point2f &a, const cv::Point2f &b)
{
    return std::hypot(double(a.x - b.x), double(a.y - b.y));
}

// One match per frame point and per reference point, the closest.
void keepOneToOne(std::vector<PointMatch> &matches, int refCount, int frameCount)
{
    std::sort(matches.begin(), matches.end(),
              [](const PointMatch &a, const PointMatch &b) { return a.distance < b.distance; });
    std::vector<char> refUsed(size_t(refCount), 0);
    std::vector<char> frameUsed(size_t(frameCount), 0);
    size_t kept = 0;
    for (const PointMatch &m : matches) {
        if (refUsed[size_t(m.refPoint)] || frameUsed[size_t(m.framePoint)])
            continue;
        refUsed[size_t(m.refPoint)] = 1;
        frameUsed[size_t(m.framePoint)] = 1;
        matches[kept++] = m;
    }
    matches.resize(kept);
}

void keepCommonRotation(std::vector<PointMatch> &matches, const FeatureSet &ref,
                        const FeatureSet &frame)
{
    int histogram[ANGLE_BINS] = {};
    std::vector<int> bins(matches.size());
    for (size_t i = 0; i < matches.size(); ++i) {
        float d = frame.points[size_t(matches[i].framePoint)].angle -
                  ref.points[size_t(matches[i].refPoint)].angle;
        d = std::fmod(d + 720.f, 360.f);
        bins[i] = std::min(ANGLE_BINS - 1, int(d * ANGLE_BINS / 360.f));
        ++histogram[bins[i]];
    }
    int best = 0;
    int bestCount = -1;
    for (int b = 0; b < ANGLE_BINS; ++b) {
        const int c = histogram[(b + ANGLE_BINS - 1) % ANGLE_BINS] + histogram[b] +
                      histogram[(b + 1) % ANGLE_BINS];
        if (c > bestCount) {
            bestCount = c;
            best = b;
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < matches.size(); ++i) {
        const int off = (bins[i] - best + ANGLE_BINS) % ANGLE_BINS;
        if (off <= 1 || off == ANGLE_BINS - 1)
            matches[kept++] = matches[i];
    }
    matches.resize(kept);
}

} // namespace

bool HomographyVerifier::plausibleOutline(const cv::Matx33d &h, int refWidth, int refHeight,
                                          int frameWidth, int frameHeight,
                                          std::array<cv::Point2f, 4> &corners, const char *&reason)
{
    const cv::Point2d src[4] = {{0, 0},
                                {double(refWidth), 0},
                                {double(refWidth), double(refHeight)},
                                {0, double(refHeight)}};
    for (int i = 0; i < 4; ++i) {
        const cv::Vec3d p = h * cv::Vec3d(src[i].x, src[i].y, 1.0);
        // A corner behind the camera (or at infinity) is no view of a picture.
        if (!(p[2] > 1e-9) || !std::isfinite(p[0]) || !std::isfinite(p[1])) {
            reason = "outline behind the camera";
            return false;
        }
        corners[size_t(i)] = cv::Point2f(float(p[0] / p[2]), float(p[1] / p[2]));
    }
    for (int i = 0; i < 4; ++i) {
        // Reference corners run clockwise on screen; a mirrored or folded outline turns
        // the other way at some corner.
        if (cross(corners[size_t(i)], corners[size_t((i + 1) % 4)], corners[size_t((i + 2) % 4)]) <=
            0) {
            reason = "outline mirrored or not convex";
            return false;
        }
        const cv::Point2f &c = corners[size_t(i)];
        if (c.x < -MAX_OUTSIDE * frameWidth || c.x > (1 + MAX_OUTSIDE) * frameWidth ||
            c.y < -MAX_OUTSIDE * frameHeight || c.y > (1 + MAX_OUTSIDE) * frameHeight) {
            reason = "outline far outside the frame";
            return false;
        }
    }
    std::vector<cv::Point2f> quad(corners.begin(), corners.end());
    const double area = cv::contourArea(quad);
    const double frameArea = double(frameWidth) * frameHeight;
    if (area < MIN_AREA_SHARE * frameArea || area > MAX_AREA_SHARE * frameArea) {
        reason = "outline too small or too large";
        return false;
    }
    const double top = distance(corners[0], corners[1]);
    const double right = distance(corners[1], corners[2]);
    const double bottom = distance(corners[2], corners[3]);
    const double left = distance(corners[3], corners[0]);
    if (std::max(top, bottom) > MAX_SIDE_RATIO * std::min(top, bottom) ||
        std::max(left, right) > MAX_SIDE_RATIO * std::min(left, right)) {
        reason = "outline foreshortened beyond a held picture";
        return false;
    }
    // Aspect of the outline against the picture's: a square-pixel picture stays within
    // the foreshortening allowed above.
    const double refAspect = double(refWidth) / refHeight;
    const double aspect = (top + bottom) / std::max(1e-9, left + right);
    if (aspect > MAX_SIDE_RATIO * refAspect || aspect * MAX_SIDE_RATIO < refAspect) {
        reason = "outline aspect unlike the picture's";
        return false;
    }
    return true;
}

HomographyVerifier::Result HomographyVerifier::verify(const FeatureSet &ref,
                                                      const FeatureSet &frame,
                                                      std::vector<PointMatch> matches,
                                                      const Options &options)
{
    Result result;
    keepOneToOne(matches, ref.size(), frame.size());
    if (options.orientationFilter)
        keepCommonRotation(matches, ref, frame);
    const int minInliers = std::max(4, options.minInliers);
    result.matches = int(matches.size());
    if (int(matches.size()) < minInliers) {
        result.rejection = "too few matches";
        return result;
    }
    std::vector<cv::Point2f> src;
    std::vector<cv::Point2f> dst;
    src.reserve(matches.size());
    dst.reserve(matches.size());
    for (const PointMatch &m : matches) {
        const FeaturePoint &r = ref.points[size_t(m.refPoint)];
        const FeaturePoint &f = frame.points[size_t(m.framePoint)];
        src.emplace_back(r.x, r.y);
        dst.emplace_back(f.x, f.y);
    }
    HomographyRansac::Result fit =
        HomographyRansac::fit(src, dst, options.reprojectionError, options.maxIterations);
    // The simpler model wins when it explains nearly as many points: then the points do
    // not pin down a perspective (they lie in a strip, or the picture is seen square-on),
    // and the homography's perspective is fitted to noise.
    HomographyRansac::Result affine;
    bool affineTried = false;
    if (options.preferAffine) {
        affine =
            HomographyRansac::fitAffine(src, dst, options.reprojectionError, options.maxIterations);
        affineTried = true;
        if (affine.found &&
            affine.inliers * AFFINE_PREFERENCE_DEN >= fit.inliers * AFFINE_PREFERENCE_NUM) {
            fit = std::move(affine);
            affine = {};
        }
    }
    if (!fit.found) {
        result.rejection = "no homography";
        return result;
    }
    result.inliers = fit.inliers;
    if (fit.inliers < minInliers) {
        result.rejection = "too few inliers";
        return result;
    }
    const Verdict verdict = acceptable(fit, src, ref, frame, options, result);
    if (verdict == Verdict::Accepted)
        return result;
    // Points found by descriptor on a small or partly hidden picture (a reflection over
    // one side) often lie on one part of it, and the homography through them swings the
    // rest into an outline no held picture has. An affine map through enough of them
    // keeps the picture's shape and is the better guess where it is. A homography whose
    // outline is fine but whose perspective this camera cannot give is refused as it is:
    // an affine map would only hide the perspective.
    if (verdict == Verdict::BadOutline && affineTried && affine.found &&
        affine.inliers >= minInliers) {
        Result second;
        second.matches = result.matches;
        second.inliers = affine.inliers;
        if (acceptable(affine, src, ref, frame, options, second) == Verdict::Accepted)
            return second;
    }
    return result;
}

HomographyVerifier::Verdict HomographyVerifier::acceptable(const HomographyRansac::Result &fit,
                                                           const std::vector<cv::Point2f> &src,
                                                           const FeatureSet &ref,
                                                           const FeatureSet &frame,
                                                           const Options &options, Result &result)
{
    const std::vector<std::uint8_t> &mask = fit.inlierMask;
    result.homography = fit.homography;

    if (!plausibleOutline(result.homography, ref.width, ref.height, frame.width, frame.height,
                          result.corners, result.rejection))
        return Verdict::BadOutline;
    if (options.camera && !options.camera->isPlausiblePlane(result.homography)) {
        result.rejection = "no pose of this camera gives that view";
        return Verdict::Refused;
    }
    // Inliers bunched in one small patch of the reference (a logo, a repeated texture)
    // do not show that the picture is there.
    std::vector<cv::Point2f> inRef;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i])
            inRef.push_back(src[i]);
    }
    std::vector<cv::Point2f> hull;
    cv::convexHull(inRef, hull);
    const double spread = cv::contourArea(hull) / std::max(1.0, double(ref.width) * ref.height);
    if (spread < options.minSpread) {
        result.rejection = "inliers bunched in a small part of the picture";
        return Verdict::Refused;
    }
    result.accepted = true;
    result.rejection = "";
    return Verdict::Accepted;
}
