// Key presses at 200 reproducible times spread over the whole presentation on the default
// assets. Each one is taken at the next sync value: the end line, the break line, status 255,
// and nothing on standard error (no sanitizer report in the sanitized build).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "branching_run.h"
#include "music/devices.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

constexpr int KEY_COUNT = 200;
constexpr unsigned KEY_SEED = 9;   // the key times are the same in every run
constexpr int LAST_POSITION = 27;  // the presentation ends as the song reaches it

// The times in milliseconds (from the start of the song) of the sync values before the song
// reaches LAST_POSITION, in order, from the sync lister's list of the module's values (each
// line "position row value  # Wxx at m:ss.sss").
std::vector<double> sync_value_ms() {
    const std::string command = std::string(GREYTIDE_BINARY_DIR) + "/greytide-syncs list " +
                                GREYTIDE_ASSET_DIR + "/vyssa.xm";
    std::vector<double> times;
    for (const std::string& line : lines_of(run_command(command).out)) {
        int position = 0, row = 0, value = 0, minutes = 0;
        unsigned effect = 0;
        double seconds = 0;
        if (std::sscanf(line.c_str(), "%d %d %d # W%X at %d:%lf", &position, &row, &value, &effect,
                        &minutes, &seconds) != 6)
            continue;  // a comment line, or a value the song does not play
        if (position < LAST_POSITION) times.push_back((minutes * 60 + seconds) * 1000);
    }
    std::sort(times.begin(), times.end());
    return times;
}

// A key pressed later than the last value finds no value left to be taken at.
double last_sync_ms() {
    const std::vector<double> times = sync_value_ms();
    return times.empty() ? 0 : times.back();
}

// One frame in each of KEY_COUNT equal slots of the frames that end before `last_ms`, chosen at
// random within its slot.
std::vector<int64_t> key_frames(double last_ms) {
    const int64_t frames =
        static_cast<int64_t>(last_ms / 1000.0 * static_cast<double>(platform::TICKS_PER_SECOND) /
                             static_cast<double>(platform::TICKS_PER_RETRACE)) -
        1;
    std::mt19937 random(KEY_SEED);
    std::vector<int64_t> chosen;
    for (int k = 0; k < KEY_COUNT; ++k) {
        const int64_t first = frames * k / KEY_COUNT;
        const int64_t last = frames * (k + 1) / KEY_COUNT - 1;
        chosen.push_back(std::uniform_int_distribution<int64_t>(first, last)(random));
    }
    return chosen;
}

// The end line (the 69-character title and the song's position, pattern and row as digits),
// then the break line, and nothing else.
bool end_line_then_break_line(const std::string& out) {
    const std::string title = "Zelko -- Grey Tide" + std::string(51, ' ');
    const std::string break_line = "grey break deluxe\n";
    if (out.size() < title.size() + 2 + break_line.size()) return false;
    if (out.compare(0, title.size(), title) != 0) return false;
    if (out.compare(out.size() - break_line.size(), break_line.size(), break_line) != 0) {
        return false;
    }
    const std::string digits =
        out.substr(title.size(), out.size() - title.size() - break_line.size() - 1);
    return !digits.empty() && out[out.size() - break_line.size() - 1] == '\n' &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TEST(KeyBreak, AtTwoHundredTimesOverTheWholeRun) {
    const double last_ms = last_sync_ms();
    ASSERT_GT(last_ms, 0) << "the sync lister found no sync value";
    const std::vector<int64_t> frames = key_frames(last_ms);

    size_t next = 0;
    const auto press_key_at_chosen_frames = [&](const platform::Frame& frame) {
        if (in_branch() || next >= frames.size() || frame.number != frames[next]) return;
        const int index = static_cast<int>(next++);
        make_branch(
            index, [] { branch_machine().add_key_press(branch_machine().now()); }, 0);
    };
    const std::string work = new_scratch_folder().string();
    std::vector<RunOutcome> branches;
    const RunOutcome main_run = run_with_branches(GREYTIDE_ASSET_DIR, work, KEY_COUNT,
                                                  press_key_at_chosen_frames, branches);

    EXPECT_TRUE(main_run.exited && main_run.code == 0) << describe(main_run);
    EXPECT_EQ(main_run.err, "");
    int passed = 0;
    for (int k = 0; k < KEY_COUNT; ++k) {
        const RunOutcome& b = branches[static_cast<size_t>(k)];
        const bool ok =
            b.exited && b.code == 255 && end_line_then_break_line(b.out) && b.err.empty();
        EXPECT_TRUE(ok) << "key at frame " << frames[static_cast<size_t>(k)] << ": " << describe(b);
        passed += ok;
    }
    std::printf("key breaks: %d of %d passed, frames %lld to %lld (%.1f s of %.1f s)\n", passed,
                KEY_COUNT, static_cast<long long>(frames.front()),
                static_cast<long long>(frames.back()),
                static_cast<double>(frames.back() + 1) * platform::TICKS_PER_RETRACE /
                    platform::TICKS_PER_SECOND,
                last_ms / 1000.0);
    if (!HasFailure()) remove_folder(work);
}

// A key is noticed at the next sync value: with a value on every beat, a key pressed at any
// moment of the show ends the presentation, break line and all, within half a second. The
// longest waits start just after a value has been delivered: keys one and two frames after
// every value sounds (its delivery comes at the first interrupt point after it).
TEST(KeyBreak, WithinHalfASecondOfThePress) {
    const platform::Ticks GOAL = platform::TICKS_PER_SECOND / 2;
    std::vector<double> times = sync_value_ms();
    ASSERT_GT(times.size(), 100u) << "the sync lister found too few values";
    times.erase(std::unique(times.begin(), times.end()), times.end());
    times.pop_back();  // after the last value the show ends by itself
    const auto ticks = [](double ms) {
        return static_cast<platform::Ticks>(ms / 1000.0 * platform::TICKS_PER_SECOND);
    };
    constexpr int PRESSES = 2;  // one and two frames after each value
    const int count = static_cast<int>(times.size()) * PRESSES;

    int next = 0;  // in the main run's process
    const auto press_keys_after_each_value = [&](const platform::Frame&) {
        if (in_branch()) return;
        // The preparation takes no machine time: the song starts at the first retrace.
        const platform::Ticks song_now = branch_machine().now() - music_start_ticks();
        while (next < count &&
               ticks(times[next / PRESSES]) + (next % PRESSES + 1) * platform::TICKS_PER_RETRACE <=
                   song_now) {
            make_branch(
                next++, [] { branch_machine().add_key_press(branch_machine().now()); }, GOAL);
        }
    };
    const std::string work = new_scratch_folder().string();
    std::vector<RunOutcome> branches;
    const RunOutcome main_run =
        run_with_branches(GREYTIDE_ASSET_DIR, work, count, press_keys_after_each_value, branches);
    EXPECT_TRUE(main_run.exited && main_run.code == 0) << describe(main_run);
    for (int k = 0; k < count; ++k) {
        const RunOutcome& b = branches[static_cast<size_t>(k)];
        EXPECT_TRUE(b.exited && b.code == 255 && end_line_then_break_line(b.out) && b.err.empty())
            << "key " << k % PRESSES + 1 << " frames after the value at " << times[k / PRESSES]
            << " ms (song time): " << describe(b);
    }
    if (!HasFailure()) remove_folder(work);
}
