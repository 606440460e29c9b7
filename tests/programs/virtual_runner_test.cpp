// The headless runner, run as a program: its options, its frame output and its exit status.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;

namespace {

// The runner on the default assets, with `arguments`.
ToolRun run_runner(const std::string& arguments) {
    std::vector<std::string> words = {"--dir", GREYTIDE_ASSET_DIR};
    for (const std::string& word : words_of(arguments)) words.push_back(word);
    return run_tool("greytide-virtual", words, {});
}

// Frame numbers of the lines "number hash"; the program's own text lines are passed over.
std::vector<long> frame_numbers(const std::string& hashes) {
    std::vector<long> numbers;
    std::istringstream in(hashes);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long number;
        std::string hash;
        if (fields >> number >> hash) numbers.push_back(number);
    }
    return numbers;
}

}  // namespace

TEST(VirtualRunner, MissingHicolorModeGivesTheStartUpLineAndStatus255) {
    const ToolRun run = run_runner("--no-hicolor");
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, " vesamode 320x200x16b NOT found \n");
}

TEST(VirtualRunner, SameRunSameFramesAndTheTimeLimitEndsIt) {
    const ToolRun first = run_runner("--time-limit 1 --every 7 --hashes -");
    const ToolRun second = run_runner("--time-limit 1 --every 7 --hashes -");
    EXPECT_EQ(first.status, 124);
    EXPECT_EQ(first.out, second.out);
    // Frames 0 to 69 end by 1 s (frame n ends at (n + 1) / 70.086 s); every 7th of those.
    EXPECT_EQ(frame_numbers(first.out), (std::vector<long>{0, 7, 14, 21, 28, 35, 42, 49, 56, 63}));
}

TEST(VirtualRunner, ScriptedKeyAndTimeRange) {
    const ToolRun without_key = run_runner("--time-limit 0.5 --from 0.1 --to 0.2 --hashes -");
    // Periods that start at 0.1 s or later and end by 0.2 s: frames 8 to 13. The run ends with
    // the range, status 0, before the time limit.
    EXPECT_EQ(frame_numbers(without_key.out), (std::vector<long>{8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(without_key.status, 0);
    // The key ends the program at the song's first sync value (5.76 s), before the time limit,
    // with the program's own status and break line.
    const ToolRun with_key = run_runner("--key 0.1 --time-limit 7");
    EXPECT_EQ(with_key.status, 255);
    EXPECT_NE(with_key.out.find("grey break deluxe\n"), std::string::npos) << with_key.out;
}

// A late range runs ahead without making the pictures it does not show, and shows the whole
// run's frames: late in the show, in the tube scene (which shows the asteroid's last frame
// through), and from a scene's start.
TEST(VirtualRunner, ALateRangeHasTheWholeRunsFrames) {
    const ToolRun whole = run_runner("--hashes -");
    ASSERT_EQ(whole.status, 0);
    for (const char* range : {"--from 180 --to 181", "--from 110.5 --to 111", "--scenes 9-9"}) {
        SCOPED_TRACE(range);
        const ToolRun late = run_runner(std::string(range) + " --hashes -");
        ASSERT_EQ(late.status, 0);
        std::istringstream lines(late.out);
        int taken = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
            EXPECT_NE(whole.out.find("\n" + line + "\n"), std::string::npos) << line;
            ++taken;
        }
        EXPECT_GT(taken, 30);
    }
}

TEST(VirtualRunner, PngFramesIntoAFolder) {
    const fs::path dir = new_scratch_folder();
    const ToolRun run =
        run_runner("--time-limit 0.3 --every 10 --png " + (dir / "frames").string());
    EXPECT_EQ(run.status, 124);
    for (const char* name : {"frame-000000.png", "frame-000010.png", "frame-000020.png"}) {
        EXPECT_TRUE(fs::exists(dir / "frames" / name)) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "frames" / "frame-000001.png"));
    fs::remove_all(dir);
}
