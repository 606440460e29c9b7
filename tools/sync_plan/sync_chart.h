// The sync plan of a module as a picture: the song along time in strips, with the song's
// positions and rows, the spans of the eleven scenes as the show follows them
// (tools/sync_plan/show_follow.h), every sync value as a mark labelled with what it does, the
// longest waits a key would have, and the song's loudness on the same axis. The data drawn is made
// by make_sync_chart; chart_png and chart_svg only lay it out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/xm_reader.h"
#include "tools/sync_plan/show_follow.h"
#include "tools/sync_plan/song_play.h"

// What a sync value does, in a few words ("flash", "next window", "text page 3", ...); for
// value 0 and values without a command "key check" (the keyboard is tested, nothing else).
std::string sync_value_label(uint8_t value);

// The sync values that sound at one moment (one row), in the order they are delivered.
struct ChartMark {
    double seconds = 0;
    int position = 0, row = 0;
    std::vector<uint8_t> values;
    std::vector<std::string> labels;  // of its values, key checks left out
};

struct SyncChart {
    std::string title;  // the module's name and what the chart shows
    double length = 0;  // seconds drawn: the show's end, or the song played
    std::vector<SceneSpan> scenes;
    std::vector<RowStart> positions;     // the start of every position the song plays, in order
    std::vector<RowStart> beats;         // every fourth row start within a position
    std::vector<ChartMark> marks;        // every moment with sync values up to `length`
    std::vector<KeyWait> longest_waits;  // the longest waits for a key, longest first
    std::vector<float> loudness;         // song_play.h's loudness up to `length`
};

constexpr int CHART_WIDTH = 1600;           // pixels
constexpr double CHART_STRIP_SECONDS = 30;  // of the song in one strip across the chart
constexpr int CHART_LONGEST_WAITS = 5;      // the longest key waits marked

// The chart of `play` (played with its loudness) as `show` follows it.
SyncChart make_sync_chart(const std::string& name, const SongPlay& play, const ShowFollow& show);

// The chart as a PNG picture, CHART_WIDTH pixels wide.
std::vector<uint8_t> chart_png(const SyncChart& chart);
// The same as an SVG picture.
std::string chart_svg(const SyncChart& chart);
