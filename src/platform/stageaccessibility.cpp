/*
 * Connects the display to Qt's accessibility tree through a single factory, displayFactory(),
 * which Qt calls when it needs an interface for an object. The stage's view answers with the items
 * on show as one flat list of children, and each item finds its parent again through its scene's
 * first view. Neither side stores what it reports: items, descriptions and rectangles are fetched
 * anew on each call, so the answers follow the display as it changes. install() has to run before
 * Qt first makes the view's interface, because Qt caches the interface it made for an object.
 */
#include "platform/stageaccessibility.h"

#include "platform/accessibleitem.h"
#include "platform/keyboardfocus.h"
#include "platform/stage.h"

#include <QAccessibleWidget>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>
#include <QWindow>

namespace {
// Null while there is no stage, or while the stage has no view and so no keyboard focus object.
QGraphicsObject *focusedItem()
{
    const Stage *stage = Stage::instance();
    return stage && stage->keyboardFocus() ? stage->keyboardFocus()->focusItem() : nullptr;
}

// A scene may be shown by several views; the first one stands for the item's place on the screen.
// Callers must expect null, for an item outside a scene or a scene without a view.
QGraphicsView *viewOf(const QGraphicsObject *item)
{
    if (!item || !item->scene() || item->scene()->views().isEmpty())
        return nullptr;
    return item->scene()->views().constFirst();
}

// A leaf of the tree: items nested on the display are still reported side by side under the view.
// The item is held weakly, so once it is deleted isValid() turns false and the other answers are
// empty instead of reading a dead object.
class AccessibleDisplayItem : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    explicit AccessibleDisplayItem(QGraphicsObject *item) : _item(item) {}

    bool isValid() const override { return _item && AccessibleItem::of(_item); }
    QObject *object() const override { return _item; }
    QWindow *window() const override
    {
        const QGraphicsView *view = viewOf(_item);
        // The handle belongs to the top-level window and is null until its native window has been
        // created.
        return view ? view->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        QGraphicsView *view = viewOf(_item);
        return view ? QAccessible::queryAccessibleInterface(view) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        const AccessibleItem *d = description();
        if (!d)
            return {};
        switch (t) {
        case QAccessible::Name:
            return d->name();
        case QAccessible::Description:
            return d->description();
        case QAccessible::Value:
            return d->value();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        const QGraphicsView *view = viewOf(_item);
        if (!view)
            return {};
        const QRectF shown = AccessibleItem::shownRect(_item);
        if (shown.isEmpty())
            return {};
        // Goes from scene to viewport to screen coordinates, rounding outwards so that no part is
        // cut off. At a view scale of 2 without an offset, a shown rectangle at (10.2, 5) of 20x10
        // becomes (20.4, 10) of 40x20, and then (20, 10) of 41x20.
        const QRect inView = view->viewportTransform().mapRect(shown).toAlignedRect();
        return QRect(view->viewport()->mapToGlobal(inView.topLeft()), inView.size());
    }

    QAccessible::Role role() const override
    {
        const AccessibleItem *d = description();
        return d ? d->role() : QAccessible::NoRole;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const AccessibleItem *d = description();
        if (!d) {
            // An item that is gone or no longer described is reported as invalid, and no other
            // flag is set.
            s.invalid = true;
            return s;
        }
        s.invisible = AccessibleItem::shownRect(_item).isEmpty();
        s.offscreen = s.invisible;
        s.disabled = !d->isAvailable();
        s.focusable = d->isControl();
        s.focused = _item == focusedItem();
        s.checkable = d->isCheckable();
        s.checked = d->isChecked();
        s.modal = d->role() == QAccessible::Dialog;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface && description() && description()->isControl())
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        const AccessibleItem *d = description();
        if (!d || !d->isControl())
            return {};
        // Adjustable is tested before checkable, here and in doAction(), so the names offered
        // match what is carried out: a control that is both offers only increase and decrease.
        if (d->isAdjustable())
            return {increaseAction(), decreaseAction()};
        if (d->isCheckable())
            return {pressAction(), toggleAction()};
        return {pressAction()};
    }
    void doAction(const QString &action) override
    {
        AccessibleItem *d = description();
        if (!d)
            return;
        if (d->isAdjustable()) {
            if (action == increaseAction() || action == decreaseAction())
                d->adjust(action == increaseAction() ? 1 : -1);
            // An adjustable item ignores press and toggle altogether.
            return;
        }
        if (action == pressAction() || (action == toggleAction() && d->isCheckable()))
            d->press();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    AccessibleItem *description() const { return _item ? AccessibleItem::of(_item) : nullptr; }

    QPointer<QGraphicsObject> _item;
};

// Takes the place of the child widgets that QAccessibleWidget would list; whatever is not
// overridden here still comes from that class. Child indexes count within the items on show at the
// moment of the call, so an index is good only until the display changes.
class AccessibleStageView : public QAccessibleWidget
{
public:
    explicit AccessibleStageView(QGraphicsView *view) : QAccessibleWidget(view, QAccessible::Client)
    {}

    int childCount() const override { return int(items().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QGraphicsObject *> shown = items();
        if (index < 0 || index >= shown.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(shown.at(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        // Gives null for a child that stands for a widget or has no object, which leads to -1.
        auto *item = qobject_cast<QGraphicsObject *>(child->object());
        return item ? int(items().indexOf(item)) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The smallest item under the point: a button on a panel, not the panel.
        QAccessibleInterface *best = nullptr;
        qint64 bestArea = 0;
        for (QGraphicsObject *item : items()) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
            const QRect r = iface ? iface->rect() : QRect();
            // An item without an interface gets an empty rectangle, which contains no point. A
            // 200x50 button (10000) wins over the 800x600 panel (480000) behind it; of two equal
            // areas the earlier item stays.
            const qint64 area = qint64(r.width()) * r.height();
            if (r.contains(x, y) && (!best || area < bestArea)) {
                best = iface;
                bestArea = area;
            }
        }
        return best;
    }
    QAccessibleInterface *focusChild() const override
    {
        QGraphicsObject *item = focusedItem();
        // The focus belongs to the stage, so it is checked that the item lies in this view's scene
        // before it is named as a child.
        return item && item->scene() == view()->scene()
                   ? QAccessible::queryAccessibleInterface(item)
                   : nullptr;
    }

private:
    // The constructor accepts only a QGraphicsView, so the static cast holds.
    QGraphicsView *view() const { return static_cast<QGraphicsView *>(widget()); }
    QList<QGraphicsObject *> items() const
    {
        return view()->scene() ? AccessibleItem::shownItems(view()->scene())
                               : QList<QGraphicsObject *>();
    }
};

// Null means "not mine" and lets Qt go on to its other factories, which is how ordinary widgets,
// other graphics views and undescribed items keep their usual treatment. The class name is ignored
// because the casts decide.
QAccessibleInterface *displayFactory(const QString &, QObject *object)
{
    if (auto *item = qobject_cast<QGraphicsObject *>(object))
        return AccessibleItem::of(item) ? new AccessibleDisplayItem(item) : nullptr;
    if (auto *view = qobject_cast<QGraphicsView *>(object)) {
        const Stage *stage = Stage::instance();
        if (stage && view->scene() && view->scene() == stage->scene())
            return new AccessibleStageView(view);
    }
    return nullptr;
}
} // namespace

namespace StageAccessibility {
void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(displayFactory);
}
} // namespace StageAccessibility
