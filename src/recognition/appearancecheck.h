#pragma once

#include <opencv2/core.hpp>

// Compares what a frame shows where a homography puts a reference picture with a small
// grey copy of that picture (its thumbnail). Point matches can line up on a similar
// picture (the same kind of play structure by chance, or the header two cards share);
// the layout of light and dark over the whole picture does not. Both sides are compared after their
// slow changes of brightness are taken out, so an uneven light on the print does not count.
class AppearanceCheck
{
public:
    // Longer side of a thumbnail in pixels.
    static constexpr int THUMBNAIL_LONG_SIDE = 48;
    static constexpr int THUMBNAIL_MIN_SIDE = 8;

    // The thumbnail of an analysed reference picture (8-bit grey).
    static cv::Mat thumbnailOf(const cv::Mat &analysed);

    // Correlation, from -1 to 1, between the thumbnail and the frame (8-bit grey) seen
    // through refToFrame, which maps the analysed picture's pixels (refWidth x refHeight)
    // to frame pixels, judged over a 4 x 3 grid of blocks of the picture: two thirds of
    // the blocks with detail correlate at least this well. Parts of the picture outside
    // the frame, and parts clipped to white where the picture is not bright (a
    // reflection), are left out. -1 when less than 30 % of the picture is left, or too
    // few blocks with detail to judge.
    static double similarity(const cv::Mat &frame, const cv::Matx33d &refToFrame, int refWidth,
                             int refHeight, const cv::Mat &thumbnail);
};
