// The real machine's window under a real X server (Xvfb, started here), read back from the
// server's screen; and the same machine with no display at all.
#include "platform/sdl_machine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "display/display.h"
#include "platform/audio.h"
#include "platform/sdl_audio.h"
#include "platform/transport.h"
#include "platform/virtual_machine.h"
#include "tests/support/files.h"
#include "tests/support/run.h"
#include "tests/support/x_server.h"

namespace fs = std::filesystem;
using namespace platform;

// SDL keeps a few allocations of the system's libraries (D-Bus, X11, GL) to the end and unloads
// some of those libraries at its quit, so their stacks cannot be told apart from ours: leak
// checking is off for this program in sanitizer builds. Everything else still applies.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

using x_test::IMPORT;
using x_test::OPENBOX;
using x_test::SCREEN_H;
using x_test::SCREEN_W;
using x_test::XDOTOOL;
using x_test::XServer;
using x_test::XVFB;
constexpr const char* XWININFO = "/usr/bin/xwininfo";
constexpr const char* XPROP = "/usr/bin/xprop";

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
    bool take(const std::string& display) { return x_test::grab_screen(display, pixels_); }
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
        manager_.reset();
    }
    // The screen once it shows what `done` asks for, or after fifteen seconds if it never does:
    // a busy machine's X server may take a while to map and draw the window (a second and more
    // under ThreadSanitizer at a load average of 8).
    Screenshot settled_screen(const std::function<bool(const Screenshot&)>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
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
    // The screen once it shows what `done` asks for, or after fifteen seconds, with the machine
    // left alone meanwhile: what the window shows then is what it was last drawn with.
    Screenshot untouched_screen(const std::function<bool(const Screenshot&)>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        Screenshot shot;
        while (shot.take(server_.display()) && !done(shot) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return shot;
    }
    Rgb untouched_centre(const Rgb& expected) {
        return untouched_screen([&](const Screenshot& shot) { return centre(shot) == expected; })
            .at(SCREEN_W / 2, SCREEN_H / 2);
    }
    static Rgb centre(const Screenshot& shot) { return shot.at(SCREEN_W / 2, SCREEN_H / 2); }
    // What xwininfo says of the window's map state: "IsViewable", "IsUnMapped", ...
    std::string map_state() const {
        const std::string text = run_command(std::string(XWININFO) + " -display " +
                                             server_.display() + " -name Greytide 2>&1")
                                     .out;
        const size_t at = text.find("Map State: ");
        return at == std::string::npos ? "no window"
                                       : text.substr(at + 11, text.find('\n', at) - at - 11);
    }
    // A frame of one colour, presented as the scenes present theirs.
    void present_colour(uint16_t rgb565) {
        auto frame = std::make_unique<HiColorImage>();
        frame->fill(rgb565);
        present_frame(*frame);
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

    // Starts openbox (stopped with the test) and waits until it has announced itself: a window
    // shown while the manager is still starting can have its map request lost. Skips the test
    // where it or xdotool is missing.
    void start_window_manager() {
        for (const char* tool : {XDOTOOL, OPENBOX}) {
            if (access(tool, X_OK) != 0) GTEST_SKIP() << "needs " << tool;
        }
        manager_ = std::make_unique<x_test::WindowManager>();
        ASSERT_TRUE(manager_->start(server_.display())) << "openbox did not start";
    }
    // Waits for retraces until `done`, for five seconds at most.
    bool pumped_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) machine_->wait_retrace();
        return done();
    }
    // xdotool on the test's X server; true when it succeeds.
    bool xdotool(const std::string& arguments) const {
        const std::string command = "DISPLAY=" + server_.display() + " timeout 5 " +
                                    std::string(XDOTOOL) + " " + arguments + " >/dev/null";
        return run_command(command).status == 0;
    }

    XServer server_;
    std::unique_ptr<SdlMachine> machine_;
    std::unique_ptr<x_test::WindowManager> manager_;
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

// A show run ahead on the virtual machine and handed to the window in the middle: the window
// opens with the picture, the DAC and its write position as they stood (the last component of
// the palette is written after the hand-over), and the clock carries on from the virtual one.
TEST_F(SdlWindow, TakesOverTheDisplayAndClockOfAVirtualMachine) {
    VirtualMachine ahead;
    set_machine(&ahead);
    ahead.set_mode(MODE_VGA256);
    uint8_t* screen = ahead.window();
    for (int i = 0; i < DISPLAY_WIDTH * DISPLAY_HEIGHT; ++i) {
        screen[i] = static_cast<uint8_t>(1 + (i % DISPLAY_WIDTH >= 160) + 2 * (i >= 32000));
    }
    const uint8_t entries[] = {63, 32, 0, 0, 21, 63, 10, 10, 10, 63, 63};
    ahead.dac_write_index(1);
    for (uint8_t v : entries) ahead.dac_write_data(v);
    for (int i = 0; i < 10 * 70; ++i) ahead.wait_retrace();
    const Ticks handed_at = ahead.now();

    // The window's clock starts at the virtual one's time and then runs in real time: what it
    // gained is at most the real time the hand-over took (showing the window can take seconds
    // on a loaded machine), plus a millisecond of rounding.
    const auto before = std::chrono::steady_clock::now();
    machine_->take_over(ahead);
    const Ticks now = machine_->now();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(&machine(), machine_.get());
    EXPECT_GE(now, handed_at);
    const Ticks took_ticks = std::chrono::duration_cast<std::chrono::microseconds>(took).count() *
                             (TICKS_PER_SECOND / 1'000'000);
    EXPECT_LE(now - handed_at, took_ticks + TICKS_PER_SECOND / 1000);
    machine_->dac_write_data(63);  // entry 4's blue

    const std::vector<Rgb> expected{{255, 130, 0}, {0, 85, 255}, {40, 40, 40}, {255, 255, 255}};
    EXPECT_EQ(quarter_colours(settled_screen(
                  [&](const Screenshot& shot) { return quiet_quarter_colours(shot) == expected; })),
              expected);
}

// A frame copied in retrace n is on the screen during period n: the window is drawn as the
// copy ends, with no further call into the machine (a scene may compute its next frame for a
// long while before it makes one).
TEST_F(SdlWindow, APresentedFrameIsShownInItsOwnPeriod) {
    ASSERT_EQ(set_hicolor_mode(), 0);
    const struct {
        uint16_t rgb565;
        Rgb rgb;
    } frames[] = {{0xF800, {255, 0, 0}}, {0x07E0, {0, 255, 0}}, {0x001F, {0, 0, 255}}};
    for (const auto& frame : frames) {
        present_colour(frame.rgb565);
        EXPECT_EQ(untouched_centre(frame.rgb), frame.rgb);
    }
}

// Busy-waiting code changes the screen without retrace waits (here a new palette): the change is
// on the screen from the next retrace on.
TEST_F(SdlWindow, BusyWaitingChangesShowFromTheNextRetrace) {
    machine_->set_mode(MODE_VGA256);
    std::memset(machine_->window(), 1, DISPLAY_WIDTH * DISPLAY_HEIGHT);
    const auto set_entry_1 = [&](uint8_t r, uint8_t g, uint8_t b) {
        machine_->dac_write_index(1);
        for (uint8_t v : {r, g, b}) machine_->dac_write_data(v);
    };
    set_entry_1(63, 0, 0);
    machine_->wait_retrace();
    machine_->idle();
    ASSERT_EQ(untouched_centre({255, 0, 0}), (Rgb{255, 0, 0}));

    for (int i = 0; i < 3; ++i) {
        machine_->wait_retrace();
        set_entry_1(0, 63 * (i % 2), 63 * ((i + 1) % 2));  // blue, green, blue
        const Rgb expected{0, 255 * (i % 2), 255 * ((i + 1) % 2)};
        // Busy-waiting into the next period, and no further.
        const Ticks next = (machine_->now() / TICKS_PER_RETRACE + 1) * TICKS_PER_RETRACE;
        while (machine_->now() < next) machine_->idle();
        machine_->idle();
        EXPECT_EQ(untouched_centre(expected), expected) << "change " << i;
    }
}

// The mode set that tests for the hi-colour mode puts nothing on the screen (the terminal
// dialog follows it); the window appears with the first picture shown.
TEST_F(SdlWindow, NoWindowOnTheScreenBeforeItsFirstPicture) {
    if (access(XWININFO, X_OK) != 0) GTEST_SKIP() << "needs " << XWININFO;
    ASSERT_EQ(machine_->set_vesa_mode(MODE_HICOLOR), 0);
    const auto quiet_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < quiet_until) {
        EXPECT_EQ(map_state(), "IsUnMapped");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    machine_->set_mode(MODE_TEXT);
    machine_->set_mode(MODE_VGA256);
    EXPECT_EQ(map_state(), "IsUnMapped");
    machine_->pump();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (map_state() != "IsViewable" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(map_state(), "IsViewable");
}

// Keys for the window are no key presses: F11 and Alt+Enter toggle desktop fullscreen (the
// same 4:3 picture, black bars), F9 steps the pacing, modifiers alone are nothing; any other key
// is a key press.
// Fullscreen needs a window manager: openbox runs on the test's server.
TEST_F(SdlWindow, WindowKeysToggleFullscreenAndModifiersAreNoKeyPresses) {
    start_window_manager();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(machine_->set_vesa_mode(MODE_HICOLOR), 0);
    present_colour(0xFFFF);
    const auto lit = [&] {
        int left = 0, top = 0, right = -1, bottom = -1;
        lit_screen().lit_area(left, top, right, bottom);
        return std::vector<int>{left, top, right, bottom};
    };
    // Mapped, managed and focused.
    ASSERT_TRUE(pumped_until([&] {
        return xdotool("search --onlyvisible --name Greytide windowactivate windowfocus") &&
               xdotool("getwindowfocus getwindowname | grep -qx Greytide");
    }));

    ASSERT_TRUE(xdotool("key F11"));
    EXPECT_TRUE(pumped_until([&] { return machine_->fullscreen(); }));
    const std::vector<int> bars{0, 32, 1279, 991};  // a 1280x960 picture between black bars
    pumped_until([&] { return lit() == bars; });
    EXPECT_EQ(lit(), bars);
    ASSERT_TRUE(xdotool("key alt+Return"));
    EXPECT_TRUE(pumped_until([&] { return !machine_->fullscreen(); }));
    ASSERT_TRUE(xdotool("key alt+KP_Enter"));
    EXPECT_TRUE(pumped_until([&] { return machine_->fullscreen(); }));

    for (const char* modifier :
         {"Shift_L", "Shift_R", "Control_L", "Control_R", "Alt_L", "Super_L", "ISO_Level3_Shift"}) {
        ASSERT_TRUE(xdotool(std::string("key ") + modifier));
    }
    ASSERT_TRUE(xdotool("key F11"));
    EXPECT_TRUE(pumped_until([&] { return !machine_->fullscreen(); }));
    // F9 steps the pacing and names it in the title, for two seconds.
    const Pacing before = machine_->pacing();
    ASSERT_TRUE(xdotool("key F9"));
    EXPECT_TRUE(pumped_until([&] { return machine_->pacing() == next_pacing(before); }));
    const std::string titled = std::string("search --name '^Greytide - pacing: ") +
                               pacing_name(next_pacing(before)) + "$' >/dev/null";
    EXPECT_TRUE(xdotool(titled));
    EXPECT_TRUE(pumped_until([&] { return xdotool("search --name '^Greytide$' >/dev/null"); }));
    ASSERT_TRUE(xdotool("key F9"));
    EXPECT_TRUE(
        pumped_until([&] { return machine_->pacing() == next_pacing(next_pacing(before)); }));
    EXPECT_FALSE(machine_->key_waiting());

    ASSERT_TRUE(xdotool("key Escape"));
    EXPECT_TRUE(pumped_until([&] { return machine_->key_waiting(); }));
}

namespace {

// A screen's refresh, stood in by the test (Xvfb has none of its own): the test says when each
// refresh comes and what stretch of the show it covers, and learns when its picture has been
// presented.
class StandInRefreshClock : public RefreshClock {
  public:
    RefreshInterval next_refresh() override {
        std::unique_lock lock(mutex_);
        ++asked_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !due_.empty() || stopped_; });
        if (stopped_) return {0, 1};
        const RefreshInterval refresh = due_.front();
        due_.pop_front();
        return refresh;
    }
    void stop() override {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }
    // One refresh covering [start, end); returns once its picture is on the window.
    void refresh(Ticks start, Ticks end) {
        std::unique_lock lock(mutex_);
        const int done = asked_ + 1;
        due_.push_back({start, end});
        changed_.notify_all();
        changed_.wait(lock, [&] { return asked_ >= done; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<RefreshInterval> due_;
    int asked_ = 0;  // calls of next_refresh: each after the picture before was presented
    bool stopped_ = false;
};

}  // namespace

// The window under a stand-in refresh clock: three frames presented in three retrace periods,
// then refreshes that cover chosen stretches of them, each read back from the X server. Every
// way shows the frames the pacing rule names; blend mixes them by the time each covers.
TEST_F(SdlWindow, RefreshesShowTheFramesTheirStretchCovers) {
    auto owned = std::make_unique<StandInRefreshClock>();
    StandInRefreshClock* clock = owned.get();
    machine_->set_refresh_clock(std::move(owned));
    machine_->set_pacing(Pacing::blend);
    ASSERT_EQ(set_hicolor_mode(), 0);
    // Red, blue, green, each from the retrace period in which it was copied.
    const uint16_t colours[3] = {0xF800, 0x001F, 0x07E0};
    // A frame copied after a retrace wait is the window's picture from that retrace on. The
    // test learns which retrace that was when the wait ends in the period after the one it began
    // in; a wait that began or ended late (a busy computer) leaves it unknown, and the three are
    // presented again.
    Ticks starts[3];
    bool known = false;
    for (int attempt = 0; attempt < 20 && !known; ++attempt) {
        known = true;
        for (int i = 0; i < 3 && known; ++i) {
            auto frame = std::make_unique<HiColorImage>();
            frame->fill(colours[i]);
            const auto* bytes = reinterpret_cast<const uint8_t*>(frame->data());
            const Ticks before = machine_->now() / TICKS_PER_RETRACE;
            machine_->wait_retrace();
            const Ticks after = machine_->now() / TICKS_PER_RETRACE;
            known = after == before + 1;
            starts[i] = after * TICKS_PER_RETRACE;
            machine_->set_window(0);
            std::memcpy(machine_->window(), bytes, WINDOW_BYTES);
            machine_->set_window(1);
            std::memcpy(machine_->window(), bytes + WINDOW_BYTES,
                        sizeof(HiColorImage) - WINDOW_BYTES);
            machine_->display_written();
        }
    }
    ASSERT_TRUE(known) << "no retrace wait ended in the period after its start";
    // What the screen should show over [start, end): each colour by the time it covers.
    const auto mix = [&](Ticks start, Ticks end) {
        const Rgb rgb[3] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
        double sum[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            const Ticks from = std::max(start, i == 0 ? start : starts[i]);
            const Ticks to = std::min(end, i == 2 ? end : starts[i + 1]);
            const double share = to > from ? static_cast<double>(to - from) / (end - start) : 0;
            sum[0] += share * rgb[i].r, sum[1] += share * rgb[i].g, sum[2] += share * rgb[i].b;
        }
        return Rgb{static_cast<int>(std::lround(sum[0])), static_cast<int>(std::lround(sum[1])),
                   static_cast<int>(std::lround(sum[2]))};
    };
    // The window's centre after a refresh over [start, end), once it shows `expected` or after
    // five seconds; the window may be mapped (and so drawn again) meanwhile.
    const auto shown = [&](Ticks start, Ticks end, const Rgb& expected) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        Screenshot shot;
        do {
            machine_->pump();
            clock->refresh(start, end);
            if (!shot.take(server_.display())) return Rgb{-1, -1, -1};
        } while (centre(shot) != expected && std::chrono::steady_clock::now() < deadline);
        return centre(shot);
    };
    const Ticks T = TICKS_PER_RETRACE;
    const Ticks blue = starts[1], green = starts[2];
    struct Case {
        const char* what;
        Pacing way;
        Ticks start, end;
        Rgb expected;
    };
    // clang-format off
    const Case cases[] = {
        {"red alone", Pacing::blend, blue - T, blue, {255, 0, 0}},
        {"a quarter red, three quarters blue", Pacing::blend, blue - T / 4, blue + 3 * T / 4,
         mix(blue - T / 4, blue + 3 * T / 4)},
        {"half blue, half green", Pacing::blend, green - T / 2, green + T / 2,
         mix(green - T / 2, green + T / 2)},
        {"red, blue and green", Pacing::blend, blue - T / 3, green + T / 3,
         mix(blue - T / 3, green + T / 3)},
        {"nearest: blue under the middle", Pacing::nearest, blue - T / 4, blue + 3 * T / 4,
         {0, 0, 255}},
        {"exact: red at the start", Pacing::exact, blue - T / 4, blue + 3 * T / 4, {255, 0, 0}},
        {"after the last frame: green", Pacing::blend, green + 5 * T, green + 6 * T, {0, 255, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        machine_->set_pacing(c.way);
        EXPECT_EQ(shown(c.start, c.end, c.expected), c.expected) << c.what;
    }
    // The show goes on while no refresh comes: the presentation never waits for the screen
    // (were it to, these presents would wait for ever).
    for (int i = 0; i < 20; ++i) present_colour(colours[i % 3]);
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
            // The window's thread takes the event at its next refresh: five seconds at most.
            for (int i = 0; i < 350; ++i) machine_->wait_retrace();
        },
        ::testing::ExitedWithCode(255), "quit handler");
}

// The test's server keeps what a client left on it when that client, its only one, goes: a
// server that reset then would also drop a window manager still connecting (x_server.h).
TEST(XServer, KeepsItsStateWhenItsLastClientLeaves) {
    XServer server;
    ASSERT_TRUE(server.start());
    const std::string xprop = "DISPLAY=" + server.display() + " " + XPROP + " -root ";
    ASSERT_EQ(run_command(xprop + "-f GREYTIDE_MARK 8s -set GREYTIDE_MARK left").status, 0);
    EXPECT_EQ(run_command(xprop + "GREYTIDE_MARK 2>&1").out, "GREYTIDE_MARK(STRING) = \"left\"\n");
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
    const fs::path dir = new_scratch_folder();
    Background run({.argv = {program},
                    .folder = dir,
                    .environment = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                    .out = dir / "out.txt",
                    .err = dir / "err.txt"});
    const int status = run.wait_for(std::chrono::seconds(60));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(read_text(dir / "out.txt"), " vesamode 320x200x16b NOT found \n");
    EXPECT_EQ(read_text(dir / "err.txt"), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    fs::remove_all(dir);
}

namespace {

// Counts the frames the output's render calls asked for, from the audio thread.
std::atomic<int64_t> frames_rendered{0};
void count_frames(void*, int16_t* out, int frames) {
    std::memset(out, 0, static_cast<size_t>(frames) * 4);
    frames_rendered += frames;
}

// The frame heard once at least `frames` have been rendered, or after five seconds.
int64_t heard_after(int64_t frames) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (frames_rendered < frames && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return audio_heard_frame();
}

}  // namespace

// SDL's dummy output, which takes its buffers in real time; the show's clock a virtual machine's,
// moved by the test as a frame step moves it.
TEST(SdlAudio, PausedTheFrameHeardStandsWithTheClockAndMovesWithIt) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    VirtualMachine clock;
    set_machine(&clock);
    // The show well under way: the clock far from the output's own count of frames.
    while (clock.now() < 2 * TICKS_PER_SECOND) clock.wait_retrace();
    const Ticks start = clock.now();
    frames_rendered = 0;
    ASSERT_TRUE(open_audio("", count_frames, nullptr).ok());
    resume_audio();
    heard_after(4 * AUDIO_BUFFER_FRAMES);

    const int64_t before = frames_rendered;
    pause_audio();
    const int64_t rendered = frames_rendered;
    const int64_t held = audio_heard_frame();
    // The frame being heard as the pause came, among those rendered: not one further on, and
    // nothing rendered at the pause but what a render call under way finishes.
    EXPECT_LE(rendered, before + AUDIO_BUFFER_FRAMES);
    EXPECT_LT(held, rendered);
    EXPECT_GE(held, rendered - 2 * AUDIO_BUFFER_FRAMES);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(frames_rendered, rendered) << "a render call while paused";
    EXPECT_EQ(audio_heard_frame(), held) << "the frame heard moved while the clock stood";

    // A frame step: one sample of the clock, one frame; those past what was rendered are
    // rendered, unheard.
    clock.idle();  // VIRTUAL_IDLE_STEP: four samples
    EXPECT_EQ(audio_heard_frame(), held + 4);
    clock.wait_retrace();
    const int64_t stepped = held + (clock.now() - start) / TICKS_PER_SAMPLE;
    for (int i = 0; i < 5; ++i) clock.wait_retrace();
    const int64_t far = held + (clock.now() - start) / TICKS_PER_SAMPLE;
    EXPECT_EQ(audio_heard_frame(), far);
    EXPECT_GT(far, stepped);
    EXPECT_GE(frames_rendered, far + 1);

    // Play: the frame heard goes on from there, never back, never ahead of what is rendered.
    play_audio();
    EXPECT_EQ(audio_heard_frame(), far);
    const int64_t after = heard_after(frames_rendered + 8 * AUDIO_BUFFER_FRAMES);
    EXPECT_GT(after, far);
    EXPECT_LT(after, frames_rendered);
    close_audio();
    set_machine(nullptr);
}

TEST_F(SdlWindow, TransportKeysPauseStepAndSeekAndOtherKeysStillEndTheShow) {
    start_window_manager();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(machine_->set_vesa_mode(MODE_HICOLOR), 0);
    present_colour(0xFFFF);
    ASSERT_TRUE(pumped_until([&] {
        return xdotool("search --onlyvisible --name Greytide windowactivate windowfocus") &&
               xdotool("getwindowfocus getwindowname | grep -qx Greytide");
    }));
    std::vector<std::pair<TransportKey, Ticks>> seeks;
    machine_->set_seek_handler([&](TransportKey key, Ticks now) { seeks.push_back({key, now}); });

    // Seeks go to the handler, with the show's time; they neither pause nor end the show.
    const struct {
        const char* key;
        TransportKey seek;
    } seek_keys[] = {{"F7", TransportKey::back},
                     {"F8", TransportKey::forward},
                     {"shift+F7", TransportKey::previous_scene},
                     {"shift+F8", TransportKey::next_scene}};
    for (const auto& c : seek_keys) {
        const size_t before = seeks.size();
        const Ticks pressed = machine_->now();
        ASSERT_TRUE(xdotool(std::string("key ") + c.key));
        ASSERT_TRUE(pumped_until([&] { return seeks.size() > before; })) << c.key;
        EXPECT_EQ(seeks.back().first, c.seek) << c.key;
        EXPECT_GE(seeks.back().second, pressed) << c.key;
        EXPECT_LE(seeks.back().second, machine_->now()) << c.key;
    }

    // Pause and play, from the window's keys while the flow waits for retraces (it holds inside
    // its wait while paused, so the keys that end the pause come from another thread).
    const auto paused_title = [&] {
        return xdotool("search --name '^Greytide - paused at [0-9]+:[0-9][0-9][.][0-9][0-9]$'");
    };
    for (const char* pause_key : {"F5", "Pause", "F6"}) {
        struct Seen {
            bool paused = false, titled = false;
            Ticks paused_at = 0, still_at = 0, stepped_to = 0, stepped_twice_to = 0;
        } seen;
        std::atomic<bool> done{false};
        // The viewer: the flow holds inside its wait while paused, so the keys and the looks at
        // the clock come from here, while this test's flow waits for retraces.
        std::thread viewer([&] {
            const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
            xdotool(std::string("key ") + pause_key);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!machine_->paused() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            seen.paused = machine_->paused();
            seen.paused_at = machine_->now();
            settle();
            seen.still_at = machine_->now();
            seen.titled = paused_title();
            xdotool("key F6");
            settle();
            seen.stepped_to = machine_->now();
            xdotool("key F6");
            settle();
            seen.stepped_twice_to = machine_->now();
            xdotool("key F5");
            done = true;
        });
        const auto flow_until = [&](const std::function<bool()>& finished) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!finished() && std::chrono::steady_clock::now() < deadline)
                machine_->wait_retrace();
        };
        flow_until([&] { return done && !machine_->paused(); });
        viewer.join();
        ASSERT_TRUE(seen.paused) << pause_key;
        EXPECT_EQ(seen.still_at, seen.paused_at) << pause_key << ": the clock ran while paused";
        EXPECT_TRUE(seen.titled) << pause_key;
        const Ticks next_retrace = (seen.paused_at / TICKS_PER_RETRACE + 1) * TICKS_PER_RETRACE;
        EXPECT_EQ(seen.stepped_to, next_retrace) << pause_key;
        EXPECT_EQ(seen.stepped_twice_to, next_retrace + TICKS_PER_RETRACE) << pause_key;
        // Playing, the clock runs on from where it stood.
        const Ticks played = machine_->now();
        EXPECT_FALSE(machine_->paused()) << pause_key;
        EXPECT_GE(played, seen.stepped_twice_to);
        EXPECT_LT(played, seen.stepped_twice_to + TICKS_PER_SECOND / 2) << pause_key;
        EXPECT_TRUE(pumped_until([&] { return xdotool("search --name '^Greytide$'"); }));
    }
    EXPECT_FALSE(machine_->key_waiting());
    EXPECT_EQ(seeks.size(), std::size(seek_keys));

    ASSERT_TRUE(xdotool("key Escape"));
    EXPECT_TRUE(pumped_until([&] { return machine_->key_waiting(); }));
}

