// The music kit's sound devices, and how a program picks one without the set-up dialog.
//
//   sdl            the SDL2 audio output: the song is mixed on the audio thread, and events are
//                  delivered when the estimate of the frame being heard reaches them.
//   no_sound       the song runs on the machine's clock with no output ("No Sound").
//   virtual_audio  the song runs on the machine's clock and its audio goes to the sink, if
//                  there is one: mixing happens on the main flow at every interrupt point,
//                  up to the machine's now, so a run on the virtual machine is deterministic.
//   web_audio      the web page's sound output (web build): the song is mixed in the page's
//                  audio worklet, off the page's thread, by the kit's own player in a module of
//                  its own; its events come back stamped and are delivered when the frame being
//                  heard, from the output's timestamp, reaches them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"

enum class MusicDevice { sdl, no_sound, virtual_audio, web_audio };

// Receives every mixed frame: `count` stereo frames, left and right interleaved, 44100 Hz,
// 16-bit. Called on the main flow (virtual_audio, web_audio) or on the audio thread (sdl).
using MusicSink = void (*)(void* user, const int16_t* frames, int count);

struct MusicDeviceChoice {
    MusicDevice device = MusicDevice::virtual_audio;
    std::string output;        // sdl: the output device's name, empty for the system default
    MusicSink sink = nullptr;  // virtual_audio, sdl: also hands the frames here
    void* sink_user = nullptr;
};

// Makes the next setup_music use `choice` without showing the set-up dialog. For programs
// that must not ask (the headless runner, the tools, the tests).
void select_music_device(const MusicDeviceChoice& choice);

// The device the kit set up: the one selected or chosen, or No Sound where the system default
// output could not be opened. Before setup_music, the default choice.
MusicDeviceChoice music_device_in_use();

// Running ahead (a start later in the show): from start_music on, the song runs on the
// machine's clock, muted and mixed on the main flow, whatever the device, with every row and
// sync value delivered on its sample as usual. Called before start_music.
void hold_music_output();
// The end of running ahead: the song is mixed up to the sample being heard now (the events
// after the last interrupt point stay queued for the next), and from the next sample on it goes
// to the device chosen, heard: the SDL output starts there; the others go on on the machine's
// clock, a sink now getting the song itself.
void release_music_output();

// The output sample (from 0 at start_music) at which the event being delivered sounds; valid
// inside the sync callback.
int64_t music_delivery_sample();

// The machine time at which start_music started the song.
platform::Ticks music_start_ticks();
