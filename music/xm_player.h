// The mixing side of the kit: renders the module with libxmp one tick at a time and posts a
// row event at every row start and a sync event for every sync value of that row, stamped
// with the output sample at which the tick begins. It never calls presentation code, so it
// may run on the audio thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "music/event_queue.h"
#include "music/xm_reader.h"

constexpr int MUSIC_RATE = 44100;  // output frames a second, 16-bit stereo

struct XmPlayer {
    void* context = nullptr;  // the libxmp context
    const XmSong* song = nullptr;
    EventQueue queue;
    std::vector<int16_t> tick;  // the last rendered tick, stereo frames
    int tick_frames = 0;        // frames in `tick`
    int tick_used = 0;          // frames of `tick` already handed out
    int64_t frames_out = 0;     // frames handed out since start, silence included
    // Times the song has come back round to a row it had played (libxmp's loop count, a jump
    // back or the end of the order list): from the first on, it only plays what it has played.
    int loops = 0;
};

// Loads song.player_copy into libxmp; a failure carries the kit's text for it.
[[nodiscard]] Result<> load_player(XmPlayer& player, const XmSong& song);
// Starts playback at position 0, row 0: 44100 Hz, 16-bit stereo, spline interpolation; a
// failure carries the kit's text.
[[nodiscard]] Result<> start_player(XmPlayer& player);
// Mutes the mix of a started player: the song keeps its ticks, rows and events, libxmp skips
// the voices' resampling, and every frame handed out is silence. For outputs that nobody hears.
void silence_player(XmPlayer& player);
// Undoes silence_player: from the next frame handed out on, the song is heard again.
void unsilence_player(XmPlayer& player);
// Hands out up to `frames` stereo frames at `out` and returns how many. It stops short only
// when the queue has no room for the events of another tick.
int render_player(XmPlayer& player, int16_t* out, int frames);
// Counts `frames` frames of silence that the device played in place of the song.
void skip_player(XmPlayer& player, int frames);
// Ends playback and frees the module and the context.
void release_player(XmPlayer& player);
