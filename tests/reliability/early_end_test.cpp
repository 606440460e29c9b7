// The real player ended early at many moments from its launch: under an X server of its own with
// a window manager (openbox), SDL's dummy sound and the GL driver's shader cache off, so that
// every launch compiles its shaders afresh on the window's thread while the show may already be
// ending on the main flow (a user's first run has a cold cache). The end of the show, a failed
// load, a signal, a key and a closed window each end the program with its status, never with a
// crash of its own, and a key or a closed window ends a late start while it is still running
// ahead, not after the take-over.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"
#include "tests/support/x_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using x_test::OPENBOX;
using x_test::XDOTOOL;
const std::string PROGRAM = std::string(GREYTIDE_BINARY_DIR) + "/greytide";

// How a run is ended: by itself (the show's end, a failed load), or from outside.
enum class Ending { itself, sigint, sigterm, key, close };

struct EarlyEnd {
    const char* what;
    std::vector<std::string> arguments;  // "{broken}": the assets without data/sphere.r3d
    Ending ending;
    std::vector<int> statuses;  // the exit statuses it may end with
    int runs;                   // launches, the ending sent a little later each time
};

// The moments from the launch at which the ending is sent: the first launch at once, then
// every 150 ms, across the first second and a half (the window's opening and first shaders).
constexpr auto MOMENT_STEP = 150ms;

// Where the default song stands at 3:20, the late start's take-over: position 26 begins at
// 3:18.7 and its rows last 0.118 s.
constexpr int START_POSITION = 26, START_ROW = 11;

// The song position that the end line names: the title, then the position, the pattern and
// the row run together ("Zelko -- Grey Tide" and spaces, then "2215": position 2, pattern 2,
// row 15; the default song plays pattern n at position n), as position * 64 + row. -1 when no
// reading fits, or two do.
int end_line_place(const std::string& out) {
    const std::string title = "Zelko -- Grey Tide" + std::string(51, ' ');
    const size_t at = out.find(title);
    if (at == std::string::npos) return -1;
    const size_t from = at + title.size();
    const std::string digits = out.substr(from, out.find('\n', from) - from);
    int found = -1;
    for (int position = 0; position < 28; ++position) {
        const std::string both = std::to_string(position) + std::to_string(position);
        if (digits.rfind(both, 0) != 0 || digits.size() == both.size()) continue;
        const std::string row = digits.substr(both.size());
        if (row.size() > 2 || row.find_first_not_of("0123456789") != std::string::npos ||
            (row.size() == 2 && row[0] == '0') || std::stoi(row) > 63) {
            continue;
        }
        if (found >= 0) return -1;
        found = position * 64 + std::stoi(row);
    }
    return found;
}

std::string expand(std::string text, const fs::path& broken) {
    if (text == "{broken}") return broken.string();
    return text;
}

bool run_quietly(const std::string& display, const std::string& command) {
    return run_command("DISPLAY=" + display + " timeout 5 " + command + " >/dev/null 2>&1")
               .status == 0;
}

struct Ended {
    int status = -1;  // the wait status; -1: still running at the limit (then killed)
    std::string out, err;
    bool sent = false;  // the ending from outside was sent (a key or close: while running ahead)
};

