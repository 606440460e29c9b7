// The music kit: device set-up, module loading, playback and the delivery of row and sync
// events on the main flow.
//
// The mixing side (the audio thread of the SDL device; the main flow itself for the others)
// renders the module and posts stamped events; a device that mixes the song itself (the web
// page's audio worklet, with its own copy of the player) hands its stamped events over instead.
// The delivery runs at the machine's interrupt points: it takes the sample being heard at its
// entry and delivers, in order, every event stamped at or before it. A row event moves the
// kit's position, pattern and row; a sync event calls the sync callback. The delivery is not
// re-entrant, and the callback may stop the kit (and end the program) from inside it.
#include "music/music.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/exit_status.h"
#include "common/whole_file.h"
#include "music/devices.h"
#include "music/setup_dialog.h"
#include "music/wav_file.h"
#include "music/xm_format.h"
#include "music/xm_player.h"
#include "music/xm_reader.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/machine.h"

int32_t song_position = 0;
int32_t song_pattern = 0;
int32_t song_row = 0;

// A modern sound device has no I/O port, interrupt line or DMA channel: the line shows port 0
// (no card ever sat at port 0) and -1, "none", for the IRQ and the DMA channel.
constexpr unsigned NO_PORT = 0;
constexpr int NO_LINE = -1;

SoundCard sound_card = {"", "", NO_PORT, NO_LINE, NO_LINE};

