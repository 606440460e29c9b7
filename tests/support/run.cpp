/*
 * Runs tools and test code in child processes, capturing their standard output and error through
 * files. run_tool forks and executes a built program from GREYTIDE_BINARY_DIR, reading from
 * /dev/null and optionally sending it one signal while it runs. run_in_child runs a function in a
 * fork of the test itself. Background keeps one child at a time alive across calls until ended,
 * wait_for or stop reaps it. SmallDisk mounts a sized tmpfs, fill writes until it is full, and
 * run_command reads a shell command's output through popen.
 */
#include "tests/support/run.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

ToolRun run_tool(const ToolCommand& command) {
    const fs::path streams = new_scratch_folder();
    const std::string program = std::string(GREYTIDE_BINARY_DIR) + "/" + command.tool;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // The files are opened before chdir, so a relative stdout_path is resolved against the
        // test's current folder. Exit status 120 means setup failed and 127 means execv failed.
        const int in = open("/dev/null", O_RDONLY);
        const fs::path out_path =
            command.stdout_path.empty() ? streams / "out" : fs::path(command.stdout_path);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((streams / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(120);
        if (!command.folder.empty() && chdir(command.folder.c_str()) != 0) _exit(120);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        for (const std::string& assignment : command.environment) {
            // putenv keeps a pointer to the string rather than copying it. This is fine here
            // because the child's copy of command lives until execv replaces the process.
            putenv(const_cast<char*>(assignment.c_str()));
        }
        // A process group of its own, as a command started from a shell has.
        setpgid(0, 0);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : command.arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ToolRun run;
    int status = 0;
    for (;;) {
        // With a signal configured, the loop polls every 5 ms and asks send_when each time round.
        // Otherwise waitpid blocks until the tool ends.
        const pid_t done = waitpid(pid, &status, command.signal != 0 ? WNOHANG : 0);
        if (done == pid) break;
        if (command.signal != 0 && !run.signal_sent && command.send_when()) {
            kill(pid, command.signal);
            run.signal_sent = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.wall = std::chrono::steady_clock::now() - start;
    // status is -1 when the tool did not exit normally, and killed_by is 0 when no signal ended
    // it.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.killed_by = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // When stdout_path is set, nothing is written to streams/out, so out comes back empty.
    run.out = read_text(streams / "out");
    run.err = read_text(streams / "err");
    fs::remove_all(streams);
    return run;
}

ToolRun run_tool(const std::string& tool, const std::vector<std::string>& arguments,
                 const fs::path& folder) {
    ToolCommand command;
    command.tool = tool;
    command.arguments = arguments;
    command.folder = folder;
    return run_tool(command);
}

// Replaces this process's stdout and stderr with the two files, truncating them. The original
// descriptors can be closed because 1 and 2 now refer to the same files.
void send_output_to(const fs::path& out, const fs::path& err) {
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd < 0 || err_fd < 0 || dup2(out_fd, STDOUT_FILENO) < 0 ||
        dup2(err_fd, STDERR_FILENO) < 0) {
        std::abort();
    }
    close(out_fd);
    close(err_fd);
}

ToolRun run_in_child(const std::function<void()>& body, const fs::path& folder) {
    ToolRun run;
    const fs::path streams = folder.empty() ? new_scratch_folder() : folder;
    if (streams.empty()) return run;
    // Flushing every C stream before the fork stops buffered output from being written twice, once
    // by the parent and once by the child.
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        send_output_to(streams / "out", streams / "err");
        body();
        // std::exit flushes stdio, so the out file is complete before the parent reads it.
        std::exit(0);
    }
    int status = 0;
    // When fork fails, status stays 0 and the checks on child below give status -1 and killed_by
    // 0.
    if (child > 0) waitpid(child, &status, 0);
    run.wall = std::chrono::steady_clock::now() - start;
    run.status = child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.killed_by = child > 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.out = read_text(streams / "out");
    run.err = read_text(streams / "err");
    if (folder.empty()) fs::remove_all(streams);
    return run;
}

bool Background::start(const Launch& launch) {
    // Any earlier child is killed and reaped first, so one Background never tracks two children.
    stop(SIGKILL);
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // Unlike run_tool, this changes folder before opening the output files, so a relative out
        // or err path is resolved inside launch.folder. Exit 126 means chdir failed, 125 means an
        // open failed and 127 means execv failed.
        if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0) _exit(126);
        for (const std::string& setting : launch.environment) {
            const size_t equals = setting.find('=');
            // A setting without '=' unsets that name, while "NAME=value" sets the variable and
            // overwrites any existing value.
            if (equals == std::string::npos) {
                unsetenv(setting.c_str());
            } else {
                setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1);
            }
        }
        const int in = open("/dev/null", O_RDONLY);
        const int out = launch.out.empty()
                            ? open("/dev/null", O_WRONLY)
                            : open(launch.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = launch.err.empty()
                            ? open("/dev/null", O_WRONLY)
                            : open(launch.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(125);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (launch.argv.empty()) {
            if (launch.body) launch.body();
            std::exit(0);
        }
        std::vector<char*> argv;
        for (const std::string& word : launch.argv) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        // execv does not search PATH, so argv[0] must be a path to the program.
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid_ > 0;
}

// Does not block, and fills status only when it returns true. Clearing pid_ afterwards makes later
// calls, and stop, do nothing.
bool Background::ended(int& status) {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
}

// Polls every 20 ms and returns the raw waitpid status. It returns -1 on timeout, when the child
// is left running.
int Background::wait_for(std::chrono::milliseconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    int status = -1;
    while (!ended(status)) {
        if (std::chrono::steady_clock::now() >= give_up) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

void Background::stop(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    // Blocks until the child has ended, so it does not linger unreaped.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    // Stream extraction splits on any run of whitespace, so "a  b\n" gives {"a", "b"}.
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

SmallDisk::SmallDisk(const char* size) : path_(new_scratch_folder()) {
    // The size string is passed to tmpfs as is, for example "1M" becomes "size=1M". If mount
    // fails, for instance without the privilege, mounted_ stays false and path_ is only an
    // ordinary scratch folder.
    mounted_ =
        mount("tmpfs", path_.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    if (mounted_) umount(path_.c_str());
    fs::remove_all(path_);
}

void fill(const fs::path& disk) {
    std::FILE* f = std::fopen((disk / "filler").c_str(), "wb");
    if (f == nullptr) return;
    const std::vector<char> block(4096, 'x');
    // Writing stops at the first short write, which is where the disk became full. A file that
    // cannot be created leaves the disk as it was.
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fclose(f);
}

CommandRun run_command(const std::string& command) {
    CommandRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[65536];
    // Only the command's standard output is captured. If popen fails, the returned run is left
    // exactly as it was default-constructed.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
