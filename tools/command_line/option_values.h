// The kinds of value the programs' options take, each read by one parser that every program
// shares, and the show times and arguments as the programs print them.
//
// Every number is written with digits only: no sign, space, exponent or hexadecimal, which
// the C library's readers would take ("+3", " 3", "1e3", "0x10" are refused everywhere).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/clock_text.h"  // the show times as printed, which the programs take from here
#include "platform/machine.h"

// The latest time any option names, in seconds.
constexpr long MAX_OPTION_SECONDS = 1'000'000;

// A time into the show: seconds ("107.5", ".5") or minutes and seconds below 60 ("1:47",
// "1:47.250"), at most MAX_OPTION_SECONDS, to machine ticks rounded to the nearest tick;
// false for anything else.
bool parse_show_time(std::string_view text, platform::Ticks& ticks);

// A whole decimal number in low..high (low >= 0); false for anything else.
bool parse_whole(std::string_view text, long low, long high, long& value);

// Scenes "A" or "A-B", each 1 to `scene_count`, A <= B.
struct SceneRange {
    int first = 0;
    int last = 0;
};
bool parse_scene_range(std::string_view text, int scene_count, SceneRange& range);

// Pictures a second as a fraction: `frames` in `seconds` (60/1, 60000/1001).
struct FrameRate {
    int64_t frames = 0;
    int64_t seconds = 1;
};
// The slowest and fastest rates written: one picture holds at most 71 of the show's frames
// while it is made, and a picture longer than a second is no video.
constexpr int64_t MIN_FRAME_RATE = 1;
constexpr int64_t MAX_FRAME_RATE = 1000;
// "N" or "N/D", whole numbers, MIN_FRAME_RATE <= N / D <= MAX_FRAME_RATE; false otherwise.
bool parse_frame_rate(std::string_view text, FrameRate& rate);

// An argument as a message shows it: in single quotes, printable UTF-8 as it is, every other
// byte as \xNN (so that no escape sequence reaches the terminal), and past 60 bytes cut, with
// its length after it.
std::string shown_argument(std::string_view argument);
