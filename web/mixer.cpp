// The music kit's mixer for the page's audio worklet (web/page/mixer-worklet.js): the kit's own
// XM reader and player with libxmp, built as a standalone WebAssembly module without JavaScript
// glue, so that the worklet can instantiate it. It renders the song as the kit does on every
// other device (44100 Hz, the same ticks, rows and sync values on the same frames) and hands
// the worklet its events stamped with their frame. Nothing here knows the presentation.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "music/xm_player.h"
#include "music/xm_reader.h"

namespace {

// Frames of one render: the worklet's render quantum.
constexpr int QUANTUM_FRAMES = 128;
// Frames mixed at a time while seeking (muted; 93 ms of song).
constexpr int SEEK_BLOCK_FRAMES = 4096;
// An event for the worklet: frame, kind (0 row, 1 sync), value, position, pattern, row.
constexpr int EVENT_FIELDS = 6;

struct Mixer {
    std::vector<uint8_t> file;  // the module file, until mixer_start reads it
    XmSong song;
    XmPlayer player;
    bool started = false;
    bool seeking = false;  // muted by mixer_seek until it reaches its frame
    int16_t seek_block[SEEK_BLOCK_FRAMES * 2];
    int16_t mixed[QUANTUM_FRAMES * 2];  // left, right interleaved
    float left[QUANTUM_FRAMES];         // the same as Web Audio takes it, -1 to 1
    float right[QUANTUM_FRAMES];
    double events[EventQueue::CAPACITY * EVENT_FIELDS];
};

Mixer mixer;

}  // namespace

extern "C" {

// Room for the module file of `size` bytes; the worklet copies the file there.
EMSCRIPTEN_KEEPALIVE uint8_t* mixer_file(int size) {
    mixer.file.assign(static_cast<size_t>(size), 0);
    return mixer.file.data();
}

// Reads the module file and starts the song at position 0, row 0. 0 on success; 1 when the file
// is no module the kit plays (the program's kit read the same file and said so already).
EMSCRIPTEN_KEEPALIVE int mixer_start() {
    if (!read_xm(mixer.file.data(), mixer.file.size(), mixer.song).ok()) return 1;
    std::vector<uint8_t>().swap(mixer.file);
    if (!load_player(mixer.player, mixer.song).ok()) return 1;
    if (!start_player(mixer.player).ok()) return 1;
    mixer.started = true;
    return 0;
}

// A late start: mixes the song muted towards the song's frame `to`, at most `frames` frames a
// call, dropping its events (the program's kit has them), and returns the song's frames mixed
// so far. Once at `to`, the song is heard again from there on: libxmp's state is the one the
// program's kit hands its own output, which also mixed the song muted up to there.
EMSCRIPTEN_KEEPALIVE double mixer_seek(double to, int frames) {
    const auto target = static_cast<int64_t>(to);
    if (!mixer.started) return 0;
    if (!mixer.seeking && mixer.player.frames_out < target) {
        silence_player(mixer.player);
        mixer.seeking = true;
    }
    for (int left = frames; left > 0 && mixer.player.frames_out < target;) {
        const int64_t wanted =
            std::min<int64_t>({target - mixer.player.frames_out, left, SEEK_BLOCK_FRAMES});
        int done = render_player(mixer.player, mixer.seek_block, static_cast<int>(wanted));
        while (mixer.player.queue.front() != nullptr) mixer.player.queue.pop();
        // The queue was empty: only a song that has stopped mixes nothing. Its silence counts.
        if (done == 0) {
            done = static_cast<int>(wanted);
            skip_player(mixer.player, done);
        }
        left -= done;
    }
    if (mixer.seeking && mixer.player.frames_out >= target) {
        unsilence_player(mixer.player);
        mixer.seeking = false;
    }
    return static_cast<double>(mixer.player.frames_out);
}

// Mixes the next `frames` frames (at most QUANTUM_FRAMES) into mixer_left and mixer_right and
// returns how many the song gave; the rest is silence. Short only when the event queue is full,
// which the worklet prevents by taking the events after every render.
EMSCRIPTEN_KEEPALIVE int mixer_render(int frames) {
    if (frames > QUANTUM_FRAMES) frames = QUANTUM_FRAMES;
    const int done = mixer.started ? render_player(mixer.player, mixer.mixed, frames) : 0;
    for (int i = 0; i < frames; ++i) {
        mixer.left[i] = i < done ? mixer.mixed[2 * i] / 32768.0f : 0.0f;
        mixer.right[i] = i < done ? mixer.mixed[2 * i + 1] / 32768.0f : 0.0f;
    }
    if (done < frames && mixer.started) skip_player(mixer.player, frames - done);
    return done;
}

EMSCRIPTEN_KEEPALIVE float* mixer_left() {
    return mixer.left;
}

EMSCRIPTEN_KEEPALIVE float* mixer_right() {
    return mixer.right;
}

// Frames handed out since the start, silence included.
EMSCRIPTEN_KEEPALIVE double mixer_frames() {
    return static_cast<double>(mixer.player.frames_out);
}

// Moves the events mixed since the last call into mixer_event_data, EVENT_FIELDS numbers each,
// and returns how many there are.
EMSCRIPTEN_KEEPALIVE int mixer_take_events() {
    int count = 0;
    while (const MusicEvent* e = mixer.player.queue.front()) {
        double* to = mixer.events + count * EVENT_FIELDS;
        to[0] = static_cast<double>(e->sample);
        to[1] = e->kind == MusicEvent::ROW ? 0 : 1;
        to[2] = e->value;
        to[3] = e->position;
        to[4] = e->pattern;
        to[5] = e->row;
        mixer.player.queue.pop();
        ++count;
    }
    return count;
}

EMSCRIPTEN_KEEPALIVE double* mixer_event_data() {
    return mixer.events;
}

}  // extern "C"
