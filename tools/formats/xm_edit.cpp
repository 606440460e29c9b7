#include "tools/formats/xm_edit.h"

#include "common/byte_order.h"
#include "music/xm_cells.h"
#include "music/xm_format.h"
#include "music/xm_reader.h"

Result<> open_xm_edit(const std::vector<uint8_t>& bytes, XmEdit& module) {
    module = XmEdit{};
    XmSong song;
    TRY(read_xm(bytes.data(), bytes.size(), song));
    // The reader has checked every size below against the file's length, and every pattern's
    // cells.
    module.channels = song.channels;
    module.song_length = song.song_length;
    module.order.assign(song.order.begin(), song.order.begin() + song.song_length);
    uint64_t at = XM_HEADER_SIZE_AT + get_le32(&bytes[XM_HEADER_SIZE_AT]);
    module.head.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    for (int rows : song.pattern_rows) {
        const uint64_t cells_at = at + get_le32(&bytes[at]);
        const uint64_t end = cells_at + get_le16(&bytes[at + XM_PATTERN_PACKED_SIZE_AT]);
        XmPattern pattern(rows, song.channels);
        const bool whole = walk_xm_cells(bytes.data(), cells_at, end, rows, song.channels,
                                         [&](int row, int channel, const XmCellFields& fields) {
                                             XmCell& cell = pattern.at(row, channel);
                                             uint8_t* values[XmCellFields::COUNT] = {
                                                 &cell.note, &cell.instrument, &cell.volume,
                                                 &cell.effect, &cell.param};
                                             for (int k = 0; k < XmCellFields::COUNT; ++k)
                                                 *values[k] = fields.value(bytes.data(), k);
                                         });
        if (!whole) return {FileFault::bad_content, "Invalid pattern data"};
        module.patterns.push_back(std::move(pattern));
        at = end;
    }
    module.tail.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    return {};
}

std::vector<uint8_t> save_xm_edit(const XmEdit& module) {
    std::vector<uint8_t> out = module.head;
    put_le16(&out[XM_CHANNELS_AT], static_cast<uint32_t>(module.channels));
    put_le16(&out[XM_PATTERN_COUNT_AT], static_cast<uint32_t>(module.patterns.size()));
    for (size_t p = 0; p < module.order.size(); ++p) out[XM_ORDER_AT + p] = module.order[p];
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
