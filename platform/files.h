// Opening the presentation's files by their DOS names.
#pragma once

#include <cstdio>

namespace platform {

// Opens a DOS file name ("data\sphere.r3d") for binary reading: backslash separates folders,
// the name is relative to the current directory, and an element that does not exist as
// written is matched case-insensitively. Absolute names and ".." are refused. nullptr on failure.
std::FILE* open_dos_file(const char* dos_name);

}  // namespace platform
