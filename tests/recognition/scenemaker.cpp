/*
 * Draws synthetic test pictures and simulates a low-resolution camera looking at them. Seeded
 * generators paint playgrounds, cards, other subjects and desks with QPainter, and the frame step
 * pastes one such picture, as a tilted print, onto a 640x480 canvas. It then degrades that canvas
 * in a fixed order: light, blur, motion, noise, halving to 320x240 and JPEG. Randomness comes from
 * generators built from the caller's seed, so the order of the draws is part of the result:
 * adding, removing or moving one changes what is painted after it for the same seed.
 */
#include "scenemaker.h"

#include "artwork/artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

constexpr int CAMERA_WIDTH = 640;
constexpr int CAMERA_HEIGHT = 480;

// Seeded source of the random choices in the painted scenes. Both bounds of integer() are
// included, so integer(2, 5) can give 2, 3, 4 or 5, and b must not be below a. One instance is
// passed by reference through a whole picture, so the helpers continue the caller's sequence
// instead of starting their own.
struct Dice
{
    QRandomGenerator rng;
    explicit Dice(quint32 seed) : rng(seed) {}
    double real(double a, double b) { return a + (b - a) * rng.generateDouble(); }
    int integer(int a, int b) { return a + int(rng.bounded(quint32(b - a + 1))); }
    bool chance(double p) { return rng.generateDouble() < p; }
    // Picks hue, saturation and value independently from inclusive ranges. The hue is taken modulo
    // 360, so a range may run past 359 to span red.
    QColor hsv(int h0, int h1, int s0, int s1, int v0, int v1, int alpha = 255)
    {
        return QColor::fromHsv(integer(h0, h1) % 360, integer(s0, s1), integer(v0, v1), alpha);
    }
    // Moves each channel by its own random step, so the tint shifts as well as the brightness.
    // Clamping keeps the channels valid near black and white: a red of 250 moved by +20 becomes
    // 255. Alpha is kept.
    QColor jitter(const QColor &c, int amount)
    {
        return QColor(std::clamp(c.red() + integer(-amount, amount), 0, 255),
                      std::clamp(c.green() + integer(-amount, amount), 0, 255),
                      std::clamp(c.blue() + integer(-amount, amount), 0, 255), c.alpha());
    }
};

const QColor PALETTE[] = {QColor(46, 139, 62),  QColor(242, 193, 46), QColor(42, 110, 187),
                          QColor(200, 55, 45),  QColor(232, 119, 46), QColor(122, 82, 48),
                          QColor(107, 63, 160), QColor(31, 158, 154)};
// Derived from the array, so colours can be added without touching the index arithmetic in
// playground().
constexpr int PALETTE_SIZE = int(sizeof PALETTE / sizeof PALETTE[0]);

// Converts to RGB32 first, whose bytes on a little-endian machine lie in the order blue, green,
// red, alpha, which is the channel order the OpenCV code here works with.
cv::Mat matOf(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // This header only borrows the pixels of rgb, which is destroyed on return. The clone below
    // gives the caller a matrix that owns its data. The const_cast is needed because the
    // constructor takes a non-const pointer, and nothing is written through it.
    cv::Mat view(rgb.height(), rgb.width(), CV_8UC4, const_cast<uchar *>(rgb.constBits()),
                 size_t(rgb.bytesPerLine()));
    return view.clone();
}

// The reverse of matOf(). The input must have four 8-bit channels, because each row is copied as
// cols * 4 raw bytes. Copying row by row allows for a matrix whose rows aren't contiguous in
// memory.
QImage imageOf(const cv::Mat &bgra)
{
    QImage out(bgra.cols, bgra.rows, QImage::Format_RGB32);
    for (int y = 0; y < bgra.rows; ++y)
        std::memcpy(out.scanLine(y), bgra.ptr(y), size_t(bgra.cols) * 4);
    return out;
}

// The base is the foot of the trunk and size sets all the proportions. The trunk is 0.9 sizes tall
// and the crown's blobs are centred 0.7 to 1.5 sizes up, so the two overlap. The pen is at least 2
// pixels wide, which keeps small trees from losing their trunk.
void drawTree(QPainter &p, Dice &d, QPointF base, double size)
{
    p.setPen(QPen(QColor(80, 60, 40), std::max(2.0, size * 0.12)));
    p.drawLine(base, base - QPointF(0, size * 0.9));
    p.setPen(Qt::NoPen);
    const int blobs = d.integer(14, 34);
    for (int i = 0; i < blobs; ++i) {
        p.setBrush(d.hsv(85, 135, 90, 210, 45, 150));
        const double r = d.real(0.12, 0.32) * size;
        p.drawEllipse(base + QPointF(d.real(-0.55, 0.55) * size, -size * d.real(0.7, 1.5)), r,
                      r * d.real(0.7, 1.1));
    }
}

// Builds a figure upwards from the feet, with h as its approximate height: legs up to 0.33 h, body
// from 0.32 h to 0.72 h, and a head centred at 0.84 h with radius 0.12 h, so the top is at 0.96 h.
// The legs start just inside the body, which leaves no gap.
void drawKid(QPainter &p, Dice &d, QPointF feet, double h)
{
    p.setPen(Qt::NoPen);
    p.setBrush(d.hsv(0, 359, 120, 255, 120, 255));
    p.drawRoundedRect(QRectF(feet.x() - h * 0.14, feet.y() - h * 0.72, h * 0.28, h * 0.4), 3, 3);
    p.setBrush(d.hsv(15, 35, 60, 140, 120, 230));
    p.drawEllipse(QPointF(feet.x(), feet.y() - h * 0.84), h * 0.12, h * 0.12);
    p.setPen(QPen(d.hsv(200, 240, 60, 200, 40, 140), h * 0.08));
    p.drawLine(QPointF(feet.x() - h * 0.07, feet.y() - h * 0.33),
               QPointF(feet.x() - h * 0.1, feet.y()));
    p.drawLine(QPointF(feet.x() + h * 0.07, feet.y() - h * 0.33),
               QPointF(feet.x() + h * 0.1, feet.y()));
}

