// The sync commands: each value of the module's sync effect makes one change to the stage state,
// and after every value a waiting key ends the presentation.
#include "core/sync.h"

#include "common/buffers.h"
#include "common/stage.h"
#include "core/lifecycle.h"
#include "display/display.h"
#include "platform/machine.h"

namespace {

constexpr uint32_t FIRST_TEXT = 16;      // 16..31 show text_images[value - 16]
constexpr uint32_t FIRST_GREETING = 33;  // 33..37 flash and show greeting_images[value - 33]

// The viewer distance each greeting sets, in object units.
constexpr int32_t GREETING_DISTANCE[GREETING_IMAGE_COUNT] = {200, 800, 500, 180, 400};

void show_greeting(int greeting) {
    white_flash();
    wait_retrace();
    *overlay_image = greeting_images[greeting];
    viewer_distance = GREETING_DISTANCE[greeting];
}

}  // namespace

void sync_handler(uint32_t value, int32_t, int32_t) {
    switch (value) {
        case 1:
            white_flash();
            break;
        case 2:
            viewer_distance += 200;
            break;
        case 3:
            viewer_distance = 700;
            break;
        case 4:
            viewer_distance -= 200;
            break;
        case 5:
            viewer_distance = 3700;
            break;
        case 6:
            spin_step += 2;
            break;
        case 7:
            spin_step += 1;
            break;
        case 8:
            spin_step -= 1;
            break;
        case 9:
        case 13:
            viewer_distance = 102;
            break;
        case 10:  // outlines only
            wire_enabled = 1;
            envmap_enabled = 0;
            fill_enabled = 0;
            break;
        case 11:  // textured faces only
            wire_enabled = 0;
            envmap_enabled = 1;
            fill_enabled = 1;
            break;
        case 12:  // both
            wire_enabled = 1;
            envmap_enabled = 1;
            fill_enabled = 1;
            break;
        case 32:
            window_index += 1;
            if (window_index >= WINDOW_COUNT) window_index = 0;
            break;
        default:
            if (value >= FIRST_TEXT && value < FIRST_TEXT + TEXT_IMAGE_COUNT) {
                *overlay_image = text_images[value - FIRST_TEXT];
            } else if (value >= FIRST_GREETING && value < FIRST_GREETING + GREETING_IMAGE_COUNT) {
                show_greeting(static_cast<int>(value - FIRST_GREETING));
            }
            break;
    }
    // Only asks: the key stays in the buffer.
    if (platform::machine().key_waiting()) key_break();
}
