#include "image/pcx.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

// The file read a block at a time: a picture of zero-length runs (two bytes that store no
// pixel) can be a whole file long, so a byte costs a buffer read, not a library call. A byte
// read past the end of the file counts as 0xFF: in the pixel data a run of 63 copies of index
// 255, in the palette the component 63.
class ByteReader {
  public:
    explicit ByteReader(std::FILE* file) : file_(file) {}

    uint8_t next() {
        if (at_ == end_) {
            at_ = 0;
            end_ = std::fread(block_, 1, sizeof block_, file_);
            if (end_ == 0) return 0xFF;
        }
        return block_[at_++];
    }

  private:
    std::FILE* file_;
    uint8_t block_[16384];
    size_t at_ = 0, end_ = 0;
};

}  // namespace

FileResult read_pcx(const char* file_name, uint8_t* pixels, uint8_t* palette,
                    uint32_t pixel_count) {
    std::FILE* file = platform::open_dos_file(file_name);
    if (file == nullptr) {
        return {FileFault::cannot_open, std::string(file_name) + ": " + std::strerror(errno)};
    }

    // The header is skipped unread: every caller knows the size of what it reads.
    std::fseek(file, PCX_HEADER_SIZE, SEEK_SET);
    ByteReader pixel_data(file);
    uint32_t i = 0;
    while (i < pixel_count) {
        const uint8_t b = pixel_data.next();
        if ((b & PCX_RUN_MARKER) == PCX_RUN_MARKER) {
            const uint32_t count = b & PCX_RUN_COUNT_MASK;
            const uint8_t value = pixel_data.next();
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
    ByteReader palette_data(file);
    for (int k = 0; k < PCX_PALETTE_SIZE; ++k) palette[k] = palette_data.next() >> 2;

    std::fclose(file);
    return {};
}
