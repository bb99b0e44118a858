#include "toolkit/frostfilter.h"

#include <QImage>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kBox = FrostFilter::kBoxSize;
constexpr int kHalf = kBox / 2;
// A box of 32 by 32 pixels: the sum over it divided by 1024, rounded.
constexpr int kAreaShift = 10;
// Rows of horizontal sums kept: the window's 32 and the one that enters next.
constexpr int kSlots = kBox + 1;

// Vector types of GCC and Clang: SSE2 on x86-64, NEON on ARM.
using u8x8 = uint8_t __attribute__((vector_size(8)));
using u16x8 = uint16_t __attribute__((vector_size(16)));
using u32x8 = uint32_t __attribute__((vector_size(32)));

inline uint32_t div255(uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline uint32_t whiten(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t a)
{
    // White at alpha 0.75 x a over the pixel: white + c x (255 - white) / 255 per channel.
    const uint32_t white = (a * 3) >> 2;
    const uint32_t keep = 255 - white;
    return (white + div255(c0 * keep)) | (white + div255(c1 * keep)) << 8 |
           (white + div255(c2 * keep)) << 16 | (white + div255(a * keep)) << 24;
}

struct Buffers
{
    // Horizontal sums of the rows in the window, by row number mod 33: per pixel four
    // 16-bit sums in one 64-bit word (32 x 255 fits in 16 bits).
    std::vector<uint64_t> ring;
    std::vector<uint16_t> widened; // one source row, channels widened, edges repeated
    std::vector<uint32_t> columns; // vertical running sums, four per pixel
};

// out[x] = sum of p[x-16 .. x+15], edges repeated, all four channels in one word.
void horizontalSums(const uint32_t *p, int w, uint64_t *out, std::vector<uint16_t> &widened)
{
    widened.resize((size_t(w) + 2 * kHalf) * 4);
    uint16_t *wp = widened.data();
    const auto *bytes = reinterpret_cast<const uint8_t *>(p);
    for (int i = 0; i < 4 * w; ++i)
        wp[4 * kHalf + i] = bytes[i];
    for (int i = 0; i < kHalf; ++i) {
        std::memcpy(wp + 4 * i, wp + 4 * kHalf, 8);
        std::memcpy(wp + 4 * (kHalf + w + i), wp + 4 * (kHalf + w - 1), 8);
    }
    const uint64_t *e = reinterpret_cast<const uint64_t *>(wp);
    uint64_t s = 0;
    for (int i = 0; i < kBox; ++i)
        s += e[i];
    // Lanes of (entering - leaving) may borrow from each other, but the word that the
    // window sum adds up to is exact: every lane of it lies in 0..8160.
    for (int x = 0; x < w - 1; ++x) {
        out[x] = s;
        s += e[x + kBox] - e[x];
    }
    out[w - 1] = s;
}

// Writes one output row from the column sums, then moves the sums down one row:
// column += entering - leaving.
template <bool Whiten>
void writeAndAdvance(uint32_t *__restrict columns, const uint16_t *__restrict entering,
                     const uint16_t *__restrict leaving, uint32_t *__restrict dst, int w,
                     bool advance)
{
    int x = 0;
    for (; x + 2 <= w; x += 2) {
        u32x8 c;
        std::memcpy(&c, columns + 4 * x, sizeof c);
        const u32x8 mean = (c + (1u << (kAreaShift - 1))) >> kAreaShift;
        u16x8 v = __builtin_convertvector(mean, u16x8);
        if constexpr (Whiten) {
            const u16x8 a = __builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7);
            const u16x8 white = (a * 3) >> 2;
            const u16x8 keep = 255 - white;
            u16x8 t = v * keep + 128;
            t = (t + (t >> 8)) >> 8;
            v = white + t;
        }
        const u8x8 packed = __builtin_convertvector(v, u8x8);
        std::memcpy(dst + x, &packed, sizeof packed);
        if (advance) {
            u16x8 in, out;
            std::memcpy(&in, entering + 4 * x, sizeof in);
            std::memcpy(&out, leaving + 4 * x, sizeof out);
            c += __builtin_convertvector(in, u32x8) - __builtin_convertvector(out, u32x8);
            std::memcpy(columns + 4 * x, &c, sizeof c);
        }
    }
    for (; x < w; ++x) {
        uint32_t *c = columns + 4 * x;
        constexpr uint32_t round = 1u << (kAreaShift - 1);
        const uint32_t c0 = (c[0] + round) >> kAreaShift, c1 = (c[1] + round) >> kAreaShift;
        const uint32_t c2 = (c[2] + round) >> kAreaShift, c3 = (c[3] + round) >> kAreaShift;
        if constexpr (Whiten)
            dst[x] = whiten(c0, c1, c2, c3);
        else
            dst[x] = c0 | c1 << 8 | c2 << 16 | c3 << 24;
        if (advance)
            for (int k = 0; k < 4; ++k)
                c[k] += uint32_t(entering[4 * x + k]) - uint32_t(leaving[4 * x + k]);
    }
}

// Blurs (and whitens) w x h pixels from bits in place. Output row y is written only
// after the source rows up to y + 16 have been summed, so in place is safe.
template <bool Whiten> void blur(uchar *bits, qsizetype stride, int w, int h)
{
    thread_local Buffers b;
    b.ring.resize(size_t(kSlots) * w);
    b.columns.assign(size_t(4) * w, 0);
    auto source = [&](int y) { return reinterpret_cast<uint32_t *>(bits + y * stride); };
    auto slot = [&](int r) { return b.ring.data() + size_t(r % kSlots) * w; };
    auto lanesOf = [&](int r) { return reinterpret_cast<const uint16_t *>(slot(r)); };
    const int last = h - 1;

    for (int r = 0; r <= std::min(kHalf, last); ++r)
        horizontalSums(source(r), w, slot(r), b.widened);
    for (int k = -kHalf; k < kHalf; ++k) {
        const uint16_t *row = lanesOf(std::clamp(k, 0, last));
        for (int i = 0; i < 4 * w; ++i)
            b.columns[i] += row[i];
    }

    for (int y = 0; y < h; ++y) {
        // Row y + 16 enters the window of row y + 1 and row y - 16 leaves it.
        const int entering = y + kHalf;
        if (entering <= last && entering > kHalf)
            horizontalSums(source(entering), w, slot(entering), b.widened);
        writeAndAdvance<Whiten>(b.columns.data(), lanesOf(std::min(entering, last)),
                                lanesOf(std::max(y - kHalf, 0)), source(y), w, y < last);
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

template <bool Whiten> void run(QImage &image, QRect rect)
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
