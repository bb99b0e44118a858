#pragma once

class VideosPanel;

// The script commands of the videos screen (see DemoScript). Each taps through the window
// as a finger would and fails when the videos screen is not shown:
// - "video-play N" taps the play control of tile N (from 0, in the paging list's order)
//   and prints "video: CONTENT_PATH";
// - "video-learn N" taps the learn-more button of tile N and prints "design: ID".
// A tile that lies outside the window is scrolled into it first.
namespace VideosScript {

void setPanel(VideosPanel *panel);
void registerCommands();

} // namespace VideosScript
