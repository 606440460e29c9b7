#include "branching_run.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "core/lifecycle.h"
#include "music/devices.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;

// A sanitizer report ends the program with a status of its own, so that no report can pass for
// the status 1 of a rejected object or the 255 of a kit failure. Standard error is checked too.
extern "C" const char* __asan_default_options() {
    return "exitcode=86";
}
extern "C" const char* __ubsan_default_options() {
    return "exitcode=86:print_stacktrace=1";
}

namespace {

// A branch that has not ended after this long (wall clock) hangs: SIGALRM ends it.
constexpr unsigned BRANCH_WALL_SECONDS = 300;

// The main run's state. Branches inherit it by fork and then mark themselves.
struct MainRun {
    std::string work_folder;
    std::function<void(const platform::Frame&)> frame_hook;
    std::map<pid_t, int> live;  // running branches: pid -> index
    size_t max_live = 1;
    bool branch = false;
    platform::Ticks stop_at = -1;  // a branch's time limit; -1 none
};

MainRun state;
platform::VirtualMachine* current_machine = nullptr;

std::string output_path(const std::string& name, const char* what) {
    return state.work_folder + "/" + name + "." + what;
}

// Standard output and error of this process into the files of run `name`.
void redirect_output(const std::string& name) {
    send_output_to(output_path(name, "out"), output_path(name, "err"));
}

// Waits for one branch and records how it ended.
void reap_one() {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    const auto found = state.live.find(pid);
    if (found == state.live.end()) return;
    std::ofstream(output_path(std::to_string(found->second), "status"))
        << (WIFEXITED(status) ? "exit " : "signal ")
        << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status)) << "\n";
    state.live.erase(found);
}

// However the main run ends, it waits for its branches first.
void reap_all() {
    if (state.branch) return;
    while (!state.live.empty()) reap_one();
}

void take_frame(const platform::Frame& frame) {
    if (state.stop_at >= 0 && frame.time > state.stop_at) {
        std::fflush(nullptr);
        std::exit(STATUS_STOPPED);
    }
    if (state.frame_hook) state.frame_hook(frame);
}

}  // namespace

platform::VirtualMachine& branch_machine() {
    return *current_machine;
}

bool in_branch() {
    return state.branch;
}

void make_branch(int index, const std::function<void()>& diverge, platform::Ticks run_for) {
    if (state.branch) return;
    while (state.live.size() >= state.max_live) reap_one();
    std::fflush(nullptr);  // nothing buffered may be written twice
    const pid_t pid = fork();
    if (pid < 0) std::abort();
    if (pid > 0) {
        state.live[pid] = index;
        return;
    }
    state.branch = true;
    state.live.clear();
    redirect_output(std::to_string(index));
    alarm(BRANCH_WALL_SECONDS);
    if (run_for > 0) state.stop_at = current_machine->now() + run_for;
    diverge();
}

RunOutcome run_with_branches(const std::string& asset_folder, const std::string& work_folder,
                             int branch_count,
                             const std::function<void(const platform::Frame&)>& frame_hook,
                             std::vector<RunOutcome>& branches) {
    state.work_folder = work_folder;
    const ToolRun main_run = run_in_child(
        [&] {
            state.frame_hook = frame_hook;
            const long processors = sysconf(_SC_NPROCESSORS_ONLN);
            state.max_live = processors > 1 ? static_cast<size_t>(processors) : 1;
            if (chdir(asset_folder.c_str()) != 0) std::abort();
            std::atexit(reap_all);
            static platform::VirtualMachine machine;
            current_machine = &machine;
            machine.set_frame_sink(take_frame);
            platform::set_machine(&machine);
            select_music_device({MusicDevice::virtual_audio, "", nullptr, nullptr});
            std::exit(run_presentation());
        },
        work_folder);

    RunOutcome outcome;
    outcome.finished = main_run.status >= 0 || main_run.killed_by != 0;
    outcome.exited = main_run.status >= 0;
    outcome.code = outcome.exited ? main_run.status : main_run.killed_by;
    outcome.out = main_run.out;
    outcome.err = main_run.err;

    branches.assign(static_cast<size_t>(branch_count), RunOutcome{});
    for (int i = 0; i < branch_count; ++i) {
        const std::string name = std::to_string(i);
        std::istringstream recorded(read_text(output_path(name, "status")));
        std::string how;
        RunOutcome& branch = branches[static_cast<size_t>(i)];
        if (recorded >> how >> branch.code) {
            branch.finished = true;
            branch.exited = how == "exit";
        }
        branch.out = read_text(output_path(name, "out"));
        branch.err = read_text(output_path(name, "err"));
    }
    return outcome;
}

void remove_folder(const std::string& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

std::string describe(const RunOutcome& outcome) {
    std::ostringstream text;
    if (!outcome.finished) {
        text << "never ran or never ended";
    } else {
        text << (outcome.exited ? "status " : "signal ") << outcome.code;
    }
    text << "\n--- stdout:\n" << outcome.out << "--- stderr:\n" << outcome.err;
    return text.str();
}
