/*
 * Keeps a child list in step with the graphics item tree and turns changes to it into layouts. The
 * add and remove methods edit the list and the tree together under _editing, while itemChange()
 * picks up changes made directly on the tree. Both routes end in layout(), at once or queued,
 * which lets the subclass place the children and then stores the size it returns.
 */
#include "toolkit/layoutcontainer.h"

#include "platform/logging.h"
#include "toolkit/displaygeometry.h"
#include "toolkit/displaytree.h"
#include "toolkit/logging.h"

#include <QMetaObject>

LayoutContainer::LayoutContainer(QGraphicsItem *parent) : DisplayObject(parent)
{}

QGraphicsItem *LayoutContainer::addChild(QGraphicsItem *child)
{
    return addChildAt(child, numChildren());
}

QGraphicsItem *LayoutContainer::addChildAt(QGraphicsItem *child, int index)
{
    CORVELLA_EXPECT(child && child != this, lcToolkit, child);
    // Reparenting reports the child to itemChange(), which would append it to the list before the
    // insert below and leave it there twice.
    _editing = true;
    const bool wasChild = _children.removeOne(child);
    if (child->parentItem() != this)
        child->setParentItem(this);
    // The index counts without the child itself, as it has already been taken out: moving the
    // first of three to index 2 makes it the last.
    index = std::clamp(index, 0, numChildren());
    _children.insert(index, child);
    _editing = false;
    // A new child at the end is already on top.
    if (wasChild || index < numChildren() - 1)
        restack();
    changed();
    return child;
}

QGraphicsItem *LayoutContainer::removeChild(QGraphicsItem *child)
{
    CORVELLA_EXPECT(child && _children.contains(child), lcToolkit, child);
    _editing = true;
    _children.removeOne(child);
    DisplayTree::detach(child);
    _editing = false;
    changed();
    return child;
}

QGraphicsItem *LayoutContainer::removeChildAt(int index)
{
    CORVELLA_EXPECT(index >= 0 && index < numChildren(), lcToolkit, nullptr);
    return removeChild(_children.at(index));
}

QList<QGraphicsItem *> LayoutContainer::removeAllChildren()
{
    // The copy keeps the children for the loop and the caller once the list is cleared; a single
    // layout follows for all of them.
    const QList<QGraphicsItem *> removed = _children;
    _editing = true;
    _children.clear();
    for (QGraphicsItem *child : removed)
        DisplayTree::detach(child);
    _editing = false;
    changed();
    return removed;
}

QGraphicsItem *LayoutContainer::childAt(int index) const
{
    return index >= 0 && index < numChildren() ? _children.at(index) : nullptr;
}

void LayoutContainer::changed()
{
    if (laysOutOnChange())
        layout();
    else
        scheduleLayout();
}

void LayoutContainer::layout()
{
    // Cleared first, so that a queued call still to come finds nothing to do, and a request made
    // while placing the children queues a new layout.
    _layoutPending = false;
    const QSizeF size = layoutChildren();
    if (size == _size)
        return;
    // The scene must be told before the size changes, because a subclass may derive its bounding
    // rectangle from it.
    prepareGeometryChange();
    _size = size;
    emit resized();
}

void LayoutContainer::scheduleLayout()
{
    if (_layoutPending)
        return;
    _layoutPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (_layoutPending)
                layout();
        },
        Qt::QueuedConnection);
}

void LayoutContainer::placeChild(QGraphicsItem *child, qreal x, qreal y)
{
    const QRectF shown = DisplayGeometry::displayedRect(child);
    // Moves by the difference rather than setting (x, y): a child at (10, 5) shown from (12, 5)
    // goes to (-2, 0) to appear at (0, 0).
    child->setPos(child->pos() + QPointF(x, y) - shown.topLeft());
}

// stackBefore() has an effect only between siblings of equal Z value, so children with differing Z
// values stay ordered by those.
void LayoutContainer::restack()
{
    // Display order follows the child order: each child goes just below the next one.
    for (int i = numChildren() - 2; i >= 0; --i)
        _children.at(i)->stackBefore(_children.at(i + 1));
}

QVariant LayoutContainer::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (!_editing) {
        // A child arriving here may still be under construction and one leaving may be
        // half destroyed: only note it now and lay out later.
        if (change == ItemChildAddedChange) {
            auto *child = value.value<QGraphicsItem *>();
            if (child && !_children.contains(child)) {
                _children.append(child);
                scheduleLayout();
            }
        } else if (change == ItemChildRemovedChange) {
            if (_children.removeOne(value.value<QGraphicsItem *>()))
                scheduleLayout();
        }
    }
    return DisplayObject::itemChange(change, value);
}
