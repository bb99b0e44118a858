#pragma once

#include <QRectF>

class QGraphicsItem;

// How big an item is as its parent sees it: its own rectangle united with its
// children's, through its transform and scale. An item that clips its children counts
// only its own rectangle. Hidden children count too, so hiding an item never changes
// the size of its container.
namespace DisplayGeometry {
QRectF displayedRect(const QGraphicsItem *item);
qreal displayedHeight(const QGraphicsItem *item);
// The item's rectangle and its children's in its own coordinates.
QRectF localBounds(const QGraphicsItem *item);
// The item's own horizontal scale (its scale times its transform's).
qreal horizontalScale(const QGraphicsItem *item);
} // namespace DisplayGeometry
