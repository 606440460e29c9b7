// The sound device: one SDL2 audio output at 44100 Hz, 16-bit signed stereo. Only the music
// kit uses it. Its render call runs on SDL's audio thread; everything else is for the main flow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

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

// Opens the output `name` (empty: the system default), paused. Fails (failed) with SDL's
// reason.
[[nodiscard]] Result<> open_audio(const std::string& name, AudioRender render, void* user);
// Starts calling the render call; frame 0 is the first frame it renders.
void resume_audio();
// The frame being heard now, estimated from the last render call's time and the device's
// buffering; never goes back. -1 before the first frame is heard.
int64_t audio_heard_frame();
// The device's buffer, in frames: how far rendering runs ahead of the ear.
int audio_latency_frames();
// Stops and closes the device. No render call runs once it has returned.
void close_audio();

// A device may mix the song itself, away from the program: the web page's audio worklet runs
// the music kit's own player in a WebAssembly module of its own, off the page's thread. Such a
// device takes the module file from the kit and hands the events of its mix back; the render
// call is then never made. The SDL output mixes through the render call and ignores both.

// One event of the device's own mix: a row start or a sync value, stamped with the song's frame
// (from 0 at the song's start) at which it sounds.
struct AudioSongEvent {
    enum Kind { ROW, SYNC };
    int64_t frame;
    Kind kind;
    int value;  // SYNC: the sync value, 0 to 255
    int position;
    int pattern;
    int row;
};

// The module file as the kit read it (`size` bytes; the device copies them), before
// resume_audio.
void audio_give_module(const uint8_t* bytes, size_t size);
// The oldest event of the device's own mix not yet taken, in the order mixed; false when there
// is none (always, for a device that mixes through the render call).
bool audio_take_event(AudioSongEvent& event);
// A late start: the device's own mix is heard from the song's frame `frame` on (the kit has
// mixed the song, muted, up to there), as the render call would go on from there. The device
// mixes up to that frame muted, its events dropped (the kit has them), before its output starts.
// Called before resume_audio; without it the mix starts at the song's frame 0.
void audio_start_song_at(int64_t frame);
// Whether a device that mixes the song itself has stopped for good (the page's worklet failed
// or fell silent; the device has said so). The kit then closes it and plays on without sound
// on the machine's clock. Always false for a device that mixes through the render call.
bool audio_lost();

}  // namespace platform
