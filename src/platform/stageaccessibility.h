#pragma once

// Assistive technology's view of the display. Qt gives a graphics view no accessible
// children, so install() adds a factory that answers for the stage's view and for every
// described display item (AccessibleItem):
// - the view's children are the items on show (AccessibleItem::shownItems()), in reading
//   order; its focus child is the control that has the keyboard focus;
// - an item tells its role, name, description, value and state (focused, checked,
//   unavailable, invisible once it leaves the screen) and its rectangle on the screen;
//   its press action presses it as the Enter key does.
// Installing more than once installs once.
namespace StageAccessibility {
void install();
}
