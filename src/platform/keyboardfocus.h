#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

class QGraphicsObject;
class QGraphicsView;
class FocusRing;

// Keyboard focus over the controls of the screen on show (AccessibleItem::shownItems(),
// the named, available controls among them). Tab and Shift+Tab move a focus ring (a
// rounded outline in the accent colour over the control) forwards and backwards in
// reading order, wrapping at the ends; Enter, Return and Space press the focused control,
// and the arrow keys step a focused control whose value moves in steps (right and up
// increase it, left and down decrease it).
// Every other key passes on as before, and so do Enter and Space while no control has
// the focus (a text field keeps them). A mouse press hides the ring and drops the focus.
// The ring follows its control on every frame of the stage and goes when the control
// leaves the screen.
class KeyboardFocus : public QObject
{
    Q_OBJECT
public:
    static constexpr int RING_WIDTH = 2;
    static constexpr int RING_RADIUS = 6;
    static inline const QColor RING_COLOUR = QColor(0xF2, 0xA9, 0x3B);

    explicit KeyboardFocus(QGraphicsView *view, QObject *parent = nullptr);
    ~KeyboardFocus() override;

    QGraphicsObject *focusItem() const { return _focus; }
    // Focuses a control on show (null drops the focus); false when it is none.
    bool setFocusItem(QGraphicsObject *item);
    // The next (or previous) control in reading order; false when there is none.
    bool moveFocus(bool forward);
    // Presses the focused control; false without one.
    bool activate();

    // The ring's item in the scene (hidden while no control has the focus).
    QGraphicsObject *ring() const;

signals:
    void focusChanged(QGraphicsObject *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followFocus();

    QGraphicsView *_view;
    QPointer<QGraphicsObject> _focus;
    FocusRing *_ring = nullptr;
    bool _pressing = false;
};
