/*
 * Turns a played song and the show's followed scenes into a SyncChart (make_sync_chart), then lays
 * it out with a single routine, draw_chart, on either of two Painter back ends. RasterPainter
 * fills an RGB buffer that chart_png encodes; SvgPainter appends SVG elements that chart_svg
 * closes. The chart is a header followed by strips of CHART_STRIP_SECONDS; strip_of, x_of and
 * each_piece map a time to a strip and an x in it, and split spans that cross strips. value_kind
 * sorts values into the kinds whose colours and legend names come from KIND_STYLES.
 */
#include "tools/sync_plan/sync_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "common/sync_commands.h"
#include "music/xm_player.h"
#include "tools/command_line/option_values.h"
#include "tools/formats/glyphs.h"
#include "tools/formats/png_writer.h"

namespace {

struct Colour {
    uint8_t r, g, b;
};

// What kind of command a value is, for its colour and the legend.
enum class Kind { key_check, flash, distance, turn, draw_mode, text_page, window };

// sync_flashes is asked first, so any value it accepts is a flash even if the switch below names
// it; after that come the fixed commands, then the text range, and everything left over is
// key_check.
Kind value_kind(uint8_t value) {
    if (sync_flashes(value)) return Kind::flash;
    switch (value) {
        case SYNC_FARTHER:
        case SYNC_DISTANCE_700:
        case SYNC_NEARER:
        case SYNC_DISTANCE_3700:
        case SYNC_DISTANCE_102:
        case SYNC_DISTANCE_102_TOO:
            return Kind::distance;
        case SYNC_SPIN_UP_2:
        case SYNC_SPIN_UP_1:
        case SYNC_SPIN_DOWN_1:
            return Kind::turn;
        case SYNC_OUTLINES_ONLY:
        case SYNC_FACES_ONLY:
        case SYNC_OUTLINES_AND_FACES:
            return Kind::draw_mode;
        case SYNC_NEXT_WINDOW:
            return Kind::window;
        default:
            break;
    }
    if (value >= SYNC_FIRST_TEXT && value <= SYNC_LAST_TEXT) return Kind::text_page;
    return Kind::key_check;
}

struct KindStyle {
    Kind kind;
    const char* name;
    Colour colour;
};
// The order here is the legend's left-to-right order; kind_colour searches it linearly.
constexpr KindStyle KIND_STYLES[] = {
    {Kind::flash, "flash, greeting", {250, 220, 60}},
    {Kind::distance, "viewer distance", {90, 160, 255}},
    {Kind::turn, "tunnel turn", {110, 220, 110}},
    {Kind::draw_mode, "draw mode", {205, 130, 255}},
    {Kind::text_page, "text page", {255, 150, 60}},
    {Kind::window, "window picture", {60, 220, 220}},
    {Kind::key_check, "key check (0)", {130, 130, 130}},
};

Colour kind_colour(Kind kind) {
    for (const KindStyle& style : KIND_STYLES)
        if (style.kind == kind) return style.colour;
    // Only reached for a kind that has no entry in KIND_STYLES.
    return {255, 255, 255};
}

constexpr Colour BACKGROUND{22, 22, 26};
constexpr Colour INK{225, 225, 225};
constexpr Colour LOUDNESS{80, 96, 130};
constexpr Colour WAIT_OK{200, 120, 40};
constexpr Colour WAIT_LONG{240, 50, 50};
// Scenes take these by index parity (s % 2), so neighbouring scenes differ.
constexpr Colour SCENE_COLOURS[2] = {{58, 74, 104}, {86, 62, 96}};

// Draws rectangles, lines and bitmap-font text; the two pictures are two painters.
class Painter {
  public:
    virtual ~Painter() = default;
    virtual void rect(int x, int y, int w, int h, Colour c) = 0;
    virtual void line(int x0, int y0, int x1, int y1, Colour c) = 0;
    // Horizontal text from its top-left corner, or vertical text (read upwards) from its
    // bottom-left corner, in GLYPH_HEIGHT x GLYPH_WIDTH blocks of `scale` pixels.
    virtual void text(int x, int y, const std::string& text, int scale, Colour c,
                      bool vertical) = 0;
};

// n glyphs span n advances less one block, so the gap after the last glyph is not counted; empty
// text is 0 wide.
int text_length(const std::string& text, int scale) {
    return text.empty() ? 0 : (static_cast<int>(text.size()) * GLYPH_ADVANCE - 1) * scale;
}

// ASCII letters only; text is drawn in capitals by both painters.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

class RasterPainter : public Painter {
  public:
    // A row-major RGB buffer, 3 bytes per pixel, filled with the background first.
    RasterPainter(int width, int height)
        : width_(width), height_(height), rgb_(static_cast<size_t>(width) * height * 3) {
        rect(0, 0, width, height, BACKGROUND);
    }
    const std::vector<uint8_t>& rgb() const { return rgb_; }

