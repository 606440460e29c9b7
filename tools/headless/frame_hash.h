// One 64-bit hash of a frame, shared by the headless runner's --hashes (native and built for
// Node) and the tests' golden frames: XXH3-64 (common/hash.h) of the whole display memory,
// seeded with the display mode and, in the 256-colour mode, with the hash of the DAC. Equal
// display states hash equal; any change to what the screen shows changes it but for a chance of
// 2^-64, and no RGB picture needs to be made first.
#pragma once

#include <cstdint>

#include "platform/screen.h"

uint64_t frame_hash(const platform::DisplayState& display);
