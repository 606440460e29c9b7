/*
 * Reads option values as plain digits, checks each against its range, and formats arguments for
 * messages. Show times, scene ranges and frame rates each split their text at one separator and
 * pass the parts to parse_whole or parse_seconds. Each parser writes its output only on success,
 * so a refused value leaves the caller's variable as it was. shown_argument uses printable_utf8 to
 * pass well-formed printable multibyte characters through and escape other bytes.
 */
#include "tools/command_line/option_values.h"

#include <cmath>
#include <cstdio>

namespace {

// Empty text fails, so an empty number is refused; only ASCII 0 to 9 pass.
bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Digits with at most one point, at least one digit; to ticks.
bool parse_seconds(std::string_view text, platform::Ticks& ticks) {
    // With no point, find gives npos and the whole text is the whole part: "12" splits as "12" and
    // "", and ".5" as "" and "5".
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Either part may be empty but not both, so "5." and ".5" pass and "." fails.
    if ((!whole.empty() && !all_digits(whole)) || (!fraction.empty() && !all_digits(fraction)) ||
        whole.size() + fraction.size() == 0 || whole.size() > 7) {
        return false;
    }
    const double seconds = std::strtod(std::string(text).c_str(), nullptr);
    if (seconds > MAX_OPTION_SECONDS) return false;
    ticks = std::llround(seconds * platform::TICKS_PER_SECOND);
    return true;
}

// The length of the UTF-8 character at the start of `text` when it is well formed and
// printable (not a C1 control, U+0080 to U+009F); 0 otherwise.
size_t printable_utf8(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    const size_t length = lead >= 0xf0 && lead <= 0xf4 ? 4
                          : lead >= 0xe0               ? 3
                          : lead >= 0xc2               ? 2
                                                       : 0;
    // A character cut off by the end of the text counts as unprintable.
    if (length == 0 || text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
    }
    if (lead == 0xc2 && byte(1) < 0xa0) return 0;
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
    if ((lead == 0xe0 && byte(1) < 0xa0) || (lead == 0xed && byte(1) >= 0xa0) ||
        (lead == 0xf0 && byte(1) < 0x90) || (lead == 0xf4 && byte(1) >= 0x90)) {
        return 0;
    }
    return length;
}

}  // namespace

bool parse_show_time(std::string_view text, platform::Ticks& ticks) {
    const size_t colon = text.find(':');
    // With no colon the text is seconds alone, so "107.5" and "1:47.5" give the same ticks.
    if (colon == std::string_view::npos) return parse_seconds(text, ticks);
    long minutes = 0;
    platform::Ticks seconds = 0;
    if (!parse_whole(text.substr(0, colon), 0, MAX_OPTION_SECONDS / 60, minutes) ||
        !parse_seconds(text.substr(colon + 1), seconds) ||
        seconds >= 60 * platform::TICKS_PER_SECOND) {
        return false;
    }
    const platform::Ticks total = minutes * 60 * platform::TICKS_PER_SECOND + seconds;
    // Each part can be in range and the sum still pass the limit: 16666:59 is 999,960 plus 59
    // seconds, over 1,000,000.
    if (total > MAX_OPTION_SECONDS * platform::TICKS_PER_SECOND) return false;
    ticks = total;
    return true;
}

bool parse_whole(std::string_view text, long low, long high, long& value) {
    // 18 digits stay within long; more are past any range asked for.
    if (!all_digits(text) || text.size() > 18) return false;
    long read = 0;
    for (const char c : text) read = read * 10 + (c - '0');
    // Both bounds are inclusive; parse_scene_range passes first as the low of the second number.
    if (read < low || read > high) return false;
    value = read;
    return true;
}

bool parse_scene_range(std::string_view text, int scene_count, SceneRange& range) {
    const size_t dash = text.find('-');
    long first = 0;
    long last = 0;
    // With no dash, substr(0, npos) is the whole text and last stays equal to first: "3" gives
    // 3-3. "5-3" fails because 3 is below 5, and "0" fails because scenes start at 1.
    if (!parse_whole(text.substr(0, dash), 1, scene_count, first)) return false;
    last = first;
    if (dash != std::string_view::npos &&
        !parse_whole(text.substr(dash + 1), first, scene_count, last)) {
        return false;
    }
    range = {static_cast<int>(first), static_cast<int>(last)};
    return true;
}

bool parse_frame_rate(std::string_view text, FrameRate& rate) {
    const size_t slash = text.find('/');
    long frames = 0;
    // Starting at 1 makes a rate without a slash, such as "60", read as 60/1.
    long seconds = 1;
    // Numbers up to a million keep every product in 64 bits and allow 60000/1001.
    constexpr long LIMIT = 1'000'000;
    if (!parse_whole(text.substr(0, slash), 1, LIMIT, frames)) return false;
    if (slash != std::string_view::npos && !parse_whole(text.substr(slash + 1), 1, LIMIT, seconds))
        return false;
    // Compares by multiplying instead of dividing, so nothing is rounded: for 60000/1001 the
    // bounds are 1001 and 1,001,000.
    if (frames < MIN_FRAME_RATE * seconds || frames > MAX_FRAME_RATE * seconds) return false;
    rate = {frames, seconds};
    return true;
}

std::string shown_argument(std::string_view argument) {
    constexpr size_t SHOWN_BYTES = 60;
    std::string shown = "'";
    size_t at = 0;
    // A multibyte character begun before byte 60 is copied whole, so the shown part may run a few
    // bytes past it.
    while (at < argument.size() && at < SHOWN_BYTES) {
        const auto byte = static_cast<unsigned char>(argument[at]);
        // A byte of 0x80 or more that starts no printable character gets 0 and is escaped below,
        // as are controls and 0x7f.
        const size_t length = byte >= 0x80 ? printable_utf8(argument.substr(at)) : 1;
        if ((byte >= 0x20 && byte < 0x7f) || length > 1) {
            shown.append(argument.substr(at, length));
            at += length;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        shown += escaped;
        ++at;
    }
    shown += "'";
    if (at < argument.size()) {
        // The dots go inside the closing quote and the full length after it: a 100-byte argument
        // ends ...' (100 bytes).
        shown.insert(shown.size() - 1, "...");
        shown += " (" + std::to_string(argument.size()) + " bytes)";
    }
    return shown;
}
