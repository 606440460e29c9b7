#include "tools/headless/frame_hash.h"

#include <cstring>

#include "platform/machine.h"

namespace {

constexpr uint64_t FNV_PRIME = 0x100000001b3ULL;

}  // namespace

uint64_t hash_words(uint64_t hash, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * FNV_PRIME;
    }
    return hash;
}

uint64_t frame_hash(const platform::DisplayState& display) {
    uint64_t hash = HASH_START ^ static_cast<uint64_t>(display.mode);
    hash = hash_words(hash, display.memory, platform::DISPLAY_MEMORY_BYTES);
    if (display.mode == platform::MODE_VGA256) {
        hash = hash_words(hash, display.dac, platform::DAC_BYTES);
    }
    return hash;
}
