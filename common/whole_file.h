// The one reader of a whole file into memory, with a limit on its size, under every reader
// that takes a file whole (the music kit's module, the headless tools' song scan, the sync
// tool's files).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/result.h"

// Reads the rest of the open file `f` onto the end of `bytes`. A file that would take `bytes`
// past `limit` bytes fails (bad_content, "larger than N MB" for the limit in whole MB): before
// it is read when its size is known (a plain file), else as soon as it passes the limit (a
// pipe, a file that grows while it is read). A read error fails (cannot_open, the system's
// reason). On a failure `bytes` is emptied. The file stays open.
[[nodiscard]] Result<> read_rest_of_file(std::FILE* f, uint64_t limit, std::vector<uint8_t>& bytes);
