/*
 * Measures an item together with its children and maps the result into its parent's coordinates; a
 * null item gives an empty rectangle, or a scale of 1.
 */
#include "toolkit/displaygeometry.h"

#include <QGraphicsItem>

namespace DisplayGeometry {

QRectF localBounds(const QGraphicsItem *item)
{
    if (!item)
        return {};
    if (item->flags() & QGraphicsItem::ItemClipsChildrenToShape)
        return item->boundingRect();
    return item->boundingRect() | item->childrenBoundingRect();
}

QRectF displayedRect(const QGraphicsItem *item)
{
    if (!item)
        return {};
    const QRectF local = localBounds(item);
    if (local.isNull())
        return QRectF(item->pos(), QSizeF(0, 0));
    return item->mapRectToParent(local);
}

qreal displayedHeight(const QGraphicsItem *item)
{
    return displayedRect(item).height();
}

qreal horizontalScale(const QGraphicsItem *item)
{
    if (!item)
        return 1.0;
    // m11() is the plain horizontal scale only while the transform has no rotation or shear.
    return item->scale() * item->transform().m11();
}

} // namespace DisplayGeometry
