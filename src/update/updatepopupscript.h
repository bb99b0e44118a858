#pragma once

#include <functional>

class UpdatePopup;

// The update dialog's part in scripts. install() adds three commands; current gives the
// open dialog (nullptr when none is open or the one on show is closing):
//   dialog continue|close|hide|ok  taps that button of the open dialog; fails when no
//                                  dialog is open, when the button is not on show in its
//                                  state, or when the tap does not reach it;
//   dialog-state                   prints "dialog: STATE", or "dialog: none";
//   wait-dialog STATE|none MS      returns once the dialog is in STATE (none: no dialog
//                                  open), and fails after MS milliseconds.
namespace UpdatePopupScript {
void install(std::function<UpdatePopup *()> current);
} // namespace UpdatePopupScript
