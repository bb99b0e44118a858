/*
 * Renders synthetic camera frames of a printed picture held up before a room, as single shots or
 * as a short film. A frame starts from a painted backdrop, onto which the bordered print is
 * projected in perspective, with an optional glare patch and thumb. Several such paintings may be
 * averaged in floating point for motion blur, then lighting, defocus and grain are applied before
 * the result returns to 8 bits. The film function works out a pose and look per time step and
 * hands them to the single-shot one. Seeds drive the random choices, so equal inputs repeat the
 * same picture.
 */
#include "handheldcamera.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTransform>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double FIELD_OF_VIEW = 60.0; // horizontal, degrees, a tablet's front camera
constexpr double MARGIN = 0.06;        // white margin of the print, share of its width
constexpr int MOTION_SAMPLES = 6;

// Focal length in pixels: half the frame's width over the tangent of half the view angle. At 60
// degrees that is about 0.866 times WIDTH.
double focal()
{
    return HandheldCamera::WIDTH / 2.0 / std::tan(FIELD_OF_VIEW / 2 * M_PI / 180.0);
}

struct Rng
{
    // Values come from one stream, so adding, removing or reordering a draw changes everything
    // drawn after it for the same seed.
    QRandomGenerator g;
    explicit Rng(quint32 seed) : g(seed * 2246822519u + 3266489917u) {}
    double real(double a, double b) { return a + (b - a) * g.generateDouble(); }
    // Both ends are included: integer(1, 3) takes bounded(3), which gives 0 to 2, and adds 1. It
    // needs b to be no less than a.
    int integer(int a, int b) { return a + int(g.bounded(quint32(b - a + 1))); }
};

