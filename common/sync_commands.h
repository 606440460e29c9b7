// The sync commands: what each value of the music's sync effect (W) asks of the presentation.
// The sync handler (core/sync.cpp) carries them out; the asset generator lays them into the
// default song. Values without a name change nothing (the keyboard is still tested).
#pragma once

#include <cstdint>

enum SyncCommand : uint32_t {
    SYNC_FLASH = 1,                // white_flash
    SYNC_FARTHER = 2,              // viewer_distance += 200
    SYNC_DISTANCE_700 = 3,         // viewer_distance = 700
    SYNC_NEARER = 4,               // viewer_distance -= 200
    SYNC_DISTANCE_3700 = 5,        // viewer_distance = 3700
    SYNC_SPIN_UP_2 = 6,            // spin_step += 2
    SYNC_SPIN_UP_1 = 7,            // spin_step += 1
    SYNC_SPIN_DOWN_1 = 8,          // spin_step -= 1
    SYNC_DISTANCE_102 = 9,         // viewer_distance = 102
    SYNC_OUTLINES_ONLY = 10,       // wire on, environment map and fill off
    SYNC_FACES_ONLY = 11,          // wire off, environment map and fill on
    SYNC_OUTLINES_AND_FACES = 12,  // all three on
    SYNC_DISTANCE_102_TOO = 13,    // viewer_distance = 102, as 9
    SYNC_FIRST_TEXT = 16,          // 16..31: text_images[value - 16] into overlay_image
    SYNC_LAST_TEXT = 31,
    SYNC_NEXT_WINDOW = 32,     // window_index += 1, back to 0 after the last window
    SYNC_FIRST_GREETING = 33,  // 33..37: flash, greeting_images[value - 33], its distance
    SYNC_LAST_GREETING = 37,
};

// The values whose command puts a white frame on the screen: the flash and the greetings.
constexpr bool sync_flashes(uint32_t value) {
    return value == SYNC_FLASH || (value >= SYNC_FIRST_GREETING && value <= SYNC_LAST_GREETING);
}
