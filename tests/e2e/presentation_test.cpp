// The whole presentation on the virtual machine with the default assets: it runs from start to
// end, each scene once and in order; a key ends it in any scene; missing files behave as the
// program promises; and the frames of each scene match the golden list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/hash.h"
#include "tests/e2e/virtual_run.h"
#include "tools/headless/show_length.h"

namespace fs = std::filesystem;

namespace {

// "Zelko -- Grey Tide", 51 spaces, then position, pattern and row.
const std::string END_TITLE = "Zelko -- Grey Tide" + std::string(51, ' ');
const std::string BREAK_LINE = "grey break deluxe";

const fs::path GOLDEN = fs::path(GREYTIDE_SOURCE_DIR) / "tests/e2e/golden_scene_frames.txt";

// The lines of `text`, each without its newline.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool is_end_line(const std::string& line) {
    return line.size() > END_TITLE.size() && line.compare(0, END_TITLE.size(), END_TITLE) == 0 &&
           line.find_first_not_of("0123456789", END_TITLE.size()) == std::string::npos;
}

// Per scene: its first frame, the frames from there to the next scene's start (the last
// scene's to the end of the run), and one hash over their hashes.
struct SceneFrames {
    std::string name;
    int64_t start;
    int64_t count;
    uint64_t hash;
};

std::vector<SceneFrames> scene_frames(const RunResult& run) {
    std::vector<SceneFrames> scenes;
    const int64_t frame_count = static_cast<int64_t>(run.frame_hashes.size());
    for (size_t s = 0; s < run.scenes.size(); ++s) {
        const int64_t first = run.scenes[s].frame;
        const int64_t end = s + 1 < run.scenes.size() ? run.scenes[s + 1].frame : frame_count;
        const int64_t count = std::min(end, frame_count) - first;
        const uint64_t hash =
            hash64(run.frame_hashes.data() + std::clamp<int64_t>(first, 0, frame_count),
                   static_cast<size_t>(std::max<int64_t>(count, 0)) * sizeof(uint64_t));
        scenes.push_back({run.scenes[s].name, first, end - first, hash});
    }
    return scenes;
}

const char* const REFRESH =
    "refresh it with: cd build && GREYTIDE_REFRESH_GOLDEN=1 ./test_e2e --gtest_filter='*Golden*'";

// The golden list: a comment line, then one line a scene, SCENE_COUNT of them and nothing
// else. `fault` says what is wrong with a list that cannot be used; a missing or empty list is
// a fault like any other, so that no run passes without the comparison.
struct GoldenList {
    std::vector<SceneFrames> scenes;
    std::string fault;
};

GoldenList read_golden(const fs::path& path = GOLDEN) {
    GoldenList list;
    std::ifstream golden(path);
    if (!golden) {
        list.fault = "no golden list at " + path.string();
        return list;
    }
    std::string line;
    std::getline(golden, line);
    while (std::getline(golden, line)) {
        std::istringstream fields(line);
        SceneFrames s;
        std::string rest;
        if (!(fields >> s.name >> s.start >> s.count >> std::hex >> s.hash) || fields >> rest) {
            list.fault = "unreadable line in " + path.string() + ": " + line;
            return list;
        }
        list.scenes.push_back(s);
    }
    if (list.scenes.size() != static_cast<size_t>(SCENE_COUNT)) {
        list.fault = path.string() + " lists " + std::to_string(list.scenes.size()) +
                     " scenes, not " + std::to_string(SCENE_COUNT);
    }
    return list;
}

bool write_golden(const std::vector<SceneFrames>& scenes) {
    std::ofstream golden(GOLDEN);
    golden << "# scene, first frame, frames to the next scene, XXH3-64 of their frame hashes\n";
    for (const SceneFrames& s : scenes) {
        golden << s.name << ' ' << s.start << ' ' << s.count << ' ' << std::hex << s.hash
               << std::dec << '\n';
    }
    golden.close();
    return !golden.fail();
}

