#include "recognition/featureextractor.h"

#include <QImage>
#include <QPainter>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Frames are small and often soft (camera focus, down-scaling): a lower corner
// threshold than ORB's default keeps enough points on a blurred picture.
constexpr int FRAME_FAST_THRESHOLD = 12;
constexpr int PICTURE_FAST_THRESHOLD = 12;
// A picture in a 320 x 240 frame is never wider than its analysed size, so the frame's
// pyramid only needs to meet the reference's larger levels for large pictures: four
// levels 1.25 apart. The reference covers the smaller sizes (PictureBand).
constexpr int FRAME_LEVELS = 4;
constexpr float PYRAMID_SCALE = 1.25f;
// A reference is analysed in bands of size, each an ORB pyramid of its own with its own
// share of the points, so that a picture seen small (a tenth of the frame) still meets
// enough of its points at its size: one band per octave and a half, down to about a
// quarter of the analysed size. Within one pyramid ORB gives the smallest levels very
// few points. (Views of the picture at a slant, tried as further bands, cost the small
// sizes more than they gained at steep angles within the same number of points.)
struct PictureBand
{
    int firstLevel; // in steps of PYRAMID_SCALE below the analysed size
    int levels;
    double share;
};
constexpr PictureBand PICTURE_BANDS[] = {{0, 3, 0.45}, {3, 3, 0.33}, {6, 2, 0.22}};
constexpr int EDGE = 31;
constexpr int GRID_CELL = 40;
// Candidates detected per point kept, so that the grid has a choice in each cell.
constexpr int OVERDETECT = 3;

cv::Ptr<cv::ORB> makeOrb(int points, int levels, int fastThreshold)
{
    return cv::ORB::create(points, PYRAMID_SCALE, levels, EDGE, 0, 2, cv::ORB::HARRIS_SCORE, EDGE,
                           fastThreshold);
}

// Strongest points first within each grid cell, taken round by round over the cells so
// that every textured region gets its share before any cell gets a second turn.
std::vector<cv::KeyPoint> spread(std::vector<cv::KeyPoint> points, int maxPoints, int cellSize,
                                 const cv::Size &size)
{
    if (int(points.size()) <= maxPoints)
        return points;
    std::sort(points.begin(), points.end(),
              [](const cv::KeyPoint &a, const cv::KeyPoint &b) { return a.response > b.response; });
    const int cols = std::max(1, (size.width + cellSize - 1) / cellSize);
    const int rows = std::max(1, (size.height + cellSize - 1) / cellSize);
    std::vector<int> rank(points.size());
    std::vector<int> taken(size_t(cols) * rows, 0);
    for (size_t i = 0; i < points.size(); ++i) {
        const int cx = std::clamp(int(points[i].pt.x) / cellSize, 0, cols - 1);
        const int cy = std::clamp(int(points[i].pt.y) / cellSize, 0, rows - 1);
        rank[i] = taken[size_t(cy) * cols + cx]++;
    }
    std::vector<size_t> order(points.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable: within one round the stronger point wins.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return rank[a] < rank[b]; });
    std::vector<cv::KeyPoint> kept;
    kept.reserve(maxPoints);
    for (int i = 0; i < maxPoints; ++i)
        kept.push_back(points[order[i]]);
    std::sort(kept.begin(), kept.end(),
              [](const cv::KeyPoint &a, const cv::KeyPoint &b) { return a.response > b.response; });
    return kept;
}

} // namespace

FeatureExtractor::FeatureExtractor(int maxPoints) : _maxPoints(std::max(1, maxPoints))
{
    _orb = makeOrb(_maxPoints * OVERDETECT, FRAME_LEVELS, FRAME_FAST_THRESHOLD);
}

void FeatureExtractor::setMaxPoints(int maxPoints)
{
    _maxPoints = std::max(1, maxPoints);
    _orb->setMaxFeatures(_maxPoints * OVERDETECT);
}

FeatureSet FeatureExtractor::extractFrame(const cv::Mat &gray)
{
    return detect(*_orb, gray, _maxPoints, GRID_CELL, cv::Rect(0, 0, gray.cols, gray.rows));
}

