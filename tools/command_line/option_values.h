// Values of the tools' command-line options.
#pragma once

#include "platform/machine.h"

// Seconds (a decimal number, 0 to 1e6) to machine ticks, rounded to the nearest tick; false
// for anything else.
bool parse_seconds(const char* text, platform::Ticks& ticks);

// A whole decimal number in low..high; false for anything else.
bool parse_whole(const char* text, long low, long high, long& value);
