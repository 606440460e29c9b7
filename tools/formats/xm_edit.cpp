#include "tools/formats/xm_edit.h"

#include "music/xm_format.h"
#include "music/xm_reader.h"

namespace {

constexpr size_t SONG_HEADER_AT = 60;  // the song header's size field
constexpr size_t CHANNELS_AT = 68;     // u16
constexpr size_t PATTERNS_AT = 70;     // u16
constexpr size_t ORDER_AT = 80;        // the order table, one byte a position

uint32_t u16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return u16(b, at) | u16(b, at + 2) << 16;
}
void put_u16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Unpacks `rows` x `channels` cells from [at, end). False when the cells run past `end`.
bool unpack_cells(const std::vector<uint8_t>& b, size_t at, size_t end, XmPattern& pattern) {
    if (at == end) return true;  // packed size 0: every cell empty
    for (XmCell& cell : pattern.cells) {
        if (at >= end) return false;
        uint8_t mask = XM_CELL_HAS_NOTE | XM_CELL_HAS_INSTRUMENT | XM_CELL_HAS_VOLUME |
                       XM_CELL_HAS_EFFECT | XM_CELL_HAS_PARAM;
        if (b[at] & XM_CELL_PACKED) mask = b[at++];
        uint8_t* fields[5] = {&cell.note, &cell.instrument, &cell.volume, &cell.effect,
                              &cell.param};
        for (int k = 0; k < 5; ++k) {
            if (!(mask & (1 << k))) continue;
            if (at >= end) return false;
            *fields[k] = b[at++];
        }
    }
    return true;
}

}  // namespace

std::string open_xm_edit(const std::vector<uint8_t>& bytes, XmEdit& module) {
    module = XmEdit{};
    XmSong song;
    const std::string fault = read_xm(bytes.data(), bytes.size(), song).text();
    if (!fault.empty()) return fault;
    // The reader has checked every size below against the file's length.
    module.channels = song.channels;
    module.song_length = song.song_length;
    module.order.assign(song.order.begin(), song.order.begin() + song.song_length);
    size_t at = SONG_HEADER_AT + u32(bytes, SONG_HEADER_AT);
    module.head.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    for (int rows : song.pattern_rows) {
        const size_t cells_at = at + u32(bytes, at);
        const size_t end = cells_at + u16(bytes, at + 7);
        XmPattern pattern(rows, song.channels);
        if (!unpack_cells(bytes, cells_at, end, pattern)) return "Invalid pattern data";
        module.patterns.push_back(std::move(pattern));
        at = end;
    }
    module.tail.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    return {};
}

std::vector<uint8_t> save_xm_edit(const XmEdit& module) {
    std::vector<uint8_t> out = module.head;
    put_u16(out, CHANNELS_AT, static_cast<uint32_t>(module.channels));
    put_u16(out, PATTERNS_AT, static_cast<uint32_t>(module.patterns.size()));
    for (size_t p = 0; p < module.order.size(); ++p) out[ORDER_AT + p] = module.order[p];
    for (const XmPattern& pattern : module.patterns) write_xm_pattern(out, pattern);
    out.insert(out.end(), module.tail.begin(), module.tail.end());
    return out;
}

int strip_sync_values(XmEdit& module) {
    int cleared = 0;
    for (XmPattern& pattern : module.patterns) {
        for (XmCell& cell : pattern.cells) {
            if (cell.effect != XM_EFFECT_W) continue;
            cell.effect = 0;
            cell.param = 0;
            ++cleared;
        }
    }
    return cleared;
}
