// Little-endian fields, the byte order of every file the program reads or its tools write (XM,
// R3D, PCX, WAV, raw sound): read and written a byte at a time, whatever the host's order.
// The callers check the bounds.
#pragma once

#include <cstdint>
#include <vector>

inline uint16_t get_le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t get_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void put_le16(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void put_le32(uint8_t* p, uint32_t value) {
    put_le16(p, value);
    put_le16(p + 2, value >> 16);
}

// Appends the field to `out`.
inline void append_le16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void append_le32(std::vector<uint8_t>& out, uint32_t value) {
    append_le16(out, value);
    append_le16(out, value >> 16);
}