    // Clipped to the picture; a zero or negative width or height draws nothing.
    void rect(int x, int y, int w, int h, Colour c) override {
        for (int py = std::max(y, 0); py < std::min(y + h, height_); ++py)
            for (int px = std::max(x, 0); px < std::min(x + w, width_); ++px) set(px, py, c);
    }
    // Only the part within the picture is stepped along: a pixel a step, so a line's cost is
    // its length in the picture, however far outside it reaches.
    void line(int x0, int y0, int x1, int y1, Colour c) override {
        // The longer axis sets the step count, so consecutive steps move at most one pixel on each
        // axis and leave no gaps.
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        if (steps == 0) {
            set(x0, y0, c);
            return;
        }
        // The steps k at which both coordinates lie within [-1, size]: one range per axis.
        int first = 0, last = steps;
        const auto keep_within = [&](int from, int to, int size) {
            if (from == to) {
                // A fixed coordinate outside the picture empties the range (last = -1), so the
                // loop draws nothing.
                if (from < 0 || from >= size) last = -1;
                return;
            }
            // from + k / steps * (to - from) in [-1, size], k rounded outwards.
            const double a = (-1.0 - from) * steps / (to - from);
            // Example: from = -10, to = 10, size = 5, steps = 20 gives a = 9 and b = 15, so k runs
            // 9..15, where the coordinate goes from -1 to 5; pixels just outside are dropped by
            // set.
            const double b = (static_cast<double>(size) - from) * steps / (to - from);
            first = std::max(first, static_cast<int>(std::floor(std::min(a, b))));
            last = std::min(last, static_cast<int>(std::ceil(std::max(a, b))));
        };
        keep_within(x0, x1, width_);
        keep_within(y0, y1, height_);
        // first never goes below 0 and last never exceeds steps, so k stays on the segment.
        for (int k = first; k <= last; ++k) {
            const double t = static_cast<double>(k) / steps;
            set(static_cast<int>(std::lround(x0 + t * (x1 - x0))),
                static_cast<int>(std::lround(y0 + t * (y1 - y0))), c);
        }
    }
    // A character without a glyph is skipped but keeps its advance, since `along` uses its index.
    // Vertical text maps glyph rows to x and glyph columns upwards from y, so it reads bottom to
    // top.
    void text(int x, int y, const std::string& text, int scale, Colour c, bool vertical) override {
        const std::string capitals = upper(text);
        for (size_t k = 0; k < capitals.size(); ++k) {
            const char* const* rows = glyph_rows(capitals[k]);
            if (rows == nullptr) continue;
            const int along = static_cast<int>(k) * GLYPH_ADVANCE * scale;
            for (int row = 0; row < GLYPH_HEIGHT; ++row) {
                for (int col = 0; col < GLYPH_WIDTH; ++col) {
                    if (rows[row][col] != '#') continue;
                    if (vertical) {
                        rect(x + row * scale, y - along - (col + 1) * scale, scale, scale, c);
                    } else {
                        rect(x + along + col * scale, y + row * scale, scale, scale, c);
                    }
                }
            }
        }
    }

