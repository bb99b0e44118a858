#pragma once

#include "recognition/cameraparameters.h"
#include "recognition/featureset.h"
#include "recognition/homographyransac.h"
#include "recognition/pointmatch.h"

#include <opencv2/core.hpp>

#include <array>
#include <vector>

// Decides whether a set of point matches between a reference and a frame shows the
// reference picture itself: the matches must agree on one homography (RANSAC) with
// enough inliers, and that homography must be one a flat picture can produce (kept
// orientation, convex outline of a sensible size, bounded foreshortening, inliers spread
// over the picture, and, with camera parameters, a plausible pose). Where the
// homography's outline is none a held picture has, an affine map through enough of the
// matches may stand in for it (matches on one part of a small or partly hidden picture).
// Colours, textures or a few shapes that merely look alike give matches that agree on no
// such geometry.
class HomographyVerifier
{
public:
    struct Options
    {
        int minInliers = 12;
        double reprojectionError = 3.0; // frame pixels
        int maxIterations = 250;
        // Keep only matches whose orientation change agrees with the most common one
        // (before RANSAC; cheap, and it removes most chance matches).
        bool orientationFilter = true;
        // Take an affine map instead when it explains nearly as many matches (see
        // HomographyRansac::fitAffine): for matches found by descriptor alone, which may
        // all lie in one strip of the picture; not for matches already spread by a
        // previous model.
        bool preferAffine = true;
        // Smallest share of the reference's area that the inliers must span.
        double minSpread = 0.03;
        const CameraParameters *camera = nullptr;
    };

    struct Result
    {
        bool accepted = false;
        int matches = 0; // matches left for RANSAC after the one-to-one and rotation filters
        int inliers = 0;
        cv::Matx33d homography = cv::Matx33d::eye();
        // The reference's corners in the frame: top left, top right, bottom right,
        // bottom left.
        std::array<cv::Point2f, 4> corners{};
        const char *rejection = "";
    };

    // matches may hold several per point; the best per frame point and per reference
    // point are used.
    static Result verify(const FeatureSet &reference, const FeatureSet &frame,
                         std::vector<PointMatch> matches, const Options &options);

    // Whether homography maps the reference outline into a frame of the given size as
    // a flat picture would; on false, reason says why.
    static bool plausibleOutline(const cv::Matx33d &homography, int refWidth, int refHeight,
                                 int frameWidth, int frameHeight,
                                 std::array<cv::Point2f, 4> &corners, const char *&reason);

private:
    enum class Verdict { Accepted, BadOutline, Refused };
    // Whether the model fitted to src (reference points) is a view of the picture; fills
    // result's homography, corners and, unless accepted, its rejection.
    static Verdict acceptable(const HomographyRansac::Result &fit,
                              const std::vector<cv::Point2f> &src, const FeatureSet &ref,
                              const FeatureSet &frame, const Options &options, Result &result);
};
