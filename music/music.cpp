// The music kit: playback of the loaded module and the delivery of its row and sync events on
// the main flow.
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
#include <optional>
#include <string>
#include <vector>

#include "common/exit_status.h"
#include "music/devices.h"
#include "music/module_file.h"
#include "music/row_backlog.h"
#include "music/sound_card.h"
#include "music/xm_player.h"
#include "music/xm_reader.h"
#include "platform/audio.h"
#include "platform/machine.h"

int32_t song_position = 0;
int32_t song_pattern = 0;
int32_t song_row = 0;

namespace {

constexpr int MIX_CHUNK = 4096;  // frames mixed at a time on the main flow

// What the kit is doing. setup_music leaves it empty; load_music makes it loaded; start_music
// makes it play, held or heard; release_music_output turns held into heard; stop_music ends
// the kit.
enum class Mode {
    empty,   // no module
    loaded,  // a module, not playing
    // Playing while running ahead (hold_music_output): mixed on the main flow on the machine's
    // clock, muted, until released.
    held,
    heard,  // playing, on the mixer below
};

// Who mixes the song while it is heard.
enum class Mixer {
    // The kit, on the main flow at every interrupt point, on the machine's clock (no sound, the
    // virtual device, a device that stopped for good).
    main_flow,
    // The open device: SDL's audio thread through render_callback, or the page's worklet with
    // its own player; the device tells the sample being heard.
    device,
};

struct MusicKit {
    MusicDeviceChoice device;
    Mode mode = Mode::empty;
    Mixer mixer = Mixer::main_flow;
    XmSong song;
    XmPlayer player;
    int64_t output_base = 0;  // the song's sample at the device's first frame
    // With a device that mixes the song itself: every event up to this sample is delivered.
    int64_t delivered_to = -1;
    platform::Ticks start_ticks = 0;
    SongRow latest{0, 0, 0};  // where the song stands, as delivered
    // Row starts delivered since read_song_position last read one: the last row of every
    // position is read, in order, however many rows one interrupt point delivered.
    RowBacklog unread;
    SyncCallback callback = nullptr;
    bool delivering = false;  // a delivery runs: a callback's interrupt point delivers nothing
    int64_t delivery_sample = 0;
    int16_t mix[MIX_CHUNK * 2];
};

// Made by setup_music, freed by stop_music. A plain pointer, so nothing of the kit is torn
// down by static destructors when the program exits from inside a delivery.
MusicKit* kit = nullptr;
// Counts the kits stopped, so that a delivery can tell that its callback stopped the kit.
unsigned kit_generation = 0;

bool hold_next_start = false;  // hold_music_output, which may come before setup_music

[[noreturn]] void fail(const std::string& text) {
    music_error(text.c_str());
}

bool playing(const MusicKit& k) {
    return k.mode == Mode::held || k.mode == Mode::heard;
}

bool heard_from_device(const MusicKit& k) {
    return k.mode == Mode::heard && k.mixer == Mixer::device;
}

void render_callback(void* user, int16_t* out, int frames) {
    MusicKit* k = static_cast<MusicKit*>(user);
    const int done = playing(*k) ? render_player(k->player, out, frames) : 0;
    if (done < frames) {
        // The main flow has not taken its events for a long while: the song waits for it.
        std::memset(out + 2 * done, 0, static_cast<size_t>(frames - done) * 4);
        skip_player(k->player, frames - done);
    }
    if (k->device.sink != nullptr) k->device.sink(k->device.sink_user, out, frames);
}

// The sample being heard now, counted from start_music.
int64_t heard_sample(const MusicKit& k) {
    if (heard_from_device(k)) return k.output_base + platform::audio_heard_frame();
    return (platform::machine().now() - k.start_ticks) / platform::TICKS_PER_SAMPLE;
}

void drop_events(MusicKit& k) {
    while (k.player.queue.front() != nullptr) k.player.queue.pop();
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
            k.unread.push(k.latest);
        } else if (k.callback != nullptr) {
            k.delivery_sample = event.sample;
            k.callback(event.value, event.position, event.row);
            if (kit_generation != generation) return false;
        }
    }
    return true;
}