// Paints one play structure centred on base, which lies on the ground line. The first colour goes
// to the posts, the second to railings, roofs and slide, the third to panels. Parts are painted
// back to front, so posts cover the joints between decks. The pen is reset to none after each
// outlined part, since the filled shapes that follow rely on it.
void drawStructure(QPainter &p, Dice &d, QPointF base, double scale, const QColor colours[3])
{
    const int posts = d.integer(2, 5);
    const double span = d.real(50, 110) * scale;
    const double height = d.real(70, 140) * scale;
    const double deckY = base.y() - height * d.real(0.35, 0.55);
    // Centres the row of posts on base: three posts 100 apart around x = 240 start at 140 and
    // stand at 140, 240 and 340.
    const double left = base.x() - span * (posts - 1) / 2;
    // Shadow first, so the structure stands on it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(QPointF(base.x(), base.y() + 4 * scale), span * posts * 0.55, 10 * scale);
    // Decks between posts.
    for (int i = 0; i + 1 < posts; ++i) {
        const double x0 = left + span * i;
        // Each bay gets its own deck height, from 15 units below to 25 above the common deck line.
        // Slide and net still attach at the common line.
        const double y = deckY - d.real(-15, 25) * scale;
        p.setBrush(d.jitter(QColor(110, 110, 115), 25));
        p.drawRect(QRectF(x0, y, span, 7 * scale));
        if (d.chance(0.6)) {
            // Panel below the rail, with holes or a grid.
            const QColor panel = d.jitter(colours[2], 20);
            p.setBrush(panel);
            // Inset by 4 units at each side, and ending 4 units above the deck since it starts 30
            // above and is 26 high.
            const QRectF r(x0 + 4 * scale, y - 30 * scale, span - 8 * scale, 26 * scale);
            p.drawRect(r);
            p.setBrush(panel.darker(170));
            if (d.chance(0.5)) {
                // The holes sit in the middle of equal cells: two of them land at 1/4 and 3/4 of
                // the panel's width.
                const int holes = d.integer(1, 3);
                for (int k = 0; k < holes; ++k)
                    p.drawEllipse(QPointF(r.left() + r.width() * (k + 0.5) / holes, r.center().y()),
                                  6 * scale, 6 * scale);
            } else {
                p.setPen(QPen(panel.darker(170), 2 * scale));
                for (int k = 1; k < 4; ++k)
                    p.drawLine(QPointF(r.left() + r.width() * k / 4, r.top()),
                               QPointF(r.left() + r.width() * k / 4, r.bottom()));
                p.setPen(Qt::NoPen);
            }
        } else {
            // Railing of thin bars.
            p.setPen(QPen(d.jitter(colours[1], 15), 2 * scale));
            const int bars = d.integer(4, 9);
            // Runs up to and including bars, so that both ends of the bay get an upright.
            for (int k = 0; k <= bars; ++k) {
                const double x = x0 + span * k / bars;
                p.drawLine(QPointF(x, y), QPointF(x, y - 24 * scale));
            }
            p.drawLine(QPointF(x0, y - 24 * scale), QPointF(x0 + span, y - 24 * scale));
            p.setPen(Qt::NoPen);
        }
    }
    // Posts.
    for (int i = 0; i < posts; ++i) {
        const double x = left + span * i;
        // Measured from the ground with a separate height for each post, so a roof follows the
        // post at its left end.
        const double top = base.y() - height * d.real(0.85, 1.1);
        p.setBrush(d.jitter(colours[0], 18));
        p.drawRect(QRectF(x - 4 * scale, top, 8 * scale, base.y() - top));
        p.setBrush(colours[0].lighter(140));
        p.drawEllipse(QPointF(x, top), 5 * scale, 5 * scale);
        // Roof over this post's bay.
        if (i + 1 < posts && d.chance(0.55)) {
            // The last post has no bay to its right, so it gets no roof, and the short-circuit
            // above then also skips the random draw.
            QPainterPath roof;
            const double peak = top - d.real(20, 45) * scale;
            roof.moveTo(x - 6 * scale, top + 4 * scale);
            if (d.chance(0.5)) {
                roof.lineTo(x + span / 2, peak);
            } else {
                // The arch already ends at the right-hand eave, so the lineTo below adds nothing
                // to it. For the pointed roof that same line draws the second slope.
                roof.quadTo(QPointF(x + span / 2, peak - 10 * scale),
                            QPointF(x + span + 6 * scale, top + 4 * scale));
            }
            roof.lineTo(x + span + 6 * scale, top + 4 * scale);
            roof.closeSubpath();
            p.setBrush(d.jitter(colours[1], 20));
            p.drawPath(roof);
            if (d.chance(0.5)) {
                p.setPen(QPen(colours[1].darker(150), 3 * scale));
                p.drawLine(QPointF(x + span / 2, peak), QPointF(x + span / 2, top + 4 * scale));
                p.setPen(Qt::NoPen);
            }
        }
    }
    // A slide from the deck down to the ground.
    if (d.chance(0.8)) {
        // The slide leaves from the outermost post of the chosen side, and dir mirrors its curve,
        // so a single set of offsets serves both directions.
        const bool right = d.chance(0.5);
        const double sx = right ? left + span * (posts - 1) : left;
        const double dir = right ? 1 : -1;
        QPainterPath slide;
        slide.moveTo(sx, deckY);
        // The first control point is almost level with the deck and the second almost level with
        // the ground, which makes the curve flatten out at both ends.
        slide.cubicTo(QPointF(sx + dir * 40 * scale, deckY + 5 * scale),
                      QPointF(sx + dir * 50 * scale, base.y() - 5 * scale),
                      QPointF(sx + dir * d.real(80, 120) * scale, base.y()));
        p.setBrush(Qt::NoBrush);
        // The same path is stroked twice, first as a broad chute and then as a thin light line
        // along its middle. The flat cap stops the broad stroke at the ground instead of extending
        // past it.
        p.setPen(QPen(d.jitter(colours[1], 20), 12 * scale, Qt::SolidLine, Qt::FlatCap));
        p.drawPath(slide);
        p.setPen(QPen(colours[1].lighter(150), 2 * scale));
        p.drawPath(slide);
        p.setPen(Qt::NoPen);
    }
    // A climbing net on the other side.
    if (d.chance(0.5)) {
        // The net is placed left of the first post, whichever side the slide took, so the two can
        // overlap.
        const double nx = left - 60 * scale;
        p.setPen(QPen(QColor(40, 40, 40), 1.5 * scale));
        for (int k = 0; k <= 6; ++k) {
            const double t = k / 6.0;
            p.drawLine(QPointF(nx + 60 * scale * t, base.y()),
                       QPointF(left, deckY + (base.y() - deckY) * t * 0.2));
            // Rungs at seven heights, narrowing as they rise: the lowest reaches 60 units out from
            // the post, the one at deck height only 30. The line above adds ropes from the ground
            // that gather near the deck.
            p.drawLine(QPointF(nx + 60 * scale * t * 0.5, base.y() - (base.y() - deckY) * t),
                       QPointF(left, base.y() - (base.y() - deckY) * t));
        }
        p.setPen(Qt::NoPen);
    }
}

} // namespace

