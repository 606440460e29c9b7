// The real program: the presentation on this PC's window, keyboard and sound, from its start or,
// with --from or --scene, from a later moment (core/run_ahead.h).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "common/exit_status.h"
#include "core/lifecycle.h"
#include "core/run_ahead.h"
#include "core/timeline.h"
#include "music/devices.h"
#include "platform/pacing.h"
#include "platform/sdl_machine.h"
#include "programs/greytide/player_options.h"
#include "programs/greytide/seek.h"
#include "tools/command_line/command_line.h"
#include "tools/command_line/option_values.h"

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point launched;                      // when the program started
platform::SdlMachine* window_machine = nullptr;  // where the progress is shown

// The progress of running ahead: in the window (the show as it has got there, and the title),
// and on standard error when it is a terminal, one line drawn over and over, then left with
// the time from the launch to the start.
void report_run_ahead(const RunAheadProgress& progress) {
    static Clock::time_point shown{};
    // Drawing a picture costs 8 to 25 ms under Xvfb: four a second keep running ahead fast.
    constexpr auto WINDOW_PACE = std::chrono::milliseconds(250);
    if (progress.done) {
        window_machine->show_elsewhere(progress.display, nullptr);
        if (isatty(STDERR_FILENO)) {
            const std::chrono::duration<double> took = Clock::now() - launched;
            const double cpu = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
            std::fprintf(
                stderr,
                "\rgreytide: at %s (%s) %.2f s after the launch, %.2f s of CPU time\033[K\n",
                clock_time(static_cast<double>(progress.now) /
                           static_cast<double>(platform::TICKS_PER_SECOND))
                    .c_str(),
                start_text(progress.start).c_str(), took.count(), cpu);
        }
        return;
    }
    const std::string line = run_ahead_text(progress);
    if (isatty(STDERR_FILENO)) std::fprintf(stderr, "\rgreytide: %s\033[K", line.c_str());
    if (Clock::now() - shown >= WINDOW_PACE) {
        shown = Clock::now();
        window_machine->show_elsewhere(progress.display, ("Greytide: " + line).c_str());
    }
}

// The scene under way and when it began, for the paused title and the scene seeks.
SeekFrom shown{0, 0, 0};

void observe_scene(int scene) {
    shown.scene = scene;
    shown.scene_began = platform::machine().now();
    window_machine->note_scene(scene);
}

// The window's seeks: the player again from the moment the key names, when the show has it.
void seek(platform::TransportKey key, platform::Ticks now, const char* program) {
    static const ShowPlan plan = plan_show();
    shown.now = now;
    const std::optional<StartPoint> start = seek_start(key, shown, plan);
    if (!start) return;
    const bool fullscreen = window_machine->fullscreen();
    const bool paused = window_machine->paused();
    window_machine->stop_output();
    start_again(program, *start, fullscreen, paused);
    std::perror("greytide: cannot start again");
    platform::exit_process(STATUS_BREAK);
}

// A seek hands its choices on: the sound device (GREYTIDE_SOUND: none, default or an output's
// name) and the window (GREYTIDE_WINDOW: fullscreen, paused, or both, by commas). Someone may
// set them too: the sound then needs no dialog. False after a line on standard error.
bool read_hand_on(platform::SdlMachine& machine) {
    if (const char* sound = std::getenv("GREYTIDE_SOUND"); sound != nullptr && *sound != '\0') {
        const std::string name = sound;
        if (name == "none") {
            select_music_device({MusicDevice::no_sound, "", nullptr, nullptr});
        } else {
            select_music_device(
                {MusicDevice::sdl, name == "default" ? "" : name, nullptr, nullptr});
        }
    }
    const char* window = std::getenv("GREYTIDE_WINDOW");
    if (window == nullptr) return true;
    std::string rest = window;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string word = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        if (word == "fullscreen") {
            machine.open_fullscreen();
        } else if (word == "paused") {
            machine.start_paused();
        } else if (!word.empty()) {
            std::fprintf(stderr, "greytide: GREYTIDE_WINDOW holds fullscreen and paused, not %s\n",
                         shown_argument(word).c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    launched = Clock::now();
    PlayerOptions options;
    // Without arguments the program is what it always was: not a look at the folder first.
    if (argc > 1) {
        // --help and --version must reach standard output whole, as every tool's.
        if (const std::optional<int> status = parse_player_options(argc, argv, options))
            return exit_status(PLAYER_NAME, *status, STATUS_TOOL_FAILED);
        if (const std::optional<int> status = enter_player_folder(options)) return *status;
    }
    platform::SdlMachine machine;
    // How the show's frames meet the screen's refreshes, when the viewer chooses (F9 in the
    // window does too); unset or empty, the window chooses by the screen's rate.
    if (const char* name = std::getenv("GREYTIDE_PACING"); name != nullptr && *name != '\0') {
        const std::optional<platform::Pacing> way = platform::pacing_from_name(name);
        if (!way) {
            std::fprintf(stderr,
                         "greytide: GREYTIDE_PACING must be exact, nearest or blend, not %s\n",
                         shown_argument(name).c_str());
            return STATUS_BREAK;
        }
        machine.set_pacing(*way);
    }
    if (!read_hand_on(machine)) return STATUS_BREAK;
    window_machine = &machine;
    static const char* program = argv[0];
    machine.set_seek_handler(
        [](platform::TransportKey key, platform::Ticks now) { seek(key, now, program); });
    if (!options.starts_late()) {
        set_scene_observer(observe_scene);
        platform::set_machine(&machine);
        return run_presentation();
    }
    return run_presentation_from({options.from, options.scene}, machine, report_run_ahead,
                                 observe_scene);
}