// What mixing on the main flow does with the events the player posts on the way.
enum class Events {
    deliver,  // delivered as they come
    drop,     // thrown away: they were delivered already, or the kit is closing
    keep,     // left queued for the next interrupt point
};

// Mixes on the main flow up to and including sample `last`, MIX_CHUNK frames at a time, and
// hands each chunk to the sink when `to_sink`. Stops early when the song has stopped or the
// event queue is full. False when a delivered callback stopped the kit.
bool mix_through(MusicKit& k, int64_t last, Events events, bool to_sink) {
    while (k.player.frames_out <= last) {
        const int64_t wanted = last + 1 - k.player.frames_out;
        const int n = render_player(k.player, k.mix,
                                    wanted < MIX_CHUNK ? static_cast<int>(wanted) : MIX_CHUNK);
        if (to_sink && n > 0 && k.device.sink != nullptr)
            k.device.sink(k.device.sink_user, k.mix, n);
        if (events == Events::deliver) {
            if (!deliver_up_to(k, last)) return false;
        } else if (events == Events::drop) {
            drop_events(k);
        }
        if (n == 0) break;
    }
    return events == Events::deliver ? deliver_up_to(k, last) : true;
}

// Whether the mix goes anywhere: the device or a sink.
bool heard_by_anyone(const MusicKit& k) {
    return k.mixer == Mixer::device || k.device.sink != nullptr;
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
    k.mixer = Mixer::main_flow;
    drop_events(k);
    silence_player(k.player);
    mix_through(k, from - 1, Events::drop, false);
    k.start_ticks = platform::machine().now() - from * platform::TICKS_PER_SAMPLE;
}

// The interrupt hook.
void deliver_events() {
    MusicKit* k = kit;
    if (k == nullptr || !playing(*k) || k->delivering) return;
    k->delivering = true;
    if (heard_from_device(*k) && platform::audio_lost()) go_on_without_device(*k);
    if (k->mixer == Mixer::device) take_device_events(*k);
    const int64_t heard = heard_sample(*k);
    bool alive;
    if (heard_from_device(*k)) {
        k->delivered_to = heard;
        alive = deliver_up_to(*k, heard);
    } else {
        alive = mix_through(*k, heard, Events::deliver, true);
    }
    if (alive) k->delivering = false;
}

// Stops the device and frees everything.
void close_kit() {
    MusicKit* k = kit;
    if (k == nullptr) return;
    if (playing(*k) && !heard_from_device(*k))
        mix_through(*k, heard_sample(*k), Events::drop, true);  // audio to now
    // Stops the SDL output (no render call runs after this) and SDL's audio, if it was started.
    platform::close_audio();
    platform::set_interrupt_hook(nullptr);
    release_player(k->player);
    delete k;
    kit = nullptr;
    ++kit_generation;
}

// A program that exits without stop_music (an object file that cannot be opened) must not
// leave the audio thread rendering while its statics are torn down.
void stop_device_at_exit() {
    if (kit != nullptr && kit->mixer == Mixer::device) platform::close_audio();
}

}  // namespace

int64_t music_delivery_sample() {
    return kit != nullptr ? kit->delivery_sample : 0;
}

MusicDeviceChoice music_device_in_use() {
    return kit != nullptr ? kit->device : MusicDeviceChoice{};
}

platform::Ticks music_start_ticks() {
    return kit != nullptr ? kit->start_ticks : 0;
}

void setup_music() {
    if (kit != nullptr) return;
    bool asked = true;
    const MusicDeviceChoice choice = choose_music_device(asked);
    kit = new MusicKit;
    kit->device = choice;
    platform::AudioOutputs outputs;
    if (choice.device == MusicDevice::sdl || choice.device == MusicDevice::web_audio) {
        outputs = platform::list_audio_outputs();
        const Result<> opened = platform::open_audio(choice.output, render_callback, kit);
        if (opened.ok()) {
            kit->mixer = Mixer::device;
            static bool exit_handler_registered = false;
            if (!exit_handler_registered)
                exit_handler_registered = std::atexit(stop_device_at_exit) == 0;
        } else if (asked) {
            fail("Unable to open the sound device: " + opened.text());
        } else {
            // No one chose this output: the show goes on without sound rather than not at all.
            std::fprintf(stderr, "No sound: the system default output cannot be opened (%s)\n",
                         opened.text().c_str());
            platform::close_audio();
            kit->device = {MusicDevice::no_sound, "", nullptr, nullptr};
        }
    }
    name_sound_card(kit->device, outputs);
}

