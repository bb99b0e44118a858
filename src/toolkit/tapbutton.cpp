#include "toolkit/tapbutton.h"

#include "toolkit/taphandler.h"

TapButton::TapButton(QGraphicsItem *parent) : QGraphicsObject(parent), _tap(new TapHandler(this))
{
    connect(_tap, &TapHandler::tapped, this, &TapButton::clicked);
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