// Pinhole relation: half the image width divided by the tangent of half the viewing angle. With 31
// degrees to each side this is 320 / 0.6009, about 532.6 pixels. It applies to the 640-pixel
// canvas; in the halved image that frame() returns, the same lens has half this focal length in
// pixels.
double SceneMaker::focalLength640()
{
    return CAMERA_WIDTH / 2.0 / std::tan(31.0 * M_PI / 180.0);
}

// Paints from far to near: sky, clouds, buildings, trees, ground, path, structures, swing,
// children. Later layers hide the feet of earlier ones, so the order matters. The same seed and
// size give the same picture.
QImage SceneMaker::playground(quint32 seed, QSize size)
{
    Dice d(seed * 7919u + 17u);
    const double w = size.width();
    const double h = size.height();
    // Scale relative to a 480-pixel-wide picture, so the scenery keeps its proportions at other
    // sizes: at a width of 960, k is 2.
    const double k = w / 480.0;
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const double horizon = h * d.real(0.3, 0.5);
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, d.hsv(195, 215, 90, 170, 190, 240));
    sky.setColorAt(1, d.hsv(195, 215, 20, 70, 225, 255));
    // Reaches 2 pixels below the horizon so that no gap shows along the antialiased edge. A new
    // QImage has undefined contents, so sky and ground together must cover it completely.
    p.fillRect(QRectF(0, 0, w, horizon + 2), sky);
    p.setPen(Qt::NoPen);
    const int clouds = d.integer(0, 5);
    for (int c = 0; c < clouds; ++c) {
        const QPointF at(d.real(0, w), d.real(0, horizon * 0.6));
        // A cloud is six translucent ellipses scattered around one point; where they overlap it
        // becomes denser.
        for (int i = 0; i < 6; ++i) {
            p.setBrush(QColor(255, 255, 255, d.integer(90, 200)));
            p.drawEllipse(at + QPointF(d.real(-30, 30) * k, d.real(-8, 8) * k), d.real(10, 28) * k,
                          d.real(6, 14) * k);
        }
    }
    if (d.chance(0.4)) {
        const int buildings = d.integer(1, 4);
        for (int b = 0; b < buildings; ++b) {
            const QRectF r(d.real(0, w), horizon - d.real(30, 80) * k, d.real(40, 120) * k,
                           d.real(30, 80) * k + 4);
            p.setBrush(d.hsv(0, 40, 0, 60, 140, 220));
            p.drawRect(r);
            p.setBrush(d.hsv(200, 220, 30, 80, 60, 120));
            for (double y = r.top() + 6 * k; y < r.bottom() - 8 * k; y += 14 * k)
                for (double x = r.left() + 5 * k; x < r.right() - 8 * k; x += 12 * k)
                    p.drawRect(QRectF(x, y, 6 * k, 7 * k));
        }
    }
    // The row goes on past the right edge so that crowns cut by the border appear there too.
    // Trunks end 4 pixels below the horizon and the ground painted next covers that end, so the
    // trees stand behind its edge.
    for (double x = d.real(-20, 10); x < w + 30; x += d.real(25, 70) * k)
        drawTree(p, d, QPointF(x, horizon + 4), d.real(30, 70) * k);

    // Ground: lawn or poured safety surfacing, with a texture of blades or granules.
    const bool lawn = d.chance(0.5);
    const QColor ground =
        lawn ? d.hsv(80, 120, 110, 200, 100, 170) : d.hsv(0, 359, 60, 170, 90, 190);
    p.fillRect(QRectF(0, horizon, w, h - horizon), ground);
    // Grows with the picture's area, so the texture stays equally dense: 2200 grains at a width of
    // 480, 8800 at 960.
    const int grains = int(2200 * k * k);
    for (int i = 0; i < grains; ++i) {
        const double y = d.real(horizon, h);
        // Runs from 0 at the horizon to 1 at the bottom edge. Blades and granules are scaled by
        // 0.4 + depth, so those in front are up to 3.5 times the size of those at the horizon.
        const double depth = (y - horizon) / (h - horizon);
        const QPointF at(d.real(0, w), y);
        if (lawn) {
            p.setPen(QPen(d.jitter(ground, 40), 1 + depth));
            p.drawLine(at, at + QPointF(d.real(-2, 2), -d.real(2, 6) * (0.4 + depth)));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(d.jitter(ground, 45));
            const double r = d.real(0.6, 1.8) * (0.4 + depth);
            p.drawEllipse(at, r, r);
        }
    }
    if (d.chance(0.5)) {
        QPainterPath path;
        path.moveTo(d.real(0, w), h);
        path.cubicTo(QPointF(d.real(0, w), h * 0.8), QPointF(d.real(0, w), horizon + 20),
                     QPointF(d.real(0, w), horizon + 8));
        p.setBrush(Qt::NoBrush);
        p.setPen(
            QPen(d.hsv(30, 45, 30, 90, 170, 230), d.real(14, 30) * k, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(path);
    }

    QColor colours[3];
    // The first colour is this entry, the second lies 1 to 3 places on and the third 2, 4 or 6.
    // With eight entries neither wraps back to the first. The second and third can coincide, as
    // when the steps drawn are 2 and then 1.
    const int first = d.integer(0, PALETTE_SIZE - 1);
    for (int i = 0; i < 3; ++i)
        colours[i] = PALETTE[(first + i * d.integer(1, 3)) % PALETTE_SIZE];
    const int structures = d.integer(1, 3);
    for (int s = 0; s < structures; ++s) {
        const double scale = d.real(0.75, 1.35) * k;
        // The lowest position starts 35% down the ground, so that structures stand clear of the
        // horizon.
        drawStructure(
            p, d, QPointF(d.real(0.15, 0.85) * w, d.real(horizon + 0.35 * (h - horizon), h * 0.92)),
            scale, colours);
    }
    if (d.chance(0.5)) {
        // Swing frame.
        const QPointF at(d.real(0.1, 0.9) * w, d.real(horizon + 30 * k, h * 0.85));
        const double sw = d.real(60, 100) * k;
        const double sh = d.real(50, 80) * k;
        p.setPen(QPen(d.jitter(colours[0], 10), 4 * k));
        p.drawLine(at, at + QPointF(sw * 0.1, -sh));
        p.drawLine(at + QPointF(sw, 0), at + QPointF(sw * 0.9, -sh));
        p.drawLine(at + QPointF(sw * 0.1, -sh), at + QPointF(sw * 0.9, -sh));
        p.setPen(QPen(QColor(60, 60, 60), 1.2 * k));
        for (int i = 0; i < 2; ++i) {
            // Hangs the two seats at 32% and 68% of the frame's width, which is symmetrical about
            // its middle.
            const double x = at.x() + sw * (0.32 + 0.36 * i);
            p.drawLine(QPointF(x - 5 * k, at.y() - sh), QPointF(x - 5 * k, at.y() - 14 * k));
            p.drawLine(QPointF(x + 5 * k, at.y() - sh), QPointF(x + 5 * k, at.y() - 14 * k));
            p.fillRect(QRectF(x - 7 * k, at.y() - 15 * k, 14 * k, 4 * k), QColor(30, 30, 30));
        }
    }
    const int kids = d.integer(0, 5);
    for (int i = 0; i < kids; ++i) {
        const double y = d.real(horizon + 20 * k, h * 0.97);
        // Simple perspective: height grows with the distance below the horizon, from 20 k at the
        // horizon itself to 60 k at the bottom edge, so a child halfway down is 40 k tall.
        drawKid(p, d, QPointF(d.real(0, w), y), (20 + 40 * (y - horizon) / (h - horizon)) * k);
    }
    return image;
}

// Paints one of two fixed cards without any randomness, so equal arguments give equal pictures.
// Both share the header; the flag selects the background tint and everything below the band. Type
// and marks are sized from the height, while columns are spread over the width.
QImage SceneMaker::pricingCard(bool on, QSize size)
{
    const double w = size.width();
    const double h = size.height();
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), on ? QColor(236, 246, 232) : QColor(238, 236, 240));
    // Shared header: a band with the logo mark and the heading.
    p.fillRect(QRectF(0, 0, w, h * 0.22), QColor(28, 64, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(242, 193, 46));
    p.drawEllipse(QPointF(h * 0.11, h * 0.11), h * 0.07, h * 0.07);
    p.setBrush(QColor(200, 55, 45));
    p.drawRect(QRectF(h * 0.08, h * 0.05, h * 0.03, h * 0.12));
    p.setPen(Qt::white);
    p.setFont(Artwork::font(h * 0.1, QFont::Bold));
    p.drawText(QRectF(h * 0.22, 0, w, h * 0.22), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("PRICING"));
    // Body: its own pattern, pictogram and words, so the two cards differ over most of
    // their area.
    if (on) {
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 7; ++i) {
            for (int j = 0; j < 3; ++j) {
                // Steps the hue by 40 degrees along a row and 90 between rows, wrapping at 360:
                // column 6 of row 2 gives 420, which becomes 60.
                p.setBrush(QColor::fromHsv((i * 40 + j * 90) % 360, 150, 210));
                p.drawEllipse(QPointF(w * (0.08 + i * 0.14), h * (0.34 + j * 0.1)), h * 0.035,
                              h * 0.035);
            }
        }
        p.setPen(QColor(30, 110, 50));
        p.setFont(Artwork::font(h * 0.16, QFont::ExtraBold));
        p.drawText(QRectF(0, h * 0.6, w, h * 0.22), Qt::AlignCenter, QStringLiteral("SHOW PRICES"));
        p.setFont(Artwork::font(h * 0.055, QFont::Medium));
        p.drawText(QRectF(0, h * 0.82, w, h * 0.12), Qt::AlignCenter,
                   QStringLiteral("Scan this card to turn price display on"));
    } else {
        p.setPen(QPen(QColor(90, 90, 100), h * 0.02));
        // Twelve slanted strokes start evenly from the left edge to the right one. The last starts
        // at x = w and so falls outside, where the painter clips it.
        for (int i = 0; i < 12; ++i)
            p.drawLine(QPointF(w * i / 11.0, h * 0.26), QPointF(w * i / 11.0 + h * 0.25, h * 0.56));
        p.setPen(QColor(150, 40, 40));
        p.setFont(Artwork::font(h * 0.15, QFont::ExtraBold));
        p.drawText(QRectF(0, h * 0.6, w, h * 0.22), Qt::AlignCenter, QStringLiteral("HIDE PRICES"));
        p.setFont(Artwork::font(h * 0.055, QFont::Medium));
        p.drawText(QRectF(0, h * 0.82, w, h * 0.12), Qt::AlignCenter,
                   QStringLiteral("Scan this card to turn price display off"));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 90, 100));
        p.drawRect(QRectF(w * 0.05, h * 0.9, w * 0.9, h * 0.02));
    }
    return image;
}

