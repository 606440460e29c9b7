// The sound set-up dialog on the terminal: a list of devices, one preselected; Up and Down
// move, Enter confirms, Esc cancels.
#pragma once

#include <string>
#include <vector>

// Shows `labels` with `preselected` marked and returns the confirmed index, or -1 when the
// user cancels. When standard input or output is not a terminal, returns `preselected` at once
// and draws nothing.
int run_setup_dialog(const std::vector<std::string>& labels, int preselected);
