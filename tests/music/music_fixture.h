// Small modules and a harness that plays them through the kit on the virtual machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/devices.h"
#include "platform/virtual_machine.h"
#include "tools/formats/xm_writer.h"

// One effect in a pattern: row, channel, effect number and parameter.
struct Effect {
    int row;
    int channel;
    uint8_t effect;
    uint8_t param;
};

// A pattern of `rows` rows whose channel 0 starts a note on row 0 (so there is sound), with
// `effects` put in.
XmPattern make_pattern(int rows, int channels, const std::vector<Effect>& effects);

// A module with one looped square-wave instrument.
XmModule make_module(int channels, int speed, int bpm, std::vector<XmPattern> patterns,
                     std::vector<uint8_t> order, int restart = 0);

// A sync value as the callback saw it, with where the song stood at that moment.
struct Delivery {
    uint32_t value;
    int32_t position;
    int32_t pattern;
    int32_t row;
    int64_t sample;         // music_delivery_sample()
    platform::Ticks time;   // machine time of the delivery, from start_music
    bool position_current;  // song_position and song_row were already the value's own
    bool operator==(const Delivery&) const = default;
};

struct Playback {
    std::vector<Delivery> deliveries;
    std::vector<int16_t> audio;  // stereo frames from the virtual device
};

// Makes a scratch directory the current one (once per test program).
void enter_scratch_directory();
// Writes `module` (or `bytes`) into the scratch directory as `name`.
void write_module(const XmModule& module, const std::string& name);
void write_bytes(const std::vector<uint8_t>& bytes, const std::string& name);

// How the harness waits: retrace waits, or polls of the song position (small idle steps).
enum class Waiting { retrace, polling };

// Who takes the virtual device's audio: a sink that keeps it in Playback::audio, or nobody.
enum class Listener { sink, none };

// Plays `module` on the virtual device until `count` values have arrived or `seconds` of the
// song have passed, then stops the kit.
Playback play(const XmModule& module, size_t count, double seconds,
              Waiting waiting = Waiting::retrace, Listener listener = Listener::sink);
