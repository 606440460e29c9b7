// check: the show's scenes followed through a module. The song is played (muted) through the
// music kit's mixer; the scenes' waits (scenes/song_marks.h) are met against its row starts as
// the presentation meets them: a phase draws a frame (one display refresh) and then reads the
// song, a wait reads it until the mark is met, and every read sees the next row start in order.
// Loading takes no time here, which is the hardest case for a scene that starts late in a row.
#include <algorithm>
#include <cstdio>

#include "music/xm_reader.h"
#include "platform/machine.h"
#include "scenes/song_marks.h"
#include "tools/greytide-syncs/song_play.h"
#include "tools/greytide-syncs/syncs.h"

namespace {

// One display refresh in seconds: a waiting phase that draws a frame moves the reader's clock on
// by this much before each read.
constexpr double FRAME_SECONDS = static_cast<double>(platform::TICKS_PER_RETRACE) /
                                 static_cast<double>(platform::TICKS_PER_SECOND);
// If no sync value of this kind falls within window_scene's start and end times, a problem is
// recorded.
constexpr int WINDOW_PICTURE_VALUE = 32;  // sync command: next window picture
// A gap between sync values longer than this, up to the show's end, is recorded as a problem.
constexpr double KEY_GOAL_SECONDS = 0.5;  // a key should end the show within this

std::string where(const RowStart& r) {
    return "position " + std::to_string(r.position) + " row " + std::to_string(r.row);
}

// For example, a row mark with at_least 16 reads "row 16".
std::string mark_text(const SongMark& mark) {
    return (mark.field == SongField::row ? "row " : "position ") + std::to_string(mark.at_least);
}

// A mark is met once its field reaches at_least, not only when it equals it: a row mark at 32 is
// also met at row 40.
bool met(const SongMark& mark, const RowStart& r) {
    return (mark.field == SongField::row ? r.row : r.position) >= mark.at_least;
}

// The song as the scenes read it: `seen` is the last row start reported, `now` the time.
struct Reader {
    // Referenced, not copied: the SongPlay must outlive the reader.
    const std::vector<RowStart>& rows;
    // Index of the last row start reported. It starts at the first one, so rows must not be empty,
    // which check_command makes sure of.
    size_t seen = 0;
    double now = 0;

    // Each call moves on by at most one row start, and only if that row has started by `now`. With
    // rows at 0.0, 0.1 and 0.2 s, now at 0.25 and seen 0, the first read reports row 1 and the
    // second reports row 2.
    const RowStart& read() {
        if (seen + 1 < rows.size() && rows[seen + 1].seconds <= now) ++seen;
        return rows[seen];
    }
    // False once the last recorded row start is reported: the played seconds end there.
    bool more() const { return seen + 1 < rows.size(); }
};

// Problems from all scenes collect here, in the order they are found.
struct Checker {
    const XmSong& song;
    const SongPlay& play;
    // Used only in messages.
    double seconds;
    std::vector<std::string> problems;

    // Why a mark is never met in the part of the song played from `from` on.
    std::string never_met(const SongMark& mark, size_t from) const {
        // Scans from where the wait began to the end of the recording for the highest value of the
        // mark's field, to show how far the song got.
        int highest = -1;
        for (size_t k = from; k < play.rows.size(); ++k) {
            const RowStart& r = play.rows[k];
            highest = std::max(highest, mark.field == SongField::row ? r.row : r.position);
        }
        // snprintf cuts a longer message to fit the buffer.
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
        // Where the wait began; never_met looks only at what was played from there on.
        const size_t start = reader.seen;
        int frames = 0;
        // The last row reported, kept so that each step can see whether the position changed.
        RowStart r = reader.rows[reader.seen];
        // A report is skipped when the position just left is the one already reported.
        int short_position = -1;  // a position left while waiting whose pattern ends too soon
        for (;;) {
            // A frame mark costs one refresh per loop before the read. A plain wait keeps the
            // clock and instead jumps to the next row start at the bottom of the loop.
            if (mark.frames) {
                reader.now += FRAME_SECONDS;
                ++frames;
            }
            const RowStart previous = r;
            r = reader.read();
            // A row mark at or beyond the left pattern's row count cannot be met there: waiting
            // for row 64 in a 64-row pattern (rows 0 to 63) leaves the position unmet. This is
            // reported, and the wait goes on into the next position.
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
            // The test comes after the read, so even a mark already met costs one read, and one
            // frame for a frame mark.
            if (met(mark, r)) break;
            // With no recorded row left, the mark cannot be met in the played seconds, and the
            // whole check stops there.
            if (!reader.more()) {
                problems.push_back(std::string(scene) + " never ends: it waits for " +
                                   mark_text(mark) + " (" + mark.doing + "), but " +
                                   never_met(mark, start));
                return false;
            }
            // The clock jumps to the next row start so the next read reports that row; max keeps
            // the clock from going back when it is already past that start.
            if (!mark.frames)
                reader.now = std::max(reader.now, reader.rows[reader.seen + 1].seconds);
        }
        // One frame means the mark was met at the very first read, so the frame-drawing phase was
        // a single refresh.
        if (mark.frames && frames == 1) {
            problems.push_back(std::string(scene) + " ends early: " + mark.doing +
                               " shows a single frame, since the song already stands at " +
                               where(r) + " when it starts (waiting for " + mark_text(mark) + ")");
        }
        return true;
    }
};

}  // namespace

