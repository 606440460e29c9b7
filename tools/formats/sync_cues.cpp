#include "tools/formats/sync_cues.h"

#include <algorithm>
#include <cctype>

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> fields(std::string_view s) {
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at < s.size()) {
        while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
        const size_t from = at;
        while (at < s.size() && !std::isspace(static_cast<unsigned char>(s[at]))) ++at;
        if (at > from) out.push_back(s.substr(from, at - from));
    }
    return out;
}

// A whole decimal number 0..255: digits only, so no sign and no hex; leading zeros allowed.
bool parse_byte(std::string_view text, int& value) {
    if (text.empty()) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = std::min(value * 10 + (c - '0'), 256);  // 256: too large, and no overflow
    }
    return value <= 255;
}

// A field of the file as a message shows it: bytes below 0x20 and 0x7f (a NUL, an escape
// sequence's ESC) as \xNN, and a long field cut after SHOWN_BYTES bytes (at a character's
// start) with "..." after it.
constexpr size_t SHOWN_BYTES = 24;

std::string shown(std::string_view field) {
    std::string_view part = field;
    if (part.size() > SHOWN_BYTES) {
        size_t cut = SHOWN_BYTES;
        while (cut > 0 && (static_cast<unsigned char>(part[cut]) & 0xc0) == 0x80) --cut;
        part = part.substr(0, cut);
    }
    std::string text;
    for (char c : part) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            static const char HEX[] = "0123456789abcdef";
            text += "\\x";
            text += HEX[byte >> 4];
            text += HEX[byte & 15];
        } else {
            text += c;
        }
    }
    if (part.size() < field.size()) text += "...";
    return text;
}

// The next line of `text` and what follows it: a line ends at "\n", "\r\n" or a lone "\r".
std::string_view next_line(std::string_view& text) {
    const size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
        text = {};
    } else {
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
    return line;
}

}  // namespace

Result<> parse_cues(std::string_view text, std::vector<SyncCue>& cues) {
    static const char* const NAMES[3] = {"position", "row", "value"};
    cues.clear();
    // An editor's UTF-8 byte-order mark is no part of the first line.
    constexpr std::string_view BOM = "\xef\xbb\xbf";
    if (text.substr(0, BOM.size()) == BOM) text.remove_prefix(BOM.size());
    int line_number = 0;
    while (!text.empty()) {
        ++line_number;
        std::string_view line = next_line(text);

        std::string_view comment;
        const size_t hash = line.find('#');
        if (hash != std::string_view::npos) {
            comment = trim(line.substr(hash + 1));
            line = line.substr(0, hash);
        }
        const std::vector<std::string_view> f = fields(line);
        if (f.empty()) continue;
        const std::string where = "line " + std::to_string(line_number) + ": ";
        if (f.size() != 3) {
            return {FileFault::bad_content, where + "a cue is position, row and value; found " +
                                                std::to_string(f.size()) +
                                                (f.size() == 1 ? " field" : " fields")};
        }
        int numbers[3];
        for (int k = 0; k < 3; ++k) {
            if (!parse_byte(f[k], numbers[k])) {
                return {FileFault::bad_content, where + "the " + NAMES[k] + " '" + shown(f[k]) +
                                                    "' is not a whole number from 0 to 255"};
            }
        }
        cues.push_back({numbers[0], numbers[1], static_cast<uint8_t>(numbers[2]),
                        std::string(comment), line_number});
    }
    return {};
}

std::vector<SyncCue> cues_in_song_order(std::vector<SyncCue> cues) {
    std::stable_sort(cues.begin(), cues.end(), [](const SyncCue& a, const SyncCue& b) {
        return a.position != b.position ? a.position < b.position : a.row < b.row;
    });
    return cues;
}

std::string format_cue(int position, int row, int value, std::string_view comment) {
    std::string line =
        std::to_string(position) + " " + std::to_string(row) + " " + std::to_string(value);
    if (!comment.empty()) {
        line.append(std::max<size_t>(2, 12 - line.size()), ' ');
        line += "# ";
        line += comment;
    }
    return line;
}
