#pragma once

#include <QImage>
#include <QSize>
#include <QtGlobal>

class PlaygroundModel;
class QPainter;

// Where the photographer stands: around the structure's centre at an azimuth
// (radians), a distance and an eye height (metres); zoom scales the focal length.
struct SceneView
{
    float azimuth = 0.6f;
    float distance = 14;
    float eyeHeight = 1.7f;
    float targetHeight = 0.8f;
    float zoom = 1.0f;
    float lateral = 0; // metres the view is shifted sideways from the centre
    bool grain = true; // lawn and surfacing texture; videos leave it out, it costs bits
};

// Draws a playground as a photograph: sky with sun and clouds, a tree line, lawn,
// the surfacing patch with shadows, the equipment in painter's order with simple
// sun shading, trees, and a light lens vignette. Safe to call from several threads
// at once; the same model and view always give the same picture.
class SceneRenderer
{
public:
    static QImage render(const PlaygroundModel &model, const SceneView &view, const QSize &size);
    static void render(QPainter &painter, const PlaygroundModel &model, const SceneView &view,
                       const QSize &size);

    // The standard viewpoints of a design: 0 is the hero view (case-study background),
    // 1 the tile view, and higher numbers vary around the structure; the same index and
    // seed always give the same view.
    static SceneView viewpoint(const PlaygroundModel &model, int index, quint32 seed);
    // A distance at which the whole structure fits the frame at the given zoom.
    static float fitDistance(const PlaygroundModel &model, float zoom);
};
