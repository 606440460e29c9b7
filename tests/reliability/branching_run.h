// The whole presentation on the virtual machine, once, in a child process (the main run), with
// branches: at chosen moments the main run forks a child that carries on from exactly that state
// with one change (a key pressed, a data file broken). The virtual machine is deterministic, so a
// branch is the same run as a fresh one with the change made from the start, and a table of a
// few hundred cases costs one whole run plus the short tail of each branch.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/virtual_machine.h"

// What a run printed and how it ended.
struct RunOutcome {
    bool finished = false;  // a status was recorded (false: the branch was never made)
    bool exited = false;    // ended by exit; otherwise by the signal in `code`
    int code = -1;          // exit status or signal number
    std::string out;        // standard output
    std::string err;        // standard error
};

// A branch that stops itself on its time limit ends with this status.
constexpr int STATUS_STOPPED = 124;
// Sanitizers end a program with this status after a report (see branching_run.cpp).
constexpr int STATUS_SANITIZER = 86;

// The main run's machine; valid inside the hooks below.
platform::VirtualMachine& branch_machine();

// Inside the main run: forks branch `index`. In the branch, `diverge` runs first, then the
// presentation carries on from where the main run stood; `run_for` ticks later (0: no limit)
// the branch stops with STATUS_STOPPED. In the main run, returns at once unless as many
// branches as processors are running, in which case it waits for one to end first.
// Called from inside a branch, does nothing: branches do not branch.
void make_branch(int index, const std::function<void()>& diverge, platform::Ticks run_for);

// True inside a branch.
bool in_branch();

// The main run, on the assets in `asset_folder`: `frame_hook` is called at every retrace start
// the clock passes (in the main run and in branches). Returns the main run's outcome and fills
// `branches` (indexed as given to make_branch, `branch_count` entries) once every branch has
// ended. `work_folder` receives the outputs.
RunOutcome run_with_branches(const std::string& asset_folder, const std::string& work_folder,
                             int branch_count,
                             const std::function<void(const platform::Frame&)>& frame_hook,
                             std::vector<RunOutcome>& branches);

// Removes a work folder (made with new_scratch_folder, tests/support/files.h) and its contents.
void remove_folder(const std::string& folder);

// Renders an outcome for a failure message.
std::string describe(const RunOutcome& outcome);
