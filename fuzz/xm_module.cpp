// The music kit's XM reader on any bytes, then libxmp on the copy that the reader makes for it:
// load, start, and a few ticks of playback with their row and sync events.
//
// What the reader accepts must hold together: every order names a pattern, the row index
// covers every row of every pattern, and the player's copy reads back as the same song with
// every sync value blanked.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numeric>

#include "music/xm_player.h"
#include "music/xm_reader.h"

namespace {

constexpr int RENDER_CALLS = 4;
constexpr int RENDER_FRAMES = 2048;  // stereo frames a call

void check_song(const XmSong& song, size_t size) {
    const int patterns = static_cast<int>(song.pattern_rows.size());
    if (song.song_length < 1 || song.song_length > 256) std::abort();
    if (song.restart < 0 || song.restart >= song.song_length) std::abort();
    if (song.channels < 1 || song.channels > XM_MAX_CHANNELS) std::abort();
    for (int i = 0; i < song.song_length; ++i) {
        if (song.order[i] >= patterns) std::abort();
    }
    const long rows = std::accumulate(song.pattern_rows.begin(), song.pattern_rows.end(), 0L);
    if (song.row_first.size() != static_cast<size_t>(rows) + 1) std::abort();
    if (song.row_first.back() != song.values.size()) std::abort();
    for (size_t k = 1; k < song.row_first.size(); ++k) {
        if (song.row_first[k] < song.row_first[k - 1]) std::abort();
    }
    if (song.player_copy.size() != size) std::abort();

    XmSong copy;
    if (!read_xm(song.player_copy.data(), song.player_copy.size(), copy).ok()) std::abort();
    if (!copy.values.empty() || copy.pattern_rows != song.pattern_rows) std::abort();
}

void play(const XmSong& song) {
    const auto player = std::make_unique<XmPlayer>();
    if (!load_player(*player, song).ok()) return;  // libxmp may still refuse the copy
    if (start_player(*player).ok()) {
        const auto out = std::make_unique<int16_t[]>(2 * RENDER_FRAMES);
        for (int call = 0; call < RENDER_CALLS; ++call) {
            if (render_player(*player, out.get(), RENDER_FRAMES) == 0) break;
            while (const MusicEvent* e = player->queue.front()) {
                if (e->kind == MusicEvent::ROW &&
                    (e->position < 0 || e->position >= song.song_length)) {
                    std::abort();
                }
                player->queue.pop();
            }
        }
    }
    release_player(*player);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XmSong song;
    if (!read_xm(data, size, song).ok()) return 0;
    check_song(song, size);
    play(song);
    return 0;
}
