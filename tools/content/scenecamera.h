#pragma once

#include <QPointF>
#include <QSizeF>
#include <QVector3D>

// A pin-hole camera over the playground's ground plane (metres, y up). Projects world
// points to image pixels; points closer than the near plane are reported as hidden.
class SceneCamera
{
public:
    SceneCamera(const QVector3D &eye, const QVector3D &target, qreal focal, const QSizeF &image);

    // Distance along the view direction; below nearPlane() the point is behind the eye.
    float depth(const QVector3D &p) const;
    QPointF project(const QVector3D &p) const;
    // The image row of the horizon (the vanishing line of the ground plane).
    qreal horizonY() const;
    // Pixels per metre at the given depth.
    qreal scaleAt(float depth) const { return _focal / qMax(depth, nearPlane()); }
    QVector3D eye() const { return _eye; }
    QVector3D forward() const { return _forward; }
    QVector3D right() const { return _right; }
    static float nearPlane() { return 0.5f; }

private:
    QVector3D _eye;
    QVector3D _forward;
    QVector3D _right;
    QVector3D _up;
    qreal _focal;
    QPointF _centre;
};
