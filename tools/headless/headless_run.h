// One run of the presentation on the virtual machine, shared by greytide-virtual and
// greytide-capture: the machine with the command line's key presses and missing mode, the music
// kit's virtual device, and the range of frames the command line asks for, set before the run
// (--from, --to) or at the starts of scenes (--scenes) through the timeline's scene observer.
#pragma once

#include <cstdint>

#include "common/exit_status.h"
#include "music/devices.h"
#include "platform/virtual_machine.h"
#include "tools/headless/run_options.h"

// Where the frame range of a run is kept.
class RangeTarget {
  public:
    virtual void set_first_frame(int64_t first) = 0;
    virtual void set_end_frame(int64_t end) = 0;

  protected:
    ~RangeTarget() = default;
};

// Enters --dir; false after one line on standard error.
bool enter_run_directory(HeadlessTool tool, const RunOptions& options);

// Runs the presentation in the current directory and returns its exit status. Every frame goes
// to `frames`, the song's sound to `song` (nullptr: nobody hears it, and it is not mixed). The
// presentation may also end the process from inside (std::exit): what must happen then is the
// caller's to register with atexit.
int run_headless(const RunOptions& options, RangeTarget& range, platform::FrameSink frames,
                 MusicSink song);
