/*
 * Renders the song through the kit's player chunk by chunk, muted. After each chunk it drains the
 * player's event queue into row starts and sync values, timed by each event's sample count over
 * MUSIC_RATE. Events at or past the last frame are dropped. Rendering stops at that frame or when
 * the player renders nothing.
 */
#include "tools/greytide-syncs/song_play.h"

#include "music/xm_player.h"

Result<> play_song(const XmSong& song, double seconds, SongPlay& play) {
    // The play is reset before loading, so a failed load leaves it empty.
    play = SongPlay{};
    XmPlayer player;
    TRY(load_player(player, song));
    if (const Result<> started = start_player(player); !started.ok()) {
        release_player(player);
        return started;
    }
    silence_player(player);
    // The last chunk may render past this frame; the check on each event keeps whatever lies
    // beyond it out of the play.
    const int64_t last_frame = static_cast<int64_t>(seconds * MUSIC_RATE);
    constexpr int CHUNK = 4096;  // stereo frames rendered at a time
    std::vector<int16_t> buffer(2 * CHUNK);
    while (player.frames_out < last_frame) {
        const int rendered = render_player(player, buffer.data(), CHUNK);
        for (const MusicEvent* e = player.queue.front(); e != nullptr; e = player.queue.front()) {
            const double at = static_cast<double>(e->sample) / MUSIC_RATE;
            if (e->sample < last_frame) {
                if (e->kind == MusicEvent::ROW)
                    play.rows.push_back({at, e->position, e->pattern, e->row});
                else
                    play.values.push_back({at, e->position, e->row, e->value});
            }
            player.queue.pop();
        }
        // The queue is drained before this test, so the events of the final render are still kept.
        if (rendered == 0) break;  // the player has stopped
    }
    release_player(player);
    return {};
}
