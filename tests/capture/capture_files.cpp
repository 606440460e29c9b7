/*
 * Reads back what the capture command writes: PNG frames as raw RGB, WAV files as 16-bit samples,
 * and a folder's PNG files in name order. Each reader checks only the fixed layout it expects and
 * returns an empty result when that check fails.
 */
#include "capture_files.h"

#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

// Reads four bytes at `at` as a big-endian number, the way PNG stores sizes and chunk lengths; the
// caller must make sure all four bytes are there.
uint32_t big32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(
        static_cast<uint8_t>(s[at]) << 24 | static_cast<uint8_t>(s[at + 1]) << 16 |
        static_cast<uint8_t>(s[at + 2]) << 8 | static_cast<uint8_t>(s[at + 3]));
}

}  // namespace

Picture read_picture(const fs::path& path) {
    const std::string file = read_text(path);
    Picture picture;
    // Signature, IHDR (8 + 13 + 4 bytes), then the IDAT chunk.
    if (file.size() < 8 + 25 + 12 || file.compare(12, 4, "IHDR") != 0) return picture;
    const int width = static_cast<int>(big32(file, 16));
    const int height = static_cast<int>(big32(file, 20));
    const size_t idat = 8 + 25;
    const uint32_t packed = big32(file, idat);
    if (file.compare(idat + 4, 4, "IDAT") != 0 || idat + 8 + packed > file.size()) return picture;
    // One filter byte, then the pixels: width 320 gives 961 bytes.
    const size_t row = static_cast<size_t>(width) * 3 + 1;
    std::vector<uint8_t> raw(row * height);
    uLongf size = raw.size();
    // The data must fill `raw` exactly; shorter data counts as failure.
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(file.data() + idat + 8),
                   packed) != Z_OK ||
        size != raw.size())
        return picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y) {
        // Each row must be unfiltered (type 0). Otherwise the result is an empty Picture, and the
        // width and height already set are dropped.
        if (raw[y * row] != 0) return Picture{};
        picture.rgb.insert(picture.rgb.end(), raw.begin() + y * row + 1,
                           raw.begin() + (y + 1) * row);
    }
    return picture;
}

std::vector<int16_t> read_wav(const fs::path& path) {
    const std::string file = read_text(path);
    std::vector<int16_t> samples;
    if (file.size() < 44 || file.compare(0, 4, "RIFF") != 0 || file.compare(36, 4, "data") != 0)
        return samples;
    // Bytes from 44 on are little-endian samples with the channels interleaved as stored; an odd
    // trailing byte is dropped.
    for (size_t at = 44; at + 1 < file.size(); at += 2) {
        samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(file[at]) |
                                               static_cast<uint8_t>(file[at + 1]) << 8));
    }
    return samples;
}

std::vector<fs::path> picture_files(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".png") files.push_back(entry.path());
    }
    // Sorting by path puts zero-padded frame numbers in recording order.
    std::sort(files.begin(), files.end());
    return files;
}