// The remainder of the seed by 5 picks the kind of subject, so consecutive seeds cycle through all
// five; seed 7 gives 2, the abstract shapes. The full seed still drives the details, so seeds 2
// and 7 share a kind but not a picture. Each branch must cover the whole image, which starts
// undefined.
QImage SceneMaker::unrelated(quint32 seed, QSize size)
{
    Dice d(seed * 104729u + 3u);
    const double w = size.width();
    const double h = size.height();
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (seed % 5) {
    case 0: { // a printed page of text
        image.fill(QColor(250, 250, 246));
        p.setPen(QColor(30, 30, 30));
        p.setFont(Artwork::font(h * 0.045));
        static const char *words[] = {
            "annual",  "report",  "budget",   "council", "meeting", "minutes", "the",  "and",
            "project", "summary", "schedule", "review",  "of",      "for",     "item", "total"};
        for (double y = h * 0.08; y < h * 0.95; y += h * 0.065) {
            QString line;
            // Adds whole words until the line has at least 60 characters. The index range 0 to 15
            // matches the 16 words in the table, so both have to change together.
            while (line.size() < 60)
                line += QString::fromLatin1(words[d.integer(0, 15)]) + QLatin1Char(' ');
            p.drawText(QPointF(w * 0.06, y), line);
        }
        break;
    }
    case 1: { // a bookshelf
        image.fill(QColor(120, 85, 55));
        for (double y = 0; y < h; y += h / 3) {
            double x = 4;
            while (x < w - 4) {
                const double bw = d.real(8, 26);
                const double bh = d.real(h / 3 * 0.6, h / 3 * 0.92);
                const QColor c = d.hsv(0, 359, 60, 220, 60, 230);
                // Every book ends 6 pixels above the bottom of its bay, exactly where the shelf
                // board is painted below, so books of different heights stand on one line.
                p.fillRect(QRectF(x, y + h / 3 - bh - 6, bw, bh), c);
                p.fillRect(QRectF(x + 2, y + h / 3 - bh + 8, bw - 4, 3), c.lighter(160));
                x += bw + 1;
            }
            p.fillRect(QRectF(0, y + h / 3 - 6, w, 6), QColor(80, 55, 35));
        }
        break;
    }
    case 2: { // abstract shapes
        image.fill(d.hsv(0, 359, 0, 60, 180, 250));
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 60; ++i) {
            p.setBrush(d.hsv(0, 359, 80, 255, 80, 255, d.integer(150, 255)));
            QPolygonF poly;
            const QPointF c(d.real(0, w), d.real(0, h));
            const int n = d.integer(3, 6);
            // The corners are scattered in random order, so outlines may cross themselves. The
            // painter's default odd-even rule then leaves holes, which adds to the variety.
            for (int k = 0; k < n; ++k)
                poly << c + QPointF(d.real(-50, 50), d.real(-50, 50));
            p.drawPolygon(poly);
        }
        break;
    }
    case 3: { // a street of houses
        QLinearGradient sky(0, 0, 0, h * 0.5);
        sky.setColorAt(0, QColor(150, 180, 220));
        sky.setColorAt(1, QColor(220, 230, 240));
        p.fillRect(image.rect(), sky);
        p.fillRect(QRectF(0, h * 0.7, w, h * 0.3), QColor(70, 70, 75));
        p.setPen(QPen(Qt::white, 3, Qt::DashLine));
        p.drawLine(QPointF(0, h * 0.85), QPointF(w, h * 0.85));
        p.setPen(Qt::NoPen);
        double x = 0;
        while (x < w) {
            const double hw = d.real(60, 120);
            // Houses vary in height but share a foot line at 0.7 h, where the road begins. The sky
            // filled the whole image first, so the gaps between them are covered.
            const double hh = d.real(h * 0.25, h * 0.5);
            p.setBrush(d.hsv(0, 50, 20, 120, 120, 240));
            p.drawRect(QRectF(x, h * 0.7 - hh, hw, hh));
            p.setBrush(d.hsv(0, 20, 60, 160, 60, 140));
            p.drawPolygon(
                QPolygonF({QPointF(x - 4, h * 0.7 - hh), QPointF(x + hw / 2, h * 0.7 - hh - 30),
                           QPointF(x + hw + 4, h * 0.7 - hh)}));
            p.setBrush(QColor(60, 80, 110));
            for (double wy = h * 0.7 - hh + 10; wy < h * 0.7 - 20; wy += 26)
                for (double wx = x + 8; wx < x + hw - 16; wx += 22)
                    p.drawRect(QRectF(wx, wy, 12, 14));
            x += hw + d.real(4, 20);
        }
        for (int c = 0; c < 3; ++c) {
            const QRectF car(d.real(0, w - 60), h * 0.74, 60, 20);
            p.setBrush(d.hsv(0, 359, 100, 255, 100, 230));
            p.drawRoundedRect(car, 6, 6);
            p.setBrush(QColor(20, 20, 20));
            p.drawEllipse(QPointF(car.left() + 12, car.bottom()), 6, 6);
            p.drawEllipse(QPointF(car.right() - 12, car.bottom()), 6, 6);
        }
        break;
    }
    default: { // a park with trees and lawn but no play equipment
        QLinearGradient sky(0, 0, 0, h * 0.45);
        sky.setColorAt(0, d.hsv(195, 215, 90, 170, 190, 240));
        sky.setColorAt(1, QColor(230, 238, 245));
        p.fillRect(image.rect(), sky);
        const QColor grass = d.hsv(80, 120, 110, 200, 100, 170);
        p.fillRect(QRectF(0, h * 0.45, w, h * 0.55), grass);
        // Uses the same colour ranges for grass and upper sky as playground(), and the same tree
        // and figure helpers, so what sets this scene apart is mainly the lack of structures.
        for (int i = 0; i < 2500; ++i) {
            const QPointF at(d.real(0, w), d.real(h * 0.45, h));
            p.setPen(QPen(d.jitter(grass, 40), 1.2));
            p.drawLine(at, at + QPointF(d.real(-2, 2), -d.real(2, 6)));
        }
        for (double x = 0; x < w + 30; x += d.real(30, 80))
            drawTree(p, d, QPointF(x, h * 0.47), d.real(35, 80));
        for (int i = 0; i < 3; ++i)
            drawKid(p, d, QPointF(d.real(0, w), d.real(h * 0.6, h)), d.real(40, 70));
        break;
    }
    }
    return image;
}

