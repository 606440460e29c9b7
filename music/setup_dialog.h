// The sound set-up dialog on the terminal: a list of devices, one preselected; Up and Down
// move, Enter confirms, Esc cancels.
#pragma once

#include <string>
#include <vector>

// Whether the dialog can ask: standard input and output are terminals.
bool setup_dialog_can_ask();

// Shows `labels` with `preselected` marked and returns the confirmed index, or -1 when the
// user cancels. When standard input or output is not a terminal, returns `preselected` at once
// and draws nothing. A signal that ends the program while the dialog runs (hang-up, interrupt,
// quit, terminate) first gives the terminal back as the dialog found it, cursor shown. Ctrl-Z
// (or SIGTSTP) gives it back likewise and stops the process; continued, the dialog is drawn
// again and goes on.
int run_setup_dialog(const std::vector<std::string>& labels, int preselected);
