#include "platform/displayobject.h"

#include <QGraphicsScene>

DisplayObject::DisplayObject(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    setFlag(ItemHasNoContents, true);
}

QRectF DisplayObject::boundingRect() const
{
    return {};
}

void DisplayObject::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) {}

QSizeF DisplayObject::contentSize() const
{
    const QRectF r = boundingRect() | childrenBoundingRect();
    return QSizeF(std::max(0.0, r.right()), std::max(0.0, r.bottom()));
}

void DisplayObject::removeChildren()
{
    const auto children = childItems();
    for (QGraphicsItem *child : children) {
        if (scene())
            scene()->removeItem(child);
        child->setParentItem(nullptr);
        delete child;
    }
}

QVariant DisplayObject::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSceneHasChanged) {
        if (value.value<QGraphicsScene *>())
            emit addedToStage();
        else
            emit removedFromStage();
    }
    return QGraphicsObject::itemChange(change, value);
}
