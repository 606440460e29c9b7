#include "tools/lib/option_values.h"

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
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}
