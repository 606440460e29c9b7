// The real machine's window under a real X server (Xvfb, started here), read back from the
// server's screen; and the same machine with no display at all.
#include "platform/sdl_machine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "display/display.h"
#include "tests/sdl/x_server.h"

namespace fs = std::filesystem;
using namespace platform;

// SDL keeps a few allocations of the system's libraries (D-Bus, X11, GL) to the end and unloads
// some of those libraries at its quit, so their stacks cannot be told apart from ours: leak
// checking is off for this program in sanitizer builds. Everything else still applies.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

using x_test::SCREEN_H;
using x_test::SCREEN_W;
using x_test::XServer;
using x_test::XVFB;
constexpr const char* IMPORT = "/usr/bin/import";  // ImageMagick's screen grabber

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The X server's whole screen as the server holds it.
class Screenshot {
  public:
    bool take(const std::string& display) {
        const std::string file =
            fs::temp_directory_path() / ("greytide-shot-" + std::to_string(getpid()) + ".rgb");
        const std::string command =
            std::string(IMPORT) + " -display " + display + " -window root -depth 8 rgb:" + file;
        if (std::system(command.c_str()) != 0) return false;
        std::ifstream in(file, std::ios::binary);
        pixels_.assign(std::istreambuf_iterator<char>(in), {});
        fs::remove(file);
        return pixels_.size() == static_cast<size_t>(SCREEN_W * SCREEN_H * 3);
    }
    Rgb at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * SCREEN_W + x) * 3;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    // The smallest rectangle holding every pixel that is not black; false if there is none.
    bool lit_area(int& left, int& top, int& right, int& bottom) const {
        left = SCREEN_W, top = SCREEN_H, right = -1, bottom = -1;
        for (int y = 0; y < SCREEN_H; ++y) {
            for (int x = 0; x < SCREEN_W; ++x) {
                if (at(x, y) == Rgb{0, 0, 0}) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
        return right >= 0;
    }

  private:
    std::vector<uint8_t> pixels_;
};

class SdlWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        if (access(XVFB, X_OK) != 0 || access(IMPORT, X_OK) != 0) {
            GTEST_SKIP() << "needs " << XVFB << " and " << IMPORT;
        }
        ASSERT_TRUE(server_.start());
        setenv("DISPLAY", server_.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        machine_ = std::make_unique<SdlMachine>();
        set_machine(machine_.get());
    }
    void TearDown() override {
        set_machine(nullptr);
        machine_.reset();
    }
    // The screen once it shows what `done` asks for, or after five seconds if it never does:
    // a busy machine's X server may take a while to map and draw the window.
    Screenshot settled_screen(const std::function<bool(const Screenshot&)>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        Screenshot shot;
        do {
            for (int i = 0; i < 10; ++i) machine_->wait_retrace();
            if (!shot.take(server_.display())) {
                ADD_FAILURE() << "no screenshot of " << server_.display();
                break;
            }
        } while (!done(shot) && std::chrono::steady_clock::now() < deadline);
        return shot;
    }
    Screenshot lit_screen() {
        return settled_screen([](const Screenshot& shot) {
            int left, top, right, bottom;
            return shot.lit_area(left, top, right, bottom);
        });
    }
    // The colours at the centres of the four quarters of the lit area, which must be a 4:3
    // rectangle.
    static std::vector<Rgb> quarter_colours(const Screenshot& shot) {
        int left, top, right, bottom;
        if (!shot.lit_area(left, top, right, bottom)) return {};
        const double aspect = static_cast<double>(right - left + 1) / (bottom - top + 1);
        EXPECT_NEAR(aspect, 4.0 / 3.0, 0.02);
        return quiet_quarter_colours(shot);
    }
    // The same colours without the check, for waiting on a window still being drawn.
    static std::vector<Rgb> quiet_quarter_colours(const Screenshot& shot) {
        int left, top, right, bottom;
        if (!shot.lit_area(left, top, right, bottom)) return {};
        const int w = right - left + 1, h = bottom - top + 1;
        return {shot.at(left + w / 4, top + h / 4), shot.at(left + 3 * w / 4, top + h / 4),
                shot.at(left + w / 4, top + 3 * h / 4), shot.at(left + 3 * w / 4, top + 3 * h / 4)};
    }

    XServer server_;
    std::unique_ptr<SdlMachine> machine_;
};

}  // namespace