// A room behind the print: a wall with a window, shelves with books and plants, a table.
QImage room(quint32 seed)
{
    Rng r(seed);
    QImage image(HandheldCamera::WIDTH, HandheldCamera::HEIGHT, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wall(0, 0, image.width(), image.height());
    const QColor paint = QColor::fromHsv(r.integer(20, 60), r.integer(20, 70), r.integer(150, 210));
    wall.setColorAt(0, paint.lighter(112));
    wall.setColorAt(1, paint.darker(125));
    p.fillRect(image.rect(), wall);
    // The window: the brightest thing in the room, with its bars.
    const QRectF window(r.real(-60, 420), r.real(-40, 60), r.real(160, 260), r.real(180, 260));
    p.fillRect(window, QColor(250, 252, 255));
    p.setPen(QPen(QColor(235, 235, 230), 9));
    p.drawRect(window);
    p.drawLine(QPointF(window.center().x(), window.top()),
               QPointF(window.center().x(), window.bottom()));
    p.drawLine(QPointF(window.left(), window.center().y()),
               QPointF(window.right(), window.center().y()));
    // Shelves with books and plants.
    for (int s = 0; s < r.integer(1, 3); ++s) {
        const double y = r.real(120, 360);
        const double x0 = r.real(-40, 300);
        const double x1 = x0 + r.real(200, 420);
        double x = x0;
        // The window's wide pen is still set at this point and would outline the books.
        p.setPen(Qt::NoPen);
        // Books stand on y and fill the shelf from left to right with small random gaps. The test
        // comes before a book is drawn, so the last one may stick out past x1.
        while (x < x1) {
            const double bw = r.real(6, 20);
            const double bh = r.real(35, 70);
            p.setBrush(QColor::fromHsv(r.integer(0, 359), r.integer(60, 200), r.integer(60, 200)));
            p.drawRect(QRectF(x, y - bh, bw, bh));
            if (r.real(0, 1) < 0.3) {
                p.setBrush(QColor(240, 230, 200));
                p.drawRect(QRectF(x + 1, y - bh * 0.7, bw - 2, 4));
            }
            x += bw + r.real(0, 3);
            if (r.real(0, 1) < 0.08) {
                // A pot plant between the books.
                p.setBrush(QColor(150, 80, 50));
                p.drawRect(QRectF(x, y - 22, 22, 22));
                for (int l = 0; l < 9; ++l) {
                    p.setBrush(QColor::fromHsv(r.integer(90, 130), 160, r.integer(70, 150)));
                    p.drawEllipse(QPointF(x + 11 + r.real(-16, 16), y - 30 - r.real(0, 28)),
                                  r.real(5, 10), r.real(3, 6));
                }
                // Moves past the 22-pixel pot and leaves a gap of 4, so the next book doesn't
                // cover it.
                x += 26;
            }
        }
        p.setBrush(QColor(90, 60, 40));
        p.drawRect(QRectF(x0 - 10, y, x1 - x0 + 20, 8));
    }
    // The table at the foot of the frame.
    const double top = r.real(380, 440);
    // Painted last, so the table hides whatever part of the window or shelves reaches below its
    // top.
    p.setBrush(QColor::fromHsv(r.integer(15, 30), r.integer(90, 160), r.integer(70, 120)));
    p.drawRect(QRectF(0, top, image.width(), image.height() - top));
    p.setPen(QPen(QColor(50, 30, 20, 90), 2));
    for (int k = 0; k < 14; ++k) {
        const double y = top + r.real(4, image.height() - top);
        p.drawLine(QPointF(0, y), QPointF(image.width(), y + r.real(-6, 6)));
    }
    return image;
}

// The print's corners in the frame for a pose (print units: width 1).
QPolygonF corners(const HandheldCamera::Pose &pose, double aspect)
{
    const double f = focal();
    // A print of width 1 at distance z spans f / z pixels, so this distance gives pose.width. The
    // lower bound of 1 keeps a zero or negative width from breaking the division.
    const double z = f / std::max(1.0, pose.width);
    // Turns the pixel offset from the frame's middle into print units at distance z. With a width
    // of 400, a centre 100 pixels to the right gives tx = 0.25.
    const double tx = (pose.centre.x() - HandheldCamera::WIDTH / 2.0) * z / f;
    const double ty = (pose.centre.y() - HandheldCamera::HEIGHT / 2.0) * z / f;
    const double a = pose.pitch * M_PI / 180, b = pose.yaw * M_PI / 180, c = pose.roll * M_PI / 180;
    QPolygonF quad;
    const double half = 0.5, halfH = 0.5 * aspect;
    // Order is top left, top right, bottom right, bottom left. drawPrint pairs its source corners
    // in this order and drawThumb picks edges by index, so the three must change together.
    for (const QPointF &q : {QPointF(-half, -halfH), QPointF(half, -halfH), QPointF(half, halfH),
                             QPointF(-half, halfH)}) {
        // Lean about the print's horizontal axis, then its vertical one, then turn.
        double x = q.x(), y = q.y(), zz = 0;
        double y1 = y * std::cos(a) - zz * std::sin(a);
        double z1 = y * std::sin(a) + zz * std::cos(a);
        double x2 = x * std::cos(b) + z1 * std::sin(b);
        double z2 = -x * std::sin(b) + z1 * std::cos(b);
        double x3 = x2 * std::cos(c) - y1 * std::sin(c);
        double y3 = x2 * std::sin(c) + y1 * std::cos(c);
        // Positive pitch takes the top edge away; positive yaw the right edge.
        const double depth = z + (-z2);
        quad << QPointF(HandheldCamera::WIDTH / 2.0 + f * (x3 + tx) / depth,
                        HandheldCamera::HEIGHT / 2.0 + f * (y3 + ty) / depth);
    }
    return quad;
}

QImage withMargin(const QImage &picture)
{
    // The border is taken from the width and used on all four sides: a picture 500 wide gets 30
    // pixels per side and becomes 560 wide.
    const int m = int(std::lround(MARGIN * picture.width()));
    QImage print(picture.width() + 2 * m, picture.height() + 2 * m, QImage::Format_RGB32);
    print.fill(QColor(246, 246, 242));
    QPainter(&print).drawImage(m, m, picture);
    return print;
}

void drawPrint(QPainter &p, const QImage &print, const HandheldCamera::Pose &pose,
               const HandheldCamera::Look &look)
{
    const QPolygonF quad = corners(pose, double(print.height()) / print.width());
    QTransform t;
    const QPolygonF source({QPointF(0, 0), QPointF(print.width(), 0),
                            QPointF(print.width(), print.height()), QPointF(0, print.height())});
    // Fails when no perspective mapping exists between the two quads; the frame then stays without
    // a print.
    if (!QTransform::quadToQuad(source, quad, t))
        return;
    p.save();
    // From here on coordinates are print pixels, so the glare is bent by the same perspective as
    // the picture. The restore at the end returns to frame pixels, which drawThumb relies on.
    p.setTransform(t);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(0, 0, print);
    if (look.reflection > 0) {
        // The window seen in the glossy print: a soft bright patch that clips.
        const QPointF at(look.reflectionAt.x() * print.width(),
                         look.reflectionAt.y() * print.height());
        const double radius = print.width() * (0.12 + 0.18 * look.reflection);
        QRadialGradient glow(at, radius);
        // A reflection of 0.5 gives an alpha of 204 in the middle, 75 halfway out and a radius of
        // 0.21 print widths. The cap matters above 0.625, where the product passes 1.
        glow.setColorAt(0, QColor(255, 255, 255, int(255 * std::min(1.0, look.reflection * 1.6))));
        glow.setColorAt(0.5, QColor(255, 255, 255, int(150 * look.reflection)));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        // Adds light instead of blending towards white, so channels saturate at 255 and print
        // detail is lost there, as in an overexposed highlight.
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(at, radius * 1.4, radius);
    }
    p.restore();
}

void drawThumb(QPainter &p, const QImage &print, const HandheldCamera::Pose &pose, Rng &r)
{
    const QPolygonF quad = corners(pose, double(print.height()) / print.width());
    // Over the middle of the bottom or of a side edge, reaching a little into the picture.
    const int edge = r.integer(0, 2);
    const QPointF a = edge == 0 ? quad[3] : (edge == 1 ? quad[1] : quad[0]);
    const QPointF b = edge == 0 ? quad[2] : (edge == 1 ? quad[2] : quad[3]);
    const QPointF mid = a + (b - a) * r.real(0.3, 0.7);
    // Length of the projected top edge in frame pixels; the thumb is sized from it and so grows
    // and shrinks with the print.
    const double scale = std::hypot(quad[1].x() - quad[0].x(), quad[1].y() - quad[0].y());
    QRadialGradient skin(mid, scale * 0.12);
    skin.setColorAt(0, QColor(225, 180, 150));
    skin.setColorAt(1, QColor(180, 125, 100));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(skin);
    p.translate(mid);
    p.rotate(std::atan2(b.y() - a.y(), b.x() - a.x()) * 180 / M_PI);
    p.drawRoundedRect(QRectF(-scale * 0.06, -scale * 0.05, scale * 0.12, scale * 0.2), scale * 0.05,
                      scale * 0.05);
    p.restore();
}

// The image must have 32 bits per pixel. The first matrix only borrows its pixels, with the
// image's own row stride; the clone owns its data and may outlive the image.
cv::Mat toMat(const QImage &image)
{
    cv::Mat view(image.height(), image.width(), CV_8UC4, const_cast<uchar *>(image.constBits()),
                 size_t(image.bytesPerLine()));
    return view.clone();
}

QImage fromMat(const cv::Mat &bgra)
{
    // Expects four 8-bit channels. Rows are copied one by one because the two sides may pad their
    // rows differently.
    QImage out(bgra.cols, bgra.rows, QImage::Format_RGB32);
    for (int y = 0; y < bgra.rows; ++y)
        std::memcpy(out.scanLine(y), bgra.ptr(y), size_t(bgra.cols) * 4);
    return out;
}

} // namespace

