#include "tools/headless/show_length.h"

#include <cstdio>
#include <vector>

#include "music/xm_player.h"
#include "music/xm_reader.h"
#include "platform/files.h"
#include "scenes/song_marks.h"

namespace {

constexpr const char* SONG_FILE = "vyssa.xm";  // the presentation's module
constexpr int64_t SCAN_LIMIT = 3600LL * MUSIC_RATE;
// A module is read up to the music kit's own limit, as the player reads it.
constexpr uint64_t FILE_LIMIT = XM_MAX_FILE_SIZE;
constexpr int SCAN_FRAMES = 65536;

bool read_song(std::vector<uint8_t>& bytes) {
    std::FILE* f = platform::open_dos_file(SONG_FILE);
    if (f == nullptr) return false;
    uint8_t block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0 &&
           bytes.size() + n <= FILE_LIMIT) {
        bytes.insert(bytes.end(), block, block + n);
    }
    const bool complete = n == 0 && std::ferror(f) == 0;
    std::fclose(f);
    return complete;
}

}  // namespace

std::optional<int64_t> show_end_sample() {
    std::vector<uint8_t> bytes;
    if (!read_song(bytes)) return std::nullopt;
    XmSong song;
    if (!read_xm(bytes.data(), bytes.size(), song).ok()) return std::nullopt;
    XmPlayer player;
    if (!load_player(player, song).empty()) return std::nullopt;
    std::optional<int64_t> end;
    if (start_player(player).empty()) {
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