namespace {

constexpr int MIX_CHUNK = 4096;  // frames mixed at a time on the main flow
constexpr size_t NAME_SIZE = 160;
// Row starts delivered and not yet read: about two minutes of rows at speed 6 and 125 BPM.
// Only a main flow held up for longer than that loses its oldest rows.
constexpr int ROW_BACKLOG = 1024;

struct RowStart {
    int32_t position;
    int32_t pattern;
    int32_t row;
};

struct MusicKit {
    MusicDeviceChoice device;
    XmSong song;
    XmPlayer player;
    bool loaded = false;
    bool device_open = false;  // the SDL output is open
    bool playing = false;
    // Running ahead (hold_music_output): mixed on the main flow, muted, until released.
    bool held = false;
    int64_t output_base = 0;  // the song's sample at the sound output's first frame
    // With a device that mixes the song itself: every event up to this sample is delivered.
    int64_t delivered_to = -1;
    platform::Ticks start_ticks = 0;
    RowStart latest{0, 0, 0};  // where the song stands, as delivered
    // Row starts delivered since read_song_position last read one, oldest first: the last row
    // of every position is read, in order, however many rows one interrupt point delivered.
    RowStart unread[ROW_BACKLOG];
    int unread_first = 0;
    int unread_count = 0;
    SyncCallback callback = nullptr;
    bool delivering = false;
    int64_t delivery_sample = 0;
    WavFile wav;
    int16_t mix[MIX_CHUNK * 2];
};

// Made by setup_music, freed by stop_music. A plain pointer, so nothing of the kit is torn
// down by static destructors when the program exits from inside a delivery.
MusicKit* kit = nullptr;
// Counts the kits stopped, so that a delivery can tell that its callback stopped the kit.
unsigned kit_generation = 0;

bool hold_requested = false;  // hold_music_output before the kit was set up
bool device_selected = false;
MusicDeviceChoice selected_device;

char device_name[NAME_SIZE] = "";
char card_name[NAME_SIZE] = "";

void set_name(char* to, const std::string& from) {
    std::snprintf(to, NAME_SIZE, "%s", from.c_str());
}

[[noreturn]] void fail(const std::string& text) {
    music_error(text.c_str());
}

void render_callback(void* user, int16_t* out, int frames) {
    MusicKit* k = static_cast<MusicKit*>(user);
    const int done = k->playing ? render_player(k->player, out, frames) : 0;
    if (done < frames) {
        // The main flow has not taken its events for a long while: the song waits for it.
        std::memset(out + 2 * done, 0, static_cast<size_t>(frames - done) * 4);
        skip_player(k->player, frames - done);
    }
    if (k->device.sink != nullptr) k->device.sink(k->device.sink_user, out, frames);
}

// The sample being heard now, counted from start_music.
int64_t heard_sample(const MusicKit& k) {
    if (k.device_open && !k.held) return k.output_base + platform::audio_heard_frame();
    return (platform::machine().now() - k.start_ticks) / platform::TICKS_PER_SAMPLE;
}

// Delivers the queued events stamped at or before `heard`. False when a callback stopped the
// kit: then nothing of it may be touched any more.
bool deliver_up_to(MusicKit& k, int64_t heard) {
    const unsigned generation = kit_generation;
    while (const MusicEvent* e = k.player.queue.front()) {
        if (e->sample > heard) break;
        const MusicEvent event = *e;
        k.player.queue.pop();
        if (event.kind == MusicEvent::ROW) {
            k.latest = {event.position, event.pattern, event.row};
            if (k.unread_count == ROW_BACKLOG) {
                k.unread_first = (k.unread_first + 1) % ROW_BACKLOG;
                --k.unread_count;
            }
            k.unread[(k.unread_first + k.unread_count) % ROW_BACKLOG] = k.latest;
            ++k.unread_count;
        } else if (k.callback != nullptr) {
            k.delivery_sample = event.sample;
            k.callback(event.value, event.position, event.row);
            if (kit_generation != generation) return false;
        }
    }
    return true;
}

// Mixes on the main flow up to and including `heard`, handing the audio to the sinks. With
// `deliver`, events are delivered as they come; without, they are dropped.
bool mix_up_to(MusicKit& k, int64_t heard, bool deliver) {
    while (k.player.frames_out <= heard) {
        const int64_t wanted = heard + 1 - k.player.frames_out;
        const int n = render_player(k.player, k.mix,
                                    wanted < MIX_CHUNK ? static_cast<int>(wanted) : MIX_CHUNK);
        write_wav(k.wav, k.mix, n);
        if (k.device.sink != nullptr && n > 0) k.device.sink(k.device.sink_user, k.mix, n);
        if (deliver) {
            if (!deliver_up_to(k, heard)) return false;
        } else {
            while (k.player.queue.front() != nullptr) k.player.queue.pop();
        }
        if (n == 0) break;
    }
    return deliver ? deliver_up_to(k, heard) : true;
}

// Whether the mix goes anywhere: a sound output, a WAV file or a sink.
bool heard_by_anyone(const MusicKit& k) {
    return k.device_open || k.wav.file != nullptr || k.device.sink != nullptr;
}

// Queues the events of a device that mixes the song itself (the web page's worklet), as far as
// the queue has room; the rest wait in the device.
void take_device_events(MusicKit& k) {
    platform::AudioSongEvent e;
    while (k.player.queue.has_room(1) && platform::audio_take_event(e)) {
        MusicEvent event{};
        event.sample = e.frame;
        event.kind = e.kind == platform::AudioSongEvent::ROW ? MusicEvent::ROW : MusicEvent::SYNC;
        event.value = static_cast<uint8_t>(e.value);
        event.position = static_cast<int16_t>(e.position);
        event.pattern = static_cast<int16_t>(e.pattern);
        event.row = static_cast<int16_t>(e.row);
        k.player.queue.push(event);
    }
}

// The device that mixed the song itself has stopped for good (the page's worklet failed): the
// song goes on without sound on the main flow, on the machine's clock, from the first sample
// not yet delivered. The kit's own player, muted, catches up to there (the events it posts on
// the way were delivered from the device), the device's events not yet delivered are dropped
// (the player posts them again), and the clock carries on from that sample, so that every row
// and sync value comes once, in order, as in a whole run.
void go_on_without_device(MusicKit& k) {
    const int64_t from = k.delivered_to + 1;
    platform::close_audio();
    k.device_open = false;
    while (k.player.queue.front() != nullptr) k.player.queue.pop();
    silence_player(k.player);
    while (k.player.frames_out < from) {
        const int64_t wanted = from - k.player.frames_out;
        const int n = render_player(k.player, k.mix,
                                    wanted < MIX_CHUNK ? static_cast<int>(wanted) : MIX_CHUNK);
        while (k.player.queue.front() != nullptr) k.player.queue.pop();
        if (n == 0) break;  // the song has stopped
    }
    k.start_ticks = platform::machine().now() - from * platform::TICKS_PER_SAMPLE;
}

// The interrupt hook.
void deliver_events() {
    MusicKit* k = kit;
    if (k == nullptr || !k->playing || k->delivering) return;
    k->delivering = true;
    if (k->device_open && !k->held && platform::audio_lost()) go_on_without_device(*k);
    if (k->device_open) take_device_events(*k);
    const int64_t heard = heard_sample(*k);
    bool alive;
    if (k->device_open && !k->held) {
        k->delivered_to = heard;
        alive = deliver_up_to(*k, heard);
    } else {
        alive = mix_up_to(*k, heard, true);
    }
    if (alive) k->delivering = false;
}

// Stops the device and frees everything; false when the WAV file could not be finished.
bool close_kit() {
    MusicKit* k = kit;
    if (k == nullptr) return true;
    if ((!k->device_open || k->held) && k->playing)
        mix_up_to(*k, heard_sample(*k), false);  // audio to now
    // Stops the SDL output (no render call runs after this) and SDL's audio, if it was started.
    platform::close_audio();
    platform::set_interrupt_hook(nullptr);
    release_player(k->player);
    const bool written = close_wav(k->wav).ok();
    delete k;
    kit = nullptr;
    ++kit_generation;
    return written;
}

// A program that exits without stop_music (an object file that cannot be opened) must not
// leave the audio thread rendering while its statics are torn down.
void stop_device_at_exit() {
    if (kit != nullptr && kit->device_open) platform::close_audio();
}

// The device to use, and whether someone chose it. Where no one can be asked, the system
// default output is taken.
MusicDeviceChoice choose_in_dialog(bool& asked) {
    asked = setup_dialog_can_ask();
    if (!asked) return {MusicDevice::sdl, "", nullptr, nullptr};
    const platform::AudioOutputs outputs = platform::list_audio_outputs();
    std::vector<std::string> labels;
    std::vector<MusicDeviceChoice> choices;
    if (!outputs.driver.empty()) {
        std::string label = "System default output";
        if (!outputs.default_name.empty()) label += " (" + outputs.default_name + ")";
        labels.push_back(label);
        choices.push_back({MusicDevice::sdl, "", nullptr, nullptr});
        for (const std::string& name : outputs.names) {
            labels.push_back(name);
            choices.push_back({MusicDevice::sdl, name, nullptr, nullptr});
        }
    }
    labels.push_back("No Sound");
    choices.push_back({MusicDevice::no_sound, "", nullptr, nullptr});

    const int chosen = run_setup_dialog(labels, 0);
    if (chosen < 0) {
        std::fputs("Sound set-up cancelled\n", stderr);
        platform::end_program(
            STATUS_BREAK);  // a cancelled set-up ends the program as a kit failure does
    }
    return choices[static_cast<size_t>(chosen)];
}

void fill_sound_card(const MusicKit& k, const platform::AudioOutputs& outputs) {
    switch (k.device.device) {
        case MusicDevice::sdl:
            set_name(device_name, "SDL audio (" + outputs.driver + ")");
            set_name(card_name, k.device.output.empty()
                                    ? (outputs.default_name.empty() ? "System default output"
                                                                    : outputs.default_name)
                                    : k.device.output);
            break;
        case MusicDevice::no_sound:
            set_name(device_name, "No Sound");
            set_name(card_name, "No Sound");
            break;
        case MusicDevice::virtual_audio:
            set_name(device_name, "Virtual audio");
            set_name(card_name,
                     k.device.output.empty() ? "No output" : "WAV file " + k.device.output);
            break;
        case MusicDevice::web_audio:
            set_name(device_name, "Web Audio");
            set_name(card_name, "The browser's sound output");
            break;
    }
    sound_card = {device_name, card_name, NO_PORT, NO_LINE, NO_LINE};
}

// Reads a module file whole. A file that does not start as an XM module is refused after its
// first bytes, and one larger than XM_MAX_FILE_SIZE before it is read, so that neither costs
// the time and memory of its length. Reading, checking and loading hold about three copies of
// a module; running out of memory on the way is a kit error too (see load_music).
std::vector<uint8_t> read_module_file(const char* file_name) {
    std::FILE* f = platform::open_dos_file(file_name);
    if (f == nullptr) fail(std::string("Unable to open file ") + file_name);
    uint8_t id[XM_ID_LENGTH];
    const size_t id_length = std::fread(id, 1, sizeof id, f);
    std::vector<uint8_t> bytes(id, id + id_length);
    std::string fault;
    if (std::ferror(f) != 0) {
        fault = std::string("Unable to read file ") + file_name;
    } else if (id_length < sizeof id || std::memcmp(id, XM_ID, sizeof id) != 0) {
        fault = "Not an XM module";
    } else if (const Result<> read = read_rest_of_file(f, XM_MAX_FILE_SIZE, bytes); !read.ok()) {
        fault = read.fault() == FileFault::bad_content
                    ? "Module file " + read.text()
                    : std::string("Unable to read file ") + file_name;
    }
    std::fclose(f);
    if (!fault.empty()) fail(fault);
    return bytes;
}

}  // namespace

