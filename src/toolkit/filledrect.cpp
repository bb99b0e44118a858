/*
 * Draws a single-colour rectangle whose bounds, hit shape and painting all derive from the stored
 * size and corner radius.
 */
#include "toolkit/filledrect.h"

#include <QPainter>
#include <QPainterPath>

FilledRect::FilledRect(QSizeF size, QColor color, QGraphicsItem *parent)
    : QGraphicsObject(parent), _size(size), _color(color)
{}

void FilledRect::setSize(QSizeF size)
{
    if (size == _size)
        return;
    // Has to precede the new size, so that the scene can still clear the area under the old
    // bounds.
    prepareGeometryChange();
    _size = size;
}

void FilledRect::setColor(QColor color)
{
    if (color == _color)
        return;
    _color = color;
    update();
}

void FilledRect::setCornerRadius(qreal radius)
{
    // Negative radii become 0, which shape() and paint() take as square corners.
    _radius = std::max<qreal>(0, radius);
    update();
}

QRectF FilledRect::boundingRect() const
{
    return QRectF(QPointF(0, 0), _size);
}

// Follows the rounding, so a tap in a cut-off corner misses the item.
QPainterPath FilledRect::shape() const
{
    QPainterPath path;
    if (_radius > 0)
        path.addRoundedRect(boundingRect(), _radius, _radius);
    else
        path.addRect(boundingRect());
    return path;
}

void FilledRect::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(_color);
    if (_radius > 0) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->drawRoundedRect(boundingRect(), _radius, _radius);
    } else {
        painter->drawRect(boundingRect());
    }
}
