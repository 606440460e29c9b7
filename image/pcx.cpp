#include "image/pcx.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

// A byte read past the end of the file counts as 0xFF: in the pixel data a run of 63 copies
// of index 255, in the palette the component 63.
uint8_t next_byte(std::FILE* file) {
    const int c = std::getc(file);
    return c == EOF ? 0xFF : static_cast<uint8_t>(c);
}

}  // namespace

FileResult read_pcx(const char* file_name, uint8_t* pixels, uint8_t* palette,
                    uint32_t pixel_count) {
    std::FILE* file = platform::open_dos_file(file_name);
    if (file == nullptr) {
        return {FileFault::cannot_open, std::string(file_name) + ": " + std::strerror(errno)};
    }

    // The header is skipped unread: every caller knows the size of what it reads.
    std::fseek(file, PCX_HEADER_SIZE, SEEK_SET);
    uint32_t i = 0;
    while (i < pixel_count) {
        const uint8_t b = next_byte(file);
        if ((b & 0xC0) == 0xC0) {
            const uint32_t count = b & 0x3F;
            const uint8_t value = next_byte(file);
            // A run that would cross the end of the buffer is cut there; decoding then ends.
            for (uint32_t n = 0; n < count && i < pixel_count; ++n) pixels[i++] = value;
        } else {
            pixels[i++] = b;
        }
    }

    // The palette is the last 768 bytes, wherever decoding stopped. A file shorter than that
    // has its palette read from its first byte, the missing tail counting as 0xFF like any
    // other byte past the end.
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    std::fseek(file, length > PCX_PALETTE_SIZE ? length - PCX_PALETTE_SIZE : 0, SEEK_SET);
    for (int k = 0; k < PCX_PALETTE_SIZE; ++k) palette[k] = next_byte(file) >> 2;

    std::fclose(file);
    return {};
}
