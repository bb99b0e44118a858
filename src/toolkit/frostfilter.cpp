#include "toolkit/frostfilter.h"

#include <QImage>
#include <algorithm>
#include <vector>

namespace {

constexpr int kHalf = FrostFilter::kBoxSize / 2;
// A box of 32 by 32 pixels: the sum over it divided by 1024, rounded.
constexpr int kAreaShift = 10;

// The four 8-bit channels of a pixel spread into the four 16-bit lanes of a word, so
// that one addition updates all four running sums (32 x 255 fits in 16 bits).
inline uint64_t expand(uint32_t p)
{
    uint64_t x = p;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    return x;
}

inline uint32_t div255(uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline uint32_t whiten(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t a)
{
    // White at alpha 0.75 x a over the pixel: c + (a' - c x a'/255) per channel.
    const uint32_t white = (a * 3) >> 2;
    const uint32_t keep = 255 - white;
    return (white + div255(c0 * keep)) | (white + div255(c1 * keep)) << 8 |
           (white + div255(c2 * keep)) << 16 | (white + div255(a * keep)) << 24;
}

struct Buffers
{
    std::vector<uint64_t> ring;     // 32 rows of horizontal sums, by row number mod 32
    std::vector<uint64_t> expanded; // one source row, expanded, edges repeated
    std::vector<uint32_t> columns;  // vertical running sums, four per pixel
};

// Horizontal box sums of one row: out[x] = sum of p[x-16 .. x+15], edges repeated.
void horizontalSums(const uint32_t *p, int w, uint64_t *out, std::vector<uint64_t> &e)
{
    e.resize(size_t(w) + 2 * kHalf);
    const uint64_t first = expand(p[0]);
    const uint64_t last = expand(p[w - 1]);
    uint64_t *ep = e.data();
    for (int i = 0; i < kHalf; ++i)
        ep[i] = first;
    for (int x = 0; x < w; ++x)
        ep[kHalf + x] = expand(p[x]);
    for (int i = 0; i < kHalf; ++i)
        ep[kHalf + w + i] = last;
    uint64_t s = 0;
    for (int i = 0; i < 2 * kHalf; ++i)
        s += ep[i];
    for (int x = 0; x < w - 1; ++x) {
        out[x] = s;
        s += ep[x + 2 * kHalf];
        s -= ep[x];
    }
    out[w - 1] = s;
}

inline void addRow(uint32_t *__restrict columns, const uint16_t *__restrict row, int n)
{
    for (int i = 0; i < n; ++i)
        columns[i] += row[i];
}

inline void subtractRow(uint32_t *__restrict columns, const uint16_t *__restrict row, int n)
{
    for (int i = 0; i < n; ++i)
        columns[i] -= row[i];
}

template <bool Whiten>
void writeRow(const uint32_t *__restrict columns, uint32_t *__restrict dst, int w)
{
    constexpr uint32_t round = 1u << (kAreaShift - 1);
    for (int x = 0; x < w; ++x) {
        const uint32_t *c = columns + 4 * x;
        const uint32_t c0 = (c[0] + round) >> kAreaShift;
        const uint32_t c1 = (c[1] + round) >> kAreaShift;
        const uint32_t c2 = (c[2] + round) >> kAreaShift;
        const uint32_t c3 = (c[3] + round) >> kAreaShift;
        if constexpr (Whiten)
            dst[x] = whiten(c0, c1, c2, c3);
        else
            dst[x] = c0 | c1 << 8 | c2 << 16 | c3 << 24;
    }
}

// Blurs (and whitens) w x h pixels from bits in place. Each output row is written only
// after the source rows up to 16 below it have been summed, so in place is safe.
template <bool Whiten>
void blur(uchar *bits, qsizetype stride, int w, int h)
{
    thread_local Buffers b;
    const int lanes = 4 * w;
    b.ring.resize(size_t(FrostFilter::kBoxSize) * w);
    b.columns.assign(size_t(lanes), 0);
    auto source = [&](int y) { return reinterpret_cast<uint32_t *>(bits + y * stride); };
    auto slot = [&](int r) { return b.ring.data() + size_t(r % FrostFilter::kBoxSize) * w; };
    auto lanesOf = [&](int r) { return reinterpret_cast<const uint16_t *>(slot(r)); };
    const int last = h - 1;

    for (int r = 0; r <= std::min(kHalf - 1, last); ++r)
        horizontalSums(source(r), w, slot(r), b.expanded);
    for (int k = -kHalf; k < kHalf; ++k)
        addRow(b.columns.data(), lanesOf(std::clamp(k, 0, last)), lanes);

    for (int y = 0; y < h; ++y) {
        writeRow<Whiten>(b.columns.data(), source(y), w);
        if (y == last)
            break;
        subtractRow(b.columns.data(), lanesOf(std::max(y - kHalf, 0)), lanes);
        const int incoming = y + kHalf;
        if (incoming <= last)
            horizontalSums(source(incoming), w, slot(incoming), b.expanded);
        addRow(b.columns.data(), lanesOf(std::min(incoming, last)), lanes);
    }
}

bool prepare(QImage &image, QRect &rect)
{
    if (image.isNull())
        return false;
    if (image.format() != QImage::Format_ARGB32_Premultiplied &&
        image.format() != QImage::Format_RGB32)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    rect = rect.intersected(image.rect());
    return !rect.isEmpty();
}

template <bool Whiten>
void run(QImage &image, QRect rect)
{
    if (!prepare(image, rect))
        return;
    const qsizetype stride = image.bytesPerLine();
    uchar *bits = image.bits() + rect.top() * stride + rect.left() * 4;
    blur<Whiten>(bits, stride, rect.width(), rect.height());
}

} // namespace

namespace FrostFilter {

void frost(QImage &image, const QRect &rect)
{
    run<true>(image, rect);
}

void boxBlur(QImage &image, const QRect &rect)
{
    run<false>(image, rect);
}

void whiten(QImage &image, const QRect &rect)
{
    QRect r = rect;
    if (!prepare(image, r))
        return;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto *line = reinterpret_cast<uint32_t *>(image.scanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            line[x] = whitenPixel(line[x]);
    }
}

uint32_t whitenPixel(uint32_t p)
{
    return ::whiten(p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF, p >> 24);
}

} // namespace FrostFilter
