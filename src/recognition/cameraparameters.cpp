/*
 * Derives a pinhole model from the frame size and uses it to turn down homographies that skew or
 * stretch a flat picture too much.
 */
#include "recognition/cameraparameters.h"

#include <cmath>

namespace {
constexpr double HORIZONTAL_VIEW_DEGREES = 62.0;
constexpr double MAX_AXIS_RATIO = 2.0;
constexpr double MAX_AXIS_COSINE = 0.45;
} // namespace

CameraParameters CameraParameters::defaultsFor(int frameWidth, int frameHeight)
{
    CameraParameters p;
    // Half the width over the tangent of half the view angle: 320 pixels give about 266.
    const double f = frameWidth / 2.0 / std::tan(HORIZONTAL_VIEW_DEGREES / 2.0 * CV_PI / 180.0);
    p.fx = f;
    p.fy = f;
    p.cx = frameWidth / 2.0;
    p.cy = frameHeight / 2.0;
    return p;
}

bool CameraParameters::isPlausiblePlane(const cv::Matx33d &h) const
{
    // Without a model nothing can be judged, so every homography passes.
    if (!isValid())
        return true;
    const cv::Matx33d kInv(1.0 / fx, 0, -cx / fx, 0, 1.0 / fy, -cy / fy, 0, 0, 1);
    const cv::Matx33d m = kInv * h;
    const cv::Vec3d a(m(0, 0), m(1, 0), m(2, 0));
    const cv::Vec3d b(m(0, 1), m(1, 1), m(2, 1));
    const double la = cv::norm(a);
    const double lb = cv::norm(b);
    if (!(la > 0) || !(lb > 0) || !std::isfinite(la) || !std::isfinite(lb))
        return false;
    const double ratio = la > lb ? la / lb : lb / la;
    const double cosine = std::abs(a.dot(b)) / (la * lb);
    // A cosine of 0.45 admits axes about 63 to 117 degrees apart.
    return ratio <= MAX_AXIS_RATIO && cosine <= MAX_AXIS_COSINE;
}
