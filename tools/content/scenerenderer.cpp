/*
 * Paints a playground model with QPainter, without a depth buffer: later layers simply cover
 * earlier ones. A view becomes a SceneCamera, then sky, distant hills, lawn, surfacing and shadows
 * are laid down, followed by the standing parts sorted from far to near. Polygons are cut at the
 * near plane before projection. viewpoint() supplies repeatable views from a seed and an index,
 * using fitDistance() to stand far enough away. Random details come from seeded generators, and
 * the textures are shared between calls.
 */
#include "scenerenderer.h"

#include "playgroundmodel.h"
#include "scenecamera.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

constexpr float Pi = 3.14159265f;

struct DayLight
{
    QVector3D sun; // direction towards the sun
    QColor skyTop;
    QColor skyHorizon;
    QColor grassFar;
    QColor grassNear;
    QColor tint; // overall colour cast, drawn over the picture at low alpha
};

// Values other than 0 and 2 get the midday light. Each sun direction has a positive y, which the
// shadow projection in render() relies on when it divides by it.
DayLight dayLight(int timeOfDay)
{
    switch (timeOfDay) {
    case 0:
        return {QVector3D(0.7f, 0.45f, 0.35f).normalized(),
                QColor(96, 150, 214),
                QColor(232, 236, 240),
                QColor(150, 178, 110),
                QColor(86, 136, 64),
                QColor(255, 236, 210, 18)};
    case 2:
        return {QVector3D(-0.65f, 0.4f, -0.4f).normalized(),
                QColor(70, 104, 176),
                QColor(246, 214, 170),
                QColor(158, 170, 96),
                QColor(96, 128, 56),
                QColor(255, 190, 120, 34)};
    default:
        return {QVector3D(0.3f, 0.9f, 0.25f).normalized(),
                QColor(52, 120, 206),
                QColor(206, 228, 246),
                QColor(140, 184, 104),
                QColor(72, 140, 60),
                QColor(255, 255, 255, 0)};
    }
}

// Small tiled textures that give lawn and wood chips a grain instead of a flat fill.
QImage makeTexture(quint32 seed, const QColor &light, const QColor &dark, int strokes, bool chips)
{
    // Starts transparent and is drawn with translucent colours, so the tile can be laid over any
    // fill and still show the colour below.
    QImage img(128, 128, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The seed is fixed by the caller, so a texture looks the same in every run.
    QRandomGenerator rng(seed);
    for (int i = 0; i < strokes; ++i) {
        const qreal x = rng.bounded(128.0), y = rng.bounded(128.0);
        const QColor c = (i & 1) ? light : dark;
        if (chips) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.save();
            p.translate(x, y);
            p.rotate(rng.bounded(180.0));
            // Each chip is 3.2 to 5.2 pixels long and 1.4 high, drawn about its own translated and
            // rotated origin.
            p.drawRect(QRectF(-1.6, -0.7, 3.2 + rng.bounded(2.0), 1.4));
            p.restore();
        } else {
            p.setPen(QPen(c, 0.9));
            // A blade rises 2 to 5 pixels and leans at most one pixel to either side.
            p.drawLine(QPointF(x, y), QPointF(x + rng.bounded(2.0) - 1, y - 2 - rng.bounded(3.0)));
        }
    }
    return img;
}

// Built on first use and only read afterwards. The initialisation of a local static is guarded by
// the language, so several rendering threads may arrive here together; the two textures below work
// the same way.
const QImage &grassTexture()
{
    static const QImage img =
        makeTexture(7, QColor(210, 240, 160, 60), QColor(20, 60, 10, 55), 900, false);
    return img;
}

const QImage &chipTexture()
{
    static const QImage img =
        makeTexture(11, QColor(200, 160, 110, 150), QColor(60, 40, 20, 130), 1400, true);
    return img;
}

const QImage &rubberTexture()
{
    static const QImage img =
        makeTexture(13, QColor(255, 255, 255, 28), QColor(0, 0, 0, 30), 1600, true);
    return img;
}

// Scales a colour by the light and mixes in 8 percent of a second colour, so that surfaces take on
// a little of the sky. With light 1, a channel of 100 and a tint of 200 give 92 + 16 = 108.
// Results are clamped, as light may go up to 1.3.
QColor shade(const QColor &base, float light, const QColor &tint)
{
    const float k = std::clamp(light, 0.0f, 1.3f);
    auto ch = [&](int c, int t) { return std::clamp(int(c * k * 0.92f + t * 0.08f), 0, 255); };
    return QColor(ch(base.red(), tint.red()), ch(base.green(), tint.green()),
                  ch(base.blue(), tint.blue()));
}

