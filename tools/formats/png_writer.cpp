/*
 * Builds a PNG file in memory with zlib for compression and checksums, then writes it through
 * write_whole_file. encode_png writes the signature, an IHDR chunk, and one IDAT chunk holding
 * every row behind filter byte 0, compressed in one call. It ends with an empty IEND chunk, and
 * put_chunk frames each chunk with its length and CRC.
 */
#include "tools/formats/png_writer.h"

#include <zlib.h>

#include <cstring>

#include "tools/formats/file_writer.h"

namespace {

// Most significant byte first, as PNG stores all its numbers.
void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// A chunk: length, type, data, and the CRC of type and data, all big-endian.
void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    const size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length, so it starts at type_at.
    const uLong crc = crc32(0L, out.data() + type_at, static_cast<uInt>(out.size() - type_at));
    put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

std::vector<uint8_t> encode_png(const uint8_t* rgb, int width, int height, int level) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> out(signature, signature + 8);

    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
    put_chunk(out, "IHDR", header);

    // Each row behind its filter byte 0 (none).
    const size_t row_bytes = static_cast<size_t>(width) * 3;
    // Each row takes one filter byte plus width * 3 colour bytes; a row of 2 pixels is 7 bytes.
    std::vector<uint8_t> raw((row_bytes + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw[y * (row_bytes + 1)] = 0;
        std::memcpy(&raw[y * (row_bytes + 1) + 1], rgb + y * row_bytes, row_bytes);
    }
    // compressBound is the most compress2 can need; packed_size comes back as the size written,
    // and packed is cut to it.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), level);
    packed.resize(packed_size);
    put_chunk(out, "IDAT", packed);
    put_chunk(out, "IEND", {});
    return out;
}

FileResult write_png(const std::string& path, const uint8_t* rgb, int width, int height,
                     int level) {
    return write_whole_file(path, encode_png(rgb, width, height, level));
}
