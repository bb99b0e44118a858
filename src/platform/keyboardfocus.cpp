/*
 * Keeps a keyboard focus on one control of the scene and draws a ring round it. eventFilter()
 * turns keys sent to the view into a move, a press or a step of the focused control, and a mouse
 * press on the viewport into dropping the focus. A new focus goes through setFocusItem(), which
 * accepts just the controls that are shown and available. followFocus() repeats that test on every
 * stage frame, and either moves the ring along or clears the focus.
 */
#include "platform/keyboardfocus.h"

#include "platform/accessibleitem.h"
#include "platform/stage.h"

#include <QAccessible>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPainter>

// The focus outline: drawn over everything, taking no input.
class FocusRing : public QGraphicsObject
{
public:
    FocusRing()
    {
        setZValue(1e6);
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
        setFlag(ItemIsFocusable, false);
        setVisible(false);
    }

    void place(const QRectF &around)
    {
        // The outline lies just outside the control, its stroke fully on the pixels
        // around it.
        const qreal m = KeyboardFocus::RING_WIDTH;
        // With a width of 2, a control at (10, 10) of 100 x 40 gets a ring rectangle at (8, 8) of
        // 104 x 44.
        const QRectF rect = around.adjusted(-m, -m, m, m);
        // This runs on every frame, so an unchanged ring causes no repaint. The visibility test
        // lets a hidden ring return at the same place.
        if (rect == _rect && isVisible())
            return;
        // Must come before _rect changes, as the scene still needs the old bounds to clear and
        // reindex the item.
        prepareGeometryChange();
        _rect = rect;
        setVisible(true);
        update();
    }

    QRectF boundingRect() const override { return _rect; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        // A pen is centred on its path, so moving in by half the width keeps the stroke inside
        // boundingRect().
        const qreal half = KeyboardFocus::RING_WIDTH / 2.0;
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(KeyboardFocus::RING_COLOUR, KeyboardFocus::RING_WIDTH));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(_rect.adjusted(half, half, -half, -half),
                                 KeyboardFocus::RING_RADIUS, KeyboardFocus::RING_RADIUS);
    }

private:
    QRectF _rect;
};

namespace {
// Reading order matters to moveFocus() alone; callers that merely test membership pass false.
QList<QGraphicsObject *> controlsOn(const QGraphicsScene *scene, bool ordered = true)
{
    QList<QGraphicsObject *> controls;
    for (QGraphicsObject *item : AccessibleItem::shownItems(scene, ordered)) {
        const AccessibleItem *description = AccessibleItem::of(item);
        if (description->isControl() && description->isAvailable())
            controls.append(item);
    }
    return controls;
}
} // namespace

KeyboardFocus::KeyboardFocus(QGraphicsView *view, QObject *parent)
    : QObject(parent), _view(view), _ring(new FocusRing)
{
    if (view->scene())
        view->scene()->addItem(_ring);
    // Keys arrive at the view, mouse presses at its viewport, so both are watched.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    if (Stage *stage = Stage::instance())
        connect(stage, &Stage::frame, this, &KeyboardFocus::followFocus);
}

KeyboardFocus::~KeyboardFocus()
{
    // The ring goes with the scene when the scene goes first.
    if (_view && _view->scene() && _ring->scene() == _view->scene())
        delete _ring;
}

QGraphicsObject *KeyboardFocus::ring() const
{
    return _ring;
}

bool KeyboardFocus::setFocusItem(QGraphicsObject *item)
{
    if (item && !controlsOn(_view->scene(), false).contains(item))
        return false;
    // When the focus is dropped, _focus is null before followFocus() runs, which then hides the
    // ring without a signal; focusChanged() comes once, from below.
    const bool changed = item != _focus;
    _focus = item;
    if (item && _view->scene()->focusItem()) {
        // A text field that had the keys gives them up to the ring.
        _view->scene()->clearFocus();
    }
    followFocus();
    if (changed) {
        if (item) {
            QAccessibleEvent event(item, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
        emit focusChanged(item);
    }
    return item != nullptr;
}

bool KeyboardFocus::moveFocus(bool forward)
{
    const QList<QGraphicsObject *> controls = controlsOn(_view->scene());
    if (controls.isEmpty()) {
        setFocusItem(nullptr);
        return false;
    }
    // Without a focus, or with one no longer listed, Tab starts at the first control and Shift+Tab
    // at the last. Adding size - 1 steps back without going negative: of 4 controls, 0 goes back
    // to (0 + 3) % 4 = 3, and 3 goes forward to 4 % 4 = 0.
    const qsizetype at = _focus ? controls.indexOf(_focus.data()) : -1;
    qsizetype next;
    if (at < 0)
        next = forward ? 0 : controls.size() - 1;
    else
        next = (at + (forward ? 1 : controls.size() - 1)) % controls.size();
    return setFocusItem(controls.at(next));
}

bool KeyboardFocus::activate()
{
    if (!_focus)
        return false;
    AccessibleItem *description = AccessibleItem::of(_focus);
    if (!description)
        return false;
    // While this is set, a mouse press that reaches the viewport during press() does not drop the
    // focus.
    _pressing = true;
    const bool pressed = description->press();
    _pressing = false;
    // The press may have changed the screen, so the focus is checked at once and not at the next
    // frame.
    followFocus();
    return pressed;
}

void KeyboardFocus::followFocus()
{
    if (_focus && AccessibleItem::of(_focus)) {
        const QRectF shown = AccessibleItem::shownRect(_focus);
        // Every frame while a control has the focus: the unordered list is enough.
        if (!shown.isEmpty() && controlsOn(_view->scene(), false).contains(_focus.data())) {
            _ring->place(shown);
            return;
        }
    }
    // Reached when the control is gone, shows no area or is no longer available.
    const bool had = _focus != nullptr;
    _focus = nullptr;
    _ring->setVisible(false);
    if (had)
        emit focusChanged(nullptr);
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _view->viewport()) {
        if (event->type() == QEvent::MouseButtonPress && !_pressing && _focus)
            setFocusItem(nullptr);
        // The click is not consumed and still reaches the scene.
        return false;
    }
    if (watched != _view || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Keys on the number pad carry this modifier; without the mask its Enter would fail the
    // NoModifier test below.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Tab:
        if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        moveFocus(!(mods & Qt::ShiftModifier));
        return true;
    // Shift+Tab usually arrives as this key of its own; the case above also handles Tab with Shift
    // held.
    case Qt::Key_Backtab:
        moveFocus(false);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!_focus || mods != Qt::NoModifier)
            return false;
        // A control that left the screen since it was focused takes no press.
        followFocus();
        if (!_focus)
            return false;
        // Repeats from a held key are consumed without a press, so holding Enter activates the
        // control once.
        if (!key->isAutoRepeat())
            activate();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // A focused control whose value moves in steps; other keys' targets keep them.
        AccessibleItem *description = _focus ? AccessibleItem::of(_focus) : nullptr;
        if (!description || !description->isAdjustable() || mods != Qt::NoModifier)
            return false;
        followFocus();
        if (!_focus)
            return false;
        const bool up = key->key() == Qt::Key_Right || key->key() == Qt::Key_Up;
        // Auto-repeat is let through here, so a held arrow key keeps stepping the value.
        description->adjust(up ? 1 : -1);
        return true;
    }
    default:
        return false;
    }
}
