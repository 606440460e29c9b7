// The set-up dialog on a terminal of its own (a pseudo-terminal): keys move and confirm or
// cancel; without a terminal the preselected entry is taken silently.
#include "music/setup_dialog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/support/terminal.h"

namespace {

const std::vector<std::string> LABELS = {"System default output", "Headphones", "No Sound"};

// Runs the dialog in a child on a new pseudo-terminal, types `keys` one group at a time, and
// returns the child's exit status: the chosen index, or 255 when cancelled.
int dialog_on_terminal(const std::vector<std::string>& keys) {
    TerminalChild child([] {
        const int chosen = run_setup_dialog(LABELS, 0);
        std::_Exit(chosen < 0 ? 255 : chosen);
    });
    // The dialog is drawn, in raw mode, and waiting for keys once its last entry is shown.
    child.drain_until(LABELS.back(), 5000);
    for (const std::string& k : keys) {
        if (!child.type(k)) break;
        child.drain(150);  // longer than the wait that tells Esc from an arrow key
    }
    const int status = child.wait();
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
        TerminalChild child([] {
            signal(SIGQUIT, SIG_DFL);
            run_setup_dialog(LABELS, 0);
            std::_Exit(0);
        });
        // The child's side of the terminal, to read its modes after the child is gone.
        const int own_side = open(ptsname(child.terminal()), O_RDWR | O_NOCTTY);
        ASSERT_GE(own_side, 0);
        // Drawn, so in raw mode: the modes are the dialog's now.
        child.drain_until(LABELS.back(), 5000);
        termios raw;
        ASSERT_EQ(tcgetattr(own_side, &raw), 0);
        EXPECT_EQ(raw.c_lflag & ECHO, 0u);

        // Sent again each second until the child ends: under ThreadSanitizer a signal that comes
        // while the child is in the sanitizer's own code is held back for its next call, and
        // the child may be blocked in read() by then (seen in CI: alive after 9 minutes, nothing
        // pending in the kernel, and gone at a second SIGTERM).
        int status = 0;
        bool ended = false;
        for (int tenth = 0; tenth < 200 && !ended; ++tenth) {
            if (tenth % 10 == 0) kill(child.pid(), signal_number);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ended = child.ended(status);
        }
        if (!ended) {
            kill(child.pid(), SIGKILL);
            status = child.wait();
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        child.drain(50);
        const std::string& seen = child.seen();
        termios after;
        ASSERT_EQ(tcgetattr(own_side, &after), 0);
        // As a new terminal starts, and as the dialog found it: echo, lines and signals.
        EXPECT_EQ(after.c_lflag & (ECHO | ICANON | ISIG), tcflag_t{ECHO | ICANON | ISIG});
        EXPECT_EQ(seen.substr(seen.rfind("\x1b[?25")), "\x1b[?25h\r\n");  // cursor shown last
        close(own_side);
    }
}

// Ctrl-Z on the dialog: the terminal goes back to the shell as the dialog found it (modes and
// cursor) and the dialog stops; continued, it takes the terminal again, is drawn anew, and Enter
// confirms the entry that was selected before. A small shell of the test's own does the job
// control: the dialog in a process group of its own, in the terminal's foreground.
TEST(SetupDialog, CtrlZStopsItAndGivesTheTerminalBackUntilContinued) {
    TerminalChild shell([] {
        signal(SIGTTOU, SIG_IGN);  // the shell hands the terminal over from the background
        const pid_t dialog = fork();
        if (dialog == 0) {
            setpgid(0, 0);
            tcsetpgrp(STDIN_FILENO, getpid());
            signal(SIGTTOU, SIG_DFL);
            const int chosen = run_setup_dialog(LABELS, 0);
            std::_Exit(chosen < 0 ? 255 : chosen);
        }
        setpgid(dialog, dialog);
        tcsetpgrp(STDIN_FILENO, dialog);
        int status = 0;
        waitpid(dialog, &status, WUNTRACED);
        if (!WIFSTOPPED(status)) std::_Exit(101);
        tcsetpgrp(STDIN_FILENO, getpgrp());
        termios modes;
        tcgetattr(STDIN_FILENO, &modes);
        const tcflag_t cooked = ECHO | ICANON | ISIG;
        std::printf("[stopped; terminal %s]\n",
                    (modes.c_lflag & cooked) == cooked ? "given back" : "still raw");
        std::fflush(stdout);
        tcsetpgrp(STDIN_FILENO, dialog);
        kill(dialog, SIGCONT);
        waitpid(dialog, &status, 0);
        std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 102);
    });
    const std::string& seen = shell.seen();
    const auto drain_until = [&](const std::string& text, size_t count) {
        return shell.drain_until(text, 5000, count);
    };
    const std::string header = "Greytide sound set-up";
    ASSERT_TRUE(drain_until(LABELS.back(), 1)) << seen;
    ASSERT_TRUE(shell.type("\x1b[B"));  // Down: the second entry
    ASSERT_TRUE(drain_until(LABELS.back(), 2)) << seen;
    ASSERT_TRUE(shell.type("\x1a"));  // Ctrl-Z
    ASSERT_TRUE(drain_until("[stopped", 1)) << seen;
    const std::string before_stop = seen.substr(0, seen.find("[stopped"));
    EXPECT_TRUE(seen.substr(before_stop.size()).starts_with("[stopped; terminal given back]"))
        << seen;
    EXPECT_EQ(before_stop.substr(before_stop.rfind("\x1b[?25")), "\x1b[?25h\r\n");  // cursor
    ASSERT_TRUE(drain_until(header, 2)) << "not drawn anew: " << seen;
    EXPECT_TRUE(drain_until(LABELS.back(), 3));
    ASSERT_TRUE(shell.type("\r"));
    const int status = shell.wait();
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the selection before the stop: " << seen;
}

TEST(SetupDialog, WithoutATerminalTakesThePreselectedEntry) {
    // The test runs without a terminal on standard input.
    if (isatty(STDIN_FILENO)) GTEST_SKIP() << "standard input is a terminal";
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_setup_dialog(LABELS, 2), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