// A seek that starts the player again while paused starts it paused: the pause comes as the
// first picture is drawn, inside the retrace wait that presents it, and holds there until play.
TEST_F(SdlWindow, AStartPausedHoldsAtItsFirstPictureUntilPlay) {
    start_window_manager();
    if (IsSkipped() || HasFatalFailure()) return;
    machine_->start_paused();
    ASSERT_EQ(machine_->set_vesa_mode(MODE_HICOLOR), 0);
    bool paused = false, titled = false;
    Ticks paused_at = 0, still_at = 0;
    std::thread viewer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!machine_->paused() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        paused = machine_->paused();
        paused_at = machine_->now();
        while (!xdotool("search --onlyvisible --name '^Greytide - paused at' windowactivate") &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        titled = xdotool("search --name '^Greytide - paused at 0:00[.][0-9][0-9]$'");
        still_at = machine_->now();
        xdotool("key F5");
    });
    present_colour(0xF800);  // holds until the viewer plays
    viewer.join();
    EXPECT_TRUE(paused);
    EXPECT_TRUE(titled);
    EXPECT_EQ(still_at, paused_at);
    EXPECT_FALSE(machine_->paused());
    EXPECT_EQ(untouched_centre({255, 0, 0}), (Rgb{255, 0, 0}));
}
