#pragma once

#include "platform/displayobject.h"

#include <QList>

// A display container that keeps its children in an order (the display order, bottom to
// top) and places them by a rule of its subclass.
//
// addChild, addChildAt, removeChild and removeChildAt return the child. Removing takes
// the child off the display without deleting it; the caller owns it again. Children
// added or deleted behind the container's back (setParentItem, delete) join or leave the
// order too, and a layout follows on the next turn of the event loop. layout() places
// the children at once; resized() follows a layout that changed the container's size.
// Children are placed by their displayed rectangle, so a child whose content does not
// start at its origin still lands with its top-left corner on the spot.
class LayoutContainer : public DisplayObject
{
    Q_OBJECT
public:
    explicit LayoutContainer(QGraphicsItem *parent = nullptr);

    QGraphicsItem *addChild(QGraphicsItem *child);
    QGraphicsItem *addChildAt(QGraphicsItem *child, int index);
    QGraphicsItem *removeChild(QGraphicsItem *child);
    QGraphicsItem *removeChildAt(int index);
    // Takes every child off without deleting them.
    QList<QGraphicsItem *> removeAllChildren();

    int numChildren() const { return int(_children.size()); }
    QGraphicsItem *childAt(int index) const;
    int childIndex(QGraphicsItem *child) const { return int(_children.indexOf(child)); }
    const QList<QGraphicsItem *> &children() const { return _children; }

    void layout();
    // A layout on the next turn of the event loop; several requests make one layout.
    void scheduleLayout();

    // Top-left corner of a child's displayed rectangle to (x, y).
    static void placeChild(QGraphicsItem *child, qreal x, qreal y);

signals:
    void resized();

protected:
    // Places the children; returns the container's size afterwards.
    virtual QSizeF layoutChildren() = 0;
    // Whether add and remove lay out at once (true) or on the next turn (false).
    virtual bool laysOutOnChange() const { return false; }
    void changed();
    QSizeF layoutSize() const { return _size; }

    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void restack();

    QList<QGraphicsItem *> _children;
    QSizeF _size;
    bool _layoutPending = false;
    bool _editing = false;
};
