// The show's scenes followed through a module, as the presentation meets them: the song is
// played (muted) through the music kit's mixer and the scenes' waits (scenes/song_marks.h) are
// met against its row starts. A phase draws a frame (one display refresh) and then reads the
// song, a wait reads it until the mark is met, and every read sees the next row start in order.
// Loading takes no time here, which is the hardest case for a scene that starts late in a row.
// greytide-syncs check prints this reading and chart draws it.
#pragma once

#include <string>
#include <vector>

#include "music/xm_reader.h"
#include "tools/sync_plan/song_play.h"

constexpr double KEY_GOAL_SECONDS = 0.5;  // a key should end the show within this

struct SceneSpan {
    const char* scene;  // its name in scenes/song_marks.h; the number is its place + 1
    double start = 0;   // seconds from the song's start
    double end = 0;     // when its last mark is met; meaningless when !ends
    RowStart start_row{}, end_row{};
    bool ends = false;  // false: the song never meets one of its marks
};

// A stretch in which a key pressed waits for a sync value to be noticed.
struct KeyWait {
    double from = 0, to = 0;    // seconds; `to` is a value's time or the show's end
    bool to_end = false;        // no value ends it: the show ends first
    int position = 0, row = 0;  // of the value at `to`
    double length() const { return to - from; }
};

struct ShowFollow {
    std::vector<SceneSpan> scenes;  // in playing order, up to the first that never ends
    bool reaches_end = false;
    double end = 0;  // when the last scene returns
    RowStart end_row{};
    std::vector<KeyWait> key_waits;     // every stretch up to the end, longest first
    std::vector<std::string> problems;  // one sentence each
};

// Follows the show through `play`, the first `seconds` of `song` (play.rows not empty).
ShowFollow follow_show(const XmSong& song, const SongPlay& play, double seconds);

// "1 row", "2 rows"
std::string counted(int count, const std::string& noun);
// "position P row R"
std::string song_place(const RowStart& r);
