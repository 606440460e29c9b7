#include "tools/formats/xm_writer.h"

#include <algorithm>

#include "common/byte_order.h"
#include "tools/formats/file_writer.h"

namespace {

// The song header counts its own size field, the fixed fields and the 256-entry order table.
constexpr uint32_t SONG_HEADER_SIZE = 4 + 2 * 8 + 256;
constexpr uint32_t PATTERN_HEADER_SIZE = 9;
// Instrument header with its sample fields (key map, envelopes, vibrato, fade-out, reserved).
constexpr uint32_t INSTRUMENT_HEADER_SIZE = 263;
// Instrument header of an instrument without samples: size, name, type, sample count.
constexpr uint32_t EMPTY_INSTRUMENT_HEADER_SIZE = 29;
constexpr uint32_t SAMPLE_HEADER_SIZE = 40;

constexpr uint8_t SAMPLE_16BIT = 0x10;  // sample type bit 4; bits 0-1 are the loop type

struct Bytes {
    std::vector<uint8_t> out;

    void u8(uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) { append_le16(out, v); }
    void u32(uint32_t v) { append_le32(out, v); }
    void zeros(size_t n) { out.insert(out.end(), n, 0); }
    // A fixed-size text field: cut to `size`, padded with NULs.
    void text(const std::string& s, size_t size) {
        const size_t n = std::min(s.size(), size);
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
        zeros(size - n);
    }
    void put_u16_at(size_t at, uint32_t v) { put_le16(&out[at], v); }
};

}  // namespace

// A pattern is its 9-byte header (header size, packing type 0, rows, packed size), then every
// cell packed: a mask byte and the fields that are not zero.
void write_xm_pattern(std::vector<uint8_t>& out, const XmPattern& pattern) {
    Bytes b{std::move(out)};
    b.u32(PATTERN_HEADER_SIZE);
    b.u8(0);  // packing type: always 0
    b.u16(static_cast<uint32_t>(pattern.rows));
    const size_t size_at = b.out.size();
    b.u16(0);  // packed size, filled in below
    const size_t data_at = b.out.size();
    for (const XmCell& c : pattern.cells) {
        const uint8_t mask =
            (c.note ? XM_CELL_HAS_NOTE : 0) | (c.instrument ? XM_CELL_HAS_INSTRUMENT : 0) |
            (c.volume ? XM_CELL_HAS_VOLUME : 0) | (c.effect ? XM_CELL_HAS_EFFECT : 0) |
            (c.param ? XM_CELL_HAS_PARAM : 0);
        b.u8(XM_CELL_PACKED | mask);
        if (mask & XM_CELL_HAS_NOTE) b.u8(c.note);
        if (mask & XM_CELL_HAS_INSTRUMENT) b.u8(c.instrument);
        if (mask & XM_CELL_HAS_VOLUME) b.u8(c.volume);
        if (mask & XM_CELL_HAS_EFFECT) b.u8(c.effect);
        if (mask & XM_CELL_HAS_PARAM) b.u8(c.param);
    }
    b.put_u16_at(size_at, static_cast<uint32_t>(b.out.size() - data_at));
    out = std::move(b.out);
}

namespace {

void write_instrument(Bytes& b, const XmInstrument& in) {
    if (in.data.empty()) {
        b.u32(EMPTY_INSTRUMENT_HEADER_SIZE);
        b.text(in.name, 22);
        b.u8(0);   // type
        b.u16(0);  // no samples
        return;
    }
    const uint32_t bytes_per_point = in.sixteen_bit ? 2 : 1;
    b.u32(INSTRUMENT_HEADER_SIZE);
    b.text(in.name, 22);
    b.u8(0);  // type
    b.u16(1);
    b.u32(SAMPLE_HEADER_SIZE);
    b.zeros(96);       // key map: every note plays sample 0
    b.zeros(48 + 48);  // volume and panning envelope points
    b.zeros(8);        // point counts, sustain and loop points of both envelopes
    b.u8(0);           // volume envelope off
    b.u8(0);           // panning envelope off
    b.zeros(4);        // vibrato type, sweep, depth, rate
    b.u16(in.fadeout);
    b.zeros(22);  // reserved

    // Sample header: lengths in bytes.
    b.u32(static_cast<uint32_t>(in.data.size()) * bytes_per_point);
    b.u32(in.loop_start * bytes_per_point);
    b.u32(in.loop_length * bytes_per_point);
    b.u8(in.volume);
    b.u8(static_cast<uint8_t>(in.finetune));
    b.u8(static_cast<uint8_t>(in.loop) | (in.sixteen_bit ? SAMPLE_16BIT : 0));
    b.u8(in.panning);
    b.u8(static_cast<uint8_t>(in.relative_note));
    b.u8(0);  // reserved
    b.text(in.name, 22);

    // Sample data: each point stored as the difference from the one before (wrapping).
    int16_t previous = 0;
    for (int16_t point : in.data) {
        const uint16_t delta = static_cast<uint16_t>(point - previous);
        if (in.sixteen_bit) {
            b.u16(delta);
        } else {
            b.u8(delta & 0xFF);
        }
        previous = point;
    }
}

}  // namespace

std::vector<uint8_t> write_xm(const XmModule& module) {
    Bytes b;
    b.text(XM_ID, XM_ID_LENGTH);
    b.text(module.name, 20);
    b.u8(0x1A);
    b.text(module.tracker, 20);
    b.u16(XM_VERSION);

    b.u32(SONG_HEADER_SIZE);
    b.u16(static_cast<uint32_t>(module.order.size()));
    b.u16(static_cast<uint32_t>(module.restart));
    b.u16(static_cast<uint32_t>(module.channels));
    b.u16(static_cast<uint32_t>(module.patterns.size()));
    b.u16(static_cast<uint32_t>(module.instruments.size()));
    b.u16(module.linear_frequencies ? 1 : 0);
    b.u16(static_cast<uint32_t>(module.speed));
    b.u16(static_cast<uint32_t>(module.bpm));
    for (size_t i = 0; i < 256; ++i) b.u8(i < module.order.size() ? module.order[i] : 0);

    for (const XmPattern& p : module.patterns) write_xm_pattern(b.out, p);
    for (const XmInstrument& in : module.instruments) write_instrument(b, in);
    return b.out;
}

FileResult write_xm_file(const XmModule& module, const std::string& path) {
    return write_whole_file(path, write_xm(module));
}
