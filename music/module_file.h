// Reading a module file whole for the music kit.
#pragma once

#include <cstdint>
#include <vector>

#include "common/result.h"

// The bytes of the module file `file_name` (a DOS name, e.g. "vyssa.xm"). A file that does not
// start as an XM module is refused after its first bytes, and one larger than XM_MAX_FILE_SIZE
// before it is read, so that neither costs the time and memory of its length. The failure's
// text is the kit's message: "Unable to open file X", "Unable to read file X", "Not an XM
// module", "Module file larger than N MB".
Result<std::vector<uint8_t>> read_module_file(const char* file_name);
