// The real program in a real window: under an X server of its own (Xvfb) with SDL's dummy audio
// driver, the window shows what the virtual machine shows at the same time. Real timing jitters
// (and lags on a busy machine), so the comparison takes the longest still phase of the first
// seconds on the virtual machine and reads the window from that time on until it shows it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>

#include "core/lifecycle.h"
#include "image/pcx.h"
#include "music/devices.h"
#include "platform/screen.h"
#include "platform/sdl_machine.h"
#include "tests/e2e/virtual_run.h"
#include "tests/support/files.h"
#include "tests/support/run.h"
#include "tests/support/x_server.h"

namespace fs = std::filesystem;

namespace {

using x_test::IMPORT;
using x_test::SCREEN_H;
using x_test::SCREEN_W;
using x_test::XDOTOOL;
using x_test::XVFB;
constexpr const char* XWININFO = "/usr/bin/xwininfo";  // where the window lies
const std::string PROGRAM = std::string(GREYTIDE_BINARY_DIR) + "/greytide";
constexpr int PICTURE_W = 320, PICTURE_H = 200;
constexpr int64_t FRAMES_A_SECOND = 70;

int field(const std::string& text, const std::string& name) {
    const size_t at = text.find(name);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size());
}

// The picture inside the program's window, sampled back down to 320x200: the largest 4:3
// rectangle that fits the window, centred, each picture pixel read at its centre.
bool grab_picture(const std::string& display, std::vector<uint8_t>& picture) {
    const std::string info =
        run_command(std::string(XWININFO) + " -display " + display + " -name Greytide").out;
    const int x = field(info, "Absolute upper-left X:");
    const int y = field(info, "Absolute upper-left Y:");
    const int width = field(info, "Width:");
    const int height = field(info, "Height:");
    if (x < 0 || y < 0 || width <= 0 || height <= 0) return false;
    std::vector<uint8_t> screen;
    if (!x_test::grab_screen(display, screen)) return false;

    int w = width, h = width * 3 / 4;
    if (h > height) h = height, w = height * 4 / 3;
    const int left = x + (width - w) / 2, top = y + (height - h) / 2;
    picture.assign(static_cast<size_t>(PICTURE_W) * PICTURE_H * 3, 0);
    for (int py = 0; py < PICTURE_H; ++py) {
        for (int px = 0; px < PICTURE_W; ++px) {
            const int sx = std::min(left + (2 * px + 1) * w / (2 * PICTURE_W), SCREEN_W - 1);
            const int sy = std::min(top + (2 * py + 1) * h / (2 * PICTURE_H), SCREEN_H - 1);
            for (int c = 0; c < 3; ++c) {
                picture[(py * PICTURE_W + px) * 3 + c] = screen[(sy * SCREEN_W + sx) * 3 + c];
            }
        }
    }
    return true;
}

// Mean absolute difference per colour byte, 0..255.
double difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / static_cast<double>(a.size());
}

// The longest run of equal, lit frames in [from, to) of a run's frame hashes (frame 0 is black).
struct StillPhase {
    int64_t start = 0;
    int64_t length = 0;
};
StillPhase longest_still_phase(const std::vector<uint64_t>& hashes, int64_t from, int64_t to) {
    const uint64_t black = hashes[0];
    StillPhase longest;
    for (int64_t f = from, run = 0; f < to; ++f) {
        run = f > from && hashes[f] == hashes[f - 1] ? run + 1 : 1;
        if (hashes[f] != black && run > longest.length) longest = {f - run + 1, run};
    }
    return longest;
}

// The real program in the assets' folder on `display`, with SDL's dummy sound and no terminal.
Launch program_on(const std::string& display, const char* from) {
    Launch launch{.argv = {PROGRAM},
                  .folder = GREYTIDE_ASSET_DIR,
                  .environment = {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "WAYLAND_DISPLAY",
                                  "SDL_VIDEODRIVER"}};
    if (from != nullptr) launch.argv.insert(launch.argv.end(), {"--from", from});
    return launch;
}

