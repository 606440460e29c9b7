#include "tools/headless/show_length.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/assets.h"
#include "music/module_file.h"
#include "music/song_scan.h"
#include "music/xm_player.h"
#include "music/xm_reader.h"
#include "scenes/song_marks.h"

namespace {

constexpr int64_t SCAN_LIMIT = 3600LL * MUSIC_RATE;  // an hour of song

// Whether the row that starts in `e` meets `mark`.
bool meets(const SongMark& mark, const MusicEvent& e) {
    return (mark.field == SongField::row ? e.row : e.position) >= mark.at_least;
}

}  // namespace

ShowPlan plan_show() {
    ShowPlan plan;
    // A module is read as the music kit reads it, up to its limit.
    const Result<std::vector<uint8_t>> bytes = read_module_file(assets::SONG);
    if (!bytes.ok()) return plan;
    XmSong song;
    if (!read_xm(bytes->data(), bytes->size(), song).ok()) return plan;
    int scene = 0, mark = 0;  // the mark the show waits for: SCENE_MARKS[scene].marks[mark]
    int round = 0;            // the song's rounds so far (XmPlayer::loops)
    int scene_at_round = -1, mark_at_round = -1;  // where the show stood as that round began
    int64_t last_met = 0;
    bool decided = false;
    const auto follow = [&](const MusicEvent& e, int loops) {
        if (e.kind != MusicEvent::ROW) return true;
        if (loops != round) {
            // A whole round of the song that met no mark: it never will.
            if (scene == scene_at_round && mark == mark_at_round) {
                plan.end = ShowPlan::End::never;
                decided = true;
                return false;
            }
            round = loops;
            scene_at_round = scene;
            mark_at_round = mark;
        }
        while (scene < SCENE_COUNT && meets(SCENE_MARKS[scene].marks[mark], e)) {
            last_met = e.sample;
            if (++mark == SCENE_MARKS[scene].count) {
                mark = 0;
                ++scene;
            }
        }
        if (scene == SCENE_COUNT) {
            plan.end = ShowPlan::End::at;
            plan.end_sample = e.sample;
            decided = true;
            return false;
        }
        return true;
    };
    bool stopped = false;  // the song stopped before the show was decided
    if (!scan_song(song, SCAN_LIMIT, false, follow, {}, &stopped).ok()) return plan;
    if (!decided && stopped) {
        plan.end = ShowPlan::End::never;
        decided = true;
    }
    if (decided) {
        plan.scenes = std::min(scene + 1, SCENE_COUNT);
        plan.settled_sample = last_met;
    }
    return plan;
}

std::optional<int64_t> show_end_sample() {
    const ShowPlan plan = plan_show();
    if (plan.end != ShowPlan::End::at) return std::nullopt;
    return plan.end_sample;
}

int64_t show_frames(platform::Ticks song_start, int64_t end_sample) {
    return (song_start + end_sample * platform::TICKS_PER_SAMPLE) / platform::TICKS_PER_RETRACE + 1;
}

platform::Ticks show_time(int64_t sample) {
    return show_frames(0, sample) * platform::TICKS_PER_RETRACE;
}

std::string seconds_text(platform::Ticks ticks, platform::Ticks other) {
    const auto text = [](platform::Ticks t, int decimals) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals,
                      static_cast<double>(t) / static_cast<double>(platform::TICKS_PER_SECOND));
        return std::string(buffer);
    };
    int decimals = 3;
    while (decimals < 10 && ticks != other && text(ticks, decimals) == text(other, decimals))
        ++decimals;
    return text(ticks, decimals);
}

std::string never_ending(const ShowPlan& plan) {
    const platform::Ticks settled = plan.settled_sample * platform::TICKS_PER_SAMPLE;
    return "the song never ends the show, which stays in scene " + std::to_string(plan.scenes) +
           " (" + SCENE_MARKS[plan.scenes - 1].scene + ") from " + seconds_text(settled, settled) +
           " s on";
}
