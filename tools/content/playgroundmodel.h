#pragma once

#include "playgroundlook.h"

#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVector3D>

class QRandomGenerator;

// A flat polygon in world space. Solid polygons belong to closed boxes and are culled
// when they face away from the camera; open ones (slide beds, panels) show both sides.
struct ScenePolygon
{
    QList<QVector3D> points;
    QColor colour;
    bool solid = false;
};

// A rope, chain, rail or beam: a straight stroke whose width is given in metres.
struct SceneLine
{
    QVector3D a;
    QVector3D b;
    QColor colour;
    float width = 0.03f;
};

struct SceneTree
{
    QVector3D base;
    float height = 6;
    float radius = 2;
    QColor foliage;
};

struct PlayComponent
{
    QString type;
    QString name;
};

// One item of the top-view plan: an outline on the ground (x, z in metres).
struct PlanItem
{
    enum Kind { Deck, Roof, Slide, Climber, Bridge, Swing, Freestanding, Panel };
    Kind kind = Deck;
    QPolygonF outline;
    QString label;
};

// The equipment of one playground built from its look: towers with decks and roofs,
// bridges, slides, climbers, panels, swings and freestanding pieces on a patch of
// safety surfacing, with trees around. It is geometry only; SceneRenderer draws it
// and DrawingWriter turns it into plans. Deterministic for the look's seed.
class PlaygroundModel
{
public:
    explicit PlaygroundModel(const PlaygroundLook &look);

    const PlaygroundLook &look() const { return _look; }
    // Surfacing and curbs, drawn first in order.
    const QList<ScenePolygon> &ground() const { return _ground; }
    const QList<ScenePolygon> &polygons() const { return _polygons; }
    const QList<SceneLine> &lines() const { return _lines; }
    const QList<SceneTree> &trees() const { return _trees; }
    // Decks and roofs: what throws a shadow on the ground.
    const QList<ScenePolygon> &shadowCasters() const { return _casters; }
    const QList<PlanItem> &plan() const { return _plan; }
    // Play components in the order they were built; the catalogue lists them.
    const QList<PlayComponent> &components() const { return _components; }

    // Bounds of the equipment on the ground (x, z).
    QRectF footprint() const { return _footprint; }
    QVector3D centre() const;
    float tallest() const { return _tallest; }
    // Height of the highest deck: the structure's fall height.
    float highestDeck() const;
    // The surfacing outline on the ground, for the plan's use zone.
    QPolygonF surfacingOutline() const { return _surfacingOutline; }

private:
    struct Tower
    {
        QVector3D centre; // at ground level
        float deckHeight = 1.5f;
        float half = 0.6f;
        bool used[4] = {false, false, false, false};
    };

    void buildTowers(QRandomGenerator &rng);
    void buildTower(const Tower &t, QRandomGenerator &rng, bool roof);
    void buildBridge(const Tower &a, int sideA, const Tower &b, QRandomGenerator &rng);
    void buildAttachments(QRandomGenerator &rng);
    void buildStraightSlide(const Tower &t, int side, bool wave, bool tube);
    void buildSpiralSlide(const Tower &t, int side);
    void buildClimbingWall(const Tower &t, int side, QRandomGenerator &rng);
    void buildNetClimber(const Tower &t, int side);
    void buildLadder(const Tower &t, int side);
    void buildPanel(const Tower &t, int side, QRandomGenerator &rng);
    void buildSwings(QRandomGenerator &rng);
    void buildFreestanding(QRandomGenerator &rng);
    void buildSurfacing(QRandomGenerator &rng);
    void buildTrees(QRandomGenerator &rng);

    void addBox(const QVector3D &lo, const QVector3D &hi, const QColor &colour);
    void addQuad(const QVector3D &a, const QVector3D &b, const QVector3D &c, const QVector3D &d,
                 const QColor &colour);
    void addComponent(const QString &type, const QString &name);
    void addPlan(PlanItem::Kind kind, const QPolygonF &outline, const QString &label);
    void extend(const QVector3D &p);
    bool pathClear(const QVector3D &from, const QVector3D &to, const Tower *own) const;

    PlaygroundLook _look;
    QList<Tower> _towers;
    QList<ScenePolygon> _ground;
    QList<ScenePolygon> _polygons;
    QList<ScenePolygon> _casters;
    QList<SceneLine> _lines;
    QList<SceneTree> _trees;
    QList<PlanItem> _plan;
    QList<PlayComponent> _components;
    QRectF _footprint;
    QPolygonF _surfacingOutline;
    float _tallest = 0;
    bool _bounded = false;
};
