#include "tools/headless/show_length.h"

#include <vector>

#include "common/assets.h"
#include "music/module_file.h"
#include "music/song_scan.h"
#include "music/xm_player.h"
#include "music/xm_reader.h"
#include "scenes/song_marks.h"

namespace {

constexpr int64_t SCAN_LIMIT = 3600LL * MUSIC_RATE;  // an hour of song

}  // namespace

std::optional<int64_t> show_end_sample() {
    // A module is read as the music kit reads it, up to its limit.
    const Result<std::vector<uint8_t>> bytes = read_module_file(assets::SONG);
    if (!bytes.ok()) return std::nullopt;
    XmSong song;
    if (!read_xm(bytes->data(), bytes->size(), song).ok()) return std::nullopt;
    std::optional<int64_t> end;
    const auto find_end = [&](const MusicEvent& e) {
        if (e.kind == MusicEvent::ROW && e.position >= SHOW_END_POSITION) end = e.sample;
        return !end;
    };
    if (!scan_song(song, SCAN_LIMIT, false, find_end).ok()) return std::nullopt;
    return end;
}

int64_t show_frames(platform::Ticks song_start, int64_t end_sample) {
    return (song_start + end_sample * platform::TICKS_PER_SAMPLE) / platform::TICKS_PER_RETRACE + 1;
}
