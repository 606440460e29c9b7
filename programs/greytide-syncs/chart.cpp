// chart: the sync plan of a module as a picture (tools/sync_plan/sync_chart.h), PNG or SVG by the
// output's name.
#include <cstdio>

#include "programs/greytide-syncs/syncs.h"
#include "tools/sync_plan/show_follow.h"
#include "tools/sync_plan/sync_chart.h"

namespace {

// True when text ends with end; the size test comes first so that text.size() - end.size() cannot
// wrap below zero for a short text. For example, "a.png" against ".png" gives 5 >= 4 and compares
// from index 1.
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The part after the last '/', or the whole path when it has none, so "songs/a.xm" gives "a.xm" as
// the chart's name.
std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool chart_format_known(const std::string& out_path) {
    return ends_with(out_path, ".png") || ends_with(out_path, ".svg");
}

// Asks read_and_play for the loudness (true), since the chart draws it.
int chart_command(const std::string& module_path, const std::string& out_path, double seconds) {
    XmSong song;
    SongPlay play;
    if (const int status = read_and_play(module_path, seconds, true, song, play)) return status;
    const ShowFollow show = follow_show(song, play, seconds);
    const SyncChart chart = make_sync_chart(base_name(module_path), play, show);
    std::vector<uint8_t> bytes;
    // Anything not ending in ".png" is drawn as SVG; main lets only .png and .svg names reach
    // here.
    if (ends_with(out_path, ".png")) {
        bytes = chart_png(chart);
    } else {
        const std::string svg = chart_svg(chart);
        bytes.assign(svg.begin(), svg.end());
    }
    // write_file reports its own failure, so only the status is left to give.
    return write_file(out_path, bytes) ? STATUS_DONE : FAILED;
}
