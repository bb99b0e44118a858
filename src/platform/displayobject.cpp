/*
 * Gives display items a base that paints nothing and turns scene changes into signals.
 */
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

void DisplayObject::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *)
{}

QVariant DisplayObject::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Sent after the change, so in the slots isOnStage() already tells the new state.
    if (change == ItemSceneHasChanged) {
        if (value.value<QGraphicsScene *>())
            emit addedToStage();
        else
            emit removedFromStage();
    }
    return QGraphicsObject::itemChange(change, value);
}
