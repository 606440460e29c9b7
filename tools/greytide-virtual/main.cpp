// greytide-virtual: the program on the virtual machine, headless and deterministic. Frames go
// to hashes or PNG files, keys are pressed at given times, and the hi-colour mode can be made
// missing. Exit status: the program's own, 124 when the time limit ends the run, 2 on bad
// options.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "frame_output.h"
#include "options.h"
#include "platform/virtual_machine.h"
#include "program.h"

namespace {

constexpr int STATUS_TIME_LIMIT = 124;  // as timeout(1) has it
constexpr int STATUS_USAGE = 2;

FrameOutput frame_output;

}  // namespace

int main(int argc, char** argv) {
    static RunOptions options;
    if (!parse_options(argc, argv, options)) return STATUS_USAGE;
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
        std::fprintf(stderr, "greytide-virtual: cannot enter %s\n", options.directory.c_str());
        return STATUS_USAGE;
    }
    if (!frame_output.open(options)) return STATUS_USAGE;

    // Static: the program, and the time limit, may end the process from inside the machine
    // (std::exit), and the machine must outlive every static made later that still talks to it.
    static platform::VirtualMachine machine;
    machine.set_hicolor_missing(options.hicolor_missing);
    for (platform::Ticks t : options.key_presses) machine.add_key_press(t);
    machine.set_frame_sink([](const platform::Frame& frame) {
        // The run ends at the first retrace start past the limit.
        if (options.time_limit && frame.time > *options.time_limit) {
            frame_output.finish();
            std::exit(STATUS_TIME_LIMIT);
        }
        frame_output.take(frame);
    });
    platform::set_machine(&machine);

    const int status = run_program();
    frame_output.finish();
    return status;
}
