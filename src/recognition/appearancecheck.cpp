#include "recognition/appearancecheck.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Samples per thumbnail cell along each axis: a cell covers several frame pixels, and
// averaging them stands in for the area filter that made the thumbnail.
constexpr int SUBSAMPLES = 3;
// Window (in thumbnail cells) of the local mean taken out before correlating.
constexpr int DETREND_WINDOW = 9;
constexpr int BLOCKS_X = 4;
constexpr int BLOCKS_Y = 3;
constexpr int MIN_BLOCKS = 4;
// A block whose detail is under this share of the picture's average is flat.
constexpr double FLAT_SHARE = 0.15;
// Share of the picture that must lie in the frame to be judged: a print held partly out
// of view still shows enough blocks.
constexpr double MIN_VISIBLE_SHARE = 0.3;
// A reflection on a glossy print clips the camera to white: cells that bright where the
// picture is not are hidden by it, not unlike it.
constexpr float GLARE_LEVEL = 245.f;
constexpr float BRIGHT_IN_PICTURE = 215.f;

float bilinear(const cv::Mat &img, double x, double y)
{
    const int x0 = int(x);
    const int y0 = int(y);
    const float fx = float(x - x0);
    const float fy = float(y - y0);
    const uchar *r0 = img.ptr<uchar>(y0);
    const uchar *r1 = img.ptr<uchar>(std::min(y0 + 1, img.rows - 1));
    const int x1 = std::min(x0 + 1, img.cols - 1);
    const float top = r0[x0] + fx * (r0[x1] - r0[x0]);
    const float bottom = r1[x0] + fx * (r1[x1] - r1[x0]);
    return top + fy * (bottom - top);
}

// Each value minus the mean of its visible neighbours.
cv::Mat detrended(const cv::Mat &values, const cv::Mat &visible)
{
    cv::Mat sum, count;
    cv::boxFilter(values.mul(visible), sum, CV_32F, cv::Size(DETREND_WINDOW, DETREND_WINDOW),
                  cv::Point(-1, -1), false, cv::BORDER_CONSTANT);
    cv::boxFilter(visible, count, CV_32F, cv::Size(DETREND_WINDOW, DETREND_WINDOW),
                  cv::Point(-1, -1), false, cv::BORDER_CONSTANT);
    cv::Mat mean = sum / cv::max(count, 1.0f);
    return (values - mean).mul(visible);
}

} // namespace

cv::Mat AppearanceCheck::thumbnailOf(const cv::Mat &analysed)
{
    if (analysed.empty())
        return {};
    const double scale = double(THUMBNAIL_LONG_SIDE) / std::max(analysed.cols, analysed.rows);
    const int w = std::max(THUMBNAIL_MIN_SIDE, int(std::lround(analysed.cols * scale)));
    const int h = std::max(THUMBNAIL_MIN_SIDE, int(std::lround(analysed.rows * scale)));
    cv::Mat thumbnail;
    cv::resize(analysed, thumbnail, cv::Size(w, h), 0, 0, cv::INTER_AREA);
    return thumbnail;
}

double AppearanceCheck::similarity(const cv::Mat &frame, const cv::Matx33d &h, int refWidth,
                                   int refHeight, const cv::Mat &thumbnail)
{
    if (frame.empty() || thumbnail.empty() || refWidth <= 0 || refHeight <= 0)
        return -1;
    const int tw = thumbnail.cols;
    const int th = thumbnail.rows;
    const double cellW = double(refWidth) / tw;
    const double cellH = double(refHeight) / th;
    const double maxX = frame.cols - 1.001;
    const double maxY = frame.rows - 1.001;
    cv::Mat seen(th, tw, CV_32F, cv::Scalar(0));
    cv::Mat visible(th, tw, CV_32F, cv::Scalar(0));
    int visibleCells = 0;
    for (int ty = 0; ty < th; ++ty) {
        for (int tx = 0; tx < tw; ++tx) {
            float sum = 0;
            int inside = 0;
            for (int sy = 0; sy < SUBSAMPLES; ++sy) {
                for (int sx = 0; sx < SUBSAMPLES; ++sx) {
                    const double rx = (tx + (sx + 0.5) / SUBSAMPLES) * cellW;
                    const double ry = (ty + (sy + 0.5) / SUBSAMPLES) * cellH;
                    const double w = h(2, 0) * rx + h(2, 1) * ry + h(2, 2);
                    if (!(w > 1e-12))
                        continue;
                    const double fx = (h(0, 0) * rx + h(0, 1) * ry + h(0, 2)) / w;
                    const double fy = (h(1, 0) * rx + h(1, 1) * ry + h(1, 2)) / w;
                    if (fx < 0 || fy < 0 || fx > maxX || fy > maxY)
                        continue;
                    sum += bilinear(frame, fx, fy);
                    ++inside;
                }
            }
            if (inside == SUBSAMPLES * SUBSAMPLES) {
                const float mean = sum / inside;
                if (mean >= GLARE_LEVEL && thumbnail.at<uchar>(ty, tx) < BRIGHT_IN_PICTURE)
                    continue;
                seen.at<float>(ty, tx) = mean;
                visible.at<float>(ty, tx) = 1;
                ++visibleCells;
            }
        }
    }
    if (visibleCells < MIN_VISIBLE_SHARE * tw * th)
        return -1;
    cv::Mat ref;
    thumbnail.convertTo(ref, CV_32F);
    const cv::Mat a = detrended(seen, visible);
    const cv::Mat b = detrended(ref, visible);
    // Block by block: the picture is cut into a grid and each block with detail of its
    // own is correlated alone. The result is the block a third of the way up from the
    // least alike: two thirds of the picture must look alike. A picture that shares
    // only a header or a border with the reference fails, while a finger over one corner
    // of the right picture costs one block.
    const double meanDetail = b.dot(b) / std::max(1, visibleCells);
    std::vector<double> scores;
    for (int by = 0; by < BLOCKS_Y; ++by) {
        for (int bx = 0; bx < BLOCKS_X; ++bx) {
            const int x0 = bx * tw / BLOCKS_X;
            const int y0 = by * th / BLOCKS_Y;
            const cv::Rect r(x0, y0, (bx + 1) * tw / BLOCKS_X - x0, (by + 1) * th / BLOCKS_Y - y0);
            const double vis = cv::sum(visible(r))[0];
            if (vis * 2 < r.area())
                continue;
            const double bb = b(r).dot(b(r));
            // A block that is flat in the reference (open sky) says nothing either way.
            if (bb / vis < FLAT_SHARE * meanDetail)
                continue;
            const double aa = a(r).dot(a(r));
            scores.push_back(aa > 1e-6 ? a(r).dot(b(r)) / std::sqrt(aa * bb) : 0.0);
        }
    }
    if (int(scores.size()) < MIN_BLOCKS)
        return -1;
    const size_t third = scores.size() / 3;
    std::nth_element(scores.begin(), scores.begin() + std::ptrdiff_t(third), scores.end());
    return scores[third];
}
