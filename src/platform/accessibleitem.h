#pragma once

#include <QAccessible>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>

class QGraphicsObject;
class QGraphicsScene;

// What assistive technology is told about one display item: its role, name,
// description, value, whether it is checked or available, and what pressing it does.
// The description is a child object of the item (made by describe(), found by of()) and
// goes with it. Items without a description, or with an empty name (a dialog excepted),
// are not shown to assistive technology and take no keyboard focus.
//
// By default an item is available while it is enabled, and pressing it taps its centre
// through the view as a finger would; setAction() replaces the tap (a switch flips, a
// tile opens its design). A blocker is an item that covers what lies beneath it (a
// dialog's full-screen veil): items it covers are not on show, whatever their state.
class AccessibleItem : public QObject
{
    Q_OBJECT
public:
    // The item's description, made with this role the first time.
    static AccessibleItem *describe(QGraphicsObject *item,
                                    QAccessible::Role role = QAccessible::Button,
                                    const QString &name = {});
    // The item's description, or null.
    static AccessibleItem *of(const QGraphicsObject *item);

    QGraphicsObject *item() const { return _item; }

    QAccessible::Role role() const { return _role; }
    void setRole(QAccessible::Role role) { _role = role; }

    QString name() const { return _nameOf ? _nameOf() : _name; }
    void setName(const QString &name);
    // A name read when asked, for items whose text changes (a tile recycled for another
    // row, a button whose label follows a state).
    void setName(std::function<QString()> name) { _nameOf = std::move(name); }

    QString description() const { return _descriptionOf ? _descriptionOf() : QString(); }
    void setDescription(std::function<QString()> description)
    {
        _descriptionOf = std::move(description);
    }

    QString value() const { return _valueOf ? _valueOf() : QString(); }
    void setValue(std::function<QString()> value) { _valueOf = std::move(value); }

    bool isCheckable() const { return bool(_checkedOf); }
    bool isChecked() const { return _checkedOf && _checkedOf(); }
    void setChecked(std::function<bool()> checked) { _checkedOf = std::move(checked); }

    // Available: enabled and, when a test is given, passing it.
    bool isAvailable() const;
    void setAvailable(std::function<bool()> available) { _availableOf = std::move(available); }

    // What the press action and the Enter key do; a tap through the view when not set.
    void setAction(std::function<void()> action) { _action = std::move(action); }
    // Runs the action: false when the item is unavailable or the tap reached no one.
    bool press();

    // What the arrow keys and the increase and decrease actions do to a value that moves
    // in steps (a slider's handle): called with +1 or -1. Adjusts nothing when not set.
    void setAdjust(std::function<void(int steps)> adjust) { _adjust = std::move(adjust); }
    bool isAdjustable() const { return bool(_adjust); }
    // Moves the value by steps: false when the item is unavailable or has no steps.
    bool adjust(int steps);

    bool isBlocker() const { return _blocker; }
    void setBlocker(bool blocker) { _blocker = blocker; }

    // Shown to assistive technology: named, or a dialog.
    bool isNamed() const;
    // Takes keyboard focus: a control that can be pressed or adjusted (not a dialog or a
    // text).
    bool isControl() const;

    // The described items of the scene on show now, in reading order: visible, not fully
    // transparent, inside the scene's area and their clipping parents, not covered by a
    // blocker. Blockers and unnamed items are left out. Unordered, the list comes in no
    // particular order, and sooner.
    static QList<QGraphicsObject *> shownItems(const QGraphicsScene *scene, bool ordered = true);
    // The part of the item that is on show, in scene coordinates (empty when none is).
    static QRectF shownRect(const QGraphicsObject *item);

    ~AccessibleItem() override;

private:
    AccessibleItem(QGraphicsObject *item, QAccessible::Role role);

    QGraphicsObject *_item;
    QAccessible::Role _role;
    QString _name;
    std::function<QString()> _nameOf;
    std::function<QString()> _descriptionOf;
    std::function<QString()> _valueOf;
    std::function<bool()> _checkedOf;
    std::function<bool()> _availableOf;
    std::function<void()> _action;
    std::function<void(int)> _adjust;
    bool _blocker = false;
};