// One reader is shared by all scenes, so each scene starts where the previous one ended.
// EXIT_FAILURE comes only from a module that cannot be read or played, or from a show that never
// ends; other problems are printed, and 0 is still returned.
int check_command(const std::string& module_path, double seconds) {
    std::vector<uint8_t> bytes;
    XmSong song;
    if (!read_module(module_path, bytes, song)) return EXIT_FAILURE;
    SongPlay play;
    const std::string play_fault = play_song(song, seconds, play);
    if (!play_fault.empty()) return fail(module_path, play_fault);
    // The reader needs at least one row start.
    if (play.rows.empty()) return fail(module_path, "the song plays no row");

    std::printf("%s: %s, %s; the first %g s of the song played\n", module_path.c_str(),
                counted(song.song_length, "position").c_str(),
                counted(song.channels, "channel").c_str(), seconds);
    std::printf("   scene                starts                           ends\n");
    Checker checker{song, play, seconds, {}};
    Reader reader{play.rows};
    bool reaches_end = true;
    // If no scene is named window_scene, both stay -1, no value falls between them, and the window
    // check reports a problem.
    double window_from = -1, window_to = -1;
    // The loop stops at the first scene that has a mark the song never meets.
    for (int s = 0; s < SHOW_SCENE_COUNT && reaches_end; ++s) {
        const SceneMarks& scene = SCENE_MARKS[s];
        const RowStart start = reader.rows[reader.seen];
        const double start_time = reader.now;
        // Marks are followed in order, each from where the one before it left the reader.
        for (int m = 0; m < scene.count && reaches_end; ++m)
            reaches_end = checker.follow(scene.scene, scene.marks[m], reader);
        const RowStart end = reader.rows[reader.seen];
        if (!reaches_end) {
            std::printf("%2d %-20s %s  %-20s  never\n", s + 1, scene.scene,
                        clock_time(start_time).c_str(), where(start).c_str());
            break;
        }
        std::printf("%2d %-20s %s  %-20s  %s  %s\n", s + 1, scene.scene,
                    clock_time(start_time).c_str(), where(start).c_str(),
                    clock_time(reader.now).c_str(), where(end).c_str());
        if (std::string_view(scene.scene) == "window_scene") {
            window_from = start_time;
            window_to = reader.now;
        }
    }

    // The window and key checks need the show's end time, so they run only when every scene ends.
    if (reaches_end) {
        // The count is inclusive at both ends of window_scene's time span.
        const auto changes =
            std::count_if(play.values.begin(), play.values.end(), [&](const SoundedValue& v) {
                return v.value == WINDOW_PICTURE_VALUE && v.seconds >= window_from &&
                       v.seconds <= window_to;
            });
        if (changes == 0) {
            checker.problems.push_back(
                "the window picture never changes in window_scene: no value 32 between " +
                clock_time(window_from) + " and " + clock_time(window_to));
        }
        // A key is acted on at the next sync value: the longest stretch without one.
        double longest = 0, after = 0;
        // Stays nullptr when the longest stretch runs to the show's end rather than to a value.
        const SoundedValue* longest_after = nullptr;
        // Gaps are measured from the song's start. With values at 0.4 and 1.5 s and the show
        // ending at 1.8 s, the gaps are 0.4, 1.1 and 0.3 s, so the longest is 1.1 s, from 0.4 s to
        // the value at 1.5 s.
        double previous = 0;
        for (const SoundedValue& v : play.values) {
            // The scan stops at the first value past the show's end.
            if (v.seconds > reader.now) break;
            if (v.seconds - previous > longest) {
                longest = v.seconds - previous;
                after = previous;
                longest_after = &v;
            }
            previous = v.seconds;
        }
        // The last stretch runs from the last value counted to the show's end.
        if (reader.now - previous > longest) {
            longest = reader.now - previous;
            after = previous;
            longest_after = nullptr;
        }
        std::printf("The show ends at %s, %s.\n", clock_time(reader.now).c_str(),
                    where(reader.rows[reader.seen]).c_str());
        std::printf(
            "A key ends the show at the next sync value: the longest wait is %.2f s, from "
            "%s%s%s.\n",
            longest, clock_time(after).c_str(),
            longest_after != nullptr ? " to the value at" : " to the end",
            longest_after != nullptr ? (" position " + std::to_string(longest_after->position) +
                                        " row " + std::to_string(longest_after->row))
                                           .c_str()
                                     : "");
        if (longest > KEY_GOAL_SECONDS) {
            char text[120];
            std::snprintf(text, sizeof text,
                          "a key can wait %.2f s for a sync value: a value 0 on the beats "
                          "between the others answers it sooner",
                          longest);
            checker.problems.push_back(text);
        }
    }
    // Scene problems come out first, then the window and key problems.
    for (const std::string& problem : checker.problems)
        std::printf("problem: %s\n", problem.c_str());
    if (!reaches_end) {
        std::printf("The show would not reach its end.\n");
        return EXIT_FAILURE;
    }
    // Problems are printed but leave the exit status at 0.
    std::printf(checker.problems.empty() ? "The module carries the show to its end.\n"
                                         : "The module carries the show to its end, with the "
                                           "problems above.\n");
    return 0;
}