Ended run_once(const std::string& display, const EarlyEnd& c, std::chrono::milliseconds moment,
               const fs::path& broken, const fs::path& scratch) {
    Launch launch_with{
        .argv = {PROGRAM},
        .folder = GREYTIDE_ASSET_DIR,
        // In the sanitizer build, the GL driver's allocations that live to the
        // end come from libraries unloaded at SDL's quit, whose stacks cannot be
        // told from ours: the leak checker is off for the player here (every other
        // check of the sanitizers still ends the run with their report).
        .environment = {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy",
                        "MESA_SHADER_CACHE_DISABLE=true", "ASAN_OPTIONS=detect_leaks=0",
                        "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
        .out = scratch / "out",
        .err = scratch / "err"};
    for (const std::string& a : c.arguments) launch_with.argv.push_back(expand(a, broken));
    Ended ended;
    Background child;
    if (!child.start(launch_with)) return ended;
    const auto launch = std::chrono::steady_clock::now();
    const auto give_up = launch + 30s;
    bool sent = false;
    int status = 0;
    const auto send_to_window = [&](const char* keys) {
        // Only while the window's title says that the show is running ahead.
        if (!sent && !run_quietly(display, std::string(XDOTOOL) + " search --name 'running ahead'"))
            return;
        sent = true;
        run_quietly(display, std::string(XDOTOOL) + " key " + keys);
    };
    while (std::chrono::steady_clock::now() < give_up) {
        if (child.ended(status)) {
            ended.status = status;
            break;
        }
        if (std::chrono::steady_clock::now() >= launch + moment) {
            // A signal goes once; a key or a close is sent again until a window takes it.
            switch (c.ending) {
                case Ending::itself:
                    break;
                case Ending::sigint:
                case Ending::sigterm:
                    if (!sent) kill(child.pid(), c.ending == Ending::sigint ? SIGINT : SIGTERM);
                    sent = true;
                    break;
                case Ending::key:
                    send_to_window("x");
                    break;
                case Ending::close:
                    // Openbox's own binding: the window is asked to close, as its close button
                    // asks it.
                    send_to_window("alt+F4");
                    break;
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    if (ended.status == -1) child.stop(SIGKILL);
    ended.out = read_text(scratch / "out");
    ended.err = read_text(scratch / "err");
    ended.sent = sent;
    return ended;
}

}  // namespace

TEST(EarlyEnd, NoEndAtAnyMomentCrashes) {
    for (const char* tool : {x_test::XVFB, OPENBOX, XDOTOOL}) {
        if (access(tool, X_OK) != 0) GTEST_SKIP() << "needs " << tool;
    }
    ASSERT_EQ(access(PROGRAM.c_str(), X_OK), 0) << PROGRAM;
    x_test::XServer server;
    ASSERT_TRUE(server.start());
    x_test::WindowManager manager;
    ASSERT_TRUE(manager.start(server.display())) << "openbox did not start";

    const fs::path broken = new_scratch_folder();
    ASSERT_FALSE(broken.empty());
    fs::create_directory(broken / "data");
    fs::create_symlink(fs::path(GREYTIDE_ASSET_DIR) / "vyssa.xm", broken / "vyssa.xm");
    for (const auto& entry : fs::directory_iterator(fs::path(GREYTIDE_ASSET_DIR) / "data")) {
        if (entry.path().filename() != "sphere.r3d")
            fs::create_symlink(entry.path(), broken / "data" / entry.path().filename());
    }
    const fs::path scratch = broken / "run";
    fs::create_directory(scratch);

    // 255: a key break (a key, a closed window, SIGINT or SIGTERM once SDL takes them as a
    // close); 1: an object file that cannot be opened; 0: the show's end.
    const EarlyEnd cases[] = {
        {"an object file missing while running ahead",
         {"--dir", "{broken}", "--from", "60"},
         Ending::itself,
         {1},
         10},
        {"the show's end soon after the take-over", {"--from", "206.5"}, Ending::itself, {0}, 5},
        {"SIGINT", {"--from", "60"}, Ending::sigint, {255}, 10},
        {"SIGTERM", {"--from", "60"}, Ending::sigterm, {255}, 10},
        {"SIGINT from the show's start", {}, Ending::sigint, {255}, 5},
        {"a key while running ahead", {"--from", "200"}, Ending::key, {255}, 8},
        {"the window closed while running ahead", {"--from", "200"}, Ending::close, {255}, 8},
    };
    for (const EarlyEnd& c : cases) {
        int sent_while_ahead = 0;  // runs whose key or close went while running ahead
        for (int run = 0; run < c.runs; ++run) {
            const std::chrono::milliseconds moment = run * MOMENT_STEP;
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(moment.count()) +
                         " ms after the launch");
            const Ended ended = run_once(server.display(), c, moment, broken, scratch);
            ASSERT_NE(ended.status, -1) << "still running after 30 s\n" << ended.err;
            if (WIFSIGNALED(ended.status)) {
                // Only the signal sent, and only before the program takes it (SDL's handlers
                // are set with its video).
                const int sig = WTERMSIG(ended.status);
                const bool sent = (c.ending == Ending::sigint && sig == SIGINT) ||
                                  (c.ending == Ending::sigterm && sig == SIGTERM);
                EXPECT_TRUE(sent) << "ended by signal " << sig << " (" << strsignal(sig) << ")\n"
                                  << ended.err;
                continue;
            }
            const int status = WEXITSTATUS(ended.status);
            const bool from_window = c.ending == Ending::key || c.ending == Ending::close;
            if (from_window && !ended.sent) {
                // Running ahead was over before this moment (a fast machine): nothing was
                // sent, and the show played on to its end.
                EXPECT_EQ(status, 0) << ended.out << ended.err;
                continue;
            }
            EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), status), c.statuses.end())
                << "status " << status << "\n"
                << ended.out << ended.err;
            if (from_window) {
                ++sent_while_ahead;
                // Broken off where it stood while running ahead, not after the take-over at
                // 3:20: the end line's song position and row tell.
                EXPECT_TRUE(ended.out.ends_with("\ngrey break deluxe\n")) << ended.out;
                const int place = end_line_place(ended.out);
                EXPECT_TRUE(place >= 0 && place < START_POSITION * 64 + START_ROW) << ended.out;
            }
        }
        // The earliest moments fall within running ahead on any machine.
        if (c.ending == Ending::key || c.ending == Ending::close) {
            EXPECT_GT(sent_while_ahead, 0) << c.what << ": never sent while running ahead";
        }
    }
    fs::remove_all(broken);
}
