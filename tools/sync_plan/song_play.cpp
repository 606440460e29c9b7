#include "tools/sync_plan/song_play.h"

#include <cmath>

#include "music/xm_player.h"

Result<> play_song(const XmSong& song, double seconds, SongPlay& play, bool loudness) {
    play = SongPlay{};
    XmPlayer player;
    TRY(load_player(player, song));
    if (const Result<> started = start_player(player); !started.ok()) {
        release_player(player);
        return started;
    }
    // Muted, libxmp keeps every row and value on the same sample and skips the resampling.
    if (!loudness) silence_player(player);
    const int64_t last_frame = static_cast<int64_t>(seconds * MUSIC_RATE);
    constexpr int CHUNK = 4 * LOUDNESS_FRAMES;  // stereo frames rendered at a time
    std::vector<int16_t> buffer(2 * CHUNK);
    double square_sum = 0;  // of the samples of the loudness step under way
    int step_frames = 0;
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
        for (int i = 0; loudness && i < rendered; ++i) {
            const double left = buffer[2 * i] / 32768.0, right = buffer[2 * i + 1] / 32768.0;
            square_sum += left * left + right * right;
            if (++step_frames == LOUDNESS_FRAMES) {
                play.loudness.push_back(
                    static_cast<float>(std::sqrt(square_sum / (2.0 * LOUDNESS_FRAMES))));
                square_sum = 0;
                step_frames = 0;
            }
        }
        if (rendered == 0) break;  // the player has stopped
    }
    release_player(player);
    return {};
}
