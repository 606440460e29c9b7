/*
 * Builds small XM modules, writes them into a scratch directory and plays them on a virtual
 * machine through the virtual audio device, recording each sync value with where the song stood.
 * The play function points the file-scope recording pointer at its own Playback, so that the
 * record callback can append to it, and resets it to null after stop_music. The kit is driven in a
 * fixed order: select the device, set up, load, start, then install the callback. The machine
 * clock then advances until enough values have arrived or the time limit is reached.
 */
#include "music_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "music/music.h"
#include "tests/support/files.h"

namespace {

// Non-null only while play runs. The record callback dereferences it without a check.
Playback* recording = nullptr;

void record(uint32_t value, int32_t position, int32_t row) {
    // Time is measured from the start of the music, so two runs of the same module give equal
    // times.
    const platform::Ticks time = platform::machine().now() - music_start_ticks();
    read_song_position();  // nested inside the delivery: copies only (the clock moves a step)
    // The last field holds only when the song position, as just copied, already points at the
    // value's own position and row.
    recording->deliveries.push_back({value, position, song_pattern, row, music_delivery_sample(),
                                     time, song_position == position && song_row == row});
}

// Count is in stereo frames, so 2 * count samples are appended.
void keep_audio(void* user, const int16_t* frames, int count) {
    auto* audio = static_cast<std::vector<int16_t>*>(user);
    audio->insert(audio->end(), frames, frames + 2 * count);
}

}  // namespace

// Changes directory only once per program, so every later relative file name lands in the same
// folder. It aborts when no folder can be made or entered.
void enter_scratch_directory() {
    static bool entered = false;
    if (entered) return;
    const std::filesystem::path folder = new_scratch_folder();
    if (folder.empty() || chdir(folder.c_str()) != 0) std::abort();
    entered = true;
}

XmPattern make_pattern(int rows, int channels, const std::vector<Effect>& effects) {
    XmPattern p(rows, channels);
    // Channel 0 sounds instrument 1 from row 0. An effect on row 0, channel 0 keeps this note. A
    // second effect on the same cell replaces the first.
    p.at(0, 0).note = xm_note(4, 0);
    p.at(0, 0).instrument = 1;
    for (const Effect& e : effects) {
        p.at(e.row, e.channel).effect = e.effect;
        p.at(e.row, e.channel).param = e.param;
    }
    return p;
}

XmModule make_module(int channels, int speed, int bpm, std::vector<XmPattern> patterns,
                     std::vector<uint8_t> order, int restart) {
    XmModule m;
    m.name = "test";
    m.channels = channels;
    m.speed = speed;
    m.bpm = bpm;
    m.patterns = std::move(patterns);
    m.order = std::move(order);
    m.restart = restart;
    XmInstrument square;
    square.name = "square";
    // This gives 32 samples at 90, then 32 at -90, looped forward over all 64: a square wave.
    for (int i = 0; i < 64; ++i) square.data.push_back(i < 32 ? 90 : -90);
    square.loop = XmLoop::forward;
    square.loop_length = 64;
    m.instruments.push_back(square);
    return m;
}

void write_bytes(const std::vector<uint8_t>& bytes, const std::string& name) {
    enter_scratch_directory();
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) std::abort();
    // An empty byte list still creates an empty file.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void write_module(const XmModule& module, const std::string& name) {
    write_bytes(write_xm(module), name);
}

Playback play(const XmModule& module, size_t count, double seconds, Waiting waiting,
              Listener listener) {
    write_module(module, "song.xm");
    Playback result;
    recording = &result;
    platform::VirtualMachine machine;
    platform::set_machine(&machine);
    if (listener == Listener::sink) {
        select_music_device({MusicDevice::virtual_audio, "", keep_audio, &result.audio});
    } else {
        select_music_device({MusicDevice::virtual_audio, "", nullptr, nullptr});
    }
    setup_music();
    load_music("song.xm");
    start_music();
    set_sync_callback(record);
    const platform::Ticks end =
        machine.now() + static_cast<platform::Ticks>(seconds * platform::TICKS_PER_SECOND);
    // Each step moves the machine clock, either by a retrace wait or by the idle step of a poll.
    // One step can bring several values.
    while (result.deliveries.size() < count && machine.now() < end) {
        if (waiting == Waiting::retrace) {
            machine.wait_retrace();
        } else {
            read_song_position();
        }
    }
    stop_music();
    recording = nullptr;
    // Trimmed so that callers compare exactly count deliveries, even when the last step brought
    // extras.
    if (result.deliveries.size() > count) result.deliveries.resize(count);
    return result;
}
