#include "media/playbackmodule.h"

// The playback part linked into the program: no module to open.
PlaybackModule *PlaybackModule::get(QString *)
{
    return corvella_playback_module();
}
