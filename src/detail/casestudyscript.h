#pragma once

class CaseStudyPanel;

// The script commands of the case-study screen (see DemoScript):
// - "open DESIGN_ID" opens a design as a tap on its tile in the current list would
//   (the list named by caseStudiesGroup) and finishes once its photograph is shown, or
//   with an error once the record says the design cannot be opened;
//   "open @N" opens the design at position N (from 0) of that list, for scripts that
//   must not depend on the ids of a generated catalogue;
// - "section NAME" taps a section button of the footer bar (home, details, gallery,
//   videos, components, related, share); a button that is not in the bar is an error.
namespace CaseStudyScript {

// Remembers the screen the application created, for the commands to act on.
void setPanel(CaseStudyPanel *panel);
CaseStudyPanel *panel();

void registerCommands();

} // namespace CaseStudyScript