// Keeps the part of a polygon in front of the camera's near plane.
QList<QVector3D> clipNear(const QList<QVector3D> &poly, const SceneCamera &cam)
{
    // Cutting slightly beyond the near plane, at 0.55 m instead of 0.5, keeps the new corners
    // clear of the depth clamp in SceneCamera::project().
    const float near = SceneCamera::nearPlane() + 0.05f;
    QList<QVector3D> out;
    const qsizetype n = poly.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QVector3D &a = poly[i];
        const QVector3D &b = poly[(i + 1) % n];
        const float da = cam.depth(a) - near, db = cam.depth(b) - near;
        if (da >= 0)
            out.append(a);
        // The edge crosses the plane, so the crossing point is added. With da = 1 and db = -3 it
        // lies 1 / 4 of the way from a to b. The signs differ here, so the divisor cannot be zero.
        // A polygon wholly behind the plane comes back empty, which callers catch by asking for
        // three points.
        if ((da >= 0) != (db >= 0))
            out.append(a + (b - a) * (da / (da - db)));
    }
    return out;
}

// Expects points already clipped; a point nearer than the near plane would be projected with a
// false depth.
QPolygonF projected(const QList<QVector3D> &poly, const SceneCamera &cam)
{
    QPolygonF out;
    out.reserve(poly.size());
    for (const QVector3D &p : poly)
        out.append(cam.project(p));
    return out;
}

// One entry in the far-to-near order. The index refers to the model's polygons, lines or trees,
// depending on kind.
struct Drawable
{
    float depth;
    int kind; // 0 polygon, 1 line, 2 tree
    int index;
};

void drawSky(QPainter &p, const QSize &size, qreal horizon, const DayLight &day,
             const SceneView &view, const SceneCamera &cam, quint32 seed)
{
    const qreal w = size.width(), h = size.height();
    // The sky reaches two pixels below the horizon so no gap shows where the ground begins. The
    // clamp keeps a valid strip when the horizon is outside the picture.
    const qreal bottom = std::clamp(horizon + 2, 1.0, h);
    // The gradient starts one picture height above the horizon, so its steepness does not depend
    // on where the horizon sits. For a height of 768 and a horizon at 300 it runs from -468 to
    // 302, and the top row is already about 61 percent of the way to the horizon colour.
    QLinearGradient sky(0, std::min(0.0, horizon - h), 0, bottom);
    sky.setColorAt(0, day.skyTop);
    sky.setColorAt(1, day.skyHorizon);
    p.fillRect(QRectF(0, 0, w, bottom), sky);

    // The sun, when it lies within the frame.
    const QVector3D sunDir(day.sun.x(), std::max(day.sun.y(), 0.15f), day.sun.z());
    const QVector3D sunAt = cam.eye() + sunDir * 1000;
    // The sun is treated as a point 1000 m away. One behind the camera must be rejected before
    // project(), which would clamp its depth and give a meaningless position.
    if (cam.depth(sunAt) > 0) {
        const QPointF s = cam.project(sunAt);
        // The centre may lie up to 30 percent of the width outside the frame, because the glow has
        // a radius of 35 percent and still reaches in.
        if (s.x() > -w * 0.3 && s.x() < w * 1.3 && s.y() < horizon) {
            QRadialGradient glow(s, w * 0.35);
            glow.setColorAt(0, QColor(255, 252, 235, 230));
            glow.setColorAt(0.08, QColor(255, 248, 220, 200));
            glow.setColorAt(1, QColor(255, 240, 210, 0));
            p.fillRect(QRectF(0, 0, w, bottom), glow);
        }
    }

    // Clouds drift with the camera's heading so that every viewpoint sees other ones.
    QRandomGenerator rng(seed ^ 0x5eed);
    const int clouds = 3 + int(rng.bounded(4));
    // A full turn moves the clouds by three picture widths, exactly the span they wrap around in,
    // so the sky closes on itself. A quarter turn at width 960 shifts them by 720 pixels.
    const qreal shift = view.azimuth / (2 * Pi) * w * 3;
    p.setPen(Qt::NoPen);
    for (int c = 0; c < clouds; ++c) {
        const qreal span = w * 3;
        qreal cx = std::fmod(rng.bounded(span) - shift, span);
        // fmod() keeps the sign of its first argument. A cloud at 100 with a shift of 720 gives
        // -620, which becomes 2260 in a span of 2880 and then 1300 after the width is taken off,
        // to the right of a 960 pixel frame.
        if (cx < 0)
            cx += span;
        cx -= w;
        const qreal cy = horizon * (0.15 + rng.bounded(0.55));
        const qreal scale = w * (0.05 + rng.bounded(0.06));
        const int puffs = 5 + int(rng.bounded(4));
        // Puffs are drawn whether or not the cloud is in view. This keeps the random sequence the
        // same for each heading, so a cloud does not change shape as the camera turns.
        for (int i = 0; i < puffs; ++i) {
            const QPointF centre(cx + (i - puffs / 2.0) * scale * 0.7 + rng.bounded(scale * 0.4),
                                 cy - rng.bounded(scale * 0.5));
            const qreal r = scale * (0.6 + rng.bounded(0.6));
            QRadialGradient g(centre, r);
            g.setColorAt(0, QColor(255, 255, 255, 210));
            g.setColorAt(0.6, QColor(250, 250, 252, 150));
            g.setColorAt(1, QColor(245, 245, 250, 0));
            p.setBrush(g);
            p.drawEllipse(centre, r * 1.4, r);
        }
    }
}