void select_music_device(const MusicDeviceChoice& choice) {
    selected_device = choice;
    device_selected = true;
}

int64_t music_delivery_sample() {
    return kit != nullptr ? kit->delivery_sample : 0;
}

platform::Ticks music_start_ticks() {
    return kit != nullptr ? kit->start_ticks : 0;
}

void setup_music() {
    if (kit != nullptr) return;
    bool asked = true;
    const MusicDeviceChoice choice = device_selected ? selected_device : choose_in_dialog(asked);
    kit = new MusicKit;
    kit->device = choice;
    platform::AudioOutputs outputs;
    if (choice.device == MusicDevice::sdl || choice.device == MusicDevice::web_audio) {
        outputs = platform::list_audio_outputs();
        const Result<> opened = platform::open_audio(choice.output, render_callback, kit);
        const std::string& reason = opened.text();
        if (opened.ok()) {
            kit->device_open = true;
            static bool exit_handler_registered = false;
            if (!exit_handler_registered)
                exit_handler_registered = std::atexit(stop_device_at_exit) == 0;
        } else if (asked) {
            fail("Unable to open the sound device: " + reason);
        } else {
            // No one chose this output: the show goes on without sound rather than not at all.
            std::fprintf(stderr, "No sound: the system default output cannot be opened (%s)\n",
                         reason.c_str());
            platform::close_audio();
            kit->device = {MusicDevice::no_sound, "", nullptr, nullptr};
        }
    } else if (choice.device == MusicDevice::virtual_audio && !choice.output.empty()) {
        if (!open_wav(kit->wav, choice.output).ok())
            fail("Unable to create the audio file " + choice.output);
    }
    fill_sound_card(*kit, outputs);
}

