#include "toolkit/tapbutton.h"

#include "platform/accessibleitem.h"
#include "toolkit/taphandler.h"

TapButton::TapButton(QGraphicsItem *parent) : QGraphicsObject(parent), _tap(new TapHandler(this))
{
    connect(_tap, &TapHandler::tapped, this, &TapButton::clicked);
    // A push button to assistive technology, named by the subclass or the screen; one
    // that takes no taps is unavailable.
    AccessibleItem::describe(this, QAccessible::Button)->setAvailable([this] {
        return _tap->isEnabled();
    });
}

void TapButton::setTakesTaps(bool take)
{
    _tap->setEnabled(take);
}

bool TapButton::isPressed() const
{
    return _tap->isPressed();
}

bool TapButton::sceneEvent(QEvent *event)
{
    return _tap->handleEvent(event) || QGraphicsObject::sceneEvent(event);
}
