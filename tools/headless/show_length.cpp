#include "tools/headless/show_length.h"

#include <cstdio>
#include <vector>

#include "common/assets.h"
#include "common/whole_file.h"
#include "music/xm_player.h"
#include "music/xm_reader.h"
#include "platform/files.h"
#include "scenes/song_marks.h"

namespace {

constexpr int64_t SCAN_LIMIT = 3600LL * MUSIC_RATE;
// A module is read up to the music kit's own limit, as the player reads it.
constexpr uint64_t FILE_LIMIT = XM_MAX_FILE_SIZE;
constexpr int SCAN_FRAMES = 65536;

bool read_song(std::vector<uint8_t>& bytes) {
    std::FILE* f = platform::open_dos_file(assets::SONG);
    if (f == nullptr) return false;
    const bool read = read_rest_of_file(f, FILE_LIMIT, bytes).ok();
    std::fclose(f);
    return read;
}

}  // namespace

std::optional<int64_t> show_end_sample() {
    std::vector<uint8_t> bytes;
    if (!read_song(bytes)) return std::nullopt;
    XmSong song;
    if (!read_xm(bytes.data(), bytes.size(), song).ok()) return std::nullopt;
    XmPlayer player;
    if (!load_player(player, song).ok()) return std::nullopt;
    std::optional<int64_t> end;
    if (start_player(player).ok()) {
        silence_player(player);
        std::vector<int16_t> mix(2 * SCAN_FRAMES);
        while (!end && player.frames_out < SCAN_LIMIT) {
            const int rendered = render_player(player, mix.data(), SCAN_FRAMES);
            while (const MusicEvent* e = player.queue.front()) {
                if (!end && e->kind == MusicEvent::ROW && e->position >= SHOW_END_POSITION)
                    end = e->sample;
                player.queue.pop();
            }
            if (rendered == 0) break;  // the song has stopped
        }
    }
    release_player(player);
    return end;
}

int64_t show_frames(platform::Ticks song_start, int64_t end_sample) {
    return (song_start + end_sample * platform::TICKS_PER_SAMPLE) / platform::TICKS_PER_RETRACE + 1;
}