void drawDistance(QPainter &p, const QSize &size, qreal horizon, const DayLight &day,
                  const SceneView &view, quint32 seed)
{
    const qreal w = size.width();
    // With no horizon in the frame there is nothing to stand the hills on.
    if (horizon < 0 || horizon > size.height())
        return;
    const qreal unit = w / 64;
    const qreal shift = view.azimuth / (2 * Pi) * w * 4;
    // Hills in haze, then a band of tree crowns along the horizon.
    QPainterPath hills;
    hills.moveTo(0, horizon + 2);
    for (int i = 0; i <= 64; ++i) {
        const qreal x = i * unit;
        const qreal t = (x + shift) / w;
        // The ridge adds two sine waves of different lengths, with the seed moving the phase of
        // the first. Its height stays between -0.5 and 4.9 units, a unit being 1/64 of the width.
        hills.lineTo(x, horizon - unit * (2.2 + 1.6 * std::sin(t * 5.1 + seed % 7) +
                                          1.1 * std::sin(t * 11.3)));
    }
    hills.lineTo(w, horizon + 2);
    hills.closeSubpath();
    QColor haze = day.grassFar;
    // One part distant grass to two parts horizon sky makes the hills fade into the air.
    haze = QColor((haze.red() + day.skyHorizon.red() * 2) / 3,
                  (haze.green() + day.skyHorizon.green() * 2) / 3,
                  (haze.blue() + day.skyHorizon.blue() * 2) / 3);
    p.setPen(Qt::NoPen);
    p.setBrush(haze);
    p.drawPath(hills);

    QRandomGenerator rng(seed ^ 0x7a3e);
    const int crowns = 90;
    // The crowns are spread over four picture widths, matching the shift for a full turn, so about
    // a quarter of the 90 can be in view at once.
    const qreal span = w * 4;
    for (int i = 0; i < crowns; ++i) {
        qreal x = std::fmod(rng.bounded(span) - shift, span);
        if (x < 0)
            x += span;
        const qreal r = unit * (0.8 + rng.bounded(1.6));
        const int g = int(rng.bounded(40));
        p.setBrush(QColor(52 + g / 2, 88 + g, 50 + g / 3));
        // Tested only after the random values are drawn, so skipping a crown does not alter the
        // ones that follow.
        if (x - r < w)
            p.drawEllipse(QPointF(x, horizon - r * 0.55), r * 1.1, r);
    }
}

void drawGround(QPainter &p, const QSize &size, qreal horizon, const DayLight &day, bool grain)
{
    // A horizon above the picture gives lawn over the full height; one below it leaves no ground
    // to draw.
    const qreal top = std::max(0.0, horizon);
    if (top >= size.height())
        return;
    QLinearGradient lawn(0, top, 0, size.height());
    lawn.setColorAt(0, day.grassFar);
    lawn.setColorAt(1, day.grassNear);
    const QRectF area(0, top, size.width(), size.height() - top);
    p.fillRect(area, lawn);
    if (grain)
        p.fillRect(area, QBrush(grassTexture()));
}

