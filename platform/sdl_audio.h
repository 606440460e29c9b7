// The SDL output's pause, for the viewer's transport in the window (platform/transport.h): the
// sound stops and stands with the show's clock, and goes on from the frame that was heard.
#pragma once

namespace platform {

// The render calls stop. From here the frame heard (audio_heard_frame) follows the current
// machine's clock from the frame being heard now, so a frame step moves it on with the show; the
// frames it passes are rendered and dropped, unheard. Before resume_audio has started the output
// (or before it is opened), its start waits for play_audio. Paused already: nothing changes.
void pause_audio();
// The output goes on from the frame after the one heard: the frames rendered after it before the
// pause (the device's buffer) are played again, so the sound goes on as a whole run's from there.
// Not paused: nothing changes.
void play_audio();

}  // namespace platform
