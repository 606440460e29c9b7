#include "music/xm_reader.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "common/byte_order.h"
#include "music/xm_cells.h"
#include "music/xm_format.h"

namespace {

// Song header fields from the size field to the order table: the size, then length, restart,
// channels, patterns, instruments, flags, speed, BPM (2 bytes each).
constexpr uint32_t SONG_FIELDS_SIZE = XM_ORDER_AT - XM_HEADER_SIZE_AT;
static_assert(SONG_FIELDS_SIZE == 4 + 2 * 8);
constexpr uint32_t PATTERN_HEADER_MIN = XM_PATTERN_PACKED_SIZE_AT + 2;        // 9
constexpr uint32_t INSTRUMENT_HEADER_MIN = XM_INSTRUMENT_SAMPLES_AT + 2;      // 29: to the count
constexpr uint32_t INSTRUMENT_SAMPLES_HEADER = XM_SAMPLE_HEADER_SIZE_AT + 4;  // 33: and size
constexpr uint32_t SAMPLE_HEADER_MIN = 40;
constexpr int MAX_SAMPLES = 16;  // samples in one instrument

const char* const TRUNCATED = "Unexpected end of module file";

// Bounds-checked little-endian reads from the file. Offsets are 64-bit so that no sum of
// 32-bit sizes can wrap.
struct FileView {
    const uint8_t* data;
    uint64_t size;

    bool has(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }
    uint32_t u8(uint64_t at) const { return data[at]; }
    uint32_t u16(uint64_t at) const { return get_le16(data + at); }
    uint32_t u32(uint64_t at) const { return get_le32(data + at); }
};

// Walks the packed cells of one pattern (`rows` x `channels`, data at [at, end)). Collects its
// sync values row by row and blanks them, and moves position jumps past the song's end to the
// restart position, in `copy`. Returns false when the cells run past the data.
bool read_pattern_cells(const FileView& f, uint64_t at, uint64_t end, int rows, int channels,
                        int song_length, int restart, XmSong& song, std::vector<uint8_t>& copy) {
    return walk_xm_cells(
        f.data, at, end, rows, channels, [&](int, int channel, const XmCellFields& cell) {
            if (channel == 0) song.row_first.push_back(static_cast<uint32_t>(song.values.size()));
            const uint8_t effect = cell.value(f.data, XmCellFields::EFFECT);
            const uint8_t param = cell.value(f.data, XmCellFields::PARAM);
            if (effect == XM_EFFECT_W) {
                song.values.push_back(param);  // a missing param is W00
                copy[cell.at[XmCellFields::EFFECT]] = 0;
                if (cell.has(XmCellFields::PARAM)) copy[cell.at[XmCellFields::PARAM]] = 0;
            } else if (effect == XM_EFFECT_POSITION_JUMP && cell.has(XmCellFields::PARAM) &&
                       param >= song_length) {
                copy[cell.at[XmCellFields::PARAM]] = static_cast<uint8_t>(restart);
            }
        });
}

std::string version_text(uint32_t version) {
    char text[64];
    std::snprintf(text, sizeof text, "Unsupported XM version %X.%02X", version >> 8,
                  version & 0xFF);
    return text;
}

}  // namespace

SyncValues XmSong::syncs(int pattern, int row) const {
    if (pattern < 0 || pattern >= static_cast<int>(pattern_rows.size())) return {nullptr, 0};
    if (row < 0 || row >= pattern_rows[pattern]) return {nullptr, 0};
    const uint32_t first = row_first[pattern_row0[pattern] + row];
    const uint32_t last = row_first[pattern_row0[pattern] + row + 1];
    return {values.data() + first, static_cast<int>(last - first)};
}

