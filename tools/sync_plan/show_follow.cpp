/*
 * Plays the show's scenes against a timed list of the song's row starts, to find where a scene
 * waits for a song place it never reaches, ends after a single frame, or leaves long gaps between
 * sync values. follow_show walks the scenes of SCENE_MARKS in order, and each scene's marks go
 * through Follower::follow. That call moves one shared Reader forward in time, so each mark starts
 * where the previous one left the song. Scene spans, the show's end and every problem found are
 * gathered in the returned ShowFollow. The window-picture and key-wait checks run only when every
 * scene ends.
 */
#include "tools/sync_plan/show_follow.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "common/sync_commands.h"
#include "platform/machine.h"
#include "scenes/song_marks.h"
#include "tools/command_line/option_values.h"

namespace {

// The length of one frame in seconds: frame-counted waits step the clock by this much for each
// turn.
constexpr double FRAME_SECONDS = static_cast<double>(platform::TICKS_PER_RETRACE) /
                                 static_cast<double>(platform::TICKS_PER_SECOND);

std::string mark_text(const SongMark& mark) {
    return (mark.field == SongField::row ? "row " : "position ") + std::to_string(mark.at_least);
}

// Reached means at or past, so a row mark is also met on any later row of the same pattern.
bool met(const SongMark& mark, const RowStart& r) {
    return (mark.field == SongField::row ? r.row : r.position) >= mark.at_least;
}

// The song as the scenes read it: `seen` is the last row start reported, `now` the time.
struct Reader {
    const std::vector<RowStart>& rows;
    size_t seen = 0;
    double now = 0;

    // Steps at most one row start per call, even when `now` lies past several. With starts at 0,
    // 0.5 and 0.6 s and `now` at 1 s, the first read gives the second start and the next read
    // gives the third.
    const RowStart& read() {
        if (seen + 1 < rows.size() && rows[seen + 1].seconds <= now) ++seen;
        return rows[seen];
    }
    bool more() const { return seen + 1 < rows.size(); }
};

// Shares the ShowFollow's problem list by reference, so each text it makes lands in the show's
// result.
struct Follower {
    const XmSong& song;
    const SongPlay& play;
    double seconds;
    std::vector<std::string>& problems;

    // Why a mark is never met in the part of the song played from `from` on.
    std::string never_met(const SongMark& mark, size_t from) const {
        // Stays -1 when no row is played from `from` on.
        int highest = -1;
        for (size_t k = from; k < play.rows.size(); ++k) {
            const RowStart& r = play.rows[k];
            highest = std::max(highest, mark.field == SongField::row ? r.row : r.position);
        }
        char text[200];
        if (mark.field == SongField::position) {
            std::snprintf(text, sizeof text,
                          "the song has %s (0 to %d) and gets no further than position %d in "
                          "the %g s played",
                          counted(song.song_length, "position").c_str(), song.song_length - 1,
                          highest, seconds);
        } else {
            std::snprintf(text, sizeof text,
                          "from then on no pattern that the song plays in the %g s played "
                          "reaches it (the highest row is %d)",
                          seconds, highest);
        }
        return text;
    }

