// The title scene on the virtual machine, paced by a small module: one frame a row, the levels
// in the order of the blur sequence, and the logo left in overlay_image.
#include "scenes/title_scene.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "common/buffers.h"
#include "core/sync.h"
#include "core/timeline.h"
#include "display/display.h"
#include "display/palette.h"
#include "music/devices.h"
#include "music/music.h"
#include "platform/virtual_machine.h"
#include "tests/support/asset_folders.h"

namespace {

constexpr int BLACK = -1;     // the cleared hi-colour screen
constexpr int NOT_SEEN = -2;  // no retrace began during the row
constexpr int OTHER = -3;     // neither black nor a blur level

// Runs the timeline's preparation and the title scene in a child, and prints for every row of
// the pattern the level the screen showed last during that row, then whether overlay_image
// holds the logo.
std::string run_title_scene(const std::string& folder) {
    const ToolRun run = run_in_child([&] {
        platform::VirtualMachine& machine = machine_in(folder);
        setup_music();
        load_music("vyssa.xm");
        staging_image = new IndexFrame();
        staging_palette = new Palette();
        prepare_timeline();

        static HiColorImage levels[BLUR_LEVEL_COUNT];
        for (int level = 0; level < BLUR_LEVEL_COUNT; ++level) {
            to_hicolor(blur_levels[level], test_title_palette(), levels[level]);
        }
        static int shown[64];
        std::fill(std::begin(shown), std::end(shown), NOT_SEEN);
        machine.set_frame_sink([](const platform::Frame& frame) {
            const uint8_t* memory = frame.display.memory;
            int level =
                std::all_of(memory, memory + sizeof(HiColorImage), [](uint8_t b) { return b == 0; })
                    ? BLACK
                    : OTHER;
            for (int l = 0; l < BLUR_LEVEL_COUNT; ++l) {
                if (std::memcmp(memory, levels[l].data(), sizeof(HiColorImage)) == 0) level = l;
            }
            shown[song_row] = level;
        });

        set_hicolor_mode();
        start_music();
        set_sync_callback(sync_handler);
        title_scene();

        static HiColorImage logo;
        to_hicolor(test_logo_picture(), test_logo_palette(), logo);
        for (int row = 0; row < 64; ++row) std::printf("%d ", shown[row]);
        std::printf("\n%s\n", *overlay_image == logo ? "logo" : "not the logo");
        std::printf("%d\n", song_row);
        std::fflush(stdout);
        std::_Exit(0);
    });
    EXPECT_EQ(run.status, 0);
    return run.out;
}

TEST(TitleScene, OneFrameARowThroughTheBlurSequence) {
    // Six ticks at 125 BPM: a row lasts 0.12 s, over eight retrace periods. Sync value 16 on
    // row 10 puts a text picture into overlay_image while the scene runs.
    const XmModule module = make_test_module(6, 125, {0, 0}, 1, {10}, 16);
    const std::string out = run_title_scene(make_asset_folder(module));

    std::vector<int> expected(64, 0);
    expected[0] = expected[1] = expected[2] = BLACK;  // nothing before the row-2 wait ends
    const int sharpening[] = {9, 8, 7, 6, 5, 6, 5, 4, 3, 4, 3, 2, 1, 2, 1, 0};  // rows 3..18
    for (int i = 0; i < 16; ++i) expected[3 + i] = sharpening[i];
    const int smoothing[] = {0, 1, 2, 1, 2, 3, 4, 3, 4, 5, 6, 5, 6};  // rows 49..61
    for (int i = 0; i < 13; ++i) expected[49 + i] = smoothing[i];
    expected[62] = 6;         // the last frame stays while the scene waits for row 63 ...
    expected[63] = NOT_SEEN;  // ... and returns as soon as it reads it
    std::ostringstream rows;
    for (int level : expected) rows << level << ' ';

    EXPECT_EQ(out, rows.str() + "\nlogo\n63\n");
}

}  // namespace
