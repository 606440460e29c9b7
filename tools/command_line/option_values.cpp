#include "tools/command_line/option_values.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

bool parse_seconds(const char* text, platform::Ticks& ticks) {
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(seconds >= 0) || seconds > 1e6) return false;
    ticks = std::llround(seconds * platform::TICKS_PER_SECOND);
    return true;
}

bool parse_whole(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    // A number past the range of long is ERANGE, not the largest long.
    return end != text && *end == '\0' && errno == 0 && value >= low && value <= high;
}
