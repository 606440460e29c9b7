/*
 * Chains two hashes: the mode seeds the DAC's hash, which seeds the hash of display memory; other
 * modes skip the DAC.
 */
#include "tools/headless/frame_hash.h"

#include "common/hash.h"
#include "platform/machine.h"

uint64_t frame_hash(const platform::DisplayState& display) {
    uint64_t seed = static_cast<uint64_t>(display.mode);
    if (display.mode == platform::MODE_VGA256) {
        seed = hash64(display.dac, platform::DAC_BYTES, seed);
    }
    return hash64(display.memory, platform::DISPLAY_MEMORY_BYTES, seed);
}
