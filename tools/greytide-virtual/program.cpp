// Until the presentation runs here: a test picture behind the same start-up check. Colour bars
// with a white line that moves down one row a frame, for two seconds or until a key.
#include "program.h"

#include <cstdio>
#include <memory>

#include "core/types.h"
#include "display/display.h"
#include "platform/machine.h"

namespace {

constexpr int TEST_FRAMES = 140;  // two seconds at 70 Hz
constexpr uint16_t BARS[8] = {0xFFFF, 0xFFE0, 0x07FF, 0x07E0, 0xF81F, 0xF800, 0x001F, 0x0000};

}  // namespace

int run_program() {
    if (set_hicolor_mode() != 0) {
        std::fputs(" vesamode 320x200x16b NOT found \n", stdout);
        return 255;
    }
    auto frame = std::make_unique<HiColorImage>();
    for (int n = 0; n < TEST_FRAMES && !platform::machine().key_waiting(); ++n) {
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                (*frame)[y * SCREEN_WIDTH + x] =
                    y == n % SCREEN_HEIGHT ? 0xFFFF : BARS[x * 8 / SCREEN_WIDTH];
            }
        }
        present_frame(*frame);
    }
    set_video_mode(platform::MODE_TEXT);
    return 0;
}
