#pragma once

#include "recognition/featureset.h"

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

class QImage;

// Computes the ORB features the recognizer matches: of camera frames, and of reference
// pictures. Both paths use the same descriptor so that a reference made by the content
// tool matches the frames of the app. Points are spread over the picture (a grid keeps
// one busy corner of a frame from taking every point). A frame's points come strongest
// first. A reference picture is analysed in three bands of size (its own, about half
// and about a quarter), each with its own share of the points, so that a picture seen
// small in a frame meets points of its size; its points come with the bands
// interleaved, each band strongest first, so that any leading part holds every size.
class FeatureExtractor
{
public:
    // A reference picture is scaled so that its longer side has this many pixels before
    // its features are computed: about the size it has in a 320 x 240 frame when it fills
    // most of it; the size bands and each band's scale pyramid cover the smaller sizes.
    static constexpr int PICTURE_LONG_SIDE = 320;
    // Points kept per reference picture; the recognizer may keep fewer.
    static constexpr int PICTURE_POINTS = 400;

    explicit FeatureExtractor(int maxPoints = 300);

    int maxPoints() const { return _maxPoints; }
    void setMaxPoints(int maxPoints);

    // Features of an 8-bit grey frame (at most maxPoints()).
    FeatureSet extractFrame(const cv::Mat &gray);

    // Features of a reference picture in the coordinates of the picture scaled to
    // PICTURE_LONG_SIDE (width and height of the result give that size). The picture
    // is surrounded with white, as printed, so that points up to its edges count.
    static FeatureSet extractPicture(const QImage &picture, int maxPoints = PICTURE_POINTS);
    static FeatureSet extractPicture(const cv::Mat &analysed, int maxPoints = PICTURE_POINTS);

    // The grey picture whose features a reference holds: picture scaled so that its
    // longer side is PICTURE_LONG_SIDE. Empty for a picture under 8 pixels a side.
    static cv::Mat analysedPicture(const QImage &picture);

    // An 8-bit grey copy of image (any format).
    static cv::Mat grayOf(const QImage &image);

private:
    static QImage opaque(const QImage &image);
    static FeatureSet detect(cv::ORB &orb, const cv::Mat &gray, int maxPoints, int cellSize,
                             const cv::Rect &keep);

    int _maxPoints;
    cv::Ptr<cv::ORB> _orb;
};