void drawTree(QPainter &p, const SceneTree &t, const SceneCamera &cam, const DayLight &day)
{
    // A tree closer than 2 m would fill the picture, so it is left out.
    const float d = cam.depth(t.base);
    if (d < 2.0f)
        return;
    const QPointF base = cam.project(t.base);
    const qreal s = cam.scaleAt(d);
    const qreal trunkW = t.radius * 0.16 * s, trunkH = t.height * 0.5 * s;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(92, 70, 52));
    p.drawRect(QRectF(base.x() - trunkW / 2, base.y() - trunkH, trunkW, trunkH));
    // The crown's centre sits at 62 percent of the tree's height. The shadow disc in render() uses
    // the same factor, so change both together.
    const QPointF crown(base.x(), base.y() - t.height * 0.62 * s);
    const qreal r = t.radius * s;
    // Moves the highlight towards the side of the picture the sun is on; it is zero when the sun
    // is straight ahead or behind.
    const qreal lightX = QVector3D::dotProduct(day.sun, cam.right()) * r * 0.4;
    const QPointF offsets[] = {{0, 0},        {-0.5, 0.25}, {0.5, 0.2},
                               {-0.25, -0.4}, {0.3, -0.35}, {0, 0.45}};
    for (const QPointF &o : offsets) {
        const QPointF c = crown + o * r;
        QRadialGradient g(c + QPointF(lightX, -r * 0.3), r * 0.8);
        g.setColorAt(0, t.foliage.lighter(135));
        g.setColorAt(1, t.foliage.darker(125));
        p.setBrush(g);
        p.drawEllipse(c, r * 0.62, r * 0.58);
    }
}

} // namespace

// Gives the painter version below a fresh image of the requested size. It touches only its own
// image and painter.
QImage SceneRenderer::render(const PlaygroundModel &model, const SceneView &view, const QSize &size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(96, 150, 72)); // lawn, under any edge pixel the fills leave partly covered
    QPainter p(&img);
    render(p, model, view, size);
    p.end();
    return img;
}