void load_music(const char* file_name) {
    if (kit == nullptr) fail("Sound system not initialised");
    if (playing(*kit)) fail("Module is playing");
    // Memory that runs out while the module is read, checked or loaded is the kit's error, not
    // an abort. Reading, checking and loading hold about three copies of a module.
    try {
        {
            // The file's bytes go once the reader has made the player's copy.
            const Result<std::vector<uint8_t>> bytes = read_module_file(file_name);
            if (!bytes.ok()) fail(bytes.text());
            if (kit->mode == Mode::loaded) {
                release_player(kit->player);
                kit->mode = Mode::empty;
            }
            const FileResult read = read_xm(bytes->data(), bytes->size(), kit->song);
            if (!read.ok()) fail(read.text());
            // A device that mixes the song itself reads the same file with the same reader.
            if (kit->mixer == Mixer::device)
                platform::audio_give_module(bytes->data(), bytes->size());
        }
        const Result<> loaded = load_player(kit->player, kit->song);
        if (!loaded.ok()) fail(loaded.text());
    } catch (const std::bad_alloc&) {
        fail("Not enough memory for the module");
    }
    kit->mode = Mode::loaded;
}

void start_music() {
    if (kit == nullptr || kit->mode == Mode::empty) fail("No module loaded");
    if (playing(*kit)) return;
    const Result<> started = start_player(kit->player);
    if (!started.ok()) fail(started.text());
    kit->mode = hold_next_start ? Mode::held : Mode::heard;
    // No Sound, and the virtual output without a sink: the mix goes nowhere. Held, it is muted
    // until released.
    if (kit->mode == Mode::held || !heard_by_anyone(*kit)) silence_player(kit->player);
    kit->latest = {0, 0, 0};
    kit->unread.clear();
    kit->start_ticks = platform::machine().now();
    kit->delivered_to = -1;
    platform::set_interrupt_hook(deliver_events);
    if (heard_from_device(*kit)) platform::resume_audio();
}

void hold_music_output() {
    hold_next_start = true;
}

void release_music_output() {
    hold_next_start = false;
    MusicKit* k = kit;
    if (k == nullptr || k->mode != Mode::held) return;
    // Muted audio up to now, its events kept for the next interrupt point.
    mix_through(*k, heard_sample(*k), Events::keep, true);
    if (heard_by_anyone(*k)) unsilence_player(k->player);
    k->mode = Mode::heard;
    k->output_base = k->player.frames_out;
    k->delivered_to = k->output_base - 1;
    if (k->mixer == Mixer::device) {
        // A device that mixes the song itself goes on from the same frame.
        platform::audio_start_song_at(k->output_base);
        platform::resume_audio();
    }
}

void read_song_position() {
    platform::machine().idle();
    if (kit == nullptr) return;
    SongRow shown = kit->latest;
    if (kit->delivering) {
        // From inside the sync callback: the row of the value being delivered.
        kit->unread.clear();
    } else if (const std::optional<SongRow> row = kit->unread.take_position()) {
        // The last unread row of the oldest unread position: a scene waits for a later row of
        // its position or for another position, so skipping to that row loses nothing it waits
        // for, and a reader slower than the rows keeps up; the last row of a position is never
        // skipped.
        shown = *row;
    }
    song_position = shown.position;
    song_pattern = shown.pattern;
    song_row = shown.row;
}

void set_sync_callback(SyncCallback callback) {
    if (kit != nullptr) kit->callback = callback;
}

void stop_music() {
    close_kit();
}

void music_error(const char* text) {
    close_kit();
    std::fprintf(stderr, "MIDAS Error: %s\n", text);
    platform::end_program(STATUS_BREAK);
}
