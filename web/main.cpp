// The program in a web page: the presentation on the page's canvas, keyboard and sound. The
// page's start screen stands in for the sound set-up dialog: the page starts the program on a
// click, with its sound ("Play": the page has made a sound output) or without. A link such as
// index.html#t=1:47 or #scene=9 gives the program --from or --scene (core/run_ahead.h).
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "core/lifecycle.h"
#include "core/run_ahead.h"
#include "music/devices.h"
#include "platform/audio.h"
#include "platform/web_machine.h"
#include "programs/greytide/player_options.h"

// The page's note over the picture while the show runs ahead; an empty text takes it away.
EM_JS(void, show_note, (const char* text), { Module.showNote(UTF8ToString(text)); });

namespace {

// Running ahead holds the page's one thread: a few times a second the page is given back for a
// moment, so that it paints the note with the show's time.
void report_run_ahead(const RunAheadProgress& progress) {
    constexpr double PAINT_PACE_MS = 250;
    static double given_back = 0;
    if (progress.done) {
        show_note("");
        return;
    }
    if (emscripten_get_now() - given_back < PAINT_PACE_MS) return;
    show_note(("Greytide: " + run_ahead_text(progress)).c_str());
    emscripten_sleep(0);
    given_back = emscripten_get_now();
}

}  // namespace

int main(int argc, char** argv) {
    PlayerOptions options;
    if (argc > 1) {
        if (const std::optional<int> status = parse_player_options(argc, argv, options))
            return *status;
        if (const std::optional<int> status = enter_player_folder(options)) return *status;
    }
    // Static: the program ends from inside the machine (std::exit), and the machine must
    // outlive everything that still talks to it then.
    static platform::WebMachine machine;
    // With a late start the worklet mixes the song muted up to the start's sample, and is heard
    // from there (platform::audio_start_song_at).
    const bool sound = !platform::list_audio_outputs().driver.empty();
    select_music_device(
        {sound ? MusicDevice::web_audio : MusicDevice::no_sound, "", nullptr, nullptr});
    if (!options.starts_late()) {
        platform::set_machine(&machine);
        return run_presentation();
    }
    return run_presentation_from({options.from, options.scene}, machine, report_run_ahead);
}
