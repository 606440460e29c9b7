// The headless runner, run as a program: its options, its frame output and its exit status.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/hash.h"
#include "scenes/song_marks.h"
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

// The hash lines of `hashes` ("number hash"), by frame number; the text lines are passed over.
std::map<long, uint64_t> hash_lines(const std::string& hashes) {
    std::map<long, uint64_t> lines;
    std::istringstream in(hashes);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        long number;
        std::string hash;
        if (fields >> number >> hash) lines[number] = std::stoull(hash, nullptr, 16);
    }
    return lines;
}

}  // namespace

// A long run takes both cores: a second process runs the later part of the show from a late
// start and this one appends its frames and its text. The whole show then has every frame of
// the golden list (one hash over each scene's frame hashes), and prints what a run in one part
// prints: the start-up lines once, and the end line that only the later part reaches.
TEST(VirtualRunner, TheWholeShowInTwoPartsHasTheGoldenFrames) {
    const ToolRun run = run_runner("--hashes -");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::map<long, uint64_t> lines = hash_lines(run.out);
    std::vector<uint64_t> hashes;
    for (const auto& [number, hash] : lines) {
        ASSERT_EQ(number, static_cast<long>(hashes.size())) << "frame numbers not in a row";
        hashes.push_back(hash);
    }
    std::ifstream golden(std::string(GREYTIDE_SOURCE_DIR) + "/tests/e2e/golden_scene_frames.txt");
    ASSERT_TRUE(golden) << "no golden list";
    int scenes = 0;
    for (std::string line; std::getline(golden, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, hash;
        size_t first = 0, count = 0;
        ASSERT_TRUE(fields >> name >> first >> count >> hash) << line;
        SCOPED_TRACE(name);
        ASSERT_LE(first + count, hashes.size());
        EXPECT_EQ(hash64(hashes.data() + first, count * sizeof(uint64_t)),
                  std::stoull(hash, nullptr, 16));
        ++scenes;
    }
    EXPECT_EQ(scenes, SCENE_COUNT);

    const ToolRun text = run_runner("--hashes /dev/null");
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(
        text.out,
        "Using Virtual audio\nNo output, using port 0, IRQ -1 and DMA -1\nZelko -- Grey Tide" +
            std::string(51, ' ') + "27270\n");
    EXPECT_EQ(text.err, "");
}

// The split keeps a run's other ranges and steps: each takes the frames a whole run takes
// there, every one of them.
TEST(VirtualRunner, LongRangesInTwoPartsTakeTheWholeRunsFrames) {
    const ToolRun whole_run = run_runner("--hashes -");
    ASSERT_EQ(whole_run.status, 0) << whole_run.err;
    const std::map<long, uint64_t> whole = hash_lines(whole_run.out);
    struct Case {
        const char* range;
        long first, end, every;
    };
    // 30 s start in frame 2103 (30 * 70.086 rounded up); 150 s end in frame 10512.
    for (const Case& c : {Case{"--every 7", 0, static_cast<long>(whole.size()), 7},
                          Case{"--from 30 --to 150", 2103, 10512, 1},
                          Case{"--from 30 --every 3", 2103, static_cast<long>(whole.size()), 3}}) {
        SCOPED_TRACE(c.range);
        const ToolRun run = run_runner(std::string(c.range) + " --hashes -");
        ASSERT_EQ(run.status, 0) << run.err;
        std::map<long, uint64_t> expected;
        for (long n = c.first; n < c.end; n += c.every) expected[n] = whole.at(n);
        EXPECT_EQ(hash_lines(run.out), expected);
    }
}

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