// Lists the golden test must refuse rather than skip.
TEST(GoldenList, MissingEmptyShortOrUnreadableListIsAFault) {
    char pattern[] = "/tmp/greytide-golden-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    std::string head = "# comment\n", lines;
    for (int s = 0; s < SCENE_COUNT - 1; ++s) {
        lines += std::string(SCENE_NAMES[s]) + " " + std::to_string(s * 10) + " 10 a" +
                 std::to_string(s) + "\n";
    }
    const std::string last = "gauge_scene 100 10 ffff\n";
    const struct {
        const char* what;
        std::optional<std::string> text;  // none: no file
        const char* fault;
    } cases[] = {
        {"missing", std::nullopt, "no golden list"},
        {"empty", "", "lists 0 scenes"},
        {"comment only", head, "lists 0 scenes"},
        {"one scene short", head + lines, "lists 10 scenes"},
        {"a hash that is not hex", head + lines + "gauge_scene 100 10 xyz\n", "unreadable line"},
        {"a field too many", head + lines + "gauge_scene 100 10 ffff 7\n", "unreadable line"},
        {"valid", head + lines + last, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir / c.what;
        if (c.text) std::ofstream(path) << *c.text;
        const GoldenList list = read_golden(path);
        if (*c.fault == '\0') {
            EXPECT_EQ(list.fault, "");
            ASSERT_EQ(list.scenes.size(), static_cast<size_t>(SCENE_COUNT));
            EXPECT_EQ(list.scenes[3].hash, 0xa3u);
        } else {
            EXPECT_NE(list.fault.find(c.fault), std::string::npos) << list.fault;
        }
    }
    fs::remove_all(dir);
}

// A copy of the default assets (links to their files) without the files `missing`.
fs::path assets_without(const std::vector<std::string>& missing) {
    char name[] = "/tmp/greytide-assets-XXXXXX";
    if (mkdtemp(name) == nullptr) return {};
    const fs::path copy = name;
    const fs::path source = GREYTIDE_ASSET_DIR;
    fs::create_directory(copy / "data");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
        const std::string relative = fs::relative(entry.path(), source).string();
        if (entry.is_regular_file() &&
            std::find(missing.begin(), missing.end(), relative) == missing.end()) {
            fs::create_symlink(entry.path(), copy / relative);
        }
    }
    return copy;
}

// One run from start to end: status, end line, the scenes once each in order, and every
// scene's frames as the golden list has them. After an intended change to what the
// presentation shows, refresh the list with GREYTIDE_REFRESH_GOLDEN=1 (see docs/testing.md).
TEST(Presentation, RunsEverySceneOnceInOrderWithTheGoldenFrames) {
    const RunResult run = run_virtual({GREYTIDE_ASSET_DIR, {}, true});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> out = lines_of(run.out);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(is_end_line(out.back())) << out.back();
    ASSERT_EQ(run.scenes.size(), static_cast<size_t>(SCENE_COUNT));
    for (int s = 0; s < SCENE_COUNT; ++s) {
        EXPECT_EQ(run.scenes[s].name, SCENE_NAMES[s]);
        if (s > 0) {
            EXPECT_GT(run.scenes[s].frame, run.scenes[s - 1].frame);
        }
    }

    // The show's length as the capture's progress bar knows it ahead, from the song alone.
    const fs::path here = fs::current_path();
    fs::current_path(GREYTIDE_ASSET_DIR);
    const std::optional<int64_t> end_sample = show_end_sample();
    fs::current_path(here);
    ASSERT_TRUE(end_sample.has_value());
    EXPECT_EQ(show_frames(run.song_start, *end_sample),
              static_cast<int64_t>(run.frame_hashes.size()));

    const std::vector<SceneFrames> scenes = scene_frames(run);
    if (std::getenv("GREYTIDE_REFRESH_GOLDEN") != nullptr) {
        ASSERT_TRUE(write_golden(scenes)) << "cannot write " << GOLDEN;
        GTEST_SKIP() << "wrote " << GOLDEN;
    }
    const GoldenList list = read_golden();
    ASSERT_EQ(list.fault, "") << REFRESH;
    const std::vector<SceneFrames>& golden = list.scenes;
    ASSERT_EQ(golden.size(), scenes.size());
    for (size_t s = 0; s < scenes.size(); ++s) {
        SCOPED_TRACE(scenes[s].name);
        EXPECT_EQ(scenes[s].name, golden[s].name);
        EXPECT_EQ(scenes[s].start, golden[s].start);
        EXPECT_EQ(scenes[s].count, golden[s].count);
        EXPECT_EQ(scenes[s].hash, golden[s].hash)
            << "frames differ from the golden list; if the change is intended, " << REFRESH;
    }
}

