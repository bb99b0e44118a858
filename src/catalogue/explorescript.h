#pragma once

class ExplorePanel;

// The script command of the explore screen (see DemoScript):
// - "explore-browse STEP" browses the whole list while the explore screen is on show:
//   from the list's beginning at the top of the screen down to its end and back, STEP
//   points a frame, then prints "explore-browse: frames F tiles T pictures P (M MB)"
//   with the frames it took, the tiles that exist (on show or waiting to be recycled)
//   and the pictures kept. Benchmarks use it to go through catalogues of any size.
//
// The explore screen attaches itself when it is made; the command is registered then.
namespace ExploreScript {

void attach(ExplorePanel *panel);

} // namespace ExploreScript
