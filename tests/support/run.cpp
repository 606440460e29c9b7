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
        const int in = open("/dev/null", O_RDONLY);
        const fs::path out_path =
            command.stdout_path.empty() ? streams / "out" : fs::path(command.stdout_path);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((streams / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(command.folder.c_str()) != 0) _exit(120);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        for (const std::string& assignment : command.environment) {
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
        const pid_t done = waitpid(pid, &status, command.signal != 0 ? WNOHANG : 0);
        if (done == pid) break;
        if (command.signal != 0 && !run.signal_sent && command.send_when()) {
            kill(pid, command.signal);
            run.signal_sent = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.wall = std::chrono::steady_clock::now() - start;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.killed_by = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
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

SmallDisk::SmallDisk(const char* size) : path_(new_scratch_folder()) {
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
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fclose(f);
}

CommandRun run_command(const std::string& command) {
    CommandRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