// The show run ahead on one virtual machine and handed to another at the start of the window
// scene (mid-song, in the hi-colour mode, objects and pictures loaded): the second machine
// carries it to the same end with the same frames, frame for frame, as the golden list has
// them.
TEST(Presentation, HandedToAnotherMachineMidShowItEndsWithTheGoldenFrames) {
    VirtualRun handed{GREYTIDE_ASSET_DIR, {}, true};
    handed.hand_over_scene = 7;
    const RunResult run = run_virtual(handed);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> out = lines_of(run.out);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(is_end_line(out.back())) << out.back();

    const GoldenList list = read_golden();
    ASSERT_EQ(list.fault, "") << REFRESH;
    const std::vector<SceneFrames> scenes = scene_frames(run);
    ASSERT_EQ(scenes.size(), list.scenes.size());
    for (size_t s = 0; s < scenes.size(); ++s) {
        SCOPED_TRACE(scenes[s].name);
        EXPECT_EQ(scenes[s].start, list.scenes[s].start);
        EXPECT_EQ(scenes[s].count, list.scenes[s].count);
        EXPECT_EQ(scenes[s].hash, list.scenes[s].hash);
    }
}

class KeyBreak : public ::testing::TestWithParam<int> {};

// A key pressed halfway through a scene ends the run there, at the next sync value.
TEST_P(KeyBreak, EndsTheSceneWithTheEndLineAndTheBreakLine) {
    const int scene = GetParam();
    // The scenes' times come from the golden list, or from a run of their own without one (the
    // golden test fails then).
    std::vector<SceneFrames> times = read_golden().scenes;
    if (times.size() != static_cast<size_t>(SCENE_COUNT)) {
        times = scene_frames(run_virtual({GREYTIDE_ASSET_DIR, {}, true}));
    }
    ASSERT_EQ(times.size(), static_cast<size_t>(SCENE_COUNT));
    const int64_t middle = times[scene].start + times[scene].count / 2;
    const RunResult run = run_virtual({GREYTIDE_ASSET_DIR, {frame_seconds(middle)}});

    EXPECT_EQ(run.status, 255);
    const std::vector<std::string> out = lines_of(run.out);
    ASSERT_GE(out.size(), 2u);
    EXPECT_TRUE(is_end_line(out[out.size() - 2])) << out[out.size() - 2];
    EXPECT_EQ(out.back(), BREAK_LINE);
    ASSERT_FALSE(run.scenes.empty());
    EXPECT_EQ(run.scenes.back().name, SCENE_NAMES[scene]);
}

INSTANTIATE_TEST_SUITE_P(EachScene, KeyBreak, ::testing::Range(0, SCENE_COUNT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(SCENE_NAMES[info.param]);
                         });

struct MissingFile {
    const char* name;
    std::vector<std::string> files;
    int status;
    const char* last_scene;  // the scene that ran when the program ended; "" for none
};

class MissingFiles : public ::testing::TestWithParam<MissingFile> {};

TEST_P(MissingFiles, BehaveAsPromised) {
    const MissingFile& missing = GetParam();
    const fs::path assets = assets_without(missing.files);
    ASSERT_FALSE(assets.empty());
    const RunResult run = run_virtual({assets.string(), {}});
    fs::remove_all(assets);

    EXPECT_EQ(run.status, missing.status);
    const std::vector<std::string> out = lines_of(run.out);
    if (missing.status == 0) {
        // Pictures that cannot be read: the run goes on to the end.
        ASSERT_FALSE(out.empty());
        EXPECT_TRUE(is_end_line(out.back()));
    } else if (missing.status == 1) {
        // An object that cannot be opened: status 1 and no message, no end line.
        EXPECT_TRUE(out.empty() || !is_end_line(out.back()));
        EXPECT_EQ(run.err, "");
    } else {
        // The module: the music kit's error report.
        EXPECT_EQ(run.err.rfind("MIDAS Error: ", 0), 0u) << run.err;
    }
    if (missing.last_scene[0] == '\0') {
        EXPECT_TRUE(run.scenes.empty());
    } else {
        ASSERT_FALSE(run.scenes.empty());
        EXPECT_EQ(run.scenes.back().name, missing.last_scene);
    }
}

// Pictures that cannot be read leave their buffers as they were, wherever they are read: one
// run without a picture of start-up, of the timeline and of four scenes.
INSTANTIATE_TEST_SUITE_P(
    DefaultAssets, MissingFiles,
    ::testing::Values(MissingFile{"pictures",
                                  {"data/precatxt.pcx", "data/txt_05.pcx", "data/env-3.pcx",
                                   "data/ikkuna2.pcx", "data/avaruus.pcx", "data/endtext.pcx"},
                                  0,
                                  "gauge_scene"},
                      MissingFile{"first_object", {"data/sphere.r3d"}, 1, "sphere_scene_1"},
                      MissingFile{"last_object", {"data/q.r3d"}, 1, "gauge_scene"},
                      MissingFile{"module", {"vyssa.xm"}, 255, ""}),
    [](const ::testing::TestParamInfo<MissingFile>& info) { return std::string(info.param.name); });

}  // namespace
