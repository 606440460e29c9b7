// The music steers the picture: one handler for the sync values of the module.
#pragma once

#include <cstdint>

// Carries out the command for `value` (0..255), then takes the key break if a key is waiting.
// `position` and `row` are where the song stands; the handler does not use them.
void sync_handler(uint32_t value, int32_t position, int32_t row);