    // Follows one mark; false when the song never meets it.
    bool follow(const char* scene, const SongMark& mark, Reader& reader) {
        // Kept so that never_met looks only at the song from where this wait began.
        const size_t start = reader.seen;
        int frames = 0;
        RowStart r = reader.rows[reader.seen];
        int short_position = -1;  // a position left while waiting whose pattern ends too soon
        for (;;) {
            // A frame-counted mark moves the clock one frame per turn. Other marks jump the clock
            // to the next row start at the bottom of the loop.
            if (mark.frames) {
                reader.now += FRAME_SECONDS;
                ++frames;
            }
            const RowStart previous = r;
            r = reader.read();
            // A row mark whose target is at or past the row count of the pattern just left can
            // never be met in that position. short_position keeps this to one report per position,
            // since a frame-counted wait reads the same row start again on each frame until the
            // next start.
            if (mark.field == SongField::row && r.position != previous.position &&
                song.pattern_rows[previous.pattern] <= mark.at_least &&
                previous.position != short_position) {
                short_position = previous.position;
                problems.push_back(std::string(scene) + " waits for " + mark_text(mark) +
                                   ", but position " + std::to_string(previous.position) +
                                   " (pattern " + std::to_string(previous.pattern) + ") has only " +
                                   counted(song.pattern_rows[previous.pattern], "row") + ": " +
                                   mark.doing + " runs on into position " +
                                   std::to_string(r.position));
            }
            if (met(mark, r)) break;
            if (!reader.more()) {
                problems.push_back(std::string(scene) + " never ends: it waits for " +
                                   mark_text(mark) + " (" + mark.doing + "), but " +
                                   never_met(mark, start));
                return false;
            }
            // Jumps the clock to the next row start, so the next read steps exactly one row; max
            // keeps the clock from moving back.
            if (!mark.frames)
                reader.now = std::max(reader.now, reader.rows[reader.seen + 1].seconds);
        }
        // One frame means the mark was already met on the first read, before the scene showed
        // anything more.
        if (mark.frames && frames == 1) {
            problems.push_back(std::string(scene) + " ends early: " + mark.doing +
                               " shows a single frame, since the song already stands at " +
                               song_place(r) + " when it starts (waiting for " + mark_text(mark) +
                               ")");
        }
        return true;
    }
};

// Every stretch without a sync value from the song's start to `end`, longest first.
std::vector<KeyWait> key_waits(const SongPlay& play, double end) {
    std::vector<KeyWait> waits;
    double previous = 0;
    for (const SoundedValue& v : play.values) {
        if (v.seconds > end) break;
        // Values at the same second add no empty stretch. Values at 1, 1 and 3.5 s with an end of
        // 5 give stretches 0–1, 1–3.5 and 3.5–5, and the last one is flagged true because it runs
        // to the end.
        if (v.seconds > previous) waits.push_back({previous, v.seconds, false, v.position, v.row});
        previous = v.seconds;
    }
    if (end > previous) waits.push_back({previous, end, true, 0, 0});
    // Stable, so equal lengths keep their time order; the example above sorts to 2.5, 1.5 and 1 s.
    std::stable_sort(waits.begin(), waits.end(),
                     [](const KeyWait& a, const KeyWait& b) { return a.length() > b.length(); });
    return waits;
}

}  // namespace

std::string counted(int count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string song_place(const RowStart& r) {
    return "position " + std::to_string(r.position) + " row " + std::to_string(r.row);
}

ShowFollow follow_show(const XmSong& song, const SongPlay& play, double seconds) {
    ShowFollow show;
    Follower follower{song, play, seconds, show.problems};
    Reader reader{play.rows};
    bool reaches_end = true;
    double window_from = -1, window_to = -1;
    // Stops at the first mark never met; that scene's span is still pushed, with `ends` false.
    for (int s = 0; s < SHOW_SCENE_COUNT && reaches_end; ++s) {
        const SceneMarks& scene = SCENE_MARKS[s];
        SceneSpan span;
        span.scene = scene.scene;
        span.start_row = reader.rows[reader.seen];
        span.start = reader.now;
        for (int m = 0; m < scene.count && reaches_end; ++m)
            reaches_end = follower.follow(scene.scene, scene.marks[m], reader);
        span.ends = reaches_end;
        span.end = reader.now;
        span.end_row = reader.rows[reader.seen];
        show.scenes.push_back(span);
        if (reaches_end && std::string_view(scene.scene) == "window_scene") {
            window_from = span.start;
            window_to = span.end;
        }
    }
    show.reaches_end = reaches_end;
    if (!reaches_end) return show;
    show.end = reader.now;
    show.end_row = reader.rows[reader.seen];

    // Counts the SYNC_NEXT_WINDOW values sounded within window_scene's span, both ends included.
    const auto changes =
        std::count_if(play.values.begin(), play.values.end(), [&](const SoundedValue& v) {
            return v.value == SYNC_NEXT_WINDOW && v.seconds >= window_from &&
                   v.seconds <= window_to;
        });
    if (changes == 0) {
        show.problems.push_back(
            "the window picture never changes in window_scene: no value " +
            std::to_string(SYNC_NEXT_WINDOW) + " between " + clock_time(window_from) + " and " +
            clock_time(window_to));
    }
    // A key is acted on at the next sync value.
    show.key_waits = key_waits(play, show.end);
    // Only the longest stretch, now at the front, is checked against the goal.
    if (!show.key_waits.empty() && show.key_waits.front().length() > KEY_GOAL_SECONDS) {
        char text[120];
        std::snprintf(text, sizeof text,
                      "a key can wait %.2f s for a sync value: a value 0 on the beats "
                      "between the others answers it sooner",
                      show.key_waits.front().length());
        show.problems.push_back(text);
    }
    return show;
}
