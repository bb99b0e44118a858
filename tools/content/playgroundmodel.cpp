/*
 * Turns a seeded look into the geometry of one playground: filled polygons and lines for the view,
 * ground patches, plan outlines, a parts list and trees. The constructor runs every build step on
 * one random generator, so the result depends on the order of the steps and of the draws inside
 * them. Towers come first and mark the deck sides that bridges take; attachments fill the sides
 * left over. Quads and boxes widen a shared footprint as they are added, and swings, freestanding
 * items, surfacing and trees are placed from the footprint reached by then. Lengths are in metres,
 * with y up and the ground at y = 0.
 */
#include "playgroundmodel.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

constexpr float Pi = 3.14159265f;

// Sides are numbered so that (s + 2) % 4 is the opposite one; buildTowers relies on this for
// bridge ends and for turning the chain.
const QVector3D SideDirections[4] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};

// Horizontal unit vector across a side, a quarter turn from its outward direction: side 0 faces +x
// and gives +z, side 1 faces +z and gives -x.
QVector3D along(int side)
{
    const QVector3D d = SideDirections[side];
    return {-d.z(), 0, d.x()};
}

// Takes exactly one draw from the generator, whatever the range, so changing lo or hi leaves later
// draws in step.
float uniform(QRandomGenerator &rng, float lo, float hi)
{
    return lo + float(rng.generateDouble()) * (hi - lo);
}

// Uses one draw whether it succeeds or not. Callers that test something else first with && or ||
// skip the draw when that test decides, which shifts the values that follow.
bool chance(QRandomGenerator &rng, double p)
{
    return rng.generateDouble() < p;
}

// Drops the height: in every QPointF and QRectF here, y holds the model's z.
QPointF flat(const QVector3D &p)
{
    return {p.x(), p.z()};
}

// Eases from 0 at edge0 to 1 at edge1 with zero slope at both ends, and stays flat outside them.
// The edges must differ, as their distance is the divisor.
float smoothStep(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

const QColor DeckColour(74, 78, 84);
const QColor RopeColour(45, 45, 48);
const QColor ChainColour(150, 152, 156);
// buildClimbingWall picks an index below 6, so the length of this list and that bound have to
// change together.
const QColor HoldColours[] = {QColor(230, 60, 50), QColor(250, 200, 40), QColor(60, 130, 220),
                              QColor(90, 190, 80), QColor(240, 130, 40), QColor(150, 80, 190)};

} // namespace

// The order is part of the result. Attachments need the used sides set by buildTowers, swings and
// freestanding items stand clear of the footprint built so far, and surfacing has to enclose them
// all. An extra draw in one step also changes everything after it for the same seed.
PlaygroundModel::PlaygroundModel(const PlaygroundLook &look) : _look(look)
{
    QRandomGenerator rng(look.seed);
    buildTowers(rng);
    buildAttachments(rng);
    buildSwings(rng);
    buildFreestanding(rng);
    buildSurfacing(rng);
    buildTrees(rng);
}

// Middle of the footprint at ground level, not the middle of the towers: swings and freestanding
// items pull it to their side.
QVector3D PlaygroundModel::centre() const
{
    const QPointF c = _footprint.center();
    return {float(c.x()), 0, float(c.y())};
}

// Starts from 0, which is also the answer if there are no towers.
float PlaygroundModel::highestDeck() const
{
    float h = 0;
    for (const Tower &t : _towers)
        h = std::max(h, t.deckHeight);
    return h;
}

// Grows the footprint and the greatest height to take in p. The point becomes a tiny rectangle
// because QRectF::united ignores a null one, and the first point replaces the initial rectangle so
// that the origin is not drawn in by accident.
void PlaygroundModel::extend(const QVector3D &p)
{
    const QRectF q(flat(p), QSizeF(0.01, 0.01));
    _footprint = _bounded ? _footprint.united(q) : q;
    _bounded = true;
    _tallest = std::max(_tallest, p.y());
}

// Adds a single sheet, such as a plank or a slide bed, with the flag that addBox sets for its
// outward-wound faces left off. The bounds are taken from the opposite corners a and c.
void PlaygroundModel::addQuad(const QVector3D &a, const QVector3D &b, const QVector3D &c,
                              const QVector3D &d, const QColor &colour)
{
    _polygons.append({{a, b, c, d}, colour, false});
    extend(a);
    extend(c);
}

