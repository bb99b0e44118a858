/*
 * Draws a two-state switch from a track and a knob and flips it on a tap. Scene events go to the
 * TapHandler first, whose tapped() runs tap(); both tap() and setSelected() store the state at
 * once and let moveKnob() animate the picture towards it. Only tap() emits changed(), so setting
 * the state from code stays silent.
 */
#include "toolkit/toggleswitch.h"

#include "platform/accessibleitem.h"
#include "platform/tween.h"
#include "toolkit/filledrect.h"
#include "toolkit/taphandler.h"

namespace {
constexpr QSizeF kTrackSize(44, 20);
const QColor kTrackOff(0x93, 0x93, 0x93);
const QColor kTrackOn(0x59, 0x9E, 0x3C);
} // namespace

ToggleSwitch::ToggleSwitch(QGraphicsItem *parent) : DisplayObject(parent)
{
    // The switch itself is the tap target; its parts let presses through to it.
    setFlag(ItemHasNoContents, false);
    setAcceptedMouseButtons(Qt::LeftButton);
    _tap = new TapHandler(this);
    connect(_tap, &TapHandler::tapped, this, &ToggleSwitch::tap);
    _switchMc = new DisplayObject(this);
    _track = new FilledRect(kTrackSize, kTrackOff, _switchMc);
    // Half the height rounds the ends into semicircles.
    _track->setCornerRadius(kTrackSize.height() / 2);
    _track->setAcceptedMouseButtons(Qt::NoButton);
    _toggle = new FilledRect(QSizeF(KNOB_WIDTH, KNOB_WIDTH), Qt::white, _switchMc);
    _toggle->setCornerRadius(KNOB_WIDTH / 2.0);
    _toggle->setAcceptedMouseButtons(Qt::NoButton);
    _toggle->setPos(_track->x(), (kTrackSize.height() - KNOB_WIDTH) / 2);
    // Named by the screen that shows it.
    AccessibleItem::describe(this, QAccessible::CheckBox)->setChecked([this] { return _selected; });
}

void ToggleSwitch::setSelected(bool selected)
{
    _selected = selected;
    moveKnob();
}

void ToggleSwitch::tap()
{
    _selected = !_selected;
    moveKnob();
    // Emitted while the knob may still be moving; _selected already has the new value.
    emit changed();
}

qreal ToggleSwitch::knobTarget() const
{
    // When selected, the knob's right edge meets the track's right edge.
    return _selected ? _track->x() + _track->width() - KNOB_WIDTH : _track->x();
}

void ToggleSwitch::moveKnob()
{
    Tween::to(_toggle, "x", knobTarget(), KNOB_MS);
    Tween::to(_track, "color", _selected ? kTrackOn : kTrackOff, KNOB_MS);
}

QRectF ToggleSwitch::boundingRect() const
{
    return childrenBoundingRect();
}

bool ToggleSwitch::sceneEvent(QEvent *event)
{
    return _tap->handleEvent(event) || DisplayObject::sceneEvent(event);
}
