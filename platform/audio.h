// The sound device: one SDL2 audio output at 44100 Hz, 16-bit signed stereo. Only the music
// kit uses it. Its render call runs on SDL's audio thread; everything else is for the main flow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr int AUDIO_RATE = 44100;         // frames a second
constexpr int AUDIO_BUFFER_FRAMES = 512;  // frames asked of the render call at a time (11.6 ms)

// Fills `frames` stereo frames (left, right interleaved) at `out`. Called on the audio thread.
using AudioRender = void (*)(void* user, int16_t* out, int frames);

struct AudioOutputs {
    std::string driver;              // SDL's audio driver, e.g. "pulseaudio"; empty: no audio
    std::vector<std::string> names;  // the output devices the driver reports
    std::string default_name;        // the system default output, when the driver says
};

// Starts SDL's audio subsystem (if it is not running) and lists its outputs.
AudioOutputs list_audio_outputs();

// Opens the output `name` (empty: the system default), paused. On failure returns false and
// puts SDL's reason into `error`.
bool open_audio(const std::string& name, AudioRender render, void* user, std::string& error);
// Starts calling the render call; frame 0 is the first frame it renders.
void resume_audio();
// The frame being heard now, estimated from the last render call's time and the device's
// buffering; never goes back. -1 before the first frame is heard.
int64_t audio_heard_frame();
// The device's buffer, in frames: how far rendering runs ahead of the ear.
int audio_latency_frames();
// Stops and closes the device. No render call runs once it has returned.
void close_audio();

}  // namespace platform
