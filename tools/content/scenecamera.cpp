/*
 * Builds a right, up and forward basis once and answers each query with dot products against it.
 * The view must not point straight up or down, where the cross product has no direction. Since
 * project() clamps small depths to the near plane, callers clip or check depth() first.
 */
#include "scenecamera.h"

#include <cmath>

SceneCamera::SceneCamera(const QVector3D &eye, const QVector3D &target, qreal focal,
                         const QSizeF &image)
    : _eye(eye), _focal(focal), _centre(image.width() / 2.0, image.height() / 2.0)
{
    _forward = (target - eye).normalized();
    _right = QVector3D::crossProduct(_forward, QVector3D(0, 1, 0)).normalized();
    _up = QVector3D::crossProduct(_right, _forward);
}

float SceneCamera::depth(const QVector3D &p) const
{
    return QVector3D::dotProduct(p - _eye, _forward);
}

QPointF SceneCamera::project(const QVector3D &p) const
{
    const QVector3D d = p - _eye;
    const float z = qMax(QVector3D::dotProduct(d, _forward), nearPlane());
    const float x = QVector3D::dotProduct(d, _right);
    const float y = QVector3D::dotProduct(d, _up);
    return {_centre.x() + _focal * x / z, _centre.y() - _focal * y / z};
}

qreal SceneCamera::horizonY() const
{
    // A horizontal direction straight ahead: where it meets the image is the horizon.
    QVector3D flat(_forward.x(), 0, _forward.z());
    flat.normalize();
    const float z = QVector3D::dotProduct(flat, _forward);
    const float y = QVector3D::dotProduct(flat, _up);
    // A nearly vertical view has no usable horizon, so a row far above the image is returned.
    if (z <= 1e-4f)
        return -1e6;
    return _centre.y() - _focal * y / z;
}
