#include "toolkit/tapbutton.h"

#include <QEvent>
#include <QGraphicsSceneMouseEvent>

TapButton::TapButton(QGraphicsItem *parent) : QGraphicsObject(parent)
{}

void TapButton::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    _pressed = takesTaps() && event->button() == Qt::LeftButton;
    event->setAccepted(_pressed);
}

void TapButton::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    const bool tap = _pressed && boundingRect().contains(event->pos());
    _pressed = false;
    if (tap)
        emit clicked();
}

bool TapButton::sceneEvent(QEvent *event)
{
    // A release that never arrives (taken by a scroll) must not leave a tap armed.
    if (event->type() == QEvent::UngrabMouse)
        _pressed = false;
    return QGraphicsObject::sceneEvent(event);
}
