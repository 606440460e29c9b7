// The music, read with the music kit's own reader and played on its virtual device: the
// order list the scenes expect, the sync plan at its places, the short last rows of the
// row-timed scenes, and a level that neither clips nor whispers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "music/devices.h"
#include "music/music.h"
#include "music/xm_reader.h"
#include "platform/virtual_machine.h"
#include "tests/assets/asset_dir.h"
#include "tests/support/files.h"
#include "tests/support/run.h"
#include "tools/formats/sync_cues.h"

namespace {

using Song = AssetFolder;

// The default song's sync plan, the cue file the generator carries.
const std::vector<SyncCue>& plan() {
    static const std::vector<SyncCue> cues = [] {
        const std::vector<uint8_t> text =
            read_bytes(std::string(GREYTIDE_SOURCE_DIR) + "/content/vyssa.cues");
        std::vector<SyncCue> parsed;
        EXPECT_TRUE(parse_cues(std::string(text.begin(), text.end()), parsed).ok());
        return parsed;
    }();
    return cues;
}

XmSong read_song() {
    const std::vector<uint8_t> bytes = read_bytes("vyssa.xm");
    XmSong song;
    EXPECT_TRUE(read_xm(bytes.data(), bytes.size(), song).ok());
    return song;
}

TEST_F(Song, HasAPatternForEveryScenePositionAndATail) {
    const XmSong song = read_song();
    EXPECT_EQ(song.song_length, 28);
    for (int position = 0; position < 27; ++position)
        EXPECT_EQ(song.pattern_rows[song.order[position]], 64);
    EXPECT_LT(song.pattern_rows[song.order[27]], 64);
}

// Every row carries exactly the values the plan puts there, in the plan's order.
TEST_F(Song, SyncValuesAreThoseOfThePlan) {
    const XmSong song = read_song();
    for (int position = 0; position < song.song_length; ++position) {
        for (int row = 0; row < song.pattern_rows[song.order[position]]; ++row) {
            std::vector<int> planned;
            for (const SyncCue& cue : plan())
                if (cue.position == position && cue.row == row) planned.push_back(cue.value);
            const SyncValues found = song.syncs(song.order[position], row);
            const std::vector<int> values(found.values, found.values + found.count);
            EXPECT_EQ(values, planned) << "position " << position << " row " << row;
        }
    }
}

struct Listed {
    int position, row, value;
    double ms;  // when the song first plays the row
};

// The sync lister's cues of the default song, each with the time in its comment.
std::vector<Listed> run_sync_lister() {
    const std::string command = std::string(GREYTIDE_BINARY_DIR) + "/greytide-syncs list " +
                                GREYTIDE_ASSET_DIR + "/vyssa.xm --seconds 210";
    const CommandRun listed = run_command(command);
    EXPECT_EQ(listed.status, 0);
    const std::string& text = listed.out;
    std::vector<SyncCue> cues;
    EXPECT_TRUE(parse_cues(text, cues).ok());
    std::vector<Listed> out;
    for (const SyncCue& cue : cues) {
        unsigned effect = 0;
        int minutes = 0;
        double seconds = 0;
        EXPECT_EQ(std::sscanf(cue.purpose.c_str(), "W%X at %d:%lf", &effect, &minutes, &seconds), 3)
            << cue.purpose;
        EXPECT_EQ(effect, cue.value) << cue.purpose;
        out.push_back({cue.position, cue.row, cue.value, (minutes * 60 + seconds) * 1000});
    }
    return out;
}

// Listed from the module and played through the kit, the values are the plan's, in its order
// within each row, and the last row of every row-timed scene's pattern (the flash on row 63)
// passes in one short tick: row 0 of the next pattern follows within one display frame.
TEST_F(Song, SyncListerListsThePlanInTime) {
    const std::vector<Listed> listed = run_sync_lister();
    const std::vector<SyncCue> planned = cues_in_song_order(plan());
    ASSERT_EQ(listed.size(), planned.size());
    for (size_t k = 0; k < listed.size(); ++k) {
        EXPECT_EQ(listed[k].position, planned[k].position) << k;
        EXPECT_EQ(listed[k].row, planned[k].row) << k;
        EXPECT_EQ(listed[k].value, planned[k].value) << k;
    }
    constexpr double ROW_MS = 120.0;  // speed 6 at 125 BPM
    constexpr double RETRACE_MS = 1000.0 / 70.086;
    for (int position = 0; position < 5; ++position) {
        const Listed* flash = nullptr;
        const Listed* next = nullptr;
        for (const Listed& d : listed) {
            if (d.position == position && d.row == 63 && flash == nullptr) flash = &d;
            if (d.position == position + 1 && next == nullptr) next = &d;
        }
        ASSERT_NE(flash, nullptr) << position;
        ASSERT_NE(next, nullptr) << position;
        EXPECT_EQ(flash->value, 1);
        // The next value's row starts ROW_MS * row after row 0, and row 0 comes one tick
        // after row 63 began.
        EXPECT_LT(next->ms - next->row * ROW_MS - flash->ms, RETRACE_MS) << position;
    }
    // The presentation ends as position 27 starts: 3 to 4 minutes in.
    const double end_ms = listed.back().ms + (64 - listed.back().row) * ROW_MS;
    EXPECT_GT(end_ms, 180000.0);
    EXPECT_LT(end_ms, 240000.0);
}

// The tube scene brings the tube 10 units closer every frame (70.086 frames a second); its
// mouth lies 400 units in front of the object's origin. Between the syncs that set the
// distance, the viewer never passes the mouth by more than 350 units and never starts
// farther out than 3700.
TEST(SongPlan, TubeDistancesStayInFrontOfTheMouth) {
    constexpr double UNITS_PER_ROW = 10.0 * 70.086 * 0.12;
    double distance = 102.0, lowest = distance, highest = distance;
    double at_row = 14 * 64;
    for (const SyncCue& cue : cues_in_song_order(plan())) {
        if (cue.position < 14 || cue.position >= 18) continue;
        const double row = cue.position * 64 + cue.row;
        distance -= (row - at_row) * UNITS_PER_ROW;
        lowest = std::min(lowest, distance);
        at_row = row;
        switch (cue.value) {
            case 3:
                distance = 700;
                break;
            case 5:
                distance = 3700;
                break;
            case 9:
            case 13:
                distance = 102;
                break;
            case 2:
                distance += 200;
                break;
            case 4:
                distance -= 200;
                break;
            case 33:
                distance = 200;
                break;
            case 34:
                distance = 800;
                break;
            case 35:
                distance = 500;
                break;
            case 36:
                distance = 180;
                break;
            case 37:
                distance = 400;
                break;
            default:
                break;
        }
        highest = std::max(highest, distance);
    }
    distance -= (18 * 64 - at_row) * UNITS_PER_ROW;
    lowest = std::min(lowest, distance);
    EXPECT_GT(lowest, -350.0);
    EXPECT_LE(highest, 3700.0);
}

// Rendered on the kit's virtual device, all 208 seconds: the peak stays below -1 dBFS and the
// RMS level, over both channels, between -24 and -12 dBFS (full scale: 32768).
struct Levels {
    int32_t peak = 0;
    double sum_of_squares = 0.0;
    int64_t samples = 0;
};
void measure(void* user, const int16_t* frames, int count) {
    auto* levels = static_cast<Levels*>(user);
    for (int i = 0; i < 2 * count; ++i) {
        levels->peak = std::max(levels->peak, std::abs(static_cast<int32_t>(frames[i])));
        levels->sum_of_squares += static_cast<double>(frames[i]) * frames[i];
    }
    levels->samples += 2 * count;
}

TEST_F(Song, RenderNeitherClipsNorWhispers) {
    Levels levels;
    {
        platform::VirtualMachine machine;
        platform::set_machine(&machine);
        select_music_device({MusicDevice::virtual_audio, "", measure, &levels});
        setup_music();
        load_music("vyssa.xm");
        start_music();
        const platform::Ticks end = machine.now() + 208 * platform::TICKS_PER_SECOND;
        while (machine.now() < end) machine.wait_retrace();
        stop_music();
    }
    ASSERT_GT(levels.samples, 0);
    const double peak = 20.0 * std::log10(levels.peak / 32768.0);
    const double rms =
        20.0 * std::log10(std::sqrt(levels.sum_of_squares / levels.samples) / 32768.0);
    EXPECT_LT(peak, -1.0);
    EXPECT_GT(rms, -24.0);
    EXPECT_LT(rms, -12.0);
}

}  // namespace