TEST_F(SdlWindow, PresentedFrameShowsAsRgb565) {
    ASSERT_EQ(set_hicolor_mode(), 0);
    // Four quarters: red, green, blue, and the brightest half-intensity grey.
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0x7BEF};
    auto frame = std::make_unique<HiColorImage>();
    for (int y = 0; y < DISPLAY_HEIGHT; ++y) {
        for (int x = 0; x < DISPLAY_WIDTH; ++x) {
            (*frame)[y * DISPLAY_WIDTH + x] = colours[(y >= 100) * 2 + (x >= 160)];
        }
    }
    present_frame(*frame);

    const std::vector<Rgb> expected{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {123, 125, 123}};
    EXPECT_EQ(quarter_colours(settled_screen(
                  [&](const Screenshot& shot) { return quiet_quarter_colours(shot) == expected; })),
              expected);
}

TEST_F(SdlWindow, Mode13PictureShowsThroughTheDac) {
    machine_->set_mode(MODE_VGA256);
    uint8_t* screen = machine_->window();
    for (int i = 0; i < DISPLAY_WIDTH * DISPLAY_HEIGHT; ++i) {
        screen[i] = static_cast<uint8_t>(1 + (i % DISPLAY_WIDTH >= 160) + 2 * (i >= 32000));
    }
    const uint8_t entries[] = {63, 32, 0, 0, 21, 63, 10, 10, 10, 63, 63, 63};
    machine_->dac_write_index(1);
    for (uint8_t v : entries) machine_->dac_write_data(v);

    const std::vector<Rgb> expected{{255, 130, 0}, {0, 85, 255}, {40, 40, 40}, {255, 255, 255}};
    EXPECT_EQ(quarter_colours(settled_screen(
                  [&](const Screenshot& shot) { return quiet_quarter_colours(shot) == expected; })),
              expected);
}

TEST_F(SdlWindow, TextModeHidesTheWindow) {
    ASSERT_EQ(machine_->set_vesa_mode(MODE_HICOLOR), 0);
    std::memset(machine_->window(), 0xFF, WINDOW_BYTES);
    int left, top, right, bottom;
    EXPECT_TRUE(lit_screen().lit_area(left, top, right, bottom));
    machine_->set_mode(MODE_TEXT);
    EXPECT_FALSE(settled_screen([&](const Screenshot& shot) {
                     return !shot.lit_area(left, top, right, bottom);
                 }).lit_area(left, top, right, bottom));
}

// Closing the window (here: the interrupt signal, which SDL turns into the same quit event)
// runs the quit handler, and the program ends even if the handler returns.
TEST_F(SdlWindow, QuitEventRunsTheQuitHandlerAndEnds) {
    // Forked, not run afresh: the child uses this test's X server, and starts none of its own.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            ASSERT_EQ(machine_->set_vesa_mode(MODE_HICOLOR), 0);
            set_quit_handler([] { std::fputs("quit handler\n", stderr); });
            raise(SIGINT);
            for (int i = 0; i < 100; ++i) machine_->pump();
        },
        ::testing::ExitedWithCode(255), "quit handler");
}

TEST(SdlMachine, WithoutADisplayTheHicolorModeIsMissing) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    SdlMachine machine;
    EXPECT_NE(machine.set_vesa_mode(MODE_HICOLOR), 0);
    machine.set_mode(MODE_VGA256);  // no window, but memory to write to all the same
    machine.window()[63999] = 1;
    machine.wait_retrace();
}

TEST(SdlMachine, RetraceWaitSleepsToTheNextRetraceStart) {
    SdlMachine machine;
    const std::clock_t cpu_start = std::clock();
    const Ticks start = machine.now();
    for (int i = 0; i < 14; ++i) {
        const Ticks before = machine.now();
        machine.wait_retrace();
        EXPECT_GT(machine.now() / TICKS_PER_RETRACE, before / TICKS_PER_RETRACE);
    }
    // Sleeping, not spinning: the process used a small part of the time it waited.
    const double waited = static_cast<double>(machine.now() - start) / TICKS_PER_SECOND;
    const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    EXPECT_GT(waited, 13 / 70.1);
    EXPECT_LT(cpu, waited / 4);
}

// The whole program on a computer with no display: one line, status 255, nothing else touched.
TEST(SdlMachine, ProgramWithoutADisplayPrintsOnlyTheMissingModeLine) {
    const std::string program = std::string(GREYTIDE_BINARY_DIR) + "/greytide";
    // Builds of only the machine's tests (the thread-checked one) leave the program out.
    if (!fs::exists(program)) GTEST_SKIP() << program << " is not built here";
    char pattern[] = "/tmp/greytide-nodisplay-XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    const std::string command = "cd " + dir.string() +
                                " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                                program + " >out.txt 2>err.txt </dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    const auto text = [&](const char* name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(text("out.txt"), " vesamode 320x200x16b NOT found \n");
    EXPECT_EQ(text("err.txt"), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    fs::remove_all(dir);
}
