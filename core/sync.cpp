// The sync commands: each value of the module's sync effect makes one change to the stage state,
// and after every value a waiting key ends the presentation.
#include "core/sync.h"

#include "common/buffers.h"
#include "common/stage.h"
#include "common/sync_commands.h"
#include "core/lifecycle.h"
#include "display/display.h"
#include "platform/machine.h"

namespace {

static_assert(SYNC_LAST_TEXT - SYNC_FIRST_TEXT + 1 == TEXT_IMAGE_COUNT);
static_assert(SYNC_LAST_GREETING - SYNC_FIRST_GREETING + 1 == GREETING_IMAGE_COUNT);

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
        case SYNC_FLASH:
            white_flash();
            break;
        case SYNC_FARTHER:
            viewer_distance += 200;
            break;
        case SYNC_DISTANCE_700:
            viewer_distance = 700;
            break;
        case SYNC_NEARER:
            viewer_distance -= 200;
            break;
        case SYNC_DISTANCE_3700:
            viewer_distance = 3700;
            break;
        case SYNC_SPIN_UP_2:
            spin_step += 2;
            break;
        case SYNC_SPIN_UP_1:
            spin_step += 1;
            break;
        case SYNC_SPIN_DOWN_1:
            spin_step -= 1;
            break;
        case SYNC_DISTANCE_102:
        case SYNC_DISTANCE_102_TOO:
            viewer_distance = 102;
            break;
        case SYNC_OUTLINES_ONLY:
            wire_enabled = 1;
            envmap_enabled = 0;
            fill_enabled = 0;
            break;
        case SYNC_FACES_ONLY:
            wire_enabled = 0;
            envmap_enabled = 1;
            fill_enabled = 1;
            break;
        case SYNC_OUTLINES_AND_FACES:
            wire_enabled = 1;
            envmap_enabled = 1;
            fill_enabled = 1;
            break;
        case SYNC_NEXT_WINDOW:
            window_index += 1;
            if (window_index >= WINDOW_COUNT) window_index = 0;
            break;
        default:
            if (value >= SYNC_FIRST_TEXT && value <= SYNC_LAST_TEXT) {
                *overlay_image = text_images[value - SYNC_FIRST_TEXT];
            } else if (value >= SYNC_FIRST_GREETING && value <= SYNC_LAST_GREETING) {
                show_greeting(static_cast<int>(value - SYNC_FIRST_GREETING));
            }
            break;
    }
    // Only asks: the key stays in the buffer.
    if (platform::machine().key_waiting()) key_break();
}
