#pragma once

class SearchPanel;

// The script commands of the search screen (see DemoScript), each acting on the screen
// on show and ending once the search it caused has answered:
// - "keyword TEXT": focuses the keyword field and types TEXT (the rest of the line) over
//   what it holds; ends when the search after the typing pause has answered;
// - "choose age|system|solution LABEL": chooses the item shown as LABEL (the rest of the
//   line) in that drop-down, as a tap on it does;
// - "price MIN MAX": puts the price slider's handles on those values (pricing mode on);
// - "clear-all": taps Clear All;
// - "search-times": prints "search-times: rows N query X ms shown Y ms drawn Z ms whole
//   W ms" for the last search, counted from its start (for a keyword, the end of the
//   typing pause) to its first rows' arrival, to their tiles in place, to the end of the
//   first paint of the screen after that, and to every row in place.
// "results" (ResultListing) prints the screen's result rows once its listing has settled:
// the first listing after the screen is shown, and any search under way or about to start
// after the typing pause, have answered. registerCommands() wraps the "results" command
// registered before it.
namespace SearchScript {

void setPanel(SearchPanel *panel);
SearchPanel *panel();

void registerCommands();

} // namespace SearchScript