cv::Mat FeatureExtractor::analysedPicture(const QImage &picture)
{
    if (picture.isNull() || picture.width() < 8 || picture.height() < 8)
        return {};
    const double scale = double(PICTURE_LONG_SIDE) / std::max(picture.width(), picture.height());
    const int w = std::max(1, int(std::lround(picture.width() * scale)));
    const int h = std::max(1, int(std::lround(picture.height() * scale)));
    // Flattened before scaling, so that edges against transparency blend with paper.
    return grayOf(opaque(picture).scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

FeatureSet FeatureExtractor::extractPicture(const QImage &picture, int maxPoints)
{
    return extractPicture(analysedPicture(picture), maxPoints);
}

FeatureSet FeatureExtractor::extractPicture(const cv::Mat &gray, int maxPoints)
{
    if (gray.empty() || gray.type() != CV_8UC1)
        return {};
    const int w = gray.cols;
    const int h = gray.rows;
    std::vector<FeatureSet> bands;
    std::vector<double> shares;
    for (const PictureBand &band : PICTURE_BANDS) {
        const double scale = std::pow(double(PYRAMID_SCALE), -band.firstLevel);
        cv::Mat sized = gray;
        if (band.firstLevel > 0) {
            const cv::Size size(std::max(1, int(std::lround(w * scale))),
                                std::max(1, int(std::lround(h * scale))));
            if (size.width < 16 || size.height < 12)
                break;
            cv::resize(gray, sized, size, 0, 0, cv::INTER_AREA);
        }
        const int sw = sized.cols;
        const int sh = sized.rows;
        cv::Mat framed(sh + 2 * EDGE, sw + 2 * EDGE, CV_8UC1, cv::Scalar(255));
        sized.copyTo(framed(cv::Rect(EDGE, EDGE, sw, sh)));
        const int quota = std::max(1, int(std::lround(maxPoints * band.share)));
        cv::Ptr<cv::ORB> orb = makeOrb(quota * OVERDETECT, band.levels, PICTURE_FAST_THRESHOLD);
        const int cell = std::max(12, int(std::lround(GRID_CELL * scale)));
        // Points on the white surround carry no picture content: keep those on the
        // picture and the corners it makes with its own edge.
        FeatureSet set =
            detect(*orb, framed, quota, cell, cv::Rect(EDGE - 2, EDGE - 2, sw + 4, sh + 4));
        for (FeaturePoint &p : set.points) {
            p.x = float((p.x - EDGE) / scale);
            p.y = float((p.y - EDGE) / scale);
            p.size = float(p.size / scale);
            p.octave += band.firstLevel;
        }
        bands.push_back(std::move(set));
        shares.push_back(band.share);
    }
    // Interleaved so that every leading part of the list holds each band's share: a
    // recognizer that keeps fewer points keeps all sizes.
    FeatureSet set;
    set.width = w;
    set.height = h;
    std::vector<size_t> taken(bands.size(), 0);
    for (;;) {
        int next = -1;
        double lowest = 0;
        for (size_t b = 0; b < bands.size(); ++b) {
            if (taken[b] >= bands[b].points.size())
                continue;
            const double filled = double(taken[b]) / shares[b];
            if (next < 0 || filled < lowest) {
                next = int(b);
                lowest = filled;
            }
        }
        if (next < 0 || set.size() >= maxPoints)
            break;
        set.points.push_back(bands[size_t(next)].points[taken[size_t(next)]]);
        set.descriptors.push_back(bands[size_t(next)].descriptors[taken[size_t(next)]]);
        ++taken[size_t(next)];
    }
    return set;
}

FeatureSet FeatureExtractor::detect(cv::ORB &orb, const cv::Mat &gray, int maxPoints, int cellSize,
                                    const cv::Rect &keep)
{
    FeatureSet set;
    set.width = gray.cols;
    set.height = gray.rows;
    if (gray.empty())
        return set;
    std::vector<cv::KeyPoint> found;
    orb.detect(gray, found);
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](const cv::KeyPoint &k) { return !keep.contains(k.pt); }),
                found.end());
    found = spread(std::move(found), maxPoints, cellSize, gray.size());
    cv::Mat descriptors;
    orb.compute(gray, found, descriptors);
    if (descriptors.empty())
        return set;
    std::vector<size_t> order(found.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // compute() may drop points; what survives keeps its row, so order by strength here.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return found[a].response > found[b].response; });
    set.points.reserve(found.size());
    set.descriptors.reserve(found.size());
    for (size_t i : order) {
        const cv::KeyPoint &k = found[i];
        FeaturePoint p;
        p.x = k.pt.x;
        p.y = k.pt.y;
        p.size = k.size;
        p.angle = k.angle;
        p.response = k.response;
        p.octave = k.octave;
        set.points.push_back(p);
        Descriptor256 d;
        std::memcpy(d.w, descriptors.ptr(int(i)), sizeof d.w);
        set.descriptors.push_back(d);
    }
    return set;
}

QImage FeatureExtractor::opaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    // Transparent parts count as the white paper a picture is printed on.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

cv::Mat FeatureExtractor::grayOf(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage gray = image.format() == QImage::Format_Grayscale8
                            ? image
                            : opaque(image).convertToFormat(QImage::Format_Grayscale8);
    cv::Mat view(gray.height(), gray.width(), CV_8UC1, const_cast<uchar *>(gray.constBits()),
                 size_t(gray.bytesPerLine()));
    return view.clone();
}
