#pragma once

#include <opencv2/core.hpp>

// The pinhole model of the camera the frames come from: focal lengths and principal
// point in frame pixels. The recognizer uses it to accept only homographies that a
// flat, undistorted picture seen through this camera can produce.
struct CameraParameters
{
    double fx = 0;
    double fy = 0;
    double cx = 0;
    double cy = 0;

    bool isValid() const { return fx > 0 && fy > 0; }

    // A tablet's rear camera in its 4:3 mode sees about 62 degrees across; the frame is
    // that picture scaled down, so the model scales with the frame.
    static CameraParameters defaultsFor(int frameWidth, int frameHeight);

    // Whether homography (reference pixels to frame pixels) is the view of a flat
    // picture with square pixels: in K^-1 H the first two columns are the picture's
    // axes in camera space, which must be about as long as each other and about at
    // right angles. The tolerances leave room for a focal length up to twice or half
    // the modelled one at 45 degrees of tilt.
    bool isPlausiblePlane(const cv::Matx33d &homography) const;
};