  private:
    // Silently drops any pixel outside the picture; every drawing call relies on this for
    // clipping.
    void set(int x, int y, Colour c) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        uint8_t* p = &rgb_[(static_cast<size_t>(y) * width_ + x) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    int width_, height_;
    std::vector<uint8_t> rgb_;
};

class SvgPainter : public Painter {
  public:
    // The header holds only four integers, well within 300 bytes.
    SvgPainter(int width, int height) {
        char head[300];
        std::snprintf(head, sizeof head,
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                      "viewBox=\"0 0 %d %d\" font-family=\"monospace\">\n",
                      width, height, width, height);
        svg_ = head;
        rect(0, 0, width, height, BACKGROUND);
    }
    std::string finish() { return svg_ + "</svg>\n"; }

    void rect(int x, int y, int w, int h, Colour c) override {
        char item[160];
        std::snprintf(item, sizeof item,
                      "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", x, y, w,
                      h, hex(c).c_str());
        svg_ += item;
    }
    // Each x gets a half pixel, so a one-pixel vertical stroke covers one pixel column.
    void line(int x0, int y0, int x1, int y1, Colour c) override {
        char item[160];
        std::snprintf(item, sizeof item,
                      "<line x1=\"%d.5\" y1=\"%d\" x2=\"%d.5\" y2=\"%d\" stroke=\"%s\"/>\n", x0, y0,
                      x1, y1, hex(c).c_str());
        svg_ += item;
    }
    // The font's cell is GLYPH_ADVANCE x GLYPH_HEIGHT blocks; a monospace face of the same
    // height fills about the same room.
    void text(int x, int y, const std::string& text, int scale, Colour c, bool vertical) override {
        std::string escaped;
        for (const char ch : upper(text)) {
            if (ch == '<')
                escaped += "&lt;";
            else if (ch == '>')
                escaped += "&gt;";
            else if (ch == '&')
                escaped += "&amp;";
            else
                escaped += ch;
        }
        // The font size is 4/3 of the glyph height, so the capitals come out about one glyph tall.
        const int size = GLYPH_HEIGHT * scale * 4 / 3;
        const int base = GLYPH_HEIGHT * scale;
        char item[200];
        if (vertical) {
            std::snprintf(item, sizeof item,
                          "<text x=\"%d\" y=\"%d\" font-size=\"%d\" fill=\"%s\" "
                          "transform=\"rotate(-90 %d %d)\">",
                          x + base, y, size, hex(c).c_str(), x + base, y);
        } else {
            std::snprintf(item, sizeof item,
                          "<text x=\"%d\" y=\"%d\" font-size=\"%d\" fill=\"%s\">", x, y + base,
                          size, hex(c).c_str());
        }
        svg_ += item + escaped + "</text>\n";
    }

