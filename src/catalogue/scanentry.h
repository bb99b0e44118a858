#pragma once

// The way into the scan part of the application (ScanModule) from the rest of it.
// Registers the scan screen's creator and its script commands under their names from
// the start, so that a script may use them at any time, and opens the part only when
// the scan screen is first made or one of its commands runs:
// - "scan" and "scan-times" run in the part (see ScanScript);
// - "results" lists the scan screen's tiles while it is on show and otherwise goes to
//   the command of that name registered before (the search screen's), without opening
//   the part.
// When the part cannot be had, the scan screen is ScanMissingPanel, which says so, and
// "scan" and "scan-times" fail with that text and the reason; the rest of the
// application works as before.
namespace ScanEntry {

void registerScreen();

} // namespace ScanEntry
