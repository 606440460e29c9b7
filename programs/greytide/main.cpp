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
#include "platform/pacing.h"
#include "platform/sdl_machine.h"
#include "programs/greytide/player_options.h"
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
    if (!options.starts_late()) {
        platform::set_machine(&machine);
        return run_presentation();
    }
    window_machine = &machine;
    return run_presentation_from({options.from, options.scene}, machine, report_run_ahead);
}