// The window grabbed again and again, every `pause`, until it shows `picture` (a mean difference
// under 6) or `deadline` passes or the program ends. A grab that finds no window (not mapped yet
// on a busy machine, or still running ahead) is a miss, not a failure.
struct Watch {
    double best = std::numeric_limits<double>::max();  // the closest grab's difference
    bool ended = false;                                // the program ended first
    std::string grabs;  // "seconds after launch: distance" per grab, for a failure's message
};
Watch watch_window(Background& program, const std::string& display,
                   const std::vector<uint8_t>& picture,
                   std::chrono::steady_clock::time_point launch,
                   std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds pause,
                   const char* missing) {
    Watch watch;
    std::vector<uint8_t> window;
    while (std::chrono::steady_clock::now() < deadline && watch.best >= 6.0) {
        if (int status; program.ended(status)) {
            watch.ended = true;
            break;
        }
        const bool grabbed = grab_picture(display, window);
        const std::chrono::duration<double> since = std::chrono::steady_clock::now() - launch;
        watch.grabs += std::to_string(since.count()) + " s: ";
        if (grabbed) {
            const double distance = difference(window, picture);
            watch.best = std::min(watch.best, distance);
            watch.grabs += std::to_string(distance) + "\n";
        } else {
            watch.grabs += std::string(missing) + "\n";
        }
        std::this_thread::sleep_for(pause);
    }
    return watch;
}

TEST(RealWindow, ShowsWhatTheVirtualMachineShowsAtTheSameTime) {
    for (const char* tool : {XVFB, IMPORT, XWININFO}) {
        if (access(tool, X_OK) != 0) GTEST_SKIP() << "needs " << tool;
    }
    ASSERT_EQ(access(PROGRAM.c_str(), X_OK), 0) << PROGRAM;

    // The longest still phase of the first ten seconds on the virtual machine, lit.
    VirtualRun first{GREYTIDE_ASSET_DIR, {}, true, 10 * FRAMES_A_SECOND, 10 * FRAMES_A_SECOND};
    const RunResult hashes = run_virtual(first);
    ASSERT_GE(hashes.frame_hashes.size(), static_cast<size_t>(10 * FRAMES_A_SECOND));
    const auto [still_start, still_length] =
        longest_still_phase(hashes.frame_hashes, 0, 10 * FRAMES_A_SECOND);
    ASSERT_GE(still_length, FRAMES_A_SECOND / 4) << "no still phase to compare";
    const int64_t middle = still_start + still_length / 2;
    const RunResult still = run_virtual({GREYTIDE_ASSET_DIR, {}, false, middle, middle});
    ASSERT_EQ(still.pictures.size(), 1u);

    // The real program, grabbed at the same time after its start.
    x_test::XServer server;
    ASSERT_TRUE(server.start());
    const std::string display = server.display();
    const auto launch = std::chrono::steady_clock::now();
    Background program(program_on(display, nullptr));
    // Start-up takes longer on a busy machine, and a starved window draws fewer frames, so the
    // window is read again and again from the start of the still phase on, until it shows the
    // still picture.
    const auto seconds = [](double s) { return std::chrono::duration<double>(s); };
    std::this_thread::sleep_until(launch + seconds(frame_seconds(still_start) + 0.2));
    const auto deadline = launch + seconds(frame_seconds(still_start + still_length) + 10.0);
    const Watch watch =
        watch_window(program, display, still.pictures.front(), launch,
                     std::chrono::time_point_cast<std::chrono::steady_clock::duration>(deadline),
                     std::chrono::milliseconds(150), "no window named Greytide");
    ASSERT_FALSE(watch.ended) << "the program ended before showing the still picture:\n"
                              << watch.grabs;
    EXPECT_LT(watch.best, 6.0)
        << "the window never showed the still picture of the virtual machine:\n"
        << watch.grabs;
}

