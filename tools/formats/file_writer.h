// Writing a file made whole in memory: the one place where the tools' writers meet the disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_result.h"

// Writes `bytes` to `path` (a host path), replacing what was there. On failure the text is
// "cannot write PATH: REASON" (the system's reason), and a plain file cut short by the failure
// is removed: nothing half-written remains (a device such as /dev/full is left alone).
[[nodiscard]] FileResult write_whole_file(const std::string& path,
                                          const std::vector<uint8_t>& bytes);