  private:
    // "#rrggbb" plus its terminator just fits the 8 bytes.
    static std::string hex(Colour c) {
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
        return text;
    }
    std::string svg_;
};

// The layout: a header with the title and the legend, then one strip for every
// CHART_STRIP_SECONDS, each with its bands from top to bottom.
constexpr int LEFT = 120;  // band names
constexpr int RIGHT = 16;
constexpr int PLOT_WIDTH = CHART_WIDTH - LEFT - RIGHT;
constexpr int HEADER = 96;
constexpr int AXIS_Y = 0, AXIS_H = 16;
constexpr int SCENE_Y = 20, SCENE_H = 26;
constexpr int SONG_Y = 50, SONG_H = 22;
// The label band runs down to 252 and the mark area starts at 256, so vertical labels stand just
// above the marks.
constexpr int LABEL_Y = 76, LABEL_H = 176;  // vertical labels stand on the mark area
constexpr int MARK_Y = 256, MARK_H = 84;    // the loudness, crossed by the marks
constexpr int WAIT_Y = 350, WAIT_H = 14;
// This leaves room below the wait band (350 + 14) for the wait lengths drawn under it.
constexpr int STRIP_H = 396;
constexpr int LABEL_SCALE = 2;
// The x step between neighbouring vertical labels: one scaled glyph height plus a 3-pixel gap.
constexpr int LABEL_PITCH = GLYPH_HEIGHT * LABEL_SCALE + 3;  // between vertical labels

// There is at least one strip even for a zero length; 61 s gives ceil(2.03) = 3 strips.
int strip_count(const SyncChart& chart) {
    return std::max(1, static_cast<int>(std::ceil(chart.length / CHART_STRIP_SECONDS)));
}

int chart_height(const SyncChart& chart) {
    return HEADER + strip_count(chart) * STRIP_H;
}

// The strip that holds `seconds` (the end of the last strip belongs to it) and x in it.
int strip_of(const SyncChart& chart, double seconds) {
    // Example: length 60 s makes 2 strips; 60 s gives 60 / 30 = 2, which is clamped to 1, so the
    // chart's end lands at the right edge of the last strip. Later times also clamp to the last
    // strip.
    return std::min(static_cast<int>(seconds / CHART_STRIP_SECONDS), strip_count(chart) - 1);
}
// PLOT_WIDTH is 1600 - 120 - 16 = 1464; 45 s in strip 1 maps to 120 + (45 - 30) × 1464 / 30 = 852.
int x_of(double seconds, int strip) {
    return LEFT + static_cast<int>(std::lround((seconds - strip * CHART_STRIP_SECONDS) *
                                               PLOT_WIDTH / CHART_STRIP_SECONDS));
}
int strip_top(int strip) {
    return HEADER + strip * STRIP_H;
}

// Calls draw(strip, x0, x1) for each strip piece of the span [from, to).
template <typename Draw>
void each_piece(const SyncChart& chart, double from, double to, Draw draw) {
    // Example: 25 s to 40 s is drawn as strip 0 from x_of(25) to the plot's right edge, then strip
    // 1 from LEFT to x_of(40); it stops after the strip that holds `to`, or at the last strip.
    for (int strip = strip_of(chart, from); strip < strip_count(chart); ++strip) {
        const double strip_end = (strip + 1) * CHART_STRIP_SECONDS;
        draw(strip, x_of(std::max(from, strip * CHART_STRIP_SECONDS), strip),
             x_of(std::min(to, strip_end), strip));
        if (to <= strip_end) break;
    }
}

// Drawing order sets what covers what: the mark-area ground, then loudness bars, scenes with their
// boundary lines, song ticks, key waits, and the marks last, on top of everything.
void draw_chart(const SyncChart& chart, Painter& p) {
    p.text(LEFT, 12, chart.title, 3, INK, false);
    int lx = LEFT;
    for (const KindStyle& style : KIND_STYLES) {
        p.rect(lx, 52, 14, 14, style.colour);
        p.text(lx + 20, 52, style.name, 2, INK, false);
        // Each legend entry advances by its 14-pixel swatch and gap (20), its name's width and 28
        // pixels of spacing.
        lx += 20 + text_length(style.name, 2) + 28;
    }
    p.rect(LEFT, 74, 30, 12, WAIT_LONG);
    p.text(LEFT + 36, 74, "longest key waits (red: over 0.5 s)", 2, INK, false);

    for (int strip = 0; strip < strip_count(chart); ++strip) {
        const int top = strip_top(strip);
        p.text(8, top + SCENE_Y + 6, "scenes", 2, INK, false);
        p.text(8, top + SONG_Y + 4, "song", 2, INK, false);
        p.text(8, top + LABEL_Y + LABEL_H - 20, "syncs", 2, INK, false);
        p.text(8, top + MARK_Y + MARK_H - 20, "loudness", 2, INK, false);
        p.text(8, top + WAIT_Y, "key wait", 2, INK, false);
        p.rect(LEFT, top + MARK_Y, PLOT_WIDTH, MARK_H, {30, 30, 36});
        // Each strip gets 31 ticks, both ends included; every fifth second gets a taller tick and
        // a time label.
        for (int second = 0; second <= static_cast<int>(CHART_STRIP_SECONDS); ++second) {
            const double at = strip * CHART_STRIP_SECONDS + second;
            const int x = x_of(at, strip);
            const bool labelled = second % 5 == 0;
            p.line(x, top + AXIS_Y + (labelled ? 10 : 13), x, top + AXIS_Y + AXIS_H, INK);
            if (labelled && at <= chart.length + CHART_STRIP_SECONDS) {
                const std::string time = clock_minutes(at);
                p.text(x + 3, top + AXIS_Y, time, 1, INK, false);
            }
        }
    }
    // Loudness: a bar from the bottom of the mark area for every step.
    const double step_seconds = static_cast<double>(LOUDNESS_FRAMES) / MUSIC_RATE;
    float loudest = 0;
    for (const float l : chart.loudness) loudest = std::max(loudest, l);
    // Heights are scaled to the loudest step, which reaches MARK_H - 4. When loudest is 0 (no
    // steps, or silence), nothing is drawn, which also avoids dividing by zero. A step is drawn
    // whole in the strip where it starts, at least one pixel wide.
    for (size_t k = 0; k < chart.loudness.size() && loudest > 0; ++k) {
        const double at = static_cast<double>(k) * step_seconds;
        const int strip = strip_of(chart, at);
        const int x0 = x_of(at, strip), x1 = x_of(at + step_seconds, strip);
        const int h = static_cast<int>(std::lround(chart.loudness[k] / loudest * (MARK_H - 4)));
        p.rect(x0, strip_top(strip) + MARK_Y + MARK_H - h, std::max(1, x1 - x0), h, LOUDNESS);
    }
    // Scenes.
    for (size_t s = 0; s < chart.scenes.size(); ++s) {
        const SceneSpan& span = chart.scenes[s];
        // A scene that never ends runs to the chart's length.
        const double to = span.ends ? span.end : chart.length;
        const std::string name =
            std::to_string(s + 1) + " " + span.scene + (span.ends ? "" : " (never ends)");
        each_piece(chart, span.start, to, [&](int strip, int x0, int x1) {
            const int top = strip_top(strip);
            p.rect(x0, top + SCENE_Y, std::max(1, x1 - x0), SCENE_H, SCENE_COLOURS[s % 2]);
            // Each piece's left edge gets a line from the scene band down through the mark area,
            // including a continuation piece at the start of a strip.
            p.line(x0, top + SCENE_Y, x0, top + MARK_Y + MARK_H, {160, 160, 170});
            // The full name is shown only if it fits within the piece, leaving 4 pixels on each
            // side; otherwise only the scene's number.
            const std::string shown =
                text_length(name, 2) <= x1 - x0 - 8 ? name : std::to_string(s + 1);
            p.text(x0 + 4, top + SCENE_Y + 6, shown, 2, INK, false);
        });
    }
    // Song positions and beats.
    for (const RowStart& beat : chart.beats) {
        // Beats are short ticks at the foot of the song band; position starts below get
        // full-height lines and a label.
        const int strip = strip_of(chart, beat.seconds);
        const int x = x_of(beat.seconds, strip);
        p.line(x, strip_top(strip) + SONG_Y + SONG_H - 5, x, strip_top(strip) + SONG_Y + SONG_H,
               {150, 150, 150});
    }
    for (const RowStart& start : chart.positions) {
        const int strip = strip_of(chart, start.seconds);
        const int x = x_of(start.seconds, strip), top = strip_top(strip);
        p.line(x, top + SONG_Y, x, top + SONG_Y + SONG_H, INK);
        p.text(x + 3, top + SONG_Y + 2,
               "P" + std::to_string(start.position) + " pat " + std::to_string(start.pattern), 1,
               INK, false);
    }
    // Key waits.
    for (const KeyWait& wait : chart.longest_waits) {
        // Waits longer than KEY_GOAL_SECONDS are red; the others are orange.
        const Colour c = wait.length() > KEY_GOAL_SECONDS ? WAIT_LONG : WAIT_OK;
        char text[32];
        std::snprintf(text, sizeof text, "%.2f s", wait.length());
        each_piece(chart, wait.from, wait.to, [&](int strip, int x0, int x1) {
            p.rect(x0, strip_top(strip) + WAIT_Y, std::max(1, x1 - x0), WAIT_H, c);
        });
        // The length stands under the bar where it starts.
        const int strip = strip_of(chart, wait.from);
        p.text(x_of(wait.from, strip), strip_top(strip) + WAIT_Y + WAIT_H + 3, text, 1, INK, false);
    }
    // Marks: a moment of key checks only as a tick under the loudness, every other as a line
    // across it with one label a value standing above; labels that would touch move right,
    // tied to their line. A label that no longer fits in its strip is left out, and each strip
    // says how many it left out.
    std::vector<int> left_out(static_cast<size_t>(strip_count(chart)), 0);
    // last_label_x starts each strip far to the left, so the strip's first label is never pushed.
    int last_label_x = -1000, last_strip = -1;
    for (const ChartMark& mark : chart.marks) {
        const int strip = strip_of(chart, mark.seconds);
        const int x = x_of(mark.seconds, strip), top = strip_top(strip);
        if (strip != last_strip) last_label_x = -1000;
        last_strip = strip;
        // An empty labels list means every value at this moment is a key check (make_sync_chart
        // leaves their labels out).
        if (mark.labels.empty()) {
            p.line(x, top + MARK_Y + MARK_H + 1, x, top + MARK_Y + MARK_H + 6,
                   kind_colour(Kind::key_check));
            continue;
        }
        // The line takes the colour of the first value that is not a key check.
        Kind kind = Kind::key_check;
        for (const uint8_t v : mark.values) {
            if (value_kind(v) != Kind::key_check) {
                kind = value_kind(v);
                break;
            }
        }
        p.line(x, top + MARK_Y, x, top + MARK_Y + MARK_H - 1, kind_colour(kind));
        const int bottom = top + LABEL_Y + LABEL_H - 8;
        for (const uint8_t v : mark.values) {
            if (value_kind(v) == Kind::key_check) continue;
            const Colour c = kind_colour(value_kind(v));
            // With h = GLYPH_HEIGHT × LABEL_SCALE, a label is centred on its line at x - h/2. If
            // the previous label sits at 500 - h/2 and this line is at 505, the label moves to 500
            // - h/2 + LABEL_PITCH = 503 + h/2.
            const int label_x =
                std::max(x - GLYPH_HEIGHT * LABEL_SCALE / 2, last_label_x + LABEL_PITCH);
            // A label past the plot's right edge is only counted, and last_label_x keeps the last
            // label actually drawn.
            if (label_x + GLYPH_HEIGHT * LABEL_SCALE > LEFT + PLOT_WIDTH) {
                ++left_out[static_cast<size_t>(strip)];
                continue;
            }
            last_label_x = label_x;
            p.text(label_x, bottom, sync_value_label(v), LABEL_SCALE, c, true);
            // A leader runs from the middle of the label's foot to the top of the mark area at the
            // mark's x, tying a pushed label to its line.
            p.line(label_x + GLYPH_HEIGHT * LABEL_SCALE / 2, bottom + 2, x, top + MARK_Y - 1, c);
        }
    }
    for (size_t strip = 0; strip < left_out.size(); ++strip) {
        if (left_out[strip] == 0) continue;
        // The count stands in the band-name column, under "syncs".
        p.text(8, strip_top(static_cast<int>(strip)) + LABEL_Y + LABEL_H - 4,
               std::to_string(left_out[strip]) + " not shown", 1, INK, false);
    }
}

}  // namespace

std::string sync_value_label(uint8_t value) {
    // The switch is tried first, so a named command wins over the ranges below.
    switch (value) {
        case SYNC_FLASH:
            return "flash";
        case SYNC_FARTHER:
            return "farther";
        case SYNC_DISTANCE_700:
            return "distance 700";
        case SYNC_NEARER:
            return "nearer";
        case SYNC_DISTANCE_3700:
            return "distance 3700";
        case SYNC_SPIN_UP_2:
            return "turn +2";
        case SYNC_SPIN_UP_1:
            return "turn +1";
        case SYNC_SPIN_DOWN_1:
            return "turn -1";
        case SYNC_DISTANCE_102:
        case SYNC_DISTANCE_102_TOO:
            return "distance 102";
        case SYNC_OUTLINES_ONLY:
            return "outlines";
        case SYNC_FACES_ONLY:
            return "faces";
        case SYNC_OUTLINES_AND_FACES:
            return "outlines+faces";
        case SYNC_NEXT_WINDOW:
            return "next window";
        default:
            break;
    }
    // Pages and greetings are numbered from 1: SYNC_FIRST_TEXT + 2 gives "text page 3".
    if (value >= SYNC_FIRST_TEXT && value <= SYNC_LAST_TEXT)
        return "text page " + std::to_string(value - SYNC_FIRST_TEXT + 1);
    if (value >= SYNC_FIRST_GREETING && value <= SYNC_LAST_GREETING)
        return "greeting " + std::to_string(value - SYNC_FIRST_GREETING + 1);
    return "key check";
}

SyncChart make_sync_chart(const std::string& name, const SongPlay& play, const ShowFollow& show) {
    SyncChart chart;
    chart.title = name + (show.reaches_end ? ": sync plan, show ends at " + clock_time(show.end)
                                           : ": sync plan, the show never ends");
    double played = 0;
    // Without an end, the chart runs to the last row or value played, whichever is later.
    if (!play.rows.empty()) played = play.rows.back().seconds;
    if (!play.values.empty()) played = std::max(played, play.values.back().seconds);
    chart.length = show.reaches_end ? show.end : played;
    chart.scenes = show.scenes;
    for (size_t k = 0; k < play.rows.size() && play.rows[k].seconds <= chart.length; ++k) {
        const RowStart& r = play.rows[k];
        // A row whose position differs from the previous row's starts a position (the first row
        // always does); other rows with row % 4 == 0 are beats, so row 0 of a position is never a
        // beat.
        if (k == 0 || r.position != play.rows[k - 1].position) {
            chart.positions.push_back(r);
        } else if (r.row % 4 == 0) {
            chart.beats.push_back(r);
        }
    }
    for (const SoundedValue& v : play.values) {
        // Values come in time order, so the first one past the length ends the loop.
        if (v.seconds > chart.length) break;
        // Values at exactly the same time join one mark; the mark keeps all of them, but labels
        // only those that are not key checks.
        if (chart.marks.empty() || chart.marks.back().seconds != v.seconds)
            chart.marks.push_back({v.seconds, v.position, v.row, {}, {}});
        ChartMark& mark = chart.marks.back();
        mark.values.push_back(v.value);
        if (value_kind(v.value) != Kind::key_check)
            mark.labels.push_back(sync_value_label(v.value));
    }
    // show.key_waits is already longest first, so the first CHART_LONGEST_WAITS are the longest.
    const size_t waits = std::min<size_t>(show.key_waits.size(), CHART_LONGEST_WAITS);
    chart.longest_waits.assign(show.key_waits.begin(),
                               show.key_waits.begin() + static_cast<long>(waits));
    const double step_seconds = static_cast<double>(LOUDNESS_FRAMES) / MUSIC_RATE;
    // Keeps each loudness step that starts before the chart's length.
    for (size_t k = 0; k < play.loudness.size() && k * step_seconds < chart.length; ++k)
        chart.loudness.push_back(play.loudness[k]);
    return chart;
}

std::vector<uint8_t> chart_png(const SyncChart& chart) {
    // The buffer and the encoder both take their height from chart_height, so the two agree.
    RasterPainter painter(CHART_WIDTH, chart_height(chart));
    draw_chart(chart, painter);
    return encode_png(painter.rgb().data(), CHART_WIDTH, chart_height(chart));
}

std::string chart_svg(const SyncChart& chart) {
    SvgPainter painter(CHART_WIDTH, chart_height(chart));
    draw_chart(chart, painter);
    return painter.finish();
}