// Paints a cluttered table top, which frame() uses as the background behind a print. Objects have
// fixed pixel sizes and only their positions follow the size, so a larger image looks emptier.
// Many are centred near or on an edge and get cut off there.
QImage SceneMaker::desk(quint32 seed, QSize size)
{
    Dice d(seed * 15485863u + 11u);
    const double w = size.width();
    const double h = size.height();
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor wood = d.hsv(20, 35, 70, 150, 90, 190);
    image.fill(wood);
    for (int i = 0; i < 90; ++i) {
        p.setPen(QPen(d.jitter(wood, 18), d.real(1, 3)));
        const double y = d.real(0, h);
        p.drawLine(QPointF(0, y), QPointF(w, y + d.real(-20, 20)));
    }
    const int papers = d.integer(2, 5);
    for (int i = 0; i < papers; ++i) {
        p.save();
        // Moves the origin to the middle of the sheet before rotating, so the sheet turns about
        // its own centre and the drawing below can use fixed coordinates. The restore undoes both
        // for the next sheet.
        p.translate(d.real(0, w), d.real(0, h));
        p.rotate(d.real(-40, 40));
        p.fillRect(QRectF(-90, -120, 180, 240), QColor(245, 245, 240));
        p.setPen(QPen(QColor(60, 60, 70), 2));
        for (double y = -100; y < 110; y += 12)
            p.drawLine(QPointF(-75, y), QPointF(-75 + d.real(60, 150), y));
        p.restore();
    }
    p.setPen(Qt::NoPen);
    for (int i = 0; i < d.integer(1, 3); ++i) {
        const QPointF c(d.real(0, w), d.real(0, h));
        p.setBrush(d.hsv(0, 359, 40, 200, 100, 240));
        p.drawEllipse(c, 34, 34);
        p.setBrush(QColor(70, 40, 25));
        p.drawEllipse(c, 26, 26);
    }
    for (int i = 0; i < d.integer(2, 5); ++i) {
        p.setPen(QPen(d.hsv(0, 359, 100, 255, 40, 200), 7, Qt::SolidLine, Qt::RoundCap));
        const QPointF a(d.real(0, w), d.real(0, h));
        p.drawLine(a, a + QPointF(d.real(-120, 120), d.real(-120, 120)));
    }
    if (d.chance(0.7)) {
        p.save();
        p.translate(d.real(0, w), d.real(h * 0.5, h));
        p.rotate(d.real(-15, 15));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 45));
        p.drawRoundedRect(QRectF(-200, -60, 400, 120), 8, 8);
        p.setBrush(QColor(200, 200, 205));
        // The 5 by 16 keys fit the 400 by 120 body: the last column ends at -192 + 15 * 24 + 20 =
        // 188, inside 200, and the last row at -52 + 4 * 22 + 18 = 54, inside 60.
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 16; ++c)
                p.drawRoundedRect(QRectF(-192 + c * 24, -52 + r * 22, 20, 18), 3, 3);
        p.restore();
    }
    for (int i = 0; i < d.integer(0, 4); ++i) {
        p.save();
        p.translate(d.real(0, w), d.real(0, h));
        p.rotate(d.real(-20, 20));
        p.fillRect(QRectF(-30, -30, 60, 60), d.hsv(40, 70, 120, 200, 220, 255));
        p.restore();
    }
    return image;
}