QImage HandheldCamera::shot(const QImage &picture, const Pose &pose, const Look &look)
{
    Rng r(look.seed);
    // Depends on the seed alone, so shots that share a seed share the room. A null picture yields
    // this room without print or thumb, still lit, blurred and grained.
    const QImage backdrop = room(look.seed);
    const QImage print = picture.isNull() ? QImage() : withMargin(picture);
    const double motion = std::hypot(look.motion.x(), look.motion.y());
    // Movement of a pixel or less is drawn once, as averaging would hardly show.
    const int samples = motion > 1.0 ? MOTION_SAMPLES : 1;
    cv::Mat sum(HEIGHT, WIDTH, CV_32FC4, cv::Scalar::all(0));
    for (int s = 0; s < samples; ++s) {
        // Shares pixels with the backdrop until the painter opens on it; Qt then makes a separate
        // copy, so the backdrop stays unpainted for the next sample.
        QImage frame = backdrop;
        if (!print.isNull()) {
            Pose at = pose;
            // Spreads the samples evenly around the pose: a motion of 10 pixels gives offsets of
            // -5, -3, -1, 1, 3 and 5. A single sample sits at 0, which also avoids dividing by
            // zero.
            const double k = samples == 1 ? 0 : double(s) / (samples - 1) - 0.5;
            at.centre += look.motion * k;
            QPainter p(&frame);
            drawPrint(p, print, at, look);
            if (look.thumb) {
                // Restarted for each sample so that the thumb keeps its edge and its place along
                // it while moving with the print. One generator shared by the samples would
                // scatter thumbs over the blur.
                Rng thumb(look.seed + 7);
                drawThumb(p, print, at, thumb);
            }
        }
        cv::Mat f;
        toMat(frame).convertTo(f, CV_32FC4);
        sum += f;
    }
    sum /= double(samples);
    // Light: exposure, a fall-off across the frame, and the lens's darker corners.
    const double angle = r.real(0, 2 * M_PI);
    for (int y = 0; y < HEIGHT; ++y) {
        cv::Vec4f *row = sum.ptr<cv::Vec4f>(y);
        for (int x = 0; x < WIDTH; ++x) {
            const double u =
                ((x - WIDTH / 2.0) * std::cos(angle) + (y - HEIGHT / 2.0) * std::sin(angle)) /
                WIDTH;
            const double rr = (std::pow(x - WIDTH / 2.0, 2) + std::pow(y - HEIGHT / 2.0, 2)) /
                              (std::pow(WIDTH / 2.0, 2) + std::pow(HEIGHT / 2.0, 2));
            // In the middle u and rr are 0, so a shade of 0.25 leaves 0.875 of the exposure. At
            // the corner pixel (0, 0) rr is 1 and the lens term falls to 0.78.
            const double light = look.exposure * (1.0 - look.shade * (u + 0.5)) * (1.0 - 0.22 * rr);
            for (int k = 0; k < 3; ++k)
                row[x][k] = float(row[x][k] * light);
        }
    }
    if (look.defocus > 0.2)
        cv::GaussianBlur(sum, sum, cv::Size(), look.defocus);
    // Added after the blur, which would otherwise smooth the grain away. One value per pixel
    // serves the three colours, with blue and red 15 percent stronger than green.
    if (look.noise > 0) {
        cv::Mat grain(HEIGHT, WIDTH, CV_32F);
        cv::RNG rng(look.seed * 97u + 13u);
        rng.fill(grain, cv::RNG::NORMAL, 0, look.noise);
        for (int y = 0; y < HEIGHT; ++y) {
            cv::Vec4f *row = sum.ptr<cv::Vec4f>(y);
            const float *g = grain.ptr<float>(y);
            for (int x = 0; x < WIDTH; ++x)
                for (int k = 0; k < 3; ++k)
                    row[x][k] += g[x] * (k == 1 ? 1.0f : 1.15f);
        }
    }
    cv::Mat out;
    // Rounds and clips to 0..255 only here, so light above white can still spread in the blur
    // beforehand.
    sum.convertTo(out, CV_8UC4);
    return fromMat(out);
}