void SceneRenderer::render(QPainter &p, const PlaygroundModel &model, const SceneView &view,
                           const QSize &size)
{
    // Paired with restore() at the end, so the caller's pen, brush, clip and hints come back
    // unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(QRect(QPoint(0, 0), size));
    const PlaygroundLook &look = model.look();
    const DayLight day = dayLight(look.timeOfDay);

    // A horizontal unit vector at right angles to the view. Adding it to both target and eye
    // slides the camera sideways without turning it.
    const QVector3D across(-std::sin(view.azimuth), 0, std::cos(view.azimuth));
    const QVector3D target =
        model.centre() + QVector3D(0, view.targetHeight, 0) + across * view.lateral;
    const QVector3D eye = model.centre() + across * view.lateral +
                          QVector3D(std::cos(view.azimuth) * view.distance, view.eyeHeight,
                                    std::sin(view.azimuth) * view.distance);
    // The focal length is in pixels and proportional to the width, so the same view shows the same
    // horizontal extent at any size. Zoom 1 gives a horizontal angle of about 53 degrees.
    const SceneCamera cam(eye, target, size.width() * view.zoom, QSizeF(size));
    const qreal horizon = cam.horizonY();

    drawSky(p, size, horizon, day, view, cam, look.seed);
    drawDistance(p, size, horizon, day, view, look.seed);
    drawGround(p, size, horizon, day, view.grain);

    // Surfacing and curbs, in order.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < model.ground().size(); ++i) {
        const ScenePolygon &g = model.ground()[i];
        const QList<QVector3D> clipped = clipNear(g.points, cam);
        if (clipped.size() < 3)
            continue;
        const QPolygonF poly = projected(clipped, cam);
        // Ground faces straight up, so the sun's y is the cosine of its angle to the surface:
        // about 0.92 at midday, for a light of 0.96.
        p.setBrush(shade(g.colour, 0.55f + 0.45f * day.sun.y(), day.skyHorizon));
        p.drawPolygon(poly);
        // Only the second ground polygon gets a grain, drawn over its colour as a second pass, so
        // the order of model.ground() matters here.
        if (i == 1 && view.grain)
            p.setBrush(QBrush(look.woodChips ? chipTexture() : rubberTexture()));
        else
            continue;
        p.drawPolygon(poly);
    }

    // Shadows of decks, roofs and tree crowns, cast along the sun onto the ground.
    QPainterPath shadows;
    // All shadows are collected in one path and filled once, so overlapping ones do not darken the
    // ground twice. Under the default odd-even rule, overlaps could turn into holes.
    shadows.setFillRule(Qt::WindingFill);
    const QVector3D sun = day.sun;
    // Follows the sun's ray down to height 0. With the sun at (0.6, 0.8, 0), the point (1, 2, 0)
    // moves by 2.5 times that direction and lands at (-0.5, 0, 0).
    auto onGround = [&](const QVector3D &q) { return q - sun * (q.y() / sun.y()); };
    for (const ScenePolygon &c : model.shadowCasters()) {
        QList<QVector3D> flat;
        for (const QVector3D &q : c.points)
            flat.append(onGround(q));
        const QList<QVector3D> clipped = clipNear(flat, cam);
        if (clipped.size() >= 3)
            shadows.addPolygon(projected(clipped, cam));
    }
    for (const SceneTree &t : model.trees()) {
        QList<QVector3D> disc;
        const QVector3D c = onGround(t.base + QVector3D(0, t.height * 0.62f, 0));
        // Twelve corners at 80 percent of the crown's radius stand in for its outline.
        for (int k = 0; k < 12; ++k) {
            const float a = k * 2 * Pi / 12;
            disc.append(c +
                        QVector3D(std::cos(a) * t.radius * 0.8f, 0, std::sin(a) * t.radius * 0.8f));
        }
        const QList<QVector3D> clipped = clipNear(disc, cam);
        if (clipped.size() >= 3)
            shadows.addPolygon(projected(clipped, cam));
    }
    p.setBrush(QColor(10, 20, 10, look.timeOfDay == 1 ? 80 : 60));
    p.drawPath(shadows);

    // Everything standing, far to near.
    QList<Drawable> order;
    order.reserve(model.polygons().size() + model.lines().size() + model.trees().size());
    // A polygon is sorted by the depth of its corners' average, a single value for the whole face.
    // Large faces that pass close to one another can therefore depend on how the model divides
    // them.
    for (int i = 0; i < model.polygons().size(); ++i) {
        const ScenePolygon &poly = model.polygons()[i];
        QVector3D c;
        for (const QVector3D &q : poly.points)
            c += q;
        c /= float(poly.points.size());
        order.append({cam.depth(c), 0, i});
    }
    for (int i = 0; i < model.lines().size(); ++i) {
        const SceneLine &l = model.lines()[i];
        order.append({cam.depth((l.a + l.b) / 2), 1, i});
    }
    // Trees stand behind and beside the structure, never between it and the lens.
    const float centreDepth = cam.depth(model.centre());
    for (int i = 0; i < model.trees().size(); ++i) {
        const float depth = cam.depth(model.trees()[i].base);
        // With the structure's centre at 10 m, a tree at 8.5 m is dropped and one at 9.5 m is
        // kept. Half the radius is added to its depth so that it is painted before parts of the
        // structure at the same distance.
        if (depth > centreDepth * 0.9f)
            order.append({depth + model.trees()[i].radius * 0.5f, 2, i});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Drawable &a, const Drawable &b) { return a.depth > b.depth; });

    for (const Drawable &d : order) {
        if (d.kind == 2) {
            drawTree(p, model.trees()[d.index], cam, day);
            continue;
        }
        if (d.kind == 1) {
            const SceneLine &l = model.lines()[d.index];
            const float da = cam.depth(l.a), db = cam.depth(l.b);
            // A line is not cut at the near plane: if either end is too close, the whole line is
            // left out.
            if (da < SceneCamera::nearPlane() || db < SceneCamera::nearPlane())
                continue;
            // The width in metres is scaled at the mean depth of the two ends, and never falls
            // below 0.7 pixel so that thin distant bars stay visible.
            const qreal width = std::max(0.7, cam.scaleAt((da + db) / 2) * l.width);
            p.setPen(QPen(shade(l.colour, 0.75f + 0.25f * sun.y(), day.skyHorizon), width,
                          Qt::SolidLine, Qt::RoundCap));
            p.drawLine(cam.project(l.a), cam.project(l.b));
            continue;
        }
        const ScenePolygon &poly = model.polygons()[d.index];
        if (poly.points.size() < 3)
            continue;
        const QVector3D &p0 = poly.points[0];
        QVector3D n = QVector3D::crossProduct(poly.points[1] - p0, poly.points[2] - p0);
        // The first three corners define the normal. If they lie on one line there is no direction
        // to light, and the face is skipped.
        if (n.lengthSquared() < 1e-12f)
            continue;
        n.normalize();
        const float facing = QVector3D::dotProduct(n, cam.eye() - p0);
        // Seen from behind. A solid's back faces are hidden by its front ones and can be dropped,
        // which requires its corners to be wound so that normals point outwards. Other polygons
        // are visible from both sides, so the normal is turned towards the eye to light the side
        // that is seen.
        if (facing < 0) {
            if (poly.solid)
                continue;
            n = -n;
        }
        const QList<QVector3D> clipped = clipNear(poly.points, cam);
        if (clipped.size() < 3)
            continue;
        // A base light, the sun's share and a small bonus for facing up. A vertical face turned
        // away from the sun gets 0.52, and a level top at midday about 1.10.
        const float light =
            0.52f + 0.55f * std::max(0.0f, QVector3D::dotProduct(n, sun)) + 0.08f * n.y();
        const QColor fill = shade(poly.colour, light, day.skyHorizon);
        // A hairline of the fill colour hides the seams between neighbouring faces.
        p.setPen(QPen(fill, 0.8));
        p.setBrush(fill);
        p.drawPolygon(projected(clipped, cam));
    }

    // Colour of the hour and a soft vignette, as a lens would give.
    p.setPen(Qt::NoPen);
    if (day.tint.alpha() > 0)
        p.fillRect(QRect(QPoint(0, 0), size), day.tint);
    // The radius is 60 percent of the diagonal, so a corner lies at 0.83 of it. Darkening starts
    // at 0.6, which gives the corners an alpha of about 41 out of 70.
    QRadialGradient vignette(QPointF(size.width() / 2.0, size.height() / 2.0),
                             std::hypot(size.width(), size.height()) * 0.6);
    vignette.setColorAt(0.6, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor(0, 0, 0, 70));
    p.fillRect(QRect(QPoint(0, 0), size), vignette);
    p.restore();
}

