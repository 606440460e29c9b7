// The real program on the real machine: SDL's window and audio thread, with SDL's dummy video
// and audio drivers so that it runs anywhere. It plays on the default assets for a few seconds
// of wall time; then SIGINT (which SDL turns into a quit, as closing the window does) ends it
// as a key break. Built with ThreadSanitizer, this is the check that the audio thread and the
// main flow share nothing unguarded.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Whether the process has a handler for SIGINT: bit 1 of SigCgt in /proc/PID/status.
bool catches_sigint(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) & 2) != 0;
    }
    return false;
}

}  // namespace

TEST(RealMachine, PlaysWithDummyDriversAndQuitsLikeAKeyBreak) {
    const std::string program = std::string(GREYTIDE_BINARY_DIR) + "/greytide";
    ASSERT_TRUE(fs::exists(program)) << program << " is not built";
    const fs::path work = new_scratch_folder();
    const fs::path out = work / "out", err = work / "err";

    Background child({.argv = {program},
                      .folder = GREYTIDE_ASSET_DIR,
                      .environment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"},
                      .out = out,
                      .err = err});
    ASSERT_TRUE(child.running());

    // SDL catches SIGINT from the window's opening at the mode check on; the quit handler is
    // armed after start-up, and the preparation takes milliseconds (far more under a
    // sanitizer). Standard output is a file, so its lines cannot tell how far the program is.
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (!catches_sigint(child.pid()) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(5s);
    kill(child.pid(), SIGINT);
    const int status = child.wait_for(60s);
    if (status == -1) FAIL() << "the program did not end after SIGINT";

    const std::string printed = read_text(out);
    const std::string errors = read_text(err);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status << "\n" << errors;
    EXPECT_EQ(printed.find("Using SDL audio (dummy)\n"), 0u) << printed;
    EXPECT_NE(printed.find("\nZelko -- Grey Tide"), std::string::npos) << printed;
    EXPECT_TRUE(printed.ends_with("\ngrey break deluxe\n")) << printed;
    EXPECT_EQ(errors, "");
    fs::remove_all(work);
}
