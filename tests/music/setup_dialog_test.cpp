// The set-up dialog on a terminal of its own (a pseudo-terminal): keys move and confirm or
// cancel; without a terminal the preselected entry is taken silently.
#include "music/setup_dialog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::vector<std::string> LABELS = {"System default output", "Headphones", "No Sound"};

// Runs the dialog in a child on a new pseudo-terminal, types `keys` one group at a time, and
// returns the child's exit status: the chosen index, or 255 when cancelled.
int dialog_on_terminal(const std::vector<std::string>& keys) {
    int terminal;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        const int chosen = run_setup_dialog(LABELS, 0);
        std::_Exit(chosen < 0 ? 255 : chosen);
    }
    std::string seen;
    auto drain = [&](int ms) {
        pollfd p{terminal, POLLIN, 0};
        char buffer[4096];
        ssize_t n;
        while (poll(&p, 1, ms) > 0 && (n = read(terminal, buffer, sizeof buffer)) > 0) {
            seen.append(buffer, static_cast<size_t>(n));
        }
    };
    // The dialog is drawn, in raw mode, and waiting for keys once its last entry is shown.
    for (int i = 0; i < 100 && seen.find(LABELS.back()) == std::string::npos; ++i) drain(50);
    for (const std::string& k : keys) {
        if (write(terminal, k.data(), k.size()) != static_cast<ssize_t>(k.size())) break;
        drain(150);  // longer than the wait that tells Esc from an arrow key
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SetupDialog, KeysOnATerminal) {
    const std::string up = "\x1b[A", down = "\x1b[B", esc = "\x1b";
    EXPECT_EQ(dialog_on_terminal({"\r"}), 0);  // the preselected entry
    EXPECT_EQ(dialog_on_terminal({down, "\r"}), 1);
    EXPECT_EQ(dialog_on_terminal({down, down, down, "\r"}), 2);  // stops at the last
    EXPECT_EQ(dialog_on_terminal({down, up, up, "\r"}), 0);      // and at the first
    EXPECT_EQ(dialog_on_terminal({down, esc}), 255);             // Esc cancels
    EXPECT_EQ(dialog_on_terminal({"\x03"}), 255);                // so does Ctrl-C
}

// A signal that ends the program while the dialog has the terminal in raw mode gives the
// terminal back first: its modes as they were and the cursor shown; the signal still ends it.
TEST(SetupDialog, EndingSignalsGiveTheTerminalBack) {
    for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal_number));
        int terminal;
        const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
        if (child == 0) {
            signal(SIGQUIT, SIG_DFL);
            run_setup_dialog(LABELS, 0);
            std::_Exit(0);
        }
        // The child's side of the terminal, to read its modes after the child is gone.
        const int own_side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
        ASSERT_GE(own_side, 0);
        termios before;
        ASSERT_EQ(tcgetattr(own_side, &before), 0);
        std::string seen;
        pollfd p{terminal, POLLIN, 0};
        char buffer[4096];
        ssize_t n;
        // Drawn, so in raw mode: the modes are the dialog's now.
        for (int i = 0; i < 100 && seen.find(LABELS.back()) == std::string::npos; ++i) {
            if (poll(&p, 1, 50) > 0 && (n = read(terminal, buffer, sizeof buffer)) > 0)
                seen.append(buffer, static_cast<size_t>(n));
        }
        termios raw;
        ASSERT_EQ(tcgetattr(own_side, &raw), 0);
        EXPECT_EQ(raw.c_lflag & ECHO, 0u);

        kill(child, signal_number);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        while (poll(&p, 1, 50) > 0 && (n = read(terminal, buffer, sizeof buffer)) > 0)
            seen.append(buffer, static_cast<size_t>(n));
        termios after;
        ASSERT_EQ(tcgetattr(own_side, &after), 0);
        EXPECT_EQ(after.c_lflag & (ECHO | ICANON | ISIG), before.c_lflag & (ECHO | ICANON | ISIG));
        EXPECT_EQ(seen.substr(seen.rfind("\x1b[?25")), "\x1b[?25h\r\n");  // cursor shown last
        close(own_side);
        close(terminal);
    }
}

TEST(SetupDialog, WithoutATerminalTakesThePreselectedEntry) {
    // The test runs without a terminal on standard input.
    if (isatty(STDIN_FILENO)) GTEST_SKIP() << "standard input is a terminal";
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_setup_dialog(LABELS, 2), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
