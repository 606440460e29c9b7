// The whole program on the virtual machine: what it prints, how it ends, and its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/lifecycle.h"
#include "music/devices.h"
#include "music/music.h"
#include "platform/virtual_machine.h"
#include "tests/support/asset_folders.h"
#include "tests/support/terminal.h"

namespace {

const std::string BREAK_LINE = "grey break deluxe\n";

// 28 positions, the last on pattern 40, one row every 2.5 / 255 s (speed 1, 255 BPM), so a
// pattern lasts 0.627 s; sync value 0 on row 32 of every pattern.
XmModule whole_song() {
    std::vector<uint8_t> order(27, 0);
    order.push_back(40);
    return make_test_module(1, 255, order, 41, {32});
}

const std::string& whole_song_folder() {
    static const std::string folder = make_asset_folder(whole_song());
    return folder;
}

TEST(Program, RunsEverySceneAndEndsAtPosition27) {
    const ToolRun run = run_virtual(whole_song_folder(), "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string(VIRTUAL_SOUND_CARD_LINE) + end_line(27, 40, 0));
    EXPECT_EQ(run.err, "");
}

// A key is acted on at the first sync value after it: the end line shows where that value
// sounded, then the break line follows.
TEST(Program, KeyBreaksAtTheNextSyncValue) {
    struct Case {
        const char* key_time;  // seconds
        int position;          // of the first row 32 at or after the key
    };
    const Case cases[] = {
        {"0", 0},      // pressed during the precalculation, still waiting for the first value
        {"0.2", 0},    // in the title scene, before row 32 of position 0 (0.314 s)
        {"0.5", 1},    // just after it: scene 2 takes the break, at 0.941 s
        {"2.0", 3},    // position 3, row 32: 2.196 s
        {"16.3", 26},  // the last scene: position 26, row 32 at 16.51 s
    };
    for (const Case& c : cases) {
        const ToolRun run = run_virtual(whole_song_folder(), std::string("--key ") + c.key_time);
        EXPECT_EQ(run.status, 255) << c.key_time;
        EXPECT_EQ(run.out,
                  std::string(VIRTUAL_SOUND_CARD_LINE) + end_line(c.position, 0, 32) + BREAK_LINE)
            << c.key_time;
        EXPECT_EQ(run.err, "") << c.key_time;
    }
}

// Nothing runs before the mode check: in a folder without the module, the kit would fail.
TEST(Program, MissingHicolorModePrintsOneLine) {
    const std::string empty = make_empty_folder();
    const ToolRun run = run_virtual(empty, "--no-hicolor");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, " vesamode 320x200x16b NOT found \n");
    EXPECT_EQ(run.err, "");
}

TEST(Program, MissingModuleIsAKitFailure) {
    const std::string empty = make_empty_folder();
    const ToolRun run = run_virtual(empty, "");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, VIRTUAL_SOUND_CARD_LINE);
    EXPECT_EQ(run.err.rfind("MIDAS Error: ", 0), 0u) << run.err;
}

// The end line reads where the song stands when the end screen begins.
TEST(EndScreen, EndLineFollowsTheTitleAtOnce) {
    std::vector<uint8_t> order(27, 0);
    order.push_back(40);
    const std::string folder = make_asset_folder(make_test_module(1, 255, order, 41, {}));
    struct Case {
        int position, row;
        const char* line;
    };
    const Case cases[] = {{0, 0, "000\n"}, {27, 63, "274063\n"}};
    for (const Case& c : cases) {
        const ToolRun run = run_in_child([&] {
            machine_in(folder);
            setup_music();
            load_music("vyssa.xm");
            start_music();
            if (c.position != 0 || c.row != 0) {
                do {
                    read_song_position();
                } while (song_position != c.position || song_row != c.row);
            }
            std::fflush(stdout);
            end_screen();
        });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "Zelko -- Grey Tide" + std::string(51, ' ') + c.line);
        EXPECT_EQ(run.out.size(), 69 + std::string(c.line).size());
    }
}

// Start-up ends in the 256-colour mode with the precalculating picture in its own colours.
TEST(StartUp, ShowsThePrecalculatingPictureInItsOwnColours) {
    const std::string folder = make_asset_folder(make_test_module(6, 125, {0}, 1, {}));
    write_picture(folder + "/data/precatxt.pcx", test_logo_picture(), test_logo_palette());
    const ToolRun run = run_in_child([&] {
        platform::VirtualMachine& machine = machine_in(folder);
        start_up();
        const platform::DisplayState display = machine.display();
        const bool picture =
            std::equal(test_logo_picture().begin(), test_logo_picture().end(), display.memory);
        const bool colours =
            std::equal(test_logo_palette().begin(), test_logo_palette().end(), display.dac);
        std::printf("mode %X, picture %d, colours %d\n", display.mode, picture, colours);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string(VIRTUAL_SOUND_CARD_LINE) + "mode 13, picture 1, colours 1\n");
}

// Cancelling the sound set-up ends the program there: no sound-card line, no module loaded.
TEST(StartUp, CancelledSetUpEndsTheProgram) {
    const std::string empty = make_empty_folder();
    TerminalChild child([&] {
        if (chdir(empty.c_str()) != 0) std::_Exit(3);
        static platform::VirtualMachine machine;
        platform::set_machine(&machine);
        std::exit(run_presentation());
    });
    child.drain(500);  // the dialog is drawn and waiting
    EXPECT_TRUE(child.type("\x1b"));
    child.drain(500);
    const int status = child.wait();
    const std::string& seen = child.seen();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_NE(seen.find("No Sound"), std::string::npos) << seen;
    EXPECT_NE(seen.find("cancelled"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("Using"), std::string::npos) << seen;
}

}  // namespace