// Takes the larger of the distances needed for the width and for the height. A 6 x 8 m footprint
// has a reach of 5 + 1.5 = 6.5, giving 11.7 m at zoom 1; a height of 4 m asks for 9.6 m and a
// height of 5 m for 12 m. A larger zoom means standing farther back.
float SceneRenderer::fitDistance(const PlaygroundModel &model, float zoom)
{
    const QRectF f = model.footprint();
    const float reach = float(std::hypot(f.width(), f.height()) / 2) + 1.5f;
    return std::max(reach * zoom * 1.45f + reach * 0.35f, model.tallest() * zoom * 2.4f);
}

SceneView SceneRenderer::viewpoint(const PlaygroundModel &model, int index, quint32 seed)
{
    // Mixes seed and index so that each view gets its own sequence; the unsigned arithmetic may
    // wrap without harm. The same arguments give the same view again.
    QRandomGenerator rng(seed * 7919u + quint32(index) * 104729u);
    SceneView v;
    // Drawn from the seed alone, so the views of one structure share a starting direction. View 1
    // is therefore turned by 0.7 radians, about 40 degrees, from view 0.
    const float base = float(QRandomGenerator(seed).bounded(2 * Pi));
    v.targetHeight = std::max(0.5f, model.tallest() * 0.35f);
    switch (index) {
    case 0:
        v.azimuth = base;
        v.zoom = 1.0f;
        v.eyeHeight = 1.6f;
        v.distance = fitDistance(model, v.zoom) * 0.95f;
        break;
    case 1:
        v.azimuth = base + 0.7f;
        v.zoom = 0.85f;
        v.eyeHeight = 2.6f;
        v.distance = fitDistance(model, v.zoom) * 1.05f;
        break;
    default: {
        // The random values are taken in a fixed order: azimuth, zoom, eye height, distance,
        // sideways offset. Adding or moving a draw changes the views with these indexes for
        // existing seeds.
        v.azimuth = base + float(rng.bounded(2 * Pi));
        v.zoom = 0.8f + float(rng.bounded(0.7));
        v.eyeHeight = 1.2f + float(rng.bounded(2.6));
        // Some views step in close to one part of the structure.
        const float closer = 0.55f + float(rng.bounded(0.6));
        // Between 0.55 and 1.15 times the fitting distance, so parts of the structure may run out
        // of the frame.
        v.distance = fitDistance(model, v.zoom) * closer;
        v.lateral = float(rng.bounded(3.0)) - 1.5f;
        break;
    }
    }
    return v;
}
