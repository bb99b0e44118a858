#pragma once

// The script commands of the media overlay (see DemoScript):
// - "media-open N|photo|video|document" opens, as a tap does, the Nth thumbnail (from 0)
//   of the case study's gallery on show, or its first thumbnail of that kind (a document
//   is any type but photo and video). A photograph's tile is waited for until its full
//   picture is there. The command ends once the medium is shown (a video: playing), or
//   at once, printing "media: download offered", when the file is not on the device.
// - "media-state" prints "media: KIND STATE POSITION" for the overlay on show (KIND
//   photo, video or document; STATE shown, playing, paused or ended; POSITION a video's
//   milliseconds, a document's page or the photograph's place in the strip), or
//   "media: none".
// - "media-close" taps the overlay's close button and ends when it has faded out.
namespace GalleryScript {

void registerCommands();

} // namespace GalleryScript