void load_music(const char* file_name) {
    if (kit == nullptr) fail("Sound system not initialised");
    if (kit->playing) fail("Module is playing");
    // Memory that runs out while the module is read, checked or loaded is the kit's error, not
    // an abort.
    try {
        {
            // The file's bytes go once the reader has made the player's copy.
            const std::vector<uint8_t> bytes = read_module_file(file_name);
            if (kit->loaded) {
                release_player(kit->player);
                kit->loaded = false;
            }
            const FileResult read = read_xm(bytes.data(), bytes.size(), kit->song);
            if (!read.ok()) fail(read.text());
            // A device that mixes the song itself reads the same file with the same reader.
            if (kit->device_open) platform::audio_give_module(bytes.data(), bytes.size());
        }
        const Result<> loaded = load_player(kit->player, kit->song);
        if (!loaded.ok()) fail(loaded.text());
    } catch (const std::bad_alloc&) {
        fail("Not enough memory for the module");
    }
    kit->loaded = true;
}

void start_music() {
    if (kit == nullptr || !kit->loaded) fail("No module loaded");
    if (kit->playing) return;
    const Result<> started = start_player(kit->player);
    if (!started.ok()) fail(started.text());
    kit->held = hold_requested;
    // No Sound, and the virtual output with neither a file nor a sink: the mix goes nowhere.
    // Held, it is muted until released.
    if (kit->held || !heard_by_anyone(*kit)) silence_player(kit->player);
    kit->latest = {0, 0, 0};
    kit->unread_count = 0;
    kit->start_ticks = platform::machine().now();
    kit->delivered_to = -1;
    kit->playing = true;
    platform::set_interrupt_hook(deliver_events);
    if (kit->device_open && !kit->held) platform::resume_audio();
}

