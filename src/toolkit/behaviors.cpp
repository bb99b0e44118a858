/*
 * Turns on bitmap caching for an item, then recurses through its present children.
 */
#include "toolkit/behaviors.h"

void Behaviors::cacheItem(QGraphicsItem *item)
{
    if (!item)
        return;
    item->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    const auto children = item->childItems();
    for (QGraphicsItem *child : children)
        cacheItem(child);
}
