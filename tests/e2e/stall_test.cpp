// A main flow held up across row starts (a slow window, a busy computer): the music goes on,
// and the presentation must still see every row in order. Row 63 of each of the first five
// positions lasts one short tick, so a stall there passes rows 63 and 0 at one interrupt point;
// a scene that waits for row 63 and missed it would wait a whole pattern more.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "music/xm_player.h"
#include "music/xm_reader.h"
#include "platform/machine.h"
#include "tests/e2e/virtual_run.h"
#include "tests/support/files.h"

namespace {

constexpr int END_POSITION = 27;  // the presentation ends when the song reaches it
constexpr double STALL_SECONDS = 0.040;

// The output samples, from the song's start, at which row 63 of each position before the end
// starts.
std::vector<int64_t> row_63_samples() {
    const std::filesystem::path file = std::filesystem::path(GREYTIDE_ASSET_DIR) / "vyssa.xm";
    const std::vector<uint8_t> bytes = read_bytes(file);
    XmSong song;
    EXPECT_TRUE(read_xm(bytes.data(), bytes.size(), song).ok()) << file;
    XmPlayer player;
    EXPECT_EQ(load_player(player, song).text(), "");
    EXPECT_EQ(start_player(player).text(), "");
    silence_player(player);
    std::vector<int64_t> samples;
    std::vector<int16_t> mix(2 * 4096);
    for (bool ended = false; !ended;) {
        if (render_player(player, mix.data(), 4096) == 0) ADD_FAILURE() << "the song stopped";
        for (const MusicEvent* e; !ended && (e = player.queue.front()) != nullptr;) {
            ended = e->position >= END_POSITION;
            if (e->kind == MusicEvent::ROW && e->row == 63 && !ended) samples.push_back(e->sample);
            player.queue.pop();
        }
    }
    release_player(player);
    return samples;
}

TEST(Stall, RowStartsAreReadInOrderWhenTheMainFlowIsHeldUp) {
    const RunResult plain = run_virtual({GREYTIDE_ASSET_DIR, {}, false});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(plain.scenes.size(), 11u);

    const int64_t music_start = plain.song_start;
    ASSERT_GE(music_start, 0);
    const auto stall = static_cast<int64_t>(STALL_SECONDS * platform::TICKS_PER_SECOND);
    VirtualRun held{GREYTIDE_ASSET_DIR, {}, false};
    for (const int64_t sample : row_63_samples()) {
        held.stalls.push_back({music_start + sample * platform::TICKS_PER_SAMPLE, stall});
    }
    ASSERT_EQ(held.stalls.size(), static_cast<size_t>(END_POSITION));
    const RunResult run = run_virtual(held);

    EXPECT_EQ(run.status, plain.status);
    EXPECT_EQ(run.out, plain.out);  // the sound-card line and the same end line
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.scenes.size(), plain.scenes.size());
    // Each scene starts when the music says, late by at most the one stall before it (and the
    // retrace period in which that stall ended).
    const int64_t most_late = stall / platform::TICKS_PER_RETRACE + 1;
    for (size_t s = 0; s < run.scenes.size(); ++s) {
        SCOPED_TRACE(plain.scenes[s].name);
        EXPECT_EQ(run.scenes[s].name, plain.scenes[s].name);
        EXPECT_GE(run.scenes[s].frame, plain.scenes[s].frame);
        EXPECT_LE(run.scenes[s].frame, plain.scenes[s].frame + most_late);
    }
}

}  // namespace
