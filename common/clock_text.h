// The show's times as every program writes them: minutes, then seconds in two digits. Inline:
// the platform layer (the window's title) links no library of the presentation's.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

// "m:ss.sss", to the nearest millisecond (minutes past 59 as they come: "103:05.250").
inline std::string clock_time(double seconds) {
    const long long milliseconds = std::llround(seconds * 1000);
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", milliseconds / 60000,
                  milliseconds / 1000 % 60, milliseconds % 1000);
    return text;
}

// "m:ss.cc": clock_time to the hundredth, as the window's title shows a paused show.
inline std::string clock_hundredths(double seconds) {
    const std::string exact = clock_time(seconds);
    return exact.substr(0, exact.size() - 1);
}

// "m:ss": clock_time without its milliseconds, so never ahead of the time it shows.
inline std::string clock_minutes(double seconds) {
    const std::string exact = clock_time(seconds);
    return exact.substr(0, exact.size() - 4);
}
