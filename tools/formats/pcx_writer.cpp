#include "tools/formats/pcx_writer.h"

#include <algorithm>

#include "tools/formats/file_writer.h"

namespace {

constexpr int HEADER_SIZE = 128;
constexpr int MAX_RUN = 63;  // the six count bits of a run marker

void put16(std::vector<uint8_t>& out, size_t at, int value) {
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Runs stay within their scan line, as readers that decode line by line expect.
void encode_line(const uint8_t* line, int bytes, std::vector<uint8_t>& out) {
    int x = 0;
    while (x < bytes) {
        const uint8_t value = line[x];
        int run = 1;
        while (x + run < bytes && run < MAX_RUN && line[x + run] == value) ++run;
        // A lone byte of 0xC0 or more would read as a run marker, so it goes as a run of one.
        if (run > 1 || (value & 0xC0) == 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(value);
        x += run;
    }
}

}  // namespace

std::vector<uint8_t> encode_pcx(const uint8_t* pixels, int width, int height,
                                const Palette& palette) {
    const int bytes_per_line = (width + 1) & ~1;
    std::vector<uint8_t> out(HEADER_SIZE, 0);
    out[0] = 10;  // ZSoft
    out[1] = 5;   // version 5: 256-colour palette at the end
    out[2] = 1;   // run-length encoding
    out[3] = 8;   // bits per pixel and plane
    put16(out, 4, 0);
    put16(out, 6, 0);
    put16(out, 8, width - 1);
    put16(out, 10, height - 1);
    put16(out, 12, 72);  // resolution in dots per inch
    put16(out, 14, 72);
    out[65] = 1;  // planes
    put16(out, 66, bytes_per_line);
    put16(out, 68, 1);  // palette of colours

    std::vector<uint8_t> line(bytes_per_line, 0);
    for (int y = 0; y < height; ++y) {
        std::copy(pixels + static_cast<size_t>(y) * width,
                  pixels + static_cast<size_t>(y + 1) * width, line.begin());
        encode_line(line.data(), bytes_per_line, out);
    }

    out.push_back(12);
    for (uint8_t v : palette) {
        const unsigned component = v & 63;
        out.push_back(static_cast<uint8_t>((component << 2) | (component >> 4)));
    }
    return out;
}

FileResult write_pcx(const std::string& path, const uint8_t* pixels, int width, int height,
                     const Palette& palette) {
    return write_whole_file(path, encode_pcx(pixels, width, height, palette));
}
