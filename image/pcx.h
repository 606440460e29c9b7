// The one image decoder: 8-bit run-length PCX with its 256-colour palette at the end.
#pragma once

#include <cstdint>

#include "common/result.h"
#include "image/pcx_format.h"

// Decodes exactly `pixel_count` palette indices from behind the header into `pixels` and the
// last 768 bytes of the file, shifted to 0..63, into `palette`. `file_name` is a DOS name
// ("data\title.pcx"). A file that cannot be opened is the only failure (cannot_open, buffers
// untouched); whatever the bytes, a file that opens is decoded. The presentation carries on
// after a failed read, so callers may leave the result unread.
FileResult read_pcx(const char* file_name, uint8_t* pixels, uint8_t* palette, uint32_t pixel_count);
