/*
 * Builds an 8-bit PCX file in memory and hands it to write_whole_file. encode_pcx fills the fixed
 * header, copies each row into a zero-padded line buffer of even length and run-length encodes
 * that line with encode_line. It then appends the palette marker and the palette widened from 6 to
 * 8 bits.
 */
#include "tools/formats/pcx_writer.h"

#include <algorithm>

#include "common/byte_order.h"
#include "image/pcx_format.h"
#include "tools/formats/file_writer.h"

namespace {

// The longest run one count byte can hold, since the count shares its byte with the marker bits.
constexpr int MAX_RUN = PCX_RUN_COUNT_MASK;

// Runs stay within their scan line, as readers that decode line by line expect.
void encode_line(const uint8_t* line, int bytes, std::vector<uint8_t>& out) {
    int x = 0;
    while (x < bytes) {
        const uint8_t value = line[x];
        int run = 1;
        while (x + run < bytes && run < MAX_RUN && line[x + run] == value) ++run;
        // A lone byte of 0xC0 or more would read as a run marker, so it goes as a run of one.
        if (run > 1 || (value & PCX_RUN_MARKER) == PCX_RUN_MARKER)
            out.push_back(static_cast<uint8_t>(PCX_RUN_MARKER | run));
        // Three bytes of 0x41 become C3 41; a single 0x41 is written alone.
        out.push_back(value);
        x += run;
    }
}

}  // namespace

std::vector<uint8_t> encode_pcx(const uint8_t* pixels, int width, int height,
                                const Palette& palette) {
    // Rounds up to even: a width of 5 gives 6 and 6 stays 6. The padding byte stays 0 because the
    // copy below fills only the first width bytes.
    const int bytes_per_line = (width + 1) & ~1;
    std::vector<uint8_t> out(PCX_HEADER_SIZE, 0);
    out[PCX_MANUFACTURER_AT] = PCX_MANUFACTURER;
    out[PCX_VERSION_AT] = PCX_VERSION;
    out[PCX_ENCODING_AT] = PCX_ENCODING_RLE;
    out[PCX_BITS_AT] = 8;
    put_le16(&out[PCX_X_MIN_AT], 0);
    put_le16(&out[PCX_Y_MIN_AT], 0);
    put_le16(&out[PCX_X_MAX_AT], width - 1);
    put_le16(&out[PCX_Y_MAX_AT], height - 1);
    put_le16(&out[PCX_X_DPI_AT], 72);
    put_le16(&out[PCX_Y_DPI_AT], 72);
    out[PCX_PLANES_AT] = 1;
    put_le16(&out[PCX_BYTES_PER_LINE_AT], bytes_per_line);
    put_le16(&out[PCX_PALETTE_INFO_AT], 1);

    std::vector<uint8_t> line(bytes_per_line, 0);
    for (int y = 0; y < height; ++y) {
        std::copy(pixels + static_cast<size_t>(y) * width,
                  pixels + static_cast<size_t>(y + 1) * width, line.begin());
        encode_line(line.data(), bytes_per_line, out);
    }

    out.push_back(PCX_PALETTE_MARKER);
    for (uint8_t v : palette) {
        // Masking keeps 6 bits, then the top bits fill the low two: 63 gives 252 | 3 = 255, and 32
        // gives 128 | 2 = 130.
        const unsigned component = v & 63;
        out.push_back(static_cast<uint8_t>((component << 2) | (component >> 4)));
    }
    return out;
}

FileResult write_pcx(const std::string& path, const uint8_t* pixels, int width, int height,
                     const Palette& palette) {
    return write_whole_file(path, encode_pcx(pixels, width, height, palette));
}
