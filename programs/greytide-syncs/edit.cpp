// write and strip: sync values into and out of a module's pattern cells.
//
// write puts each cue into the first cell of its row (in channel order) whose effect column is
// empty, and the cues that find none into channels appended to the module, so a row's values
// stay in the cue file's order. Positions that share a pattern but get different cues get a
// copy of the pattern each.
#include <algorithm>
#include <map>
#include <string_view>

#include "music/xm_format.h"
#include "music/xm_reader.h"
#include "programs/greytide-syncs/syncs.h"
#include "tools/formats/sync_cues.h"
#include "tools/formats/xm_edit.h"

namespace {

// The most channels a module may have: as many as the music kit's reader and its player take.
constexpr int MAX_CHANNELS = XM_MAX_CHANNELS;
constexpr int MAX_PATTERNS = 256;

std::string cue_where(const SyncCue& cue) {
    return "line " + std::to_string(cue.line) + ": position " + std::to_string(cue.position) +
           " row " + std::to_string(cue.row);
}

bool free_for_sync(const XmCell& cell) {
    return cell.effect == 0 && cell.param == 0;
}

// Every cue of one position, in song order.
using PositionCues = std::vector<SyncCue>;

bool same_values(const PositionCues& a, const PositionCues& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const SyncCue& x, const SyncCue& y) { return x.row == y.row && x.value == y.value; });
}

// Gives every position whose cues differ from those of another position with the same
// pattern a pattern of its own; a failure names a cue.
Result<> separate_patterns(XmEdit& module, const std::vector<PositionCues>& by_position) {
    std::map<int, std::vector<int>> positions_of;  // pattern -> positions that play it
    for (int p = 0; p < module.song_length; ++p) positions_of[module.order[p]].push_back(p);
    for (const auto& [pattern, positions] : positions_of) {
        // Positions with the same cues keep sharing: the first group keeps the pattern.
        std::vector<std::pair<const PositionCues*, int>> groups;  // cues, pattern number
        for (int p : positions) {
            const auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
                return same_values(*g.first, by_position[p]);
            });
            if (group != groups.end()) {
                module.order[p] = static_cast<uint8_t>(group->second);
                continue;
            }
            int number = pattern;
            if (!groups.empty()) {
                if (module.patterns.size() >= MAX_PATTERNS) {
                    const SyncCue& cue = by_position[p].front();
                    return {FileFault::bad_content,
                            cue_where(cue) + ": position " + std::to_string(p) +
                                " shares its pattern with others that have other cues, and the "
                                "module has no room for a copy (256 patterns)"};
                }
                number = static_cast<int>(module.patterns.size());
                module.patterns.push_back(module.patterns[pattern]);
            }
            groups.emplace_back(&by_position[p], number);
            module.order[p] = static_cast<uint8_t>(number);
        }
    }
    return {};
}

// The cues placed into the cells of their positions' patterns; a failure names a cue.
Result<> place_cues(XmEdit& module, const std::vector<SyncCue>& cues) {
    for (const SyncCue& cue : cues) {
        if (cue.position >= module.song_length) {
            return {FileFault::bad_content, cue_where(cue) + ": there is no position " +
                                                std::to_string(cue.position) + " (the song has " +
                                                std::to_string(module.song_length) + ", 0 to " +
                                                std::to_string(module.song_length - 1) + ")"};
        }
        const int pattern = module.order[cue.position];
        const int rows = module.patterns[pattern].rows;
        if (cue.row >= rows) {
            return {FileFault::bad_content, cue_where(cue) + ": row " + std::to_string(cue.row) +
                                                " is past the end of the position (its pattern " +
                                                std::to_string(pattern) + " has " +
                                                counted(rows, "row") + ", 0 to " +
                                                std::to_string(rows - 1) + ")"};
        }
    }
    strip_sync_values(module);

    std::vector<PositionCues> by_position(module.song_length);
    for (const SyncCue& cue : cues_in_song_order(cues)) by_position[cue.position].push_back(cue);
    TRY(separate_patterns(module, by_position));

    // Which channel each cue goes to; channels from module.channels on are appended ones.
    std::vector<std::pair<const SyncCue*, int>> placed;
    int channels = module.channels;
    std::vector<bool> done(module.patterns.size(), false);
    for (int p = 0; p < module.song_length; ++p) {
        const int pattern = module.order[p];
        if (done[pattern]) continue;  // the same cues as a position before
        done[pattern] = true;
        const XmPattern& cells = module.patterns[pattern];
        const PositionCues& list = by_position[p];
        for (size_t k = 0; k < list.size();) {
            const int row = list[k].row;
            int channel = 0;
            int appended = module.channels;
            for (; k < list.size() && list[k].row == row; ++k) {
                while (channel < module.channels && !free_for_sync(cells.at(row, channel)))
                    ++channel;
                const int to = channel < module.channels ? channel++ : appended++;
                if (to >= MAX_CHANNELS) {
                    return {FileFault::bad_content,
                            cue_where(list[k]) +
                                ": no free effect cell in the row, and the module already has " +
                                std::to_string(module.channels) + " of the " +
                                std::to_string(MAX_CHANNELS) + " channels the player takes"};
                }
                channels = std::max(channels, to + 1);
                placed.emplace_back(&list[k], to);
            }
        }
    }
    // Trackers keep an even number of channels.
    if (channels > module.channels && channels % 2 != 0) ++channels;
    if (channels > module.channels) {
        for (XmPattern& pattern : module.patterns) {
            XmPattern wider(pattern.rows, channels);
            for (int r = 0; r < pattern.rows; ++r)
                for (int c = 0; c < pattern.channels; ++c) wider.at(r, c) = pattern.at(r, c);
            pattern = std::move(wider);
        }
        module.channels = channels;
    }
    for (const auto& [cue, channel] : placed) {
        XmCell& cell = module.patterns[module.order[cue->position]].at(cue->row, channel);
        cell.effect = XM_EFFECT_W;
        cell.param = cue->value;
    }
    return {};
}

bool open_module(const std::string& path, XmEdit& module) {
    std::vector<uint8_t> bytes;
    XmSong song;
    if (!read_module(path, bytes, song)) return false;
    const Result<> opened = open_xm_edit(bytes, module);
    if (!opened.ok()) fail(path, opened.text());
    return opened.ok();
}

}  // namespace

int write_command(const std::string& cues_path, const std::string& module_path,
                  const std::string& out_path) {
    std::vector<uint8_t> text;
    if (!read_file(cues_path, text)) return FAILED;
    std::vector<SyncCue> cues;
    const Result<> parsed =
        parse_cues(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), cues);
    if (!parsed.ok()) return fail(cues_path, parsed.text());
    XmEdit module;
    if (!open_module(module_path, module)) return FAILED;
    const Result<> placed = place_cues(module, cues);
    if (!placed.ok()) return fail(cues_path, placed.text());
    return write_file(out_path, save_xm_edit(module)) ? STATUS_DONE : FAILED;
}

int strip_command(const std::string& module_path, const std::string& out_path) {
    XmEdit module;
    if (!open_module(module_path, module)) return FAILED;
    strip_sync_values(module);
    return write_file(out_path, save_xm_edit(module)) ? STATUS_DONE : FAILED;
}
