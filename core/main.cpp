// The real program: the presentation on this PC's window, keyboard and sound.
#include <cstdio>
#include <cstdlib>

#include "common/exit_status.h"
#include "core/lifecycle.h"
#include "platform/pacing.h"
#include "platform/sdl_machine.h"

int main() {
    platform::SdlMachine machine;
    // How the show's frames meet the screen's refreshes, when the viewer chooses (F9 in the
    // window does too); unset or empty, the window chooses by the screen's rate.
    if (const char* name = std::getenv("GREYTIDE_PACING"); name != nullptr && *name != '\0') {
        const std::optional<platform::Pacing> way = platform::pacing_from_name(name);
        if (!way) {
            std::fprintf(stderr, "greytide: GREYTIDE_PACING must be exact, nearest or blend, not %s\n",
                         name);
            return STATUS_BREAK;
        }
        machine.set_pacing(*way);
    }
    platform::set_machine(&machine);
    return run_presentation();
}
