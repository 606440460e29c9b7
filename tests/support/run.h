// Running programs for the tests: one of the built tools as a user would, from a folder of its own,
// with its standard output and error kept, and optionally a signal sent at a chosen moment.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"

struct ToolCommand {
    std::string tool;                      // a program of the build folder: "greytide-capture"
    std::vector<std::string> arguments;    // after the program's name
    std::filesystem::path folder;          // the current folder it runs in; empty: this one
    std::vector<std::string> environment;  // NAME=VALUE, added to this process's environment
    std::string stdout_path;               // where its standard output goes instead of being kept
    // `signal` is sent once `send_when` holds (looked at every 5 ms while the tool runs).
    int signal = 0;
    std::function<bool()> send_when;
};

struct ToolRun {
    int status = -1;    // exit status, or -1 when the tool did not exit normally
    int killed_by = 0;  // the signal that ended it, if one did
    bool signal_sent = false;
    std::string out;
    std::string err;
    std::chrono::duration<double> wall{};
};

ToolRun run_tool(const ToolCommand& command);
ToolRun run_tool(const std::string& tool, const std::vector<std::string>& arguments,
                 const std::filesystem::path& folder);

// The words of `text`, split at white space (arguments written as one string, without quotes).
std::vector<std::string> words_of(const std::string& text);

// This process's standard output and error into the files `out` and `err` (made anew); aborts
// when it cannot. For a child of the test program before it runs.
void send_output_to(const std::filesystem::path& out, const std::filesystem::path& err);

// `body` in a forked child of the test program, its standard output and error into `folder`/out
// and `folder`/err (a scratch folder of its own, removed after, when `folder` is empty). The
// status is the child's exit status: 0 when `body` returns. Buffered output is flushed before
// the fork, so that nothing is written twice.
ToolRun run_in_child(const std::function<void()>& body, const std::filesystem::path& folder = {});

// A program started in the background (an X server, a window manager, the player on a window), or
// a piece of the test program in a child: its current folder, environment and standard streams
// are set in the child first; stopped and waited for when the Background goes.
struct Launch {
    std::vector<std::string> argv{};         // the program's path and its arguments
    std::filesystem::path folder{};          // its current folder; empty: this process's
    std::vector<std::string> environment{};  // NAME=VALUE set, or NAME alone unset
    std::filesystem::path out{};             // standard output; empty: /dev/null
    std::filesystem::path err{};             // standard error; empty: /dev/null
    std::function<void()> body{};  // without argv: run in the child (status 0 if it returns)
};

class Background {
  public:
    Background() = default;
    explicit Background(const Launch& launch) { start(launch); }
    ~Background() { stop(SIGKILL); }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Starts the program (stopping one still running first); false when it cannot fork.
    bool start(const Launch& launch);
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // True once the program has ended, its wait status then in `status` (looked at without
    // waiting).
    bool ended(int& status);
    // Waits up to `limit` for the program to end by itself: its wait status, or -1 when it is
    // still running (it is left running).
    int wait_for(std::chrono::milliseconds limit);
    // `signal` to the program, and waits for it to end (SIGTERM lets a server remove its files).
    void stop(int signal = SIGTERM);

  private:
    pid_t pid_ = -1;
};

// A shell command's standard output and its exit status (-1 when it did not exit normally).
struct CommandRun {
    int status = -1;
    std::string out;
};
CommandRun run_command(const std::string& command);

// A small tmpfs of the test's own (2 MB unless told), removed with it. CI runs as root and can
// mount one; where it cannot, mounted() is false and the tests that need it fail rather than
// pass unseen.
class SmallDisk {
  public:
    explicit SmallDisk(const char* size = "2m");
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    bool mounted_ = false;
};

// Fills `disk` up: a file named filler takes every free byte.
void fill(const std::filesystem::path& disk);