// A late start in the real window: `greytide --from T`, T at the start of the longest still
// phase of a stretch of the show well past the first minute (on the virtual machine), shows that
// still picture in the window long before a whole run could get there.
TEST(RealWindow, ALateStartShowsWhatAWholeRunShowsThen) {
    for (const char* tool : {XVFB, IMPORT, XWININFO}) {
        if (access(tool, X_OK) != 0) GTEST_SKIP() << "needs " << tool;
    }
    ASSERT_EQ(access(PROGRAM.c_str(), X_OK), 0) << PROGRAM;
    constexpr int64_t FROM = 100 * FRAMES_A_SECOND, TO = 110 * FRAMES_A_SECOND;
    VirtualRun first{GREYTIDE_ASSET_DIR, {}, true, TO, TO};
    const RunResult hashes = run_virtual(first);
    ASSERT_GT(hashes.frame_hashes.size(), static_cast<size_t>(TO));
    const auto [still_start, still_length] = longest_still_phase(hashes.frame_hashes, FROM, TO);
    ASSERT_GE(still_length, FRAMES_A_SECOND / 4) << "no still phase to compare";
    const RunResult still = run_virtual({GREYTIDE_ASSET_DIR, {}, false, still_start, still_start});
    ASSERT_EQ(still.pictures.size(), 1u);

    x_test::XServer server;
    ASSERT_TRUE(server.start());
    const std::string display = server.display();
    char from[32];
    std::snprintf(from, sizeof from, "%.6f", frame_seconds(still_start));
    const auto launch = std::chrono::steady_clock::now();
    Background program(program_on(display, from));
    // Running ahead takes a few seconds on a busy machine; a whole run would take 100.
    const auto deadline = launch + std::chrono::seconds(60);
    const Watch watch = watch_window(program, display, still.pictures.front(), launch, deadline,
                                     std::chrono::milliseconds(100),
                                     "no window named Greytide (it is still running ahead)");
    ASSERT_FALSE(watch.ended) << "the program ended before showing the still picture:\n"
                              << watch.grabs;
    EXPECT_LT(watch.best, 6.0) << "the window never showed the still picture at " << from << " s:\n"
                               << watch.grabs;
}

