// Writing a file made whole in memory: the one place where the tools' writers meet the disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_result.h"

// Writes `bytes` to `path` (a host path), replacing what was there only once the new contents
// are complete: they go to a new file in the same folder, which is renamed over `path` (an
// existing file keeps its permissions, and is flushed to the disk first, since it is what
// would be lost). On failure the text is "cannot write PATH: REASON" (the system's reason),
// the new file is removed, and whatever `path` was stays as it was. A path that names no plain
// file (a device such as /dev/full, a pipe) is written in place, since it cannot be replaced.
[[nodiscard]] FileResult write_whole_file(const std::string& path,
                                          const std::vector<uint8_t>& bytes);
