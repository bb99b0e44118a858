/*
 * Fits a homography or an affine map to point pairs of which some may be wrong. Both fits run one
 * template loop and differ in sample size, seed, sample solver and refit function. The loop draws
 * a sample, solves it, has score count the pairs that agree, keeps the best model and then refits
 * it through its inliers. Score judges samples and refits alike, so their counts can be compared.
 * It needs models scaled so that their last element is 1, as the solvers and refits here deliver
 * them. Generator and buffers are local to a call, so calls share no state.
 */
#include "recognition/homographyransac.h"

#include <algorithm>
#include <cmath>

namespace {

struct SampleGenerator
{
    // Advances modulo 2^64 by unsigned wrap-around, which is well defined, so a given seed yields
    // the same draws on every platform.
    std::uint64_t state;
    std::uint32_t below(std::uint32_t n)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat after short periods, so the top 31 are used. n
        // must not be 0.
        return std::uint32_t((state >> 33) % n);
    }
};

// Twice the signed area of triangle a, b, c; the sign tells the turning direction. For (0,0),
// (10,0), (0,10) it is 10 * 10 - 0 * 0 = 100, and swapping the last two points gives -100.
double cross(const cv::Point2f &a, const cv::Point2f &b, const cv::Point2f &c)
{
    return double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x);
}

// Every triple of the sample turns the same way in both pictures, and none is nearly
// collinear.
bool orientationKept(const cv::Point2f s[4], const cv::Point2f d[4])
{
    // These are all the triples four points have. When each keeps its turn, the homography's
    // denominator has the same sign at all four points, so the horizon does not cut through the
    // sample.
    static const int triples[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
    for (const auto &t : triples) {
        const double cs = cross(s[t[0]], s[t[1]], s[t[2]]);
        const double cd = cross(d[t[0]], d[t[1]], d[t[2]]);
        // The limit is on twice the area: a third point 0.05 off a base of length 10 gives 0.5 and
        // is refused.
        if (std::abs(cs) < 1.0 || std::abs(cd) < 1.0 || (cs > 0) != (cd > 0))
            return false;
    }
    return true;
}

// Samples needed to draw, with the given confidence, one of sampleSize inliers only.
int iterationsFor(int inliers, int total, int sampleSize, double confidence, int maxIterations)
{
    const double w = double(inliers) / total;
    double p = w;
    for (int k = 1; k < sampleSize; ++k)
        p *= w;
    // With every point an inlier no further sample can do better, and log(1 - p) below would be
    // log(0).
    if (p >= 1.0)
        return 0;
    // For so small a p, 1 - p rounds to nearly 1 and its logarithm is too close to 0 to divide by.
    if (p <= 1e-12)
        return maxIterations;
    // The chance that n samples all contain an outlier is (1 - p)^n, set equal to 1 - confidence.
    // With 50 of 100 inliers, samples of 4 and confidence 0.995, p is 0.0625 and n about 82.1, so
    // 83 samples.
    const double n = std::log(1.0 - confidence) / std::log(1.0 - p);
    // The minimum is taken while still in double, so a huge or infinite quotient never reaches the
    // conversion to int.
    return int(std::min<double>(maxIterations, std::ceil(n)));
}

} // namespace

