/*
 * Renders an item and its subtree by walking childItems() recursively instead of going through the
 * scene. paint() starts the walk with the painter's current transform and an opacity of 1. Each
 * level draws the children stacked behind the item, then the item, then the remaining children,
 * and hands each child its complete transform and combined opacity, so no level relies on painter
 * state left by another.
 */
#include "toolkit/itempainter.h"

#include <QGraphicsItem>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {

bool stacksBehind(const QGraphicsItem *child)
{
    const auto flags = child->flags();
    return (flags & QGraphicsItem::ItemStacksBehindParent) ||
           ((flags & QGraphicsItem::ItemNegativeZStacksBehindParent) && child->zValue() < 0);
}

void paintTree(QPainter *painter, QGraphicsItem *item, const QTransform &base, qreal opacity)
{
    const QList<QGraphicsItem *> children = item->childItems();
    const bool clips = item->flags() & QGraphicsItem::ItemClipsChildrenToShape;
    const bool propagates = !(item->flags() & QGraphicsItem::ItemDoesntPropagateOpacityToChildren);

    auto paintChildren = [&](bool behind) {
        if (children.isEmpty())
            return;
        painter->save();
        // The shape is in the item's own coordinates, so the transform must be set first. The clip
        // narrows those of the outer levels and ends with the restore below.
        if (clips) {
            painter->setTransform(base);
            painter->setClipPath(item->shape(), Qt::IntersectClip);
        }
        for (QGraphicsItem *child : children) {
            if (stacksBehind(child) != behind || !child->isVisibleTo(item))
                continue;
            // Two nested items at 0.5 give 0.25, unless the child ignores its parent's opacity or
            // the item does not pass its own on.
            qreal childOpacity = child->opacity();
            if (!(child->flags() & QGraphicsItem::ItemIgnoresParentOpacity) && propagates)
                childOpacity *= opacity;
            if (childOpacity <= 0)
                continue;
            paintTree(painter, child, child->itemTransform(item) * base, childOpacity);
        }
        painter->restore();
    };

    paintChildren(true);
    if (!(item->flags() & QGraphicsItem::ItemHasNoContents)) {
        QStyleOptionGraphicsItem option;
        option.exposedRect = item->boundingRect();
        option.rect = option.exposedRect.toAlignedRect();
        option.state = QStyle::State_None;
        painter->save();
        painter->setTransform(base);
        painter->setOpacity(opacity);
        item->paint(painter, &option, nullptr);
        painter->restore();
    }
    paintChildren(false);
}

} // namespace

namespace ItemPainter {

void paint(QPainter *painter, QGraphicsItem *item)
{
    if (!painter || !item)
        return;
    paintTree(painter, item, painter->transform(), 1.0);
}

} // namespace ItemPainter
