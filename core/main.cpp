// The real program: the presentation on this PC's window, keyboard and sound.
#include "core/lifecycle.h"
#include "platform/sdl_machine.h"

int main() {
    platform::SdlMachine machine;
    platform::set_machine(&machine);
    return run_presentation();
}