// What the screen shows from start-up's copy of the precalculating picture on, while the
// timeline prepares (the machine is not touched again until the switch to hi-colour): the
// picture in its own palette. Start-up runs in a child that then stops there.
TEST(RealWindow, ShowsThePrecalculatingPictureWhileTheTimelinePrepares) {
    for (const char* tool : {XVFB, IMPORT, XWININFO}) {
        if (access(tool, X_OK) != 0) GTEST_SKIP() << "needs " << tool;
    }
    x_test::XServer server;
    ASSERT_TRUE(server.start());
    const fs::path expected_file =
        fs::temp_directory_path() / ("greytide-precalc-" + std::to_string(getpid()));
    Background child(
        {.folder = GREYTIDE_ASSET_DIR,
         .environment = {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
         .body = [&] {
             static platform::SdlMachine machine;
             platform::set_machine(&machine);
             select_music_device({MusicDevice::no_sound, "", nullptr, nullptr});
             start_up();
             // The picture as the screen must show it, to compare with.
             std::vector<uint8_t> memory(platform::DISPLAY_MEMORY_BYTES, 0);
             std::vector<uint8_t> palette(platform::DAC_BYTES, 0);
             read_pcx("data\\precatxt.pcx", memory.data(), palette.data(), 64000);
             std::vector<uint8_t> rgb(platform::SCREEN_RGB_BYTES);
             platform::screen_to_rgb({platform::MODE_VGA256, palette.data(), memory.data()},
                                     rgb.data());
             std::ofstream(expected_file.string() + ".part", std::ios::binary)
                 .write(reinterpret_cast<const char*>(rgb.data()), static_cast<long>(rgb.size()));
             fs::rename(expected_file.string() + ".part", expected_file);
             pause();
         }});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(expected_file) && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        ASSERT_FALSE(child.ended(status)) << "start-up ended the child";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::vector<uint8_t> expected = read_bytes(expected_file);
    fs::remove(expected_file);
    ASSERT_EQ(expected.size(), static_cast<size_t>(platform::SCREEN_RGB_BYTES));
    double best = std::numeric_limits<double>::max();
    std::vector<uint8_t> window;
    while (best >= 6.0 && std::chrono::steady_clock::now() < deadline) {
        if (grab_picture(server.display(), window))
            best = std::min(best, difference(window, expected));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_LT(best, 6.0) << "the window never showed the precalculating picture";
}

// The display going away while the show runs ends it as closing the window does: the end
// line, the break line, status 255, nothing on standard error (Xlib would end it with 1).
TEST(RealWindow, LosingTheDisplayEndsTheShowAsAClosedWindowDoes) {
    for (const char* tool : {XVFB, XDOTOOL}) {
        if (access(tool, X_OK) != 0) GTEST_SKIP() << "needs " << tool;
    }
    ASSERT_EQ(access(PROGRAM.c_str(), X_OK), 0) << PROGRAM;
    struct Case {
        const char* what;
        const char* xdotool;  // the command that takes the display away; none: stop the server
    };
    const Case cases[] = {
        {"the window destroyed by another client", "windowclose"},
        {"the connection closed by the server", "windowkill"},
        {"the X server gone", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        x_test::XServer server;
        ASSERT_TRUE(server.start());
        // Taking clients: a busy server may not answer at once.
        setenv("DISPLAY", server.display().c_str(), 1);
        const std::string answer =
            "timeout 5 " + std::string(XDOTOOL) + " getdisplaygeometry >/dev/null 2>&1";
        const auto ready_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (run_command(answer).status != 0 && std::chrono::steady_clock::now() < ready_by) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const fs::path scratch = new_scratch_folder();
        ASSERT_FALSE(scratch.empty());
        const std::string find = "timeout 5 " + std::string(XDOTOOL) + " search --onlyvisible" +
                                 " --name Greytide >/dev/null 2>&1";
        Launch launch = program_on(server.display(), nullptr);
        launch.out = scratch / "out";
        launch.err = scratch / "err";
        Background program;
        // On a loaded machine a server just started now and then refuses the program's window
        // (it then ends at once with the missing-mode line): not what this test is about, so
        // the program is started again, up to three times, until its window is on the screen.
        bool shown = false;
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            program.start(launch);
            const auto shown_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            int status = 0;
            while (!(shown = run_command(find).status == 0) &&
                   std::chrono::steady_clock::now() < shown_by && !program.ended(status)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!shown) program.stop(SIGKILL);
        }
        ASSERT_TRUE(shown) << "the program's window never appeared";
        // Into the title scene, where a closed window ends the show with the end line.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (c.xdotool != nullptr) {
            const std::string take =
                "timeout 5 " + std::string(XDOTOOL) + " search --name Greytide " + c.xdotool;
            EXPECT_EQ(run_command(take).status, 0);
        } else {
            server.stop();
        }
        const int status = program.wait_for(std::chrono::seconds(20));
        ASSERT_TRUE(WIFEXITED(status)) << "still running, or killed: " << status;
        EXPECT_EQ(WEXITSTATUS(status), 255);
        const std::string out = read_text(scratch / "out");
        const std::string end_title = "Zelko -- Grey Tide" + std::string(51, ' ');
        EXPECT_NE(out.find("\n" + end_title), std::string::npos) << out;
        EXPECT_TRUE(out.ends_with("\ngrey break deluxe\n")) << out;
        EXPECT_EQ(read_text(scratch / "err"), "");
        fs::remove_all(scratch);
    }
}

}  // namespace
