#include "music/setup_dialog.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iterator>

namespace {

constexpr int KEY_NONE = 0;
constexpr int KEY_UP = 1;
constexpr int KEY_DOWN = 2;
constexpr int KEY_ENTER = 3;
constexpr int KEY_CANCEL = 4;       // Esc, Ctrl-C, or the end of input
constexpr int ESCAPE_WAIT_MS = 50;  // an Esc alone is not followed by more bytes within this

int read_byte(int timeout_ms) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (timeout_ms >= 0 && poll(&p, 1, timeout_ms) <= 0) return -1;
    unsigned char c;
    return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}

int read_key() {
    const int c = read_byte(-1);
    if (c < 0 || c == 3) return KEY_CANCEL;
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

// The terminal as the dialog found it, for the signal handler.
termios saved_terminal;
constexpr char SHOW_CURSOR[] = "\x1b[?25h\n";

// Signals that end the program while the dialog has the terminal: each gives the terminal back
// (its modes, the cursor) before the signal does what it would have done.
constexpr int ENDING_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
struct sigaction previous_actions[sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0]];

void restore_terminal_and_reraise(int signal_number) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    const ssize_t ignored = write(STDOUT_FILENO, SHOW_CURSOR, sizeof SHOW_CURSOR - 1);
    static_cast<void>(ignored);
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void catch_ending_signals() {
    struct sigaction action {};
    action.sa_handler = restore_terminal_and_reraise;
    sigemptyset(&action.sa_mask);
    for (const int s : ENDING_SIGNALS) sigaddset(&action.sa_mask, s);
    for (size_t i = 0; i < std::size(ENDING_SIGNALS); ++i) {
        sigaction(ENDING_SIGNALS[i], &action, &previous_actions[i]);
    }
}

void release_ending_signals() {
    for (size_t i = 0; i < std::size(ENDING_SIGNALS); ++i) {
        sigaction(ENDING_SIGNALS[i], &previous_actions[i], nullptr);
    }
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
    catch_ending_signals();
    termios raw = saved_terminal;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);

    std::printf("\x1b[2J\x1b[H\x1b[?25l");
    std::printf("  Greytide sound set-up\n\n");
    std::printf("  Choose the sound device: Up/Down to move, Enter to confirm, Esc to cancel.\n\n");
    int selected = preselected;
    draw(labels, selected, false);
    const int last = static_cast<int>(labels.size()) - 1;
    int key;
    while ((key = read_key()) != KEY_ENTER && key != KEY_CANCEL) {
        if (key == KEY_UP && selected > 0) --selected;
        if (key == KEY_DOWN && selected < last) ++selected;
        draw(labels, selected, true);
    }

    std::fputs(SHOW_CURSOR, stdout);
    std::fflush(stdout);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    release_ending_signals();
    return key == KEY_ENTER ? selected : -1;
}