// Passes a null picture, which makes frame() skip the print and apply only background, light,
// blur, noise and compression.
QImage SceneMaker::emptyFrame(const Conditions &conditions)
{
    View view;
    return frame(QImage(), view, conditions);
}

// Places the picture as a white-bordered print in front of a pinhole camera, then applies the
// optical and sensor effects. All lengths in the conditions, such as blur and motion, are in
// pixels of the 640x480 canvas, so they count half in the 320x240 result. If the picture is null,
// outline is left untouched; otherwise it receives the picture's four corners in result
// coordinates.
QImage SceneMaker::frame(const QImage &picture, const View &view, const Conditions &c,
                         QPolygonF *outline)
{
    cv::Mat canvas;
    if (c.clutter) {
        canvas = matOf(desk(c.seed, QSize(CAMERA_WIDTH, CAMERA_HEIGHT)));
    } else {
        canvas = cv::Mat(CAMERA_HEIGHT, CAMERA_WIDTH, CV_8UC4, cv::Scalar(120, 120, 120, 255));
    }
    if (!picture.isNull()) {
        // The border is a fraction of the picture's width and equally wide on all four sides: 0.05
        // of a 480-pixel picture adds 24 pixels per side, making the print 528 wide.
        const int bw = int(std::lround(c.border * picture.width()));
        QImage print(picture.width() + 2 * bw, picture.height() + 2 * bw, QImage::Format_RGB32);
        print.fill(Qt::white);
        {
            // The extra scope destroys the painter, and so ends the painting, before the print's
            // pixels are read.
            QPainter pp(&print);
            pp.drawImage(bw, bw, picture);
        }
        const cv::Mat printMat = matOf(print);
        const double f = focalLength640() * view.focalScale;
        // Camera matrix with the optical axis through the canvas centre and the same focal length
        // in both directions.
        const cv::Matx33d K(f, 0, CAMERA_WIDTH / 2.0, 0, f, CAMERA_HEIGHT / 2.0, 0, 0, 1);
        const double axis = view.tiltAxisDegrees * M_PI / 180.0;
        cv::Matx33d tilt;
        // The vector's direction is the rotation axis and its length the angle. The axis lies in
        // the plane of the print: 0 degrees tips it about its horizontal axis, 90 about its
        // vertical one.
        cv::Rodrigues(
            cv::Vec3d(std::cos(axis), std::sin(axis), 0) * (view.tiltDegrees * M_PI / 180.0), tilt);
        const double roll = view.rollDegrees * M_PI / 180.0;
        const cv::Matx33d rz(std::cos(roll), -std::sin(roll), 0, std::sin(roll), std::cos(roll), 0,
                             0, 0, 1);
        // The print is tilted first and then rolled about the viewing direction, so the roll
        // carries the tilt axis round with it. Swapping the factors would fix that axis to the
        // camera instead.
        const cv::Matx33d R = rz * tilt;
        // Print pixels to plane units: the print is one unit wide, centred on the origin.
        const double s = 1.0 / print.width();
        // Maps pixel (0, 0) to (-0.5, -0.5 * height / width) and the opposite corner to the same
        // values with positive signs. Distances are therefore counted in print widths: at a depth
        // of 2 an untilted print appears about 266 pixels wide with the nominal lens.
        const cv::Matx33d S(s, 0, -0.5, 0, s, -0.5 * print.height() / print.width(), 0, 0, 1);
        // Corners of the picture without its border, in order around the edge. Coverage, position
        // and the returned outline all refer to these, not to the edge of the paper.
        const cv::Point2d pictureCorners[4] = {
            {double(bw), double(bw)},
            {double(bw + picture.width()), double(bw)},
            {double(bw + picture.width()), double(bw + picture.height())},
            {double(bw), double(bw + picture.height())}};
        cv::Point2d centre(CAMERA_WIDTH / 2.0, CAMERA_HEIGHT / 2.0);
        double z = 2.0;
        cv::Matx33d H;
        std::vector<cv::Point2f> quad(4);
        // Distance and position are found together: the distance sets the covered share,
        // the position of the print's centre where its outline sits in the frame. Both
        // steps are damped, since under a strong tilt each moves the other.
        const auto place = [&](double depth, const cv::Point2d &at) {
            const cv::Vec3d t((at.x - K(0, 2)) / f * depth, (at.y - K(1, 2)) / f * depth, depth);
            const cv::Matx33d Rt(R(0, 0), R(0, 1), t[0], R(1, 0), R(1, 1), t[1], R(2, 0), R(2, 1),
                                 t[2]);
            H = K * Rt * S;
            for (int i = 0; i < 4; ++i) {
                const cv::Vec3d p = H * cv::Vec3d(pictureCorners[i].x, pictureCorners[i].y, 1);
                // The perspective divide, which assumes that the corners lie in front of the
                // camera.
                quad[size_t(i)] = cv::Point2f(float(p[0] / p[2]), float(p[1] / p[2]));
            }
        };
        for (int iteration = 0; iteration < 40; ++iteration) {
            place(z, centre);
            const double area = cv::contourArea(quad);
            // Area falls with the square of the distance, so the root of the ratio is the needed
            // change in depth. An area twice too large asks for a factor of 1.41, which the limit
            // cuts to 1.25 for this pass. The coverage is a share of the canvas and must be above
            // zero.
            z *= std::clamp(std::sqrt(area / (view.coverage * CAMERA_WIDTH * CAMERA_HEIGHT)), 0.8,
                            1.25);
            // Placed again because the new depth has changed the outline that the position step
            // measures.
            place(z, centre);
            const cv::Rect2f box = cv::boundingRect(quad);
            // The free room on each side of the outline. An offset of 1 or -1 uses it up, so the
            // outline just touches that edge: a box 400 wide leaves 120, and an offset of 0.5 aims
            // its centre at x = 380. A box larger than the frame has no slack and is centred.
            const double slackX = std::max(0.0, (CAMERA_WIDTH - box.width) / 2.0);
            const double slackY = std::max(0.0, (CAMERA_HEIGHT - box.height) / 2.0);
            const cv::Point2d boxCentre(box.x + box.width / 2.0, box.y + box.height / 2.0);
            const cv::Point2d want(CAMERA_WIDTH / 2.0 + view.offsetX * slackX,
                                   CAMERA_HEIGHT / 2.0 + view.offsetY * slackY);
            centre += (want - boxCentre) * 0.5;
            centre.x = std::clamp(centre.x, 0.0, double(CAMERA_WIDTH));
            centre.y = std::clamp(centre.y, 0.0, double(CAMERA_HEIGHT));
        }
        place(z, centre);
        if (view.outside > 0) {
            // Part of the print off the frame's edge: shifted on along the offset's
            // direction (outwards from the centre when the offset is zero).
            const cv::Rect2f box = cv::boundingRect(quad);
            double dx = view.offsetX, dy = view.offsetY;
            if (std::abs(dx) < 1e-6 && std::abs(dy) < 1e-6)
                dx = 1;
            // Scales the direction so that its larger component becomes 1 or -1. Only the
            // direction of the offset counts here, and the amount comes from view.outside alone.
            const double norm = std::max(std::abs(dx), std::abs(dy));
            dx /= norm;
            dy /= norm;
            // With outside = 0.3, dx = 1 and a box 200 wide, the left edge goes to 640 - 200 * 0.7
            // = 500, leaving 140 pixels visible and 60 beyond the right edge. With dx = -1 it goes
            // to -60.
            const double wantLeft = dx > 0 ? CAMERA_WIDTH - box.width * (1 - view.outside * dx)
                                           : -box.width * view.outside * -dx;
            const double wantTop = dy > 0 ? CAMERA_HEIGHT - box.height * (1 - view.outside * dy)
                                          : -box.height * view.outside * -dy;
            // An axis with almost no share in the direction keeps the position found above;
            // otherwise it would be pulled to a frame edge.
            const double shiftX = std::abs(dx) > 0.05 ? wantLeft - box.x : 0;
            const double shiftY = std::abs(dy) > 0.05 ? wantTop - box.y : 0;
            // Moves the print at unchanged depth in a single step. Under a tilt, nearer corners
            // shift further than distant ones, so the share outside is then approximate.
            place(z, centre + cv::Point2d(shiftX, shiftY));
        }
        // Assigning a cv::Mat shares its pixels, hence the clone before any marks are painted.
        cv::Mat printFace = printMat;
        if (c.glare > 0 || c.shadow > 0) {
            // Reflections and shadows lie on the print itself, so they follow its tilt.
            printFace = printMat.clone();
            // A generator of its own, so turning marks on or off leaves the light and noise drawn
            // later unchanged. The shadow draws first, so enabling it does move the glare spots.
            cv::RNG marks(c.seed * 40503u + 17u);
            const double w = printFace.cols;
            const double h = printFace.rows;
            if (c.shadow > 0) {
                // A soft-edged band across the print, as a hand or the tablet casts.
                cv::Mat mask(printFace.size(), CV_32F, cv::Scalar(0));
                const double a = marks.uniform(0.0, M_PI);
                const cv::Point2d along(std::cos(a), std::sin(a));
                const cv::Point2d across(-along.y, along.x);
                const cv::Point2d at(marks.uniform(0.2, 0.8) * w, marks.uniform(0.2, 0.8) * h);
                // Half the width of the band, which thus covers 30% to 70% of the print's width.
                // Along its length it reaches two print widths each way from the chosen point.
                const double half = marks.uniform(0.15, 0.35) * w;
                std::vector<cv::Point> band;
                for (double sx : {-1.0, 1.0})
                    for (double sy : {-1.0, 1.0}) {
                        const cv::Point2d p = at + along * (sx * 2 * w) + across * (sy * half);
                        band.push_back(cv::Point(int(p.x), int(p.y)));
                    }
                // The loops produce the corners in zigzag order. Swapping the last two puts them
                // in order around the edge, as the convex fill needs; otherwise the sides would
                // cross.
                std::swap(band[2], band[3]);
                cv::fillConvexPoly(mask, band, cv::Scalar(1.0), cv::LINE_AA);
                // The empty size lets OpenCV derive the kernel from the sigma, here 4% of the
                // print's width, so edges are equally soft at any resolution.
                cv::GaussianBlur(mask, mask, cv::Size(), w * 0.04);
                for (int y = 0; y < printFace.rows; ++y) {
                    uchar *row = printFace.ptr(y);
                    const float *m = mask.ptr<float>(y);
                    for (int x = 0; x < printFace.cols; ++x) {
                        // The mask is 1 inside the band and falls to 0 outside: a shadow of 0.4
                        // leaves 60% of the brightness in the middle. The loop over three channels
                        // spares alpha.
                        const double keep = 1.0 - c.shadow * m[x];
                        for (int k = 0; k < 3; ++k)
                            row[4 * x + k] = cv::saturate_cast<uchar>(row[4 * x + k] * keep);
                    }
                }
            }
            for (int g = 0; g < c.glare; ++g) {
                // A bright, clipped core with a falling-off halo, slightly elongated.
                const cv::Point2d at(marks.uniform(0.1, 0.9) * w, marks.uniform(0.1, 0.9) * h);
                const double r = c.glareSize * w * marks.uniform(0.6, 1.4);
                const double stretch = marks.uniform(1.0, 2.2);
                const double turn = marks.uniform(0.0, M_PI);
                const double ct = std::cos(turn), st = std::sin(turn);
                // Limits the work to a box around the spot. At its border d is at least 2.5, where
                // the added light is 255 * 1.6 * exp(-9.4), about 0.03 of a level, so cutting it
                // off there leaves no visible edge.
                const int x0 = std::max(0, int(at.x - 2.5 * r * stretch));
                const int x1 = std::min(printFace.cols, int(at.x + 2.5 * r * stretch));
                const int y0 = std::max(0, int(at.y - 2.5 * r * stretch));
                const int y1 = std::min(printFace.rows, int(at.y + 2.5 * r * stretch));
                for (int y = y0; y < y1; ++y) {
                    uchar *row = printFace.ptr(y);
                    for (int x = x0; x < x1; ++x) {
                        // Turns the pixel into the spot's own axes and compresses the long one, so
                        // that equal values of d form ellipses.
                        const double u = ((x - at.x) * ct + (y - at.y) * st) / stretch;
                        const double v = -(x - at.x) * st + (y - at.y) * ct;
                        const double d = std::sqrt(u * u + v * v) / r;
                        // At the centre this adds 1.6 times full white, and up to about d = 0.56
                        // it still adds at least full white, so any colour clips to a white core.
                        // Beyond that the print shows through the fading halo.
                        const double add = 1.6 * std::exp(-d * d * 1.5);
                        for (int k = 0; k < 3; ++k)
                            row[4 * x + k] = cv::saturate_cast<uchar>(row[4 * x + k] + 255.0 * add);
                    }
                }
            }
        }
        // H leads from print to canvas, and OpenCV inverts it internally. The transparent border
        // mode keeps the canvas pixels that the print doesn't cover; another mode would wipe out
        // the background.
        cv::warpPerspective(printFace, canvas, cv::Mat(H), canvas.size(), cv::INTER_LINEAR,
                            cv::BORDER_TRANSPARENT);
        if (outline) {
            outline->clear();
            for (const cv::Point2f &q : quad)
                *outline << QPointF(q.x / 2.0, q.y / 2.0);
        }
    }
    // Shared by the light and the noise, so switching the gradient on also changes the noise
    // pattern for the same seed.
    cv::RNG rng(c.seed * 2654435761u + 1u);
    if (c.gradient > 0) {
        // Light from one side: a linear fall-off in a random direction, and a tint.
        const double angle = rng.uniform(0.0, 2 * M_PI);
        const double dx = std::cos(angle);
        const double dy = std::sin(angle);
        const double tintR = 1.0 + rng.uniform(-0.08, 0.08);
        const double tintB = 1.0 + rng.uniform(-0.08, 0.08);
        for (int y = 0; y < canvas.rows; ++y) {
            uchar *row = canvas.ptr(y);
            for (int x = 0; x < canvas.cols; ++x) {
                // Position along the light's direction, 0.5 at the centre. Both axes are divided
                // by the width so that the fall-off is equally steep in all directions; the clamp
                // below catches corners that go past 0 or 1.
                const double u = ((x - CAMERA_WIDTH / 2.0) * dx + (y - CAMERA_HEIGHT / 2.0) * dy) /
                                     CAMERA_WIDTH +
                                 0.5;
                // Runs from 1 + 0.25 * gradient on the lit side to 1 - 0.5 * gradient on the far
                // side: a gradient of 0.4 gives factors from 1.10 down to 0.80.
                const double light = 1.0 + c.gradient * (0.25 - 0.75 * std::clamp(u, 0.0, 1.0));
                // Channels are in blue, green, red order. Green stays untinted, so the two tints
                // shift the colour balance by at most 8% each.
                row[4 * x + 0] = cv::saturate_cast<uchar>(row[4 * x + 0] * light * tintB);
                row[4 * x + 1] = cv::saturate_cast<uchar>(row[4 * x + 1] * light);
                row[4 * x + 2] = cv::saturate_cast<uchar>(row[4 * x + 2] * light * tintR);
            }
        }
    }
    if (c.blurSigma > 0)
        cv::GaussianBlur(canvas, canvas, cv::Size(), c.blurSigma);
    if (c.motionLength >= 1) {
        // The camera moved during the exposure: a line kernel along the motion.
        const int size = int(std::ceil(c.motionLength)) | 1;
        cv::Mat kernel(size, size, CV_32F, cv::Scalar(0));
        const double a = c.motionAngle * M_PI / 180.0;
        const cv::Point2d d(std::cos(a) * c.motionLength / 2, std::sin(a) * c.motionLength / 2);
        const cv::Point2d mid(size / 2.0, size / 2.0);
        cv::line(kernel, cv::Point(int(std::lround(mid.x - d.x)), int(std::lround(mid.y - d.y))),
                 cv::Point(int(std::lround(mid.x + d.x)), int(std::lround(mid.y + d.y))),
                 cv::Scalar(1.0), 1, cv::LINE_AA);
        // Makes the weights add up to 1, so the smear doesn't change the overall brightness.
        kernel /= cv::sum(kernel)[0];
        cv::filter2D(canvas, canvas, -1, kernel);
    }
    if (c.noiseSigma > 0) {
        // Signed 16-bit values hold negative noise and sums beyond 255; the conversion back clips
        // them to 0 to 255. Noise comes after both blurs, which would otherwise smooth it away.
        // The fourth channel has a deviation of 0, so alpha stays as it is.
        cv::Mat noise(canvas.size(), CV_16SC4);
        rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0),
                 cv::Scalar(c.noiseSigma, c.noiseSigma, c.noiseSigma, 0));
        cv::Mat wide;
        canvas.convertTo(wide, CV_16SC4);
        wide += noise;
        wide.convertTo(canvas, CV_8UC4);
    }
    cv::Mat small;
    // Area averaging merges each 2x2 block into one pixel. That also halves the independent noise:
    // a deviation of 6 on the canvas becomes about 3 here.
    cv::resize(canvas, small, cv::Size(CAMERA_WIDTH / 2, CAMERA_HEIGHT / 2), 0, 0, cv::INTER_AREA);
    if (c.jpegQuality > 0) {
        cv::Mat bgr;
        // JPEG stores no alpha, so the channel is dropped for the round trip through memory and
        // added again afterwards. Compressing the reduced image puts the artefacts at its own
        // pixel scale. A quality of 0 or less skips this step.
        cv::cvtColor(small, bgr, cv::COLOR_BGRA2BGR);
        std::vector<uchar> bytes;
        cv::imencode(".jpg", bgr, bytes, {cv::IMWRITE_JPEG_QUALITY, c.jpegQuality});
        bgr = cv::imdecode(bytes, cv::IMREAD_COLOR);
        cv::cvtColor(bgr, small, cv::COLOR_BGR2BGRA);
    }
    return imageOf(small);
}