std::vector<QImage> HandheldCamera::film(const QImage &print, double seconds, quint32 seed,
                                         int every)
{
    Rng r(seed);
    // Time runs at 30 frames per second; a duration that rounds to zero or less gives an empty
    // film.
    const int frames = int(std::lround(seconds * 30));
    const int side = r.integer(0, 2); // enters from the left, the right or below
    const Pose rest{QPointF(r.real(250, 390), r.real(200, 280)), r.real(0.55, 0.8) * WIDTH,
                    r.real(-8, 8), r.real(-15, 15), r.real(-15, 15)};
    Pose start = rest;
    // The print is at most 0.8 * 0.8 = 0.64 of WIDTH wide at the start, so a centre 0.35 of WIDTH
    // beyond a side puts it just out of view.
    start.centre = side == 0   ? QPointF(-0.35 * WIDTH, rest.centre.y() + 40)
                   : side == 1 ? QPointF(1.35 * WIDTH, rest.centre.y() - 30)
                               : QPointF(rest.centre.x() - 60, 1.45 * HEIGHT);
    start.width = rest.width * 0.8;
    start.roll = rest.roll + r.real(-20, 20);
    start.pitch = rest.pitch + 20;
    const double tremorA = r.real(1.5, 4), tremorB = r.real(1, 3);
    const double freqA = r.real(1.2, 2.5), freqB = r.real(3, 5);
    const double phase = r.real(0, 6.28);
    const double reflection = r.real(0.25, 0.6);
    std::vector<QImage> out;
    Pose previous = start;
    for (int i = 0; i < frames; ++i) {
        const double t = i / 30.0;
        // In over the first second, easing into the hold.
        const double e = std::clamp(t / 1.0, 0.0, 1.0);
        // Fast at first, then slowing: after half a second 1 - 0.125 = 0.875 of the way is done.
        // From one second on it stays at 1 and only the small oscillations move the print.
        const double ease = 1 - std::pow(1 - e, 3);
        Pose pose;
        pose.centre = start.centre + (rest.centre - start.centre) * ease +
                      QPointF(tremorA * std::sin(2 * M_PI * freqA * t + phase),
                              tremorB * std::sin(2 * M_PI * freqB * t));
        pose.width =
            start.width + (rest.width - start.width) * ease + 4 * std::sin(2 * M_PI * 0.4 * t);
        pose.roll =
            start.roll + (rest.roll - start.roll) * ease + 0.8 * std::sin(2 * M_PI * 1.7 * t);
        pose.pitch =
            start.pitch + (rest.pitch - start.pitch) * ease + 2 * std::sin(2 * M_PI * 0.3 * t);
        pose.yaw = rest.yaw + 3 * std::sin(2 * M_PI * 0.25 * t + 1);
        Look look;
        look.seed = seed;
        // The camera first meters the bright window, then the print.
        look.exposure = 1.0 + 0.35 * std::exp(-t / 0.5);
        look.reflection = reflection;
        // The glare slides over the print as it tilts: 10 degrees of yaw move it by 0.2 of the
        // print's width.
        look.reflectionAt =
            QPointF(0.5 + 0.02 * pose.yaw + 0.15 * std::sin(0.6 * t), 0.35 + 0.02 * pose.pitch);
        look.shade = 0.25;
        // Half a frame time of exposure: the distance moved since the last frame, halved.
        look.motion = (pose.centre - previous.centre) * 0.5;
        look.defocus = e < 1 ? 1.2 : 0.6;
        look.noise = 3;
        // Keeps frames 0, every, 2 * every and so on; values below 1 count as 1. Poses are still
        // computed for skipped frames, so the motion blur covers one step of 1/30 second whatever
        // the spacing.
        if (i % std::max(1, every) == 0)
            out.push_back(shot(print, pose, look));
        previous = pose;
    }
    return out;
}

QImage HandheldCamera::half(const QImage &frame)
{
    cv::Mat small;
    // Area averaging blends the pixels each output pixel covers, which avoids aliasing. Odd sizes
    // round down, and the frame must be 32-bit, as toMat requires, and at least 2 pixels in each
    // direction, since resize rejects an empty target.
    cv::resize(toMat(frame), small, cv::Size(frame.width() / 2, frame.height() / 2), 0, 0,
               cv::INTER_AREA);
    return fromMat(small);
}
