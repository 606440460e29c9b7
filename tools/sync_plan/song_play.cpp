/*
 * Plays a module through scan_song up to a time limit. It keeps each row start and each sounded
 * sync value reported before that frame. When asked, it also folds the mixed stereo frames into
 * root-mean-square loudness steps.
 */
#include "tools/sync_plan/song_play.h"

#include <cmath>

#include "music/song_scan.h"
#include "music/xm_player.h"

Result<> play_song(const XmSong& song, double seconds, SongPlay& play, bool loudness) {
    play = SongPlay{};
    const int64_t last_frame = static_cast<int64_t>(seconds * MUSIC_RATE);
    const auto keep_event = [&](const MusicEvent& e, int) {
        const double at = static_cast<double>(e.sample) / MUSIC_RATE;
        // An event at or past last_frame is dropped, but the lambda still returns true, so
        // scanning goes on.
        if (e.sample < last_frame) {
            if (e.kind == MusicEvent::ROW)
                play.rows.push_back({at, e.position, e.pattern, e.row});
            else
                play.values.push_back({at, e.position, e.row, e.value});
        }
        return true;
    };
    double square_sum = 0;  // of the samples of the loudness step under way
    int step_frames = 0;
    const auto measure = [&](const int16_t* frames, int count) {
        for (int i = 0; i < count; ++i) {
            const double left = frames[2 * i] / 32768.0, right = frames[2 * i + 1] / 32768.0;
            square_sum += left * left + right * right;
            // A value is pushed only when a step fills up, so a partial last step adds nothing;
            // both channels' samples count, hence 2 × LOUDNESS_FRAMES in the mean.
            if (++step_frames == LOUDNESS_FRAMES) {
                play.loudness.push_back(
                    static_cast<float>(std::sqrt(square_sum / (2.0 * LOUDNESS_FRAMES))));
                square_sum = 0;
                step_frames = 0;
            }
        }
    };
    // Each scan chunk must hold a whole number of loudness steps.
    static_assert(SCAN_CHUNK % LOUDNESS_FRAMES == 0);
    return scan_song(song, last_frame, loudness, keep_event,
                     loudness ? ScanAudio(measure) : ScanAudio());
}
