#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

// Robust fit of a homography to point correspondences (RANSAC), lean enough to run on a
// dozen candidate references per camera frame: four-point hypotheses solved directly,
// hypotheses that mirror or fold their own sample dropped before they are scored (no
// view of a flat picture does that), adaptive stopping, and a least-squares refit on the
// inliers of the best hypothesis. Samples come from a fixed-seed generator, so the same
// correspondences always give the same result.
class HomographyRansac
{
public:
    struct Result
    {
        bool found = false;
        cv::Matx33d homography = cv::Matx33d::eye();
        std::vector<std::uint8_t> inlierMask;
        int inliers = 0;
    };

    // threshold: largest reprojection error of an inlier, in dst units.
    static Result fit(const std::vector<cv::Point2f> &src, const std::vector<cv::Point2f> &dst,
                      double threshold, int maxIterations, double confidence = 0.995);

    // The same for an affine map (three-point hypotheses), as a homography whose last
    // row is 0 0 1. Where the inliers lie along a line or in one strip (a line of text),
    // a homography through them is free to swing the rest of the picture about, while
    // an affine map stays where a picture seen almost square-on is.
    static Result fitAffine(const std::vector<cv::Point2f> &src,
                            const std::vector<cv::Point2f> &dst, double threshold,
                            int maxIterations, double confidence = 0.995);

    // Least-squares homography (normalised DLT) through the points where mask is set;
    // false when they are degenerate.
    static bool refit(const std::vector<cv::Point2f> &src, const std::vector<cv::Point2f> &dst,
                      const std::vector<std::uint8_t> &mask, cv::Matx33d &homography);

    // Marks in mask the points that homography maps within threshold of their match;
    // returns their count.
    static int score(const cv::Matx33d &homography, const std::vector<cv::Point2f> &src,
                     const std::vector<cv::Point2f> &dst, double threshold,
                     std::vector<std::uint8_t> &mask);

    // The homography through four correspondences exactly; false when degenerate.
    static bool fromFour(const cv::Point2f src[4], const cv::Point2f dst[4],
                         cv::Matx33d &homography);
};
