// An X server of a test's own (Xvfb) on a free display number, with a black root window, stopped
// at the end so that it removes its lock file.
//
// The server never resets (-noreset). By default an X server resets whenever its last client
// leaves: it drops every window and property and closes a connection that is still being set
// up. A test's first short-lived client (xprop asking whether openbox is up yet) could then take
// down the window manager it was waiting for, as openbox connected: openbox ended with "Failed
// to open the display" about one start in fifteen when two window tests ran side by side
// (tests/sdl/openbox_start_race.sh shows it).
//
// A window manager (openbox) on such a server, and the server's screen read back as RGB bytes.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run.h"

namespace x_test {

constexpr const char* XVFB = "/usr/bin/Xvfb";
constexpr const char* OPENBOX = "/usr/bin/openbox";
constexpr const char* IMPORT = "/usr/bin/import";  // ImageMagick's screen grabber
constexpr const char* XDOTOOL = "/usr/bin/xdotool";
constexpr int SCREEN_W = 1280, SCREEN_H = 1024;

inline std::string lock_file(int number) {
    return "/tmp/.X" + std::to_string(number) + "-lock";
}
inline std::string socket_file(int number) {
    return "/tmp/.X11-unix/X" + std::to_string(number);
}

// The process named in display `number`'s lock file: 0 when there is none, -1 when the file
// cannot be read yet (a server is writing it).
inline long lock_owner(int number) {
    std::ifstream lock(lock_file(number));
    if (!lock) return 0;
    long pid = 0;
    return lock >> pid && pid > 0 ? pid : -1;
}

// True when display `number` belongs to a running server. A server killed outright leaves its
// lock file and socket behind: those are removed here, and the display is free.
inline bool display_taken(int number) {
    const long owner = lock_owner(number);
    if (owner == 0) return false;
    if (owner < 0 || kill(static_cast<pid_t>(owner), 0) == 0 || errno == EPERM) return true;
    std::error_code ignored;
    std::filesystem::remove(lock_file(number), ignored);
    std::filesystem::remove(socket_file(number), ignored);
    return false;
}

class XServer {
  public:
    bool start() {
        for (int number = 90; number < 190; ++number) {
            if (display_taken(number)) continue;
            std::string name = ":";  // appended: GCC 12 warns on ":" + string (-Wrestrict)
            name += std::to_string(number);
            const std::string screen =
                std::to_string(SCREEN_W) + "x" + std::to_string(SCREEN_H) + "x24";
            if (!server_.start({.argv = {XVFB, name, "-screen", "0", screen, "-nolisten", "tcp",
                                         "-br", "-noreset"}})) {
                return false;
            }
            for (int tries = 0; tries < 100; ++tries) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                int status = 0;
                if (server_.ended(status)) break;  // display taken: next one
                // Ours once the lock names our server and its socket is there.
                if (lock_owner(number) == server_.pid() &&
                    std::filesystem::exists(socket_file(number))) {
                    display_ = name;
                    return true;
                }
            }
            stop();
        }
        return false;
    }
    // SIGTERM, not SIGKILL: the server then removes its lock file and socket.
    void stop() { server_.stop(SIGTERM); }
    ~XServer() { stop(); }
    const std::string& display() const { return display_; }

  private:
    Background server_;
    std::string display_;
};

// openbox on `display`. start() returns once the manager has announced itself on the root
// window (20 s at most): a window shown while the manager is still starting can have its map
// request lost. Stopped with SIGTERM when it goes.
class WindowManager {
  public:
    bool start(const std::string& display);
    ~WindowManager() { manager_.stop(); }

  private:
    Background manager_;
};

// The whole screen of `display` (SCREEN_W x SCREEN_H), 3 bytes a pixel; false when it cannot be
// taken.
bool grab_screen(const std::string& display, std::vector<uint8_t>& rgb);

}  // namespace x_test
