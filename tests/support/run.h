// Running programs for the tests: one of the built tools as a user would, from a folder of its own,
// with its standard output and error kept, and optionally a signal sent at a chosen moment.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"

struct ToolCommand {
    std::string tool;                      // a program of the build folder: "greytide-capture"
    std::vector<std::string> arguments;    // after the program's name
    std::filesystem::path folder;          // the current folder it runs in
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