namespace {

// The checks and the collection of read_xm: an empty text, or the fault.
std::string read_song(const uint8_t* data, size_t size, XmSong& song) {
    const FileView f{data, size};
    song = XmSong{};

    if (!f.has(0, XM_ORDER_AT)) {
        if (f.has(0, XM_ID_LENGTH) && std::memcmp(data, XM_ID, XM_ID_LENGTH) == 0) return TRUNCATED;
        return "Not an XM module";
    }
    if (std::memcmp(data, XM_ID, XM_ID_LENGTH) != 0) return "Not an XM module";
    const uint32_t version = f.u16(XM_VERSION_AT);
    if (version != XM_VERSION) return version_text(version);

    const uint32_t header_size = f.u32(XM_HEADER_SIZE_AT);
    const uint32_t song_length = f.u16(XM_SONG_LENGTH_AT);
    const uint32_t restart = f.u16(XM_RESTART_AT);
    const uint32_t channels = f.u16(XM_CHANNELS_AT);
    const uint32_t pattern_count = f.u16(XM_PATTERN_COUNT_AT);
    const uint32_t instrument_count = f.u16(XM_INSTRUMENT_COUNT_AT);
    if (song_length < 1 || song_length > 256) return "Invalid song length";
    if (channels < 1 || channels > XM_MAX_CHANNELS) return "Invalid number of channels";
    if (pattern_count > XM_MAX_PATTERNS) return "Invalid number of patterns";
    if (instrument_count > XM_MAX_INSTRUMENTS) return "Invalid number of instruments";
    if (header_size < SONG_FIELDS_SIZE + song_length) return "Invalid module header";
    if (!f.has(XM_HEADER_SIZE_AT, header_size)) return TRUNCATED;

    song.channels = static_cast<int>(channels);
    song.song_length = static_cast<int>(song_length);
    song.restart = restart < song_length ? static_cast<int>(restart) : 0;
    for (uint32_t i = 0; i < song_length; ++i) {
        song.order[i] = static_cast<uint8_t>(f.u8(XM_ORDER_AT + i));
        if (song.order[i] >= pattern_count) return "Invalid pattern number in the order list";
    }
    song.player_copy.assign(data, data + size);
    song.player_copy[XM_RESTART_AT] = static_cast<uint8_t>(song.restart);
    song.player_copy[XM_RESTART_AT + 1] = 0;

    uint64_t at = XM_HEADER_SIZE_AT + header_size;
    for (uint32_t p = 0; p < pattern_count; ++p) {
        if (!f.has(at, PATTERN_HEADER_MIN)) return TRUNCATED;
        const uint32_t pattern_header = f.u32(at);
        const uint32_t packing = f.u8(at + XM_PATTERN_PACKING_AT);
        const uint32_t rows = f.u16(at + XM_PATTERN_ROWS_AT);
        const uint32_t packed_size = f.u16(at + XM_PATTERN_PACKED_SIZE_AT);
        if (pattern_header < PATTERN_HEADER_MIN || packing != 0) return "Invalid pattern header";
        if (rows < 1 || rows > XM_MAX_ROWS) return "Invalid number of rows in a pattern";
        const uint64_t cells_at = at + pattern_header;
        if (!f.has(cells_at, packed_size)) return TRUNCATED;
        song.pattern_rows.push_back(static_cast<int>(rows));
        song.pattern_row0.push_back(static_cast<uint32_t>(song.row_first.size()));
        if (!read_pattern_cells(f, cells_at, cells_at + packed_size, static_cast<int>(rows),
                                song.channels, song.song_length, song.restart, song,
                                song.player_copy)) {
            return "Invalid pattern data";
        }
        at = cells_at + packed_size;
    }
    song.row_first.push_back(static_cast<uint32_t>(song.values.size()));

    for (uint32_t i = 0; i < instrument_count; ++i) {
        if (!f.has(at, INSTRUMENT_HEADER_MIN)) return TRUNCATED;
        const uint32_t instrument_header = f.u32(at);
        const uint32_t sample_count = f.u16(at + XM_INSTRUMENT_SAMPLES_AT);
        if (instrument_header < INSTRUMENT_HEADER_MIN || sample_count > MAX_SAMPLES) {
            return "Invalid instrument header";
        }
        if (!f.has(at, instrument_header)) return TRUNCATED;
        if (sample_count == 0) {
            at += instrument_header;
            continue;
        }
        if (instrument_header < INSTRUMENT_SAMPLES_HEADER) return "Invalid instrument header";
        const uint32_t sample_header = f.u32(at + XM_SAMPLE_HEADER_SIZE_AT);
        if (sample_header < SAMPLE_HEADER_MIN) return "Invalid sample header";
        at += instrument_header;
        uint64_t sample_bytes = 0;
        for (uint32_t s = 0; s < sample_count; ++s) {
            if (!f.has(at, sample_header)) return TRUNCATED;
            sample_bytes += f.u32(at);
            at += sample_header;
        }
        if (!f.has(at, sample_bytes)) return TRUNCATED;
        at += sample_bytes;
    }
    return {};
}

}  // namespace

FileResult read_xm(const uint8_t* data, size_t size, XmSong& song) {
    std::string fault = read_song(data, size, song);
    if (fault.empty()) return {};
    return {FileFault::bad_content, std::move(fault)};
}
