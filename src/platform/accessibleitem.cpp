#include "platform/accessibleitem.h"

#include <QCoreApplication>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QMouseEvent>
#include <QSet>
#include <algorithm>

namespace {
// Every description alive, so that a scene's are found without walking its items.
QSet<AccessibleItem *> &registry()
{
    static QSet<AccessibleItem *> items;
    return items;
}

// Nearly transparent items are fading out or parked: nothing a person can read.
constexpr qreal SHOWN_OPACITY = 0.02;

QList<const QGraphicsItem *> chainOf(const QGraphicsItem *item)
{
    QList<const QGraphicsItem *> chain;
    for (const QGraphicsItem *i = item; i; i = i->parentItem())
        chain.prepend(i);
    return chain;
}

// The paths from the root to a and b up to where they part: the first items that differ
// (null when one is an ancestor of the other or the same item).
std::pair<const QGraphicsItem *, const QGraphicsItem *> partingOf(const QGraphicsItem *a,
                                                                  const QGraphicsItem *b)
{
    const QList<const QGraphicsItem *> ca = chainOf(a);
    const QList<const QGraphicsItem *> cb = chainOf(b);
    qsizetype i = 0;
    while (i < ca.size() && i < cb.size() && ca.at(i) == cb.at(i))
        ++i;
    return {i < ca.size() ? ca.at(i) : nullptr, i < cb.size() ? cb.at(i) : nullptr};
}

// Whether sibling a is drawn above sibling b (both under the same parent, or both top
// level): the higher z, else the later child.
bool siblingAbove(const QGraphicsItem *a, const QGraphicsItem *b)
{
    if (a->zValue() != b->zValue())
        return a->zValue() > b->zValue();
    if (const QGraphicsItem *parent = a->parentItem()) {
        const QList<QGraphicsItem *> children = parent->childItems();
        return children.indexOf(const_cast<QGraphicsItem *>(a)) >
               children.indexOf(const_cast<QGraphicsItem *>(b));
    }
    return a > b;
}

// Whether a is drawn above b in the scene.
bool drawnAbove(const QGraphicsItem *a, const QGraphicsItem *b)
{
    const auto [pa, pb] = partingOf(a, b);
    if (!pa || !pb)
        return pb == nullptr && pa != nullptr; // a descendant is drawn above its ancestor
    return siblingAbove(pa, pb);
}

// Reading order of sibling subtrees, by the area their items on show take (rects): side
// by side (sharing most of their height, as a column beside a panel or the tiles of a
// row) left to right, otherwise top to bottom; stacking order last. Backgrounds do not
// count: a screen whose backdrop runs under the side bar still reads after it.
bool readsBefore(const QGraphicsItem *a, const QGraphicsItem *b,
                 const QHash<const QGraphicsItem *, QRectF> &rects)
{
    const QRectF ra = rects.value(a);
    const QRectF rb = rects.value(b);
    const qreal shared = std::min(ra.bottom(), rb.bottom()) - std::max(ra.top(), rb.top());
    const bool sideBySide = shared > 0.5 * std::min(ra.height(), rb.height());
    if (sideBySide && ra.left() != rb.left())
        return ra.left() < rb.left();
    if (ra.top() != rb.top())
        return ra.top() < rb.top();
    if (ra.left() != rb.left())
        return ra.left() < rb.left();
    return siblingAbove(b, a);
}

// A press and release at a point of the view's viewport, as a finger's tap.
bool tapThroughView(QGraphicsView *view, QGraphicsObject *item, QPointF scenePos)
{
    QWidget *target = view->viewport();
    const QPointF pos = view->mapFromScene(scenePos);
    const QPointF global = target->mapToGlobal(pos);
    QMouseEvent press(QEvent::MouseButtonPress, pos, pos, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    // Only a press the item (or one of its parts) took becomes a tap: one a covering item
    // took is called off before the release, so that it does nothing.
    QGraphicsItem *taker = view->scene()->mouseGrabberItem();
    const bool reached = taker && (taker == item || item->isAncestorOf(taker));
    if (taker && !reached)
        taker->ungrabMouse();
    QMouseEvent release(QEvent::MouseButtonRelease, pos, pos, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
    return reached;
}
} // namespace

AccessibleItem::AccessibleItem(QGraphicsObject *item, QAccessible::Role role)
    : QObject(item), _item(item), _role(role)
{
    setObjectName(QStringLiteral("accessibleItem"));
    registry().insert(this);
}

AccessibleItem::~AccessibleItem()
{
    registry().remove(this);
}

AccessibleItem *AccessibleItem::describe(QGraphicsObject *item, QAccessible::Role role,
                                         const QString &name)
{
    if (!item)
        return nullptr;
    AccessibleItem *description = of(item);
    if (!description)
        description = new AccessibleItem(item, role);
    else
        description->setRole(role);
    if (!name.isEmpty())
        description->setName(name);
    return description;
}

AccessibleItem *AccessibleItem::of(const QGraphicsObject *item)
{
    if (!item)
        return nullptr;
    return item->findChild<AccessibleItem *>(QStringLiteral("accessibleItem"),
                                             Qt::FindDirectChildrenOnly);
}

void AccessibleItem::setName(const QString &name)
{
    _name = name;
    _nameOf = nullptr;
}

bool AccessibleItem::isAvailable() const
{
    return _item->isEnabled() && (!_availableOf || _availableOf());
}

bool AccessibleItem::isNamed() const
{
    return _role == QAccessible::Dialog || !name().isEmpty();
}

bool AccessibleItem::isControl() const
{
    switch (_role) {
    case QAccessible::Dialog:
    case QAccessible::StaticText:
    case QAccessible::Graphic:
    case QAccessible::Heading:
        return false;
    case QAccessible::Slider:
        // Dragged by a finger; keyboard focus only where a key does something.
        return (_action || _adjust) && isNamed();
    default:
        return isNamed();
    }
}

bool AccessibleItem::adjust(int steps)
{
    if (!_adjust || !isAvailable())
        return false;
    _adjust(steps);
    return true;
}

bool AccessibleItem::press()
{
    if (!isAvailable())
        return false;
    if (_action) {
        _action();
        return true;
    }
    QGraphicsScene *scene = _item->scene();
    if (!scene || scene->views().isEmpty())
        return false;
    const QRectF shown = shownRect(_item);
    if (shown.isEmpty())
        return false;
    return tapThroughView(scene->views().constFirst(), _item, shown.center());
}

QRectF AccessibleItem::shownRect(const QGraphicsObject *item)
{
    const QGraphicsScene *scene = item ? item->scene() : nullptr;
    if (!scene || !item->isVisible() || item->effectiveOpacity() < SHOWN_OPACITY)
        return {};
    QRectF local = item->boundingRect();
    if (local.isEmpty())
        local = item->childrenBoundingRect();
    QRectF rect = item->mapRectToScene(local) & scene->sceneRect();
    for (const QGraphicsItem *p = item->parentItem(); p && !rect.isEmpty(); p = p->parentItem()) {
        if (p->flags() & QGraphicsItem::ItemClipsChildrenToShape)
            rect &= p->mapRectToScene(p->boundingRect());
    }
    return rect.isEmpty() ? QRectF() : rect;
}

QList<QGraphicsObject *> AccessibleItem::shownItems(const QGraphicsScene *scene, bool ordered)
{
    QList<const AccessibleItem *> blockers;
    QList<const AccessibleItem *> candidates;
    QHash<const QGraphicsItem *, QRectF> shown;
    for (const AccessibleItem *description : std::as_const(registry())) {
        const QGraphicsObject *item = description->_item;
        if (item->scene() != scene)
            continue;
        const QRectF rect = shownRect(item);
        if (rect.isEmpty())
            continue;
        shown.insert(item, rect);
        if (description->isBlocker())
            blockers.append(description);
        else if (description->isNamed())
            candidates.append(description);
    }
    QList<QGraphicsObject *> items;
    for (const AccessibleItem *description : std::as_const(candidates)) {
        QGraphicsObject *item = description->_item;
        const QPointF centre = shown.value(item).center();
        const bool covered =
            std::any_of(blockers.cbegin(), blockers.cend(), [&](const AccessibleItem *b) {
                return b->_item != item && !b->_item->isAncestorOf(item) &&
                       !item->isAncestorOf(b->_item) && shown.value(b->_item).contains(centre) &&
                       drawnAbove(b->_item, item);
            });
        if (!covered)
            items.append(item);
    }
    if (!ordered)
        return items;
    // Side by side and one above the other do not make a strict order for every layout,
    // so the sort is one that needs none: an insertion sort, over the few items on show.
    QHash<const QGraphicsItem *, QRectF> rects;
    for (const QGraphicsObject *item : std::as_const(items)) {
        const QRectF rect = shown.value(item);
        for (const QGraphicsItem *i = item; i; i = i->parentItem())
            rects[i] |= rect;
    }
    const auto before = [&rects](const QGraphicsObject *a, const QGraphicsObject *b) {
        const auto [pa, pb] = partingOf(a, b);
        if (!pa || !pb)
            return pa == nullptr && pb != nullptr; // an ancestor reads before its parts
        return readsBefore(pa, pb, rects);
    };
    for (qsizetype i = 1; i < items.size(); ++i) {
        QGraphicsObject *item = items.at(i);
        qsizetype j = i;
        while (j > 0 && before(item, items.at(j - 1))) {
            items[j] = items.at(j - 1);
            --j;
        }
        items[j] = item;
    }
    return items;
}
