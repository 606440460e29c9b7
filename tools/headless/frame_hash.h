// One 64-bit hash of a frame, shared by the headless runner's --hashes and the tests' golden
// frames: FNV-1a taken a 64-bit word at a time (eight bytes, little-endian, per step) over the
// display mode, the whole display memory and, in the 256-colour mode, the DAC. Equal display
// states hash equal; a word at a time costs an eighth of a byte-at-a-time FNV-1a, and no RGB
// picture needs to be made first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/screen.h"

constexpr uint64_t HASH_START = 0xcbf29ce484222325ULL;  // FNV-1a's 64-bit offset basis

// Carries `hash` on over `count` bytes, a 64-bit word at a time; a last part word is left out.
uint64_t hash_words(uint64_t hash, const uint8_t* bytes, size_t count);

uint64_t frame_hash(const platform::DisplayState& display);