void hold_music_output() {
    hold_requested = true;
}

void release_music_output() {
    hold_requested = false;
    MusicKit* k = kit;
    if (k == nullptr || !k->held) return;
    if (k->playing) {
        // Muted audio up to now, its events kept for the next interrupt point.
        const int64_t heard = heard_sample(*k);
        while (k->player.frames_out <= heard) {
            const int64_t wanted = heard + 1 - k->player.frames_out;
            const int n = render_player(k->player, k->mix,
                                        wanted < MIX_CHUNK ? static_cast<int>(wanted) : MIX_CHUNK);
            if (n == 0) break;  // the song has stopped, or the queue is full
            write_wav(k->wav, k->mix, n);
            if (k->device.sink != nullptr) k->device.sink(k->device.sink_user, k->mix, n);
        }
        if (heard_by_anyone(*k)) unsilence_player(k->player);
    }
    k->held = false;
    k->output_base = k->player.frames_out;
    k->delivered_to = k->output_base - 1;
    if (k->device_open && k->playing) {
        // A device that mixes the song itself goes on from the same frame.
        platform::audio_start_song_at(k->output_base);
        platform::resume_audio();
    }
}

void read_song_position() {
    platform::machine().idle();
    if (kit == nullptr) return;
    RowStart shown = kit->latest;
    if (kit->delivering) {
        // From inside the sync callback: the row of the value being delivered.
        kit->unread_count = 0;
    } else if (kit->unread_count > 0) {
        // The last unread row of the oldest unread position: a scene waits for a later row of
        // its position or for another position, so skipping to that row loses nothing it waits
        // for, and a reader slower than the rows keeps up; the last row of a position is never
        // skipped.
        do {
            shown = kit->unread[kit->unread_first];
            kit->unread_first = (kit->unread_first + 1) % ROW_BACKLOG;
            --kit->unread_count;
        } while (kit->unread_count > 0 &&
                 kit->unread[kit->unread_first].position == shown.position);
    }
    song_position = shown.position;
    song_pattern = shown.pattern;
    song_row = shown.row;
}

void set_sync_callback(SyncCallback callback) {
    if (kit != nullptr) kit->callback = callback;
}

void stop_music() {
    if (!close_kit()) {
        std::fputs("FATAL MIDAS uninitialization failure: Unable to finish the audio file\n",
                   stderr);
        platform::exit_process(STATUS_BREAK);
    }
}

void music_error(const char* text) {
    close_kit();
    std::fprintf(stderr, "MIDAS Error: %s\n", text);
    platform::end_program(STATUS_BREAK);
}
