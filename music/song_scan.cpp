#include "music/song_scan.h"

#include <vector>

#include "music/xm_player.h"

Result<> scan_song(const XmSong& song, int64_t end_sample, bool audible, const ScanEvent& on_event,
                   const ScanAudio& on_audio, bool* stopped) {
    XmPlayer player;
    TRY(load_player(player, song));
    if (const Result<> started = start_player(player); !started.ok()) {
        release_player(player);
        return started;
    }
    if (!audible) silence_player(player);
    std::vector<int16_t> mix(2 * SCAN_CHUNK);
    bool going = true;
    if (stopped != nullptr) *stopped = false;
    while (going && player.frames_out < end_sample) {
        const int rendered = render_player(player, mix.data(), SCAN_CHUNK);
        while (const MusicEvent* e = player.queue.front()) {
            const MusicEvent event = *e;
            player.queue.pop();
            if (going) going = on_event(event, player.loops);
        }
        if (on_audio && rendered > 0) on_audio(mix.data(), rendered);
        if (rendered == 0) {  // the song has stopped
            if (stopped != nullptr) *stopped = true;
            break;
        }
    }
    release_player(player);
    return {};
}