bool HomographyRansac::fromFour(const cv::Point2f src[4], const cv::Point2f dst[4], cv::Matx33d &h)
{
    // Eight equations in h00..h21 (h22 = 1), solved by Gaussian elimination with
    // partial pivoting.
    double a[8][9];
    // Each pair gives two rows, from u = (h00 x + h01 y + h02) / (h20 x + h21 y + 1) and its
    // counterpart for v, multiplied out so that they are linear in the unknowns.
    for (int i = 0; i < 4; ++i) {
        const double x = src[i].x, y = src[i].y, u = dst[i].x, v = dst[i].y;
        double *r0 = a[2 * i];
        double *r1 = a[2 * i + 1];
        r0[0] = x;
        r0[1] = y;
        r0[2] = 1;
        r0[3] = 0;
        r0[4] = 0;
        r0[5] = 0;
        r0[6] = -u * x;
        r0[7] = -u * y;
        r0[8] = u;
        r1[0] = 0;
        r1[1] = 0;
        r1[2] = 0;
        r1[3] = x;
        r1[4] = y;
        r1[5] = 1;
        r1[6] = -v * x;
        r1[7] = -v * y;
        r1[8] = v;
    }
    for (int c = 0; c < 8; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 8; ++r) {
            if (std::abs(a[r][c]) > std::abs(a[pivot][c]))
                pivot = r;
        }
        // No usable pivot means the equations are dependent, as when three of the points are
        // collinear. h is still untouched here.
        if (std::abs(a[pivot][c]) < 1e-10)
            return false;
        if (pivot != c) {
            for (int k = 0; k < 9; ++k)
                std::swap(a[c][k], a[pivot][k]);
        }
        const double inv = 1.0 / a[c][c];
        for (int r = c + 1; r < 8; ++r) {
            const double f = a[r][c] * inv;
            if (f == 0)
                continue;
            for (int k = c; k < 9; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    double x[8];
    // Back substitution from the last unknown up. The divisor a[r][r] cannot be 0, since each
    // pivot passed the test above.
    for (int r = 7; r >= 0; --r) {
        double s = a[r][8];
        for (int k = r + 1; k < 8; ++k)
            s -= a[r][k] * x[k];
        x[r] = s / a[r][r];
    }
    // h is written before the finiteness test, so a caller must not use it when the result is
    // false.
    h = cv::Matx33d(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], 1.0);
    return std::isfinite(x[0]) && std::isfinite(x[6]) && std::isfinite(x[7]);
}

int HomographyRansac::score(const cv::Matx33d &h, const std::vector<cv::Point2f> &src,
                            const std::vector<cv::Point2f> &dst, double threshold,
                            std::vector<std::uint8_t> &mask)
{
    // Squared distances are compared, which saves a root per point. With threshold 3, an error of
    // (2, 2) gives 8 <= 9 and counts, while (3, 1) gives 10 and does not.
    const double t2 = threshold * threshold;
    mask.assign(src.size(), 0);
    int count = 0;
    for (size_t i = 0; i < src.size(); ++i) {
        const double x = src[i].x, y = src[i].y;
        const double w = h(2, 0) * x + h(2, 1) * y + h(2, 2);
        // Points on or beyond the horizon have no valid image, though dividing by a negative w
        // would still give a position. The negated comparison also skips a NaN.
        if (!(w > 1e-12))
            continue;
        const double dx = (h(0, 0) * x + h(0, 1) * y + h(0, 2)) / w - dst[i].x;
        const double dy = (h(1, 0) * x + h(1, 1) * y + h(1, 2)) / w - dst[i].y;
        if (dx * dx + dy * dy <= t2) {
            mask[i] = 1;
            ++count;
        }
    }
    return count;
}

bool HomographyRansac::refit(const std::vector<cv::Point2f> &src,
                             const std::vector<cv::Point2f> &dst,
                             const std::vector<std::uint8_t> &mask, cv::Matx33d &h)
{
    // Normalised DLT: both point sets moved to their centroid and scaled to a mean
    // distance of sqrt(2), the 9 x 9 normal matrix's smallest eigenvector, undone.
    double sx = 0, sy = 0, dx = 0, dy = 0;
    int n = 0;
    for (size_t i = 0; i < src.size(); ++i) {
        if (!mask[i])
            continue;
        sx += src[i].x;
        sy += src[i].y;
        dx += dst[i].x;
        dy += dst[i].y;
        ++n;
    }
    // Nine elements known up to scale leave eight unknowns, and each point supplies two equations.
    if (n < 4)
        return false;
    sx /= n;
    sy /= n;
    dx /= n;
    dy /= n;
    double sd = 0, dd = 0;
    for (size_t i = 0; i < src.size(); ++i) {
        if (!mask[i])
            continue;
        sd += std::hypot(src[i].x - sx, src[i].y - sy);
        dd += std::hypot(dst[i].x - dx, dst[i].y - dy);
    }
    // All points in one place have no spread to scale by, and the divisions below would blow up.
    if (sd < 1e-9 || dd < 1e-9)
        return false;
    // The mean distance is sd / n: four points with sd = 40 lie 10 away on average, so ss is about
    // 0.141. Without this scaling the products of pixel coordinates would dwarf the constant terms
    // and cost precision.
    const double ss = std::sqrt(2.0) * n / sd;
    const double ds = std::sqrt(2.0) * n / dd;
    cv::Matx<double, 9, 9> ata = cv::Matx<double, 9, 9>::zeros();
    for (size_t i = 0; i < src.size(); ++i) {
        if (!mask[i])
            continue;
        const double x = (src[i].x - sx) * ss, y = (src[i].y - sy) * ss;
        const double u = (dst[i].x - dx) * ds, v = (dst[i].y - dy) * ds;
        // Unlike fromFour, the last element stays unknown here, so the right side moves into the
        // ninth column and the system is homogeneous.
        const double r0[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, -u};
        const double r1[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, -v};
        for (int a = 0; a < 9; ++a) {
            for (int b = a; b < 9; ++b)
                ata(a, b) += r0[a] * r0[b] + r1[a] * r1[b];
        }
    }
    // Only the upper triangle was summed; cv::eigen expects a full symmetric matrix.
    for (int a = 0; a < 9; ++a) {
        for (int b = 0; b < a; ++b)
            ata(a, b) = ata(b, a);
    }
    cv::Mat values, vectors;
    if (!cv::eigen(cv::Mat(ata), values, vectors))
        return false;
    // cv::eigen sorts eigenvalues in descending order, so the last row belongs to the smallest:
    // the unit vector with the least squared residual.
    const cv::Mat e = vectors.row(8);
    const cv::Matx33d hn(e.at<double>(0), e.at<double>(1), e.at<double>(2), e.at<double>(3),
                         e.at<double>(4), e.at<double>(5), e.at<double>(6), e.at<double>(7),
                         e.at<double>(8));
    const cv::Matx33d tSrc(ss, 0, -ss * sx, 0, ss, -ss * sy, 0, 0, 1);
    const cv::Matx33d tDstInv(1 / ds, 0, dx, 0, 1 / ds, dy, 0, 0, 1);
    // Read from right to left: normalise the source point, apply the fitted map, then return to
    // destination units.
    cv::Matx33d out = tDstInv * hn * tSrc;
    if (std::abs(out(2, 2)) < 1e-12)
        return false;
    // An eigenvector's sign is arbitrary. Dividing by the last element settles it, and score
    // depends on that because it accepts positive denominators only.
    out *= 1.0 / out(2, 2);
    for (int i = 0; i < 9; ++i) {
        if (!std::isfinite(out.val[i]))
            return false;
    }
    // Assigned only after all checks, so a failed refit leaves the caller's matrix as it was.
    h = out;
    return true;
}

namespace {

// The affine map through three correspondences; false when they are collinear.
bool affineFromThree(const cv::Point2f s[3], const cv::Point2f d[3], cv::Matx33d &h)
{
    const double x0 = s[0].x, y0 = s[0].y;
    const double ax = s[1].x - x0, ay = s[1].y - y0;
    const double bx = s[2].x - x0, by = s[2].y - y0;
    const double det = ax * by - ay * bx;
    if (std::abs(det) < 1.0)
        return false;
    // With the first point as origin, the 2 x 2 part maps edges a, b to u, v. For s = (0,0),
    // (10,0), (0,10) and d = (5,5), (25,5), (5,25), det is 100, m00 = m11 = 2, m01 = m10 = 0, and
    // the translation is (5, 5).
    const double ux = d[1].x - d[0].x, uy = d[1].y - d[0].y;
    const double vx = d[2].x - d[0].x, vy = d[2].y - d[0].y;
    // [m00 m01; m10 m11] * [a b] = [u v]
    const double m00 = (ux * by - vx * ay) / det;
    const double m01 = (vx * ax - ux * bx) / det;
    const double m10 = (uy * by - vy * ay) / det;
    const double m11 = (vy * ax - uy * bx) / det;
    h = cv::Matx33d(m00, m01, d[0].x - m00 * x0 - m01 * y0, m10, m11, d[0].y - m10 * x0 - m11 * y0,
                    0, 0, 1);
    // Mirrored maps are no view of a picture.
    return m00 * m11 - m01 * m10 > 0;
}

// Least-squares affine map through the masked points.
bool affineRefit(const std::vector<cv::Point2f> &src, const std::vector<cv::Point2f> &dst,
                 const std::vector<std::uint8_t> &mask, cv::Matx33d &h)
{
    // Both output coordinates share the same normal matrix and differ only in the right side, so
    // one inverse serves both rows.
    cv::Matx33d ata = cv::Matx33d::zeros();
    cv::Vec3d atu(0, 0, 0), atv(0, 0, 0);
    int n = 0;
    for (size_t i = 0; i < src.size(); ++i) {
        if (!mask[i])
            continue;
        const cv::Vec3d a(src[i].x, src[i].y, 1);
        ata += a * a.t();
        atu += a * double(dst[i].x);
        atv += a * double(dst[i].y);
        ++n;
    }
    // The determinant vanishes when the points are collinear, which leaves the map across that
    // line undetermined.
    if (n < 3 || std::abs(cv::determinant(ata)) < 1e-6)
        return false;
    const cv::Matx33d inv = ata.inv();
    const cv::Vec3d r0 = inv * atu;
    const cv::Vec3d r1 = inv * atv;
    h = cv::Matx33d(r0[0], r0[1], r0[2], r1[0], r1[1], r1[2], 0, 0, 1);
    return true;
}

// The hypothesise-and-score loop shared by both models: hypotheses from samples of Size
// distinct correspondences (solve may reject a sample), adaptive stopping, then up to
// three least-squares refits through the inliers while they hold or gather more.
template <int Size, typename Solve, typename Refit>
HomographyRansac::Result
ransac(const std::vector<cv::Point2f> &src, const std::vector<cv::Point2f> &dst, double threshold,
       int maxIterations, double confidence, std::uint64_t seed, Solve solve, Refit refitInliers)
{
    HomographyRansac::Result result;
    const int n = int(src.size());
    // This also protects the drawing below: with fewer than Size points, the search for distinct
    // indices would never end.
    if (n < Size || dst.size() != src.size())
        return result;
    SampleGenerator rng{seed ^ std::uint64_t(n)};
    std::vector<std::uint8_t> mask;
    int best = 0;
    int needed = maxIterations;
    for (int it = 0; it < needed && it < maxIterations; ++it) {
        int pick[Size];
        for (int k = 0; k < Size; ++k) {
            bool repeat;
            do {
                pick[k] = int(rng.below(std::uint32_t(n)));
                repeat = false;
                for (int j = 0; j < k; ++j)
                    repeat |= pick[j] == pick[k];
            } while (repeat);
        }
        cv::Point2f s[Size];
        cv::Point2f d[Size];
        for (int k = 0; k < Size; ++k) {
            s[k] = src[size_t(pick[k])];
            d[k] = dst[size_t(pick[k])];
        }
        cv::Matx33d h;
        // A rejected sample still uses up an iteration, so input whose samples are all degenerate
        // ends the loop too.
        if (!solve(s, d, h))
            continue;
        const int count = HomographyRansac::score(h, src, dst, threshold, mask);
        // Strictly more, so the earliest of equally good models stays and the mask is copied only
        // on an improvement.
        if (count > best) {
            best = count;
            result.homography = h;
            result.inlierMask = mask;
            // The required number can fall below the iterations already done, which ends the loop
            // at once; it is 0 when all points agree.
            needed = iterationsFor(best, n, Size, confidence, maxIterations);
        }
    }
    // Homography and mask may already hold a weak model here, so callers must go by found.
    if (best < Size)
        return result;
    result.found = true;
    result.inliers = best;
    // The sample's model fits its sample exactly and the rest roughly; a refit through
    // all its inliers usually gathers a few more, and is a better start for tracking.
    for (int round = 0; round < 3; ++round) {
        cv::Matx33d h;
        if (!refitInliers(src, dst, result.inlierMask, h))
            break;
        // Scored into the scratch mask, so a refit that loses points leaves the stored model and
        // its mask intact.
        const int count = HomographyRansac::score(h, src, dst, threshold, mask);
        if (count < result.inliers)
            break;
        const bool grew = count > result.inliers;
        result.homography = h;
        result.inlierMask = mask;
        result.inliers = count;
        // An equal count is still taken, then the rounds end: from 40 inliers, counts of 44 and 44
        // store both refits and skip the third round.
        if (!grew)
            break;
    }
    return result;
}

} // namespace

HomographyRansac::Result HomographyRansac::fitAffine(const std::vector<cv::Point2f> &src,
                                                     const std::vector<cv::Point2f> &dst,
                                                     double threshold, int maxIterations,
                                                     double confidence)
{
    return ransac<3>(src, dst, threshold, maxIterations, confidence, 0xA5A5A5A55A5A5A5Aull,
                     affineFromThree, affineRefit);
}

HomographyRansac::Result HomographyRansac::fit(const std::vector<cv::Point2f> &src,
                                               const std::vector<cv::Point2f> &dst,
                                               double threshold, int maxIterations,
                                               double confidence)
{
    return ransac<4>(
        src, dst, threshold, maxIterations, confidence, 0x9E3779B97F4A7C15ull,
        [](const cv::Point2f s[4], const cv::Point2f d[4], cv::Matx33d &h) {
            // The order matters: the turn test is cheap and spares the elimination for samples
            // that cannot be a view, and it also keeps collinear triples out of fromFour.
            return orientationKept(s, d) && fromFour(s, d, h);
        },
        refit);
}
