#include "music/setup_dialog.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>

namespace {

constexpr int KEY_NONE = 0;
constexpr int KEY_UP = 1;
constexpr int KEY_DOWN = 2;
constexpr int KEY_ENTER = 3;
constexpr int KEY_CANCEL = 4;       // Esc, Ctrl-C, or the end of input
constexpr int KEY_SUSPEND = 5;      // Ctrl-Z
constexpr int ESCAPE_WAIT_MS = 50;  // an Esc alone is not followed by more bytes within this
constexpr int INTERRUPTED = -2;     // read_byte: a signal came first (the dialog was suspended)

int read_byte(int timeout_ms) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (timeout_ms >= 0 && poll(&p, 1, timeout_ms) <= 0) return -1;
    unsigned char c;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) return INTERRUPTED;
    return n == 1 ? c : -1;
}

int read_key() {
    const int c = read_byte(-1);
    if (c == INTERRUPTED) return KEY_NONE;
    if (c < 0 || c == 3) return KEY_CANCEL;
    if (c == 26) return KEY_SUSPEND;
    if (c == '\r' || c == '\n') return KEY_ENTER;
    if (c != 27) return KEY_NONE;
    const int next = read_byte(ESCAPE_WAIT_MS);
    if (next < 0) return KEY_CANCEL;
    if (next != '[' && next != 'O') return KEY_NONE;
    const int code = read_byte(ESCAPE_WAIT_MS);
    if (code == 'A') return KEY_UP;
    if (code == 'B') return KEY_DOWN;
    return KEY_NONE;
}

// The terminal as the dialog found it, and as the dialog sets it, for the signal handlers.
termios saved_terminal;
termios raw_terminal;
constexpr char SHOW_CURSOR[] = "\x1b[?25h\n";
// Set when the dialog comes back from a suspension: the screen is the shell's, draw it all.
volatile sig_atomic_t resumed = 0;

void give_terminal_back() {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    const ssize_t ignored = write(STDOUT_FILENO, SHOW_CURSOR, sizeof SHOW_CURSOR - 1);
    static_cast<void>(ignored);
}

// Signals that end the program while the dialog has the terminal: each gives the terminal back
// (its modes, the cursor) before the signal does what it would have done.
constexpr int ENDING_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
struct sigaction previous_actions[sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0]];

void restore_terminal_and_reraise(int signal_number) {
    give_terminal_back();
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// Job control (Ctrl-Z, which the dialog reads as a byte, or SIGTSTP from elsewhere): the
// terminal goes back to the shell as it was, the process stops, and once continued the dialog
// takes the terminal again and is drawn anew. Where no shell could continue it (an orphaned
// process group) the system discards the stop, and the dialog simply carries on.
struct sigaction suspend_action;
struct sigaction previous_suspend_action;

void suspend(int) {
    const int saved_errno = errno;
    give_terminal_back();
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &stop, nullptr);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP);  // stops here until continued
    sigprocmask(SIG_BLOCK, &tstp, nullptr);
    sigaction(SIGTSTP, &suspend_action, nullptr);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw_terminal);
    resumed = 1;
    errno = saved_errno;
}

void catch_ending_signals() {
    struct sigaction action {};
    action.sa_handler = restore_terminal_and_reraise;
    sigemptyset(&action.sa_mask);
    for (const int s : ENDING_SIGNALS) sigaddset(&action.sa_mask, s);
    for (size_t i = 0; i < std::size(ENDING_SIGNALS); ++i) {
        sigaction(ENDING_SIGNALS[i], &action, &previous_actions[i]);
    }
    // No SA_RESTART: the wait for a key ends, so that the dialog is drawn again.
    suspend_action = {};
    suspend_action.sa_handler = suspend;
    sigemptyset(&suspend_action.sa_mask);
    for (const int s : ENDING_SIGNALS) sigaddset(&suspend_action.sa_mask, s);
    sigaction(SIGTSTP, &suspend_action, &previous_suspend_action);
}

void release_ending_signals() {
    for (size_t i = 0; i < std::size(ENDING_SIGNALS); ++i) {
        sigaction(ENDING_SIGNALS[i], &previous_actions[i], nullptr);
    }
    sigaction(SIGTSTP, &previous_suspend_action, nullptr);
}

void draw_header() {
    std::printf("\x1b[2J\x1b[H\x1b[?25l");
    std::printf("  Greytide sound set-up\n\n");
    std::printf("  Choose the sound device: Up/Down to move, Enter to confirm, Esc to cancel.\n\n");
}

void draw(const std::vector<std::string>& labels, int selected, bool redraw) {
    const int lines = static_cast<int>(labels.size());
    if (redraw) std::printf("\x1b[%dA", lines);  // back to the first entry
    for (int i = 0; i < lines; ++i) {
        if (i == selected) {
            std::printf("\r\x1b[2K  \x1b[7m > %s \x1b[0m\n", labels[i].c_str());
        } else {
            std::printf("\r\x1b[2K     %s\n", labels[i].c_str());
        }
    }
    std::fflush(stdout);
}

}  // namespace

bool setup_dialog_can_ask() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

int run_setup_dialog(const std::vector<std::string>& labels, int preselected) {
    if (!setup_dialog_can_ask()) return preselected;

    if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return preselected;
    raw_terminal = saved_terminal;
    raw_terminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    raw_terminal.c_cc[VMIN] = 1;
    raw_terminal.c_cc[VTIME] = 0;
    resumed = 0;
    catch_ending_signals();
    tcsetattr(STDIN_FILENO, TCSANOW, &raw_terminal);

    draw_header();
    int selected = preselected;
    draw(labels, selected, false);
    const int last = static_cast<int>(labels.size()) - 1;
    int key;
    while ((key = read_key()) != KEY_ENTER && key != KEY_CANCEL) {
        if (key == KEY_SUSPEND) raise(SIGTSTP);
        if (key == KEY_UP && selected > 0) --selected;
        if (key == KEY_DOWN && selected < last) ++selected;
        const bool anew = resumed != 0;
        resumed = 0;
        if (anew) draw_header();
        draw(labels, selected, !anew);
    }

    std::fputs(SHOW_CURSOR, stdout);
    std::fflush(stdout);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    release_ending_signals();
    return key == KEY_ENTER ? selected : -1;
}