// Expects lo below hi on each axis; swapping them on one axis would turn the winding inside out
// and the wrong faces would be culled.
void PlaygroundModel::addBox(const QVector3D &lo, const QVector3D &hi, const QColor &colour)
{
    const float x0 = lo.x(), y0 = lo.y(), z0 = lo.z();
    const float x1 = hi.x(), y1 = hi.y(), z1 = hi.z();
    // Counter-clockwise seen from outside, so the renderer can cull back faces.
    const QList<QList<QVector3D>> faces = {
        {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}, // top
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, // bottom
        {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, // +x
        {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}, // -x
        {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, // +z
        {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}, // -z
    };
    for (const auto &f : faces)
        _polygons.append({f, colour, true});
    extend(lo);
    extend(hi);
}

// Keeps one entry per type and name, so two equal bridges are listed once. The list tells which
// kinds occur, not how many.
void PlaygroundModel::addComponent(const QString &type, const QString &name)
{
    for (const PlayComponent &c : _components) {
        if (c.type == type && c.name == name)
            return;
    }
    _components.append({type, name});
}

// Unlike addComponent this keeps repeats, since each item has its own place on the plan.
void PlaygroundModel::addPlan(PlanItem::Kind kind, const QPolygonF &outline, const QString &label)
{
    _plan.append({kind, outline, label});
}

// Tells whether a straight run over the ground keeps its distance from the other towers. The tower
// it starts from is recognised by address, so own must point into _towers and not to a copy.
// Slides, climbers and bridges are not considered.
bool PlaygroundModel::pathClear(const QVector3D &from, const QVector3D &to, const Tower *own) const
{
    const QPointF a = flat(from), b = flat(to);
    for (const Tower &t : _towers) {
        if (&t == own)
            continue;
        const QPointF c = flat(t.centre);
        const QPointF ab = b - a;
        const qreal len2 = QPointF::dotProduct(ab, ab);
        // Position of the closest point along the run, held between 0 and 1 so that it stays on
        // the segment. A run of no length would divide by zero and uses its start point instead.
        const qreal u = len2 > 0 ? std::clamp(QPointF::dotProduct(c - a, ab) / len2, 0.0, 1.0) : 0;
        const QPointF nearest = a + ab * u;
        const QPointF gap = c - nearest;
        // The 0.9 m is added to the half width of the deck: with half = 0.6 the run must pass at
        // least 1.5 m from the tower's centre.
        if (std::hypot(gap.x(), gap.y()) < t.half + 0.9)
            return false;
    }
    return true;
}

// Lays out the chain of towers first, then builds each one, then joins neighbours with bridges.
// The heights must all be known before building, because the tallest tower is the one that is sure
// of a roof.
void PlaygroundModel::buildTowers(QRandomGenerator &rng)
{
    // The initial values of lo, hi and half are those of the School case, which sets nothing but
    // the count: 2 to 4 towers, against 2 or 3 for PreSchool and 1 or 2 for Infant.
    int count = 1;
    float lo = 1.5f, hi = 2.4f, half = 0.6f;
    switch (_look.age) {
    case PlayAge::Infant:
        count = 1 + int(rng.bounded(2));
        lo = 0.45f, hi = 0.7f, half = 0.45f;
        break;
    case PlayAge::PreSchool:
        count = 2 + int(rng.bounded(2));
        lo = 0.9f, hi = 1.5f, half = 0.5f;
        break;
    case PlayAge::School:
        count = 2 + int(rng.bounded(3));
        break;
    }
    // Centre to centre distance, so the gap left for a bridge is the added part: 1.2 m for Infant
    // and 1.8 m otherwise. School decks are 1.2 m wide and stand 3.0 m apart.
    const float spacing = half * 2 + (_look.age == PlayAge::Infant ? 1.2f : 1.8f);
    QVector3D at(0, 0, 0);
    int lastDir = -1;
    for (int i = 0; i < count; ++i) {
        Tower t;
        t.centre = at;
        // Rounded to whole decimetres, so a draw of 1.87 gives a deck at 1.9 m.
        t.deckHeight = std::round(uniform(rng, lo, hi) * 10) / 10;
        t.half = half;
        _towers.append(t);
        // The chain of towers turns at random but never folds back onto itself.
        int dir = 0;
        for (int attempt = 0; attempt < 8; ++attempt) {
            // Side 2 is left out, so the chain never steps towards -x. What remains to reject is a
            // 1 straight after a 3, or a 3 after a 1, which would lead back to the previous tower.
            const int candidates[3] = {0, 1, 3};
            dir = candidates[rng.bounded(3)];
            if (lastDir == -1 || (dir + 2) % 4 != lastDir)
                break;
        }
        at += SideDirections[dir] * spacing;
        lastDir = dir;
    }

    const int tallest = int(std::max_element(_towers.begin(), _towers.end(),
                                             [](const Tower &a, const Tower &b) {
                                                 return a.deckHeight < b.deckHeight;
                                             }) -
                            _towers.begin());
    // The tallest tower skips the draw, because the || is already decided. With equal heights
    // max_element gives the first.
    for (int i = 0; i < _towers.size(); ++i) {
        const bool roof = i == tallest || chance(rng, 0.55);
        buildTower(_towers[i], rng, roof);
    }
    for (int i = 0; i + 1 < _towers.size(); ++i) {
        Tower &a = _towers[i];
        Tower &b = _towers[i + 1];
        const QVector3D d = (b.centre - a.centre).normalized();
        int side = 0;
        // Finds the side of a that faces b. The towers are shifted along one axis at a time, so
        // the matching side has a dot product of about 1 and the others 0 or -1.
        for (int s = 0; s < 4; ++s) {
            if (QVector3D::dotProduct(SideDirections[s], d) > 0.9f)
                side = s;
        }
        // Both ends are marked, so that buildAttachments puts nothing where the bridge meets the
        // decks.
        a.used[side] = true;
        b.used[(side + 2) % 4] = true;
        buildBridge(a, side, b, rng);
    }
}

// Adds posts, deck and, if asked, one of three roofs. The centre lies on the ground, so heights
// here are measured from y = 0.
void PlaygroundModel::buildTower(const Tower &t, QRandomGenerator &rng, bool roof)
{
    const float h = t.deckHeight;
    const float clearance =
        _look.age == PlayAge::Infant ? 1.0f : (_look.age == PlayAge::PreSchool ? 1.5f : 1.9f);
    // Without a roof the posts end at railing height, 0.95 m above the deck. For a School deck at
    // 1.8 m they reach 2.75 m, or 3.7 m with a roof.
    const float top = roof ? h + clearance : h + 0.95f;
    const float post = 0.06f;
    for (int sx : {-1, 1}) {
        for (int sz : {-1, 1}) {
            // post is half the thickness, so each post is 0.12 m square and its outer faces lie
            // flush with the deck's edge. buildPanel counts on this width.
            const QVector3D c = t.centre + QVector3D(sx * (t.half - post), 0, sz * (t.half - post));
            addBox(c - QVector3D(post, 0, post), c + QVector3D(post, top, post), _look.posts);
        }
    }
    // The slab hangs below h, which leaves its top face exactly at the deck height that bridges,
    // slides and climbers start from.
    const QVector3D lo = t.centre + QVector3D(-t.half, h - 0.07f, -t.half);
    const QVector3D hi = t.centre + QVector3D(t.half, h, t.half);
    addBox(lo, hi, DeckColour);
    // A flat outline is enough here; the posts and the sides of the slab are not entered as
    // casters.
    _casters.append(
        {{{lo.x(), h, lo.z()}, {lo.x(), h, hi.z()}, {hi.x(), h, hi.z()}, {hi.x(), h, lo.z()}},
         DeckColour,
         true});
    addPlan(PlanItem::Deck,
            QPolygonF({flat(lo), QPointF(hi.x(), lo.z()), flat(hi), QPointF(lo.x(), hi.z())}),
            QStringLiteral("Deck %1\"").arg(qRound(h / 0.0254)));
    // The plan label gives whole inches while the parts list rounds to steps of 6, so near heights
    // share an entry: decks at 1.5 m and 1.6 m are labelled 59 and 63 but both listed as 60 in.
    addComponent(QStringLiteral("Decks"),
                 QStringLiteral("Square Deck at %1 in.").arg(qRound(h / 0.0254 / 6) * 6));
    if (!roof)
        return;

    const float o = 0.18f;
    const float x0 = t.centre.x() - t.half - o, x1 = t.centre.x() + t.half + o;
    const float z0 = t.centre.z() - t.half - o, z1 = t.centre.z() + t.half + o;
    // The rise follows the roof's width. A School roof is 1.2 + 0.36 = 1.56 m wide and rises
    // between about 0.70 and 1.09 m.
    const float rh = (t.half * 2 + 2 * o) * uniform(rng, 0.45f, 0.7f);
    const int style = int(rng.bounded(3));
    // Eaves slab: closes the roof from below, so it reads as solid from any height.
    addBox({x0, top - 0.06f, z0}, {x1, top, z1}, _look.roofs.darker(115));
    QList<QVector3D> caster;
    // Styles 0 and 2 share the code for a ring of corners around an apex; style 1 is the peaked
    // roof in the other branch.
    if (style == 0 || style == 2) {
        const int sides = style == 0 ? 4 : 8;
        const QVector3D apex(t.centre.x(), top + rh, t.centre.z());
        const float r = (t.half + o) * (sides == 4 ? 1.0f : 1.2f);
        QList<QVector3D> ring;
        for (int i = 0; i < sides; ++i) {
            // The square ring starts at 45 degrees and is stretched by the root of 2, since
            // cos(45°) times that factor is 1. Its corners then meet those of the eaves slab.
            const float a = (sides == 4 ? Pi / 4 : 0) + i * 2 * Pi / sides;
            const float k = sides == 4 ? std::sqrt(2.0f) : 1.0f;
            ring.append(
                {t.centre.x() + std::cos(a) * r * k, top, t.centre.z() + std::sin(a) * r * k});
        }
        // The apex goes between the two ring corners to keep the triangle counter-clockwise from
        // outside, as the culling flag requires.
        for (int i = 0; i < sides; ++i)
            _polygons.append({{ring[i], apex, ring[(i + 1) % sides]}, _look.roofs, true});
        caster = ring;
        addComponent(QStringLiteral("Roofs"), sides == 4 ? QStringLiteral("Pyramid Roof")
                                                         : QStringLiteral("Octagonal Roof"));
    } else {
        // The ridge runs along x over the middle of the tower. The two slopes come first, then the
        // gable ends in a lighter shade.
        const float zm = t.centre.z();
        const QVector3D r0(x0, top + rh, zm), r1(x1, top + rh, zm);
        _polygons.append({{{x0, top, z0}, r0, r1, {x1, top, z0}}, _look.roofs, true});
        _polygons.append({{{x1, top, z1}, r1, r0, {x0, top, z1}}, _look.roofs, true});
        _polygons.append({{{x0, top, z1}, r0, {x0, top, z0}}, _look.roofs.lighter(110), true});
        _polygons.append({{{x1, top, z0}, r1, {x1, top, z1}}, _look.roofs.lighter(110), true});
        caster = {{x0, top, z0}, {x0, top, z1}, {x1, top, z1}, {x1, top, z0}};
        addComponent(QStringLiteral("Roofs"), QStringLiteral("Peaked Roof"));
    }
    _casters.append({caster, _look.roofs, true});
    // The roof faces are appended directly and so do not touch the bounds; without these two calls
    // the greatest height would stop at the eaves.
    extend({x0, top + rh, z0});
    extend({x1, top + rh, z1});
    // The plan shows the square of the eaves for all three styles, without a label.
    addPlan(PlanItem::Roof,
            QPolygonF({QPointF(x0, z0), QPointF(x1, z0), QPointF(x1, z1), QPointF(x0, z1)}),
            QString());
}

// Spans from the edge of a to the facing edge of b; side is the side of a that looks at b. The
// deck heights may differ, in which case planks and rails follow the slope.
void PlaygroundModel::buildBridge(const Tower &a, int side, const Tower &b, QRandomGenerator &rng)
{
    const QVector3D d = SideDirections[side];
    const QVector3D t = along(side);
    const QVector3D start = a.centre + d * a.half + QVector3D(0, a.deckHeight, 0);
    const QVector3D end = b.centre - d * b.half + QVector3D(0, b.deckHeight, 0);
    const float w = a.half - 0.08f;
    const int style = int(rng.bounded(3));
    const float length = (end - start).length();
    // One plank for each 0.22 m, and at least three. Between level School decks 1.8 / 0.22 gives
    // 8.
    const int planks = std::max(3, int(length / 0.22f));
    for (int i = 0; i < planks; ++i) {
        // Each plank fills the middle 76 percent of its share of the length, which leaves a
        // visible gap to the next one.
        const float u0 = (i + 0.12f) / planks, u1 = (i + 0.88f) / planks;
        // The wiggle bridge staggers its planks sideways.
        const QVector3D shift = style == 2 ? t * (0.12f * ((i % 2) ? 1 : -1)) : QVector3D();
        const QVector3D p0 = start + (end - start) * u0 + shift;
        const QVector3D p1 = start + (end - start) * u1 + shift;
        addQuad(p0 - t * w, p1 - t * w, p1 + t * w, p0 + t * w,
                style == 1 ? _look.panels : QColor(120, 92, 64));
    }
    const QVector3D rail(0, 0.85f, 0);
    for (int s : {-1, 1}) {
        const QVector3D e = t * (s * (w + 0.04f));
        _lines.append({start + e + rail, end + e + rail, _look.posts, 0.05f});
        const int drops = std::max(2, int(length / 0.3f));
        // The loop includes the last index, so there is a vertical at both ends and one more
        // vertical than there are intervals.
        for (int i = 0; i <= drops; ++i) {
            const QVector3D p = start + (end - start) * (float(i) / drops) + e;
            _lines.append({p, p + rail, style == 1 ? RopeColour : ChainColour, 0.018f});
        }
        if (style == 1) {
            // Net bridge: a diagonal rope mesh between the rails.
            for (int i = 0; i < drops; ++i) {
                const QVector3D p = start + (end - start) * (float(i) / drops) + e;
                const QVector3D q = start + (end - start) * (float(i + 1) / drops) + e;
                _lines.append({p, q + rail, RopeColour, 0.014f});
                _lines.append({q, p + rail, RopeColour, 0.014f});
            }
        }
    }
    // Indexed by style, so the order must match the tests above: 1 has the rope mesh and 2 the
    // staggered planks.
    static const char *names[] = {"Chain Rail Bridge", "Net Bridge", "Wiggle Bridge"};
    addComponent(QStringLiteral("Bridges"), QString::fromLatin1(names[style]));
    addPlan(
        PlanItem::Bridge,
        QPolygonF({flat(start - t * w), flat(end - t * w), flat(end + t * w), flat(start + t * w)}),
        QString::fromLatin1(names[style]));
}

// Works in two passes over the free sides. The first places slides and sets aside the sides it
// does not use; the second gives those a climber or, failing that, a panel, so that no deck side
// stays open.
void PlaygroundModel::buildAttachments(QRandomGenerator &rng)
{
    // Every free deck side gets something: slides first (each structure has at least
    // one), then climbers to get up, then panels and barriers.
    struct Side
    {
        int tower;
        int side;
    };
    QList<Side> free;
    for (int i = 0; i < _towers.size(); ++i) {
        for (int s = 0; s < 4; ++s) {
            if (!_towers[i].used[s])
                free.append({i, s});
        }
    }
    // Shuffles by hand with the shared generator. The way std::shuffle uses its generator is left
    // to the library, so it could give another structure for the same seed elsewhere.
    for (qsizetype i = free.size() - 1; i > 0; --i)
        std::swap(free[i], free[qsizetype(rng.bounded(quint32(i + 1)))]);
    // The tallest decks carry the slides.
    std::stable_sort(free.begin(), free.end(), [this](const Side &a, const Side &b) {
        // Sides of equally high decks keep their shuffled order because the sort is stable.
        return _towers[a.tower].deckHeight > _towers[b.tower].deckHeight;
    });

    // An upper limit: one slide for Infant, up to two for PreSchool and up to three for School. A
    // side whose path is blocked is passed over and the next one tried.
    const int wantSlides = _look.age == PlayAge::Infant
                               ? 1
                               : 1 + int(rng.bounded(_look.age == PlayAge::School ? 3 : 2));
    int slides = 0, climbers = 0;
    QList<Side> rest;
    for (const Side &s : free) {
        Tower &t = _towers[s.tower];
        const QVector3D d = SideDirections[s.side];
        const QVector3D edge = t.centre + d * t.half;
        if (slides < wantSlides) {
            // Has to agree with the reach in buildStraightSlide, or the path tested is not the one
            // built. A deck at 2.0 m gives 4.6 m.
            const float reach = t.deckHeight * 1.9f + 0.8f;
            const bool spiral =
                _look.age == PlayAge::School && t.deckHeight >= 1.8f && chance(rng, 0.35);
            // The spiral needs less room: its centre is 0.85 m from the deck and its outer radius
            // 0.9 m, so it ends at 1.75 m, inside the 2.2 m tested.
            const QVector3D far = edge + d * (spiral ? 2.2f : reach);
            if (pathClear(edge, far, &t)) {
                if (spiral) {
                    buildSpiralSlide(t, s.side);
                } else {
                    // Tube and wave exclude each other; a tube also skips the draw for the wave.
                    const bool tube = _look.age == PlayAge::School && chance(rng, 0.3);
                    buildStraightSlide(t, s.side, !tube && chance(rng, 0.6), tube);
                }
                t.used[s.side] = true;
                ++slides;
                continue;
            }
        }
        rest.append(s);
    }
    for (const Side &s : rest) {
        Tower &t = _towers[s.tower];
        const QVector3D d = SideDirections[s.side];
        const QVector3D edge = t.centre + d * t.half;
        // The 0.6 is the slope of the net climber, which reaches furthest out of the three kinds,
        // plus 0.8 m to step off. A deck at 1.5 m needs 1.7 m clear.
        if (climbers < 2 && pathClear(edge, edge + d * (t.deckHeight * 0.6f + 0.8f), &t)) {
            // Infant structures get the ladder without a draw.
            const int kind = _look.age == PlayAge::Infant ? 2 : int(rng.bounded(3));
            if (kind == 0)
                buildClimbingWall(t, s.side, rng);
            else if (kind == 1)
                buildNetClimber(t, s.side);
            else
                buildLadder(t, s.side);
            t.used[s.side] = true;
            ++climbers;
            continue;
        }
        // A panel stays within the deck's edge, so it needs no clear path and can take any side
        // that is left.
        buildPanel(t, s.side, rng);
        t.used[s.side] = true;
    }
}

// Sweeps a cross-section along a curve in 16 steps, either an open trough with side walls or a
// closed tube, and collects the plan outline on the way.
void PlaygroundModel::buildStraightSlide(const Tower &t, int side, bool wave, bool tube)
{
    const QVector3D d = SideDirections[side];
    const QVector3D across = along(side);
    const QVector3D edge = t.centre + d * t.half;
    const float h = t.deckHeight;
    const float reach = h * 1.9f + 0.8f;
    const float w = _look.age == PlayAge::School ? 0.28f : 0.24f;
    const float wall = tube ? 0.0f : 0.2f;
    const int n = 16;
    // Point on the slide's centre line for u from 0 at the deck to 1 at the exit. The drop ends at
    // u = 0.82 and the rest is a level run-out at 0.28 m. From a 2.0 m deck the middle of the
    // drop, u = 0.41, lies at 1.14 m.
    auto centreAt = [&](float u) {
        float y = 0.28f + (h - 0.28f) * (1 - smoothStep(0.0f, 0.82f, u));
        // Three half waves that are zero at the deck and at u = 0.82, so the curve joins both
        // without a step. The factor 1 - u flattens them on the way down; the first crest adds
        // about 0.10 m.
        if (wave && u < 0.82f)
            y += 0.12f * std::sin(u * 3 * Pi / 0.82f) * (1 - u);
        return edge + d * (reach * u) + QVector3D(0, y, 0);
    };
    QPolygonF left, right;
    for (int i = 0; i < n; ++i) {
        const QVector3D a = centreAt(float(i) / n), b = centreAt(float(i + 1) / n);
        if (tube) {
            // An octagonal tube around the slide's path.
            const float r = 0.36f;
            for (int k = 0; k < 8; ++k) {
                const float a0 = k * Pi / 4, a1 = (k + 1) * Pi / 4;
                // Raised by r - 0.05, so the path runs just above the floor of the tube instead of
                // through its middle.
                const QVector3D o0 =
                    across * (std::cos(a0) * r) + QVector3D(0, std::sin(a0) * r + r - 0.05f, 0);
                const QVector3D o1 =
                    across * (std::cos(a1) * r) + QVector3D(0, std::sin(a1) * r + r - 0.05f, 0);
                addQuad(a + o0, b + o0, b + o1, a + o1, _look.slides);
            }
        } else {
            addQuad(a - across * w, b - across * w, b + across * w, a + across * w, _look.slides);
            for (int s : {-1, 1}) {
                const QVector3D e = across * (s * w);
                addQuad(a + e, b + e, b + e + QVector3D(0, wall, 0), a + e + QVector3D(0, wall, 0),
                        _look.slides.darker(108));
            }
        }
        // One edge is appended and the other prepended, so that left + right runs down one side
        // and back up the other as a single loop. Each step adds its upper point; the exit is
        // added after the loop.
        left.append(flat(a - across * (w + 0.05f)));
        right.prepend(flat(a + across * (w + 0.05f)));
    }
    // Support leg under the run-out.
    const QVector3D foot = centreAt(0.9f);
    // The box starts at the ground and stops 2 cm below the bed, 0.26 m up, so it does not poke
    // through.
    addBox(foot - QVector3D(0.04f, foot.y(), 0.04f), foot + QVector3D(0.04f, -0.02f, 0.04f),
           _look.posts);
    left.append(flat(centreAt(1) - across * (w + 0.05f)));
    right.prepend(flat(centreAt(1) + across * (w + 0.05f)));
    // The wave is tested before the age, so an Infant slide with a wave is listed as a Double Wave
    // Slide.
    const QString name =
        tube ? QStringLiteral("Tube Slide")
             : (wave ? QStringLiteral("Double Wave Slide")
                     : (_look.age == PlayAge::Infant ? QStringLiteral("Toddler Slide")
                                                     : QStringLiteral("Straight Slide")));
    addComponent(QStringLiteral("Slides"), name);
    addPlan(PlanItem::Slide, left + right, name);
}

// Winds a trough around a post beside the deck. Only the outer edge gets a wall.
void PlaygroundModel::buildSpiralSlide(const Tower &t, int side)
{
    const QVector3D d = SideDirections[side];
    const QVector3D centre = t.centre + d * (t.half + 0.85f);
    const float h = t.deckHeight;
    const float r = 0.62f, w = 0.28f;
    // Angle from the spiral's centre back to the tower, so that the top of the slide meets the
    // deck.
    const float start = std::atan2(-d.z(), -d.x());
    const int n = 30;
    auto at = [&](float u, float radius) {
        // One and a quarter turns in 30 steps of 15 degrees, which leaves the exit a quarter turn
        // away from the deck. The height falls evenly, from 2.0 m through 1.15 m halfway to 0.3 m.
        const float a = start + u * 1.25f * 2 * Pi;
        const float y = 0.3f + (h - 0.3f) * (1 - u);
        return QVector3D(centre.x() + std::cos(a) * radius, y, centre.z() + std::sin(a) * radius);
    };
    for (int i = 0; i < n; ++i) {
        const float u0 = float(i) / n, u1 = float(i + 1) / n;
        addQuad(at(u0, r - w), at(u1, r - w), at(u1, r + w), at(u0, r + w), _look.slides);
        const QVector3D up(0, 0.24f, 0);
        addQuad(at(u0, r + w), at(u1, r + w), at(u1, r + w) + up, at(u0, r + w) + up,
                _look.slides.darker(110));
    }
    addBox(centre - QVector3D(0.07f, 0, 0.07f), centre + QVector3D(0.07f, h + 0.3f, 0.07f),
           _look.posts);
    QPolygonF ring;
    for (int i = 0; i < 24; ++i) {
        const float a = i * 2 * Pi / 24;
        ring.append(QPointF(centre.x() + std::cos(a) * (r + w + 0.05f),
                            centre.z() + std::sin(a) * (r + w + 0.05f)));
    }
    addComponent(QStringLiteral("Slides"), QStringLiteral("Spiral Slide"));
    addPlan(PlanItem::Slide, ring, QStringLiteral("Spiral Slide"));
}

// A leaning board with random holds. Its foot stands out by 0.4 of the deck height, 0.8 m for a
// deck at 2.0 m.
void PlaygroundModel::buildClimbingWall(const Tower &t, int side, QRandomGenerator &rng)
{
    const QVector3D d = SideDirections[side];
    const QVector3D across = along(side);
    const QVector3D top = t.centre + d * t.half + QVector3D(0, t.deckHeight, 0);
    const QVector3D base = t.centre + d * (t.half + t.deckHeight * 0.4f);
    const float w = t.half - 0.1f;
    addQuad(base - across * w, top - across * w, top + across * w, base + across * w, _look.panels);
    // Perpendicular to the board: it runs 0.4 h inwards while rising h, and the dot product with
    // this vector cancels to zero. The holds are moved 3 cm along it so that they lie in front of
    // the board.
    const QVector3D normal = (d * t.deckHeight + QVector3D(0, t.deckHeight * 0.4f, 0)).normalized();
    const int holds = 9 + int(rng.bounded(5));
    for (int i = 0; i < holds; ++i) {
        // Separate variables fix the order of the two draws, which the arguments of a single call
        // would not. u also turns the hexagon further down, so the holds do not all point the same
        // way.
        const float u = uniform(rng, 0.1f, 0.9f), v = uniform(rng, -0.8f, 0.8f);
        const QVector3D c = base + (top - base) * u + across * (v * w) + normal * 0.03f;
        const QVector3D up = (top - base).normalized();
        const float s = uniform(rng, 0.05f, 0.09f);
        QList<QVector3D> hex;
        for (int k = 0; k < 6; ++k) {
            const float a = k * Pi / 3 + u;
            hex.append(c + across * (std::cos(a) * s) + up * (std::sin(a) * s));
        }
        _polygons.append({hex, HoldColours[rng.bounded(6)], false});
    }
    for (int s : {-1, 1})
        _lines.append({base + across * (s * (w + 0.03f)), top + across * (s * (w + 0.03f)),
                       _look.posts, 0.06f});
    addComponent(QStringLiteral("Climbers"), QStringLiteral("Rock Climbing Wall"));
    addPlan(PlanItem::Climber,
            QPolygonF({flat(base - across * w), flat(top - across * w), flat(top + across * w),
                       flat(base + across * w)}),
            QStringLiteral("Climbing Wall"));
}

// A sloping net between two poles that continue 0.5 m above the deck, where a crossbar joins them.
void PlaygroundModel::buildNetClimber(const Tower &t, int side)
{
    const QVector3D d = SideDirections[side];
    const QVector3D across = along(side);
    const QVector3D top = t.centre + d * t.half + QVector3D(0, t.deckHeight, 0);
    const QVector3D base = t.centre + d * (t.half + t.deckHeight * 0.6f);
    const float w = t.half - 0.05f;
    for (int s : {-1, 1}) {
        const QVector3D e = across * (s * w);
        _lines.append({base + e, top + e + QVector3D(0, 0.5f, 0), _look.posts, 0.07f});
    }
    const int columns = 6, rows = 7;
    for (int i = 0; i < columns; ++i) {
        // Dividing by columns - 1 puts the first and last ropes on the poles. The product with w
        // is a float, so no fraction is lost.
        const QVector3D e = across * (-w + 2 * w * i / (columns - 1));
        _lines.append({base + e, top + e, RopeColour, 0.025f});
    }
    // Leaves out both ends, where the net meets the ground and the deck.
    for (int j = 1; j < rows; ++j) {
        const QVector3D p = base + (top - base) * (float(j) / rows);
        _lines.append({p - across * w, p + across * w, RopeColour, 0.025f});
    }
    _lines.append({top - across * w + QVector3D(0, 0.5f, 0),
                   top + across * w + QVector3D(0, 0.5f, 0), _look.posts, 0.06f});
    addComponent(QStringLiteral("Climbers"), QStringLiteral("Rope Net Climber"));
    addPlan(PlanItem::Climber,
            QPolygonF({flat(base - across * w), flat(top - across * w), flat(top + across * w),
                       flat(base + across * w)}),
            QStringLiteral("Net Climber"));
}

// Its width is fixed rather than taken from the deck, and its rails run 0.6 m past the deck as
// handholds.
void PlaygroundModel::buildLadder(const Tower &t, int side)
{
    const QVector3D d = SideDirections[side];
    const QVector3D across = along(side);
    const QVector3D top = t.centre + d * t.half + QVector3D(0, t.deckHeight, 0);
    const QVector3D base = t.centre + d * (t.half + t.deckHeight * 0.3f);
    const float w = 0.28f;
    for (int s : {-1, 1})
        _lines.append({base + across * (s * w), top + across * (s * w) + QVector3D(0, 0.6f, 0),
                       _look.posts, 0.055f});
    // One rung per 0.25 m, at least two, spread evenly between ground and deck with none at either
    // end. A deck at 1.5 m has 6 rungs, each about 0.21 m higher than the last.
    const int rungs = std::max(2, int(t.deckHeight / 0.25f));
    for (int i = 1; i <= rungs; ++i) {
        const QVector3D p = base + (top - base) * (float(i) / (rungs + 1));
        _lines.append({p - across * w, p + across * w, _look.panels, 0.04f});
    }
    const QString name = _look.age == PlayAge::Infant ? QStringLiteral("Step Ladder")
                                                      : QStringLiteral("Vertical Ladder");
    addComponent(QStringLiteral("Climbers"), name);
    addPlan(PlanItem::Climber,
            QPolygonF({flat(base - across * w), flat(top - across * w), flat(top + across * w),
                       flat(base + across * w)}),
            name);
}

void PlaygroundModel::buildPanel(const Tower &t, int side, QRandomGenerator &rng)
{
    const QVector3D d = SideDirections[side];
    const QVector3D across = along(side);
    const QVector3D mid = t.centre + d * (t.half - 0.02f) + QVector3D(0, t.deckHeight, 0);
    // The posts take 0.12 m at each corner, so the panel fits exactly between their inner faces.
    const float w = t.half - 0.12f;
    const QVector3D lo(0, 0.08f, 0), hi(0, 0.9f, 0);
    // A barrier returns early and so appears in neither the parts list nor the plan.
    if (chance(rng, 0.35)) {
        // Barrier: a top rail with vertical bars.
        _lines.append({mid - across * w + hi, mid + across * w + hi, _look.posts, 0.05f});
        for (int i = 0; i <= 8; ++i) {
            const QVector3D p = mid + across * (-w + 2 * w * i / 8);
            _lines.append({p + lo, p + hi, _look.posts, 0.025f});
        }
        return;
    }
    addQuad(mid - across * w + lo, mid + across * w + lo, mid + across * w + hi,
            mid - across * w + hi, _look.panels);
    // Lifts the figures 1.5 cm off the panel. In the same plane the two surfaces would have no
    // clear front and back.
    const QVector3D out = d * 0.015f;
    const QVector3D c = mid + QVector3D(0, 0.5f, 0) + out;
    const int kind = int(rng.bounded(3));
    // If slides and panels share a colour the figure would vanish into the panel, so an off-white
    // is used.
    const QColor accent = _look.slides == _look.panels ? QColor(250, 250, 245) : _look.slides;
    if (kind == 0) {
        // Steering wheel.
        QList<QVector3D> ring;
        for (int k = 0; k < 14; ++k) {
            const float a = k * 2 * Pi / 14;
            ring.append(c + across * (std::cos(a) * 0.24f) + QVector3D(0, std::sin(a) * 0.24f, 0));
        }
        _polygons.append({ring, accent, false});
        // The spokes lie a second offset further out, in front of the filled wheel.
        for (int k = 0; k < 3; ++k) {
            const float a = k * 2 * Pi / 3;
            _lines.append(
                {c + out,
                 c + out + across * (std::cos(a) * 0.22f) + QVector3D(0, std::sin(a) * 0.22f, 0),
                 QColor(40, 40, 40), 0.03f});
        }
        addComponent(QStringLiteral("Activity Panels"), QStringLiteral("Steering Wheel Panel"));
    } else if (kind == 1) {
        // Nine tiles of 0.12 m at a pitch of 0.16 m. The corners and the middle have an even i + j
        // and are off-white; the four between them take the accent.
        for (int i = -1; i <= 1; ++i) {
            for (int j = -1; j <= 1; ++j) {
                const QVector3D p = c + across * (i * 0.16f) + QVector3D(0, j * 0.16f, 0);
                const QVector3D a(0, 0.06f, 0);
                const QVector3D b = across * 0.06f;
                _polygons.append({{p - a - b, p - a + b, p + a + b, p + a - b},
                                  ((i + j) & 1) ? accent : QColor(250, 250, 245),
                                  false});
            }
        }
        addComponent(QStringLiteral("Activity Panels"), QStringLiteral("Tic-Tac-Toe Panel"));
    } else {
        QList<QVector3D> window;
        for (int k = 0; k < 10; ++k) {
            const float a = k * 2 * Pi / 10;
            window.append(c + across * (std::cos(a) * 0.3f) + QVector3D(0, std::sin(a) * 0.2f, 0));
        }
        _polygons.append({window, QColor(170, 210, 235), false});
        addComponent(QStringLiteral("Activity Panels"), QStringLiteral("Bubble Window Panel"));
    }
    // Two points only: seen from above a panel is a line, not an area.
    addPlan(PlanItem::Panel, QPolygonF({flat(mid - across * w), flat(mid + across * w)}),
            QString());
}

// Stands apart from the towers, so it runs after everything attached to them has widened the
// footprint. Infant returns before any draw.
void PlaygroundModel::buildSwings(QRandomGenerator &rng)
{
    if (_look.age == PlayAge::Infant || !chance(rng, 0.7))
        return;
    // A copy, as the calls below change _footprint. Its bottom is the largest z, so a front swing
    // stands 3.4 m beyond that edge and the other one 3.4 m before the smallest z.
    const QRectF f = _footprint;
    const bool front = chance(rng, 0.5);
    const float z = float(front ? f.bottom() + 3.4 : f.top() - 3.4);
    const float x = float(f.center().x() + uniform(rng, -1.0f, 1.0f));
    const int bays = 1 + int(rng.bounded(2));
    const float span = bays * 2.4f;
    const float height = _look.age == PlayAge::School ? 2.4f : 2.0f;
    const float x0 = x - span / 2, x1 = x + span / 2;
    for (float ex : {x0, x1}) {
        for (float dz : {-0.9f, 0.9f})
            _lines.append({{ex, 0, z + dz}, {ex, height, z}, _look.posts, 0.09f});
    }
    // Inner frames between bays; with a single bay the loop does not run.
    for (int bay = 1; bay < bays; ++bay) {
        const float ex = x0 + bay * 2.4f;
        for (float dz : {-0.9f, 0.9f})
            _lines.append({{ex, 0, z + dz}, {ex, height, z}, _look.posts, 0.09f});
    }
    _lines.append({{x0, height, z}, {x1, height, z}, _look.posts, 0.1f});
    const bool toddler = _look.age == PlayAge::PreSchool && chance(rng, 0.6);
    for (int bay = 0; bay < bays; ++bay) {
        // Two seats per bay, 1.2 m apart and 0.6 m from the frames, so the spacing stays even
        // across bays of 2.4 m.
        for (float off : {0.6f, 1.8f}) {
            const float sx = x0 + bay * 2.4f + off;
            const float seat = toddler ? 0.55f : 0.45f;
            for (float dx : {-0.2f, 0.2f})
                _lines.append({{sx + dx, height, z}, {sx + dx, seat, z}, ChainColour, 0.015f});
            if (toddler)
                addBox({sx - 0.2f, seat - 0.2f, z - 0.16f}, {sx + 0.2f, seat, z + 0.16f},
                       _look.slides);
            else
                addBox({sx - 0.24f, seat - 0.03f, z - 0.09f}, {sx + 0.24f, seat, z + 0.09f},
                       QColor(35, 35, 35));
        }
    }
    // The frame consists of lines, which do not count towards the bounds. These corners add the
    // beam's height and the spread of the legs, so that the surfacing reaches under the whole
    // swing.
    extend({x0 - 0.2f, height, z - 1.0f});
    extend({x1 + 0.2f, height, z + 1.0f});
    const QString name = toddler ? QStringLiteral("Tot Bucket Swing (%1 bay)").arg(bays)
                                 : QStringLiteral("Belt Swing (%1 bay)").arg(bays);
    addComponent(QStringLiteral("Swings"), name);
    addPlan(PlanItem::Swing,
            QPolygonF({QPointF(x0, z - 0.9), QPointF(x1, z - 0.9), QPointF(x1, z + 0.9),
                       QPointF(x0, z + 0.9)}),
            name);
}

// School structures get these in 40 percent of cases, the younger ages always. The first item is a
// spring rider except for School; the others are discs.
void PlaygroundModel::buildFreestanding(QRandomGenerator &rng)
{
    if (_look.age == PlayAge::School && !chance(rng, 0.4))
        return;
    const QRectF f = _footprint;
    const int count = 1 + int(rng.bounded(2));
    for (int i = 0; i < count; ++i) {
        // Measured from the copied footprint, so the second item stands 1.6 m past the first
        // whatever the first has added to the bounds.
        const float x = float(f.right() + 1.8 + i * 1.6);
        const float z = float(f.center().y() + uniform(rng, -1.5f, 1.5f));
        if (i == 0 && _look.age != PlayAge::School) {
            // Spring rider: a coil and a rounded body.
            for (int k = 0; k < 6; ++k) {
                // Six slanting strokes of 0.07 m rise stand for the coil and end at 0.42 m, where
                // the body begins.
                const float y0 = k * 0.07f, y1 = (k + 1) * 0.07f;
                _lines.append({{x - 0.08f, y0, z}, {x + 0.08f, y1, z}, ChainColour, 0.03f});
            }
            addBox({x - 0.35f, 0.42f, z - 0.14f}, {x + 0.35f, 0.62f, z + 0.14f}, _look.slides);
            addBox({x + 0.22f, 0.62f, z - 0.1f}, {x + 0.42f, 0.85f, z + 0.1f},
                   _look.slides.lighter(115));
            addComponent(QStringLiteral("Freestanding"), QStringLiteral("Spring Rider"));
            addPlan(PlanItem::Freestanding, QPolygonF(QRectF(x - 0.4, z - 0.2, 0.8, 0.4)),
                    QStringLiteral("Spring Rider"));
        } else {
            QList<QVector3D> disc;
            for (int k = 0; k < 16; ++k) {
                const float a = k * 2 * Pi / 16;
                disc.append({x + std::cos(a) * 0.45f, 0.32f, z + std::sin(a) * 0.45f});
            }
            _polygons.append({disc, _look.panels, false});
            addBox({x - 0.04f, 0, z - 0.04f}, {x + 0.04f, 0.9f, z + 0.04f}, _look.posts);
            addBox({x - 0.2f, 0.9f, z - 0.03f}, {x + 0.2f, 0.95f, z + 0.03f}, _look.posts);
            addComponent(QStringLiteral("Freestanding"), QStringLiteral("Spinning Disc"));
            addPlan(PlanItem::Freestanding, QPolygonF(QRectF(x - 0.45, z - 0.45, 0.9, 0.9)),
                    QStringLiteral("Spinner"));
        }
    }
}

// Must follow every step that widens the footprint, as the pad is that rectangle plus 1.8 m on
// each side. The ground patches do not widen it in turn.
void PlaygroundModel::buildSurfacing(QRandomGenerator &rng)
{
    const QRectF f = _footprint.adjusted(-1.8, -1.8, 1.8, 1.8);
    const QPointF c = f.center();
    const float ax = float(f.width() / 2), az = float(f.height() / 2);
    const float phase = uniform(rng, 0, 2 * Pi);
    const int n = 56;
    QList<QVector3D> curb, pad;
    for (int i = 0; i < n; ++i) {
        const float a = i * 2 * Pi / n;
        const float ca = std::cos(a), sa = std::sin(a);
        // A rounded rectangle (super-ellipse) with a gentle wobble, as a poured edge.
        const float p = 4.0f;
        // Scales the direction onto the curve. It is 1 along the axes; at 45 degrees it is about
        // 1.19, which puts the edge at 0.84 of each half width where an ellipse would have 0.71.
        const float k = std::pow(std::pow(std::fabs(ca), p) + std::pow(std::fabs(sa), p), -1 / p);
        // A whole number of waves per turn makes the outline close without a step. The radius
        // varies by 3.5 percent either way.
        const float wobble = 1 + 0.035f * std::sin(3 * a + phase);
        const float ex = ca * k * ax * wobble, ez = sa * k * az * wobble;
        pad.append({float(c.x()) + ex, 0.0f, float(c.y()) + ez});
        const float grow = 0.28f;
        curb.append({float(c.x()) + ex + ca * grow, 0.0f, float(c.y()) + ez + sa * grow});
        _surfacingOutline.append(QPointF(c.x() + ex, c.y() + ez));
    }
    // Curb, pad and swirls all lie at y = 0, so their order in the list is what tells which is on
    // top.
    _ground.append({curb, _look.woodChips ? QColor(112, 96, 74) : QColor(196, 190, 176), false});
    _ground.append({pad, _look.surfacing, false});
    // Wood chips skip these draws, so the same seed gives other trees with and without them.
    if (!_look.woodChips) {
        // Poured-in-place surfacing often carries swirls of a second colour.
        const int blobs = 2 + int(rng.bounded(2));
        for (int b = 0; b < blobs; ++b) {
            const float bx = float(c.x()) + uniform(rng, -0.6f, 0.6f) * ax;
            const float bz = float(c.y()) + uniform(rng, -0.6f, 0.6f) * az;
            const float r = uniform(rng, 0.7f, 1.4f);
            QList<QVector3D> blob;
            for (int i = 0; i < 20; ++i) {
                const float a = i * 2 * Pi / 20;
                // The index b shifts the bulge, so that the swirls differ in shape as well as in
                // size.
                const float rr = r * (1 + 0.18f * std::sin(2 * a + b));
                blob.append({bx + std::cos(a) * rr * 1.3f, 0.0f, bz + std::sin(a) * rr});
            }
            _ground.append({blob, _look.surfacingAccent, false});
        }
    }
}

// Runs last, so changing its draws leaves the structure as it is. Trees do not widen the footprint
// and therefore do not move centre().
void PlaygroundModel::buildTrees(QRandomGenerator &rng)
{
    const QPointF c = _footprint.center();
    const float reach = float(std::max(_footprint.width(), _footprint.height()) / 2);
    const int count = 7 + int(rng.bounded(5));
    for (int i = 0; i < count; ++i) {
        const float a = uniform(rng, 0, 2 * Pi);
        // Counts from half the longer side of the footprint, so each trunk stands 5 to 12 m beyond
        // that radius.
        const float r = reach + uniform(rng, 5.0f, 12.0f);
        SceneTree t;
        t.base = {float(c.x()) + std::cos(a) * r, 0, float(c.y()) + std::sin(a) * r};
        t.height = uniform(rng, 5.0f, 9.0f);
        t.radius = t.height * uniform(rng, 0.28f, 0.4f);
        const int g = int(rng.bounded(3));
        t.foliage =
            g == 0 ? QColor(58, 110, 52) : (g == 1 ? QColor(82, 128, 60) : QColor(46, 92, 60));
        _trees.append(t);
    }
}
