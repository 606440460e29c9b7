// One run of the presentation on the virtual machine, shared by greytide-virtual,
// greytide-capture and the end-to-end tests: the machine with the command line's key presses and
// missing mode, the music kit's virtual device, the range of frames the command line asks for
// (set before the run, --from and --to, or at the starts of scenes, --scenes), and the one place
// where the run ends.
//
// A run ends in one of five ways, each of them here: the presentation returns; it ends itself
// (platform::end_program: a key break, a missing mode, an object file that cannot be opened);
// the time limit passes; the output has all it wants or cannot be written; a stop signal
// (SIGINT, SIGTERM) has come, seen after a frame or a piece of sound has been taken. The output
// then writes out what it holds and says its last word (RunOutput::finish), whose answer is the
// status the program exits with.
#pragma once

#include <cstdint>
#include <functional>

#include "common/exit_status.h"
#include "platform/virtual_machine.h"
#include "tools/headless/run_options.h"
#include "tools/headless/show_length.h"

// Where the frame range of a run is kept.
class RangeTarget {
  public:
    virtual void set_first_frame(int64_t first) = 0;
    virtual void set_end_frame(int64_t end) = 0;

  protected:
    ~RangeTarget() = default;
};

// What a frame or a piece of sound leaves the output with.
enum class Taken {
    more,      // the run goes on
    complete,  // the output has every frame (and sound) it wants: the run ends with status 0
    failed,    // the output cannot be written: the run ends with STATUS_TOOL_FAILED
};

enum class RunEndCause { program, time_limit, output, signal };

// How a run ended, for the output's last word.
struct RunEnd {
    RunEndCause cause = RunEndCause::program;
    int status = STATUS_DONE;  // the status the run ends with, unless finishing fails
    int signal = 0;            // RunEndCause::signal: the signal
    int64_t frame = -1;        // the last frame handed over, -1 before the first
    bool from_inside = false;  // the presentation ended itself, or a frame or sound ended it
};

// The frames, sound and range of a run, and what is written out at its end.
class RunOutput : public RangeTarget {
  public:
    // Every frame the machine hands over, in order.
    virtual Taken take_frame(const platform::Frame& frame) = 0;
    // Whether the song's sound is wanted (else it is not mixed at all), and then the sound as
    // the music kit mixes it: `count` stereo frames that follow those taken before, for a song
    // that started at `song_start` on the machine clock.
    virtual bool hears_song() const { return false; }
    virtual Taken take_song(platform::Ticks song_start, const int16_t* frames, int count);
    // The run is over: writes out what is held, says what must be said (one line on standard
    // error), and returns the status to exit with (`end.status`, or STATUS_TOOL_FAILED when
    // what is held cannot be written out). Called once.
    virtual int finish(const RunEnd& end) = 0;

  protected:
    ~RunOutput() = default;
};

class HeadlessRun {
  public:
    // Takes the stop signals from here on (tools/headless/stop_signals.h) and sets the machine
    // up as `options` ask.
    explicit HeadlessRun(const RunOptions& options);
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;
    ~HeadlessRun();

    // The machine the run starts on, for what the options do not say (stalls, in the tests).
    platform::VirtualMachine& machine() { return machine_; }
    // Hands the show over to `next` in the middle of the run (Machine::take_over, between two
    // calls into the machine): `next` gets the run's key presses, missing mode, frames and end,
    // and the run goes on there.
    void hand_over(platform::VirtualMachine& next);
    // Also told the number of each scene as it begins (the tests' trace).
    void on_scene(std::function<void(int scene)> observer) { scene_watcher_ = std::move(observer); }

    // Runs the presentation in the current directory into `output` and returns the status to
    // exit with. A run that ends from inside (a frame, the sound, the presentation's own end)
    // ends the process with that status, once the output has finished.
    int run(RunOutput& output);

  private:
    void take_frame(const platform::Frame& frame);
    void take_song(const int16_t* frames, int count);
    // After a frame or a piece of sound: ends the run when the output says so or a signal came.
    void after_taking(Taken taken);
    void observe_scene(int scene);
    // Sets `machine` up as the options ask, its frames and its end going to this run.
    void set_up(platform::VirtualMachine& machine);
    [[noreturn]] void end_from_inside(RunEnd end);

    RunOptions options_;
    platform::VirtualMachine machine_;
    RunOutput* output_ = nullptr;
    int64_t last_frame_ = -1;
    std::function<void(int scene)> scene_watcher_;
};

// Enters --dir and holds the run the options ask for against what the song there says
// (tools/headless/show_length.h): a range that begins at or after the show's end or in a scene
// the song never begins, a range that holds no picture (`least_frames`: the show frames that
// one picture needs, 1 unless a lower --fps asks for more), and a run that would never end (a
// song that never ends the show, without --to) are refused before any work. False after one
// line on standard error: STATUS_USAGE, nothing made. The scan is left in `plan` when given.
bool enter_run_directory(HeadlessTool tool, const RunOptions& options, int64_t least_frames = 1,
                         ShowPlan* plan = nullptr);
