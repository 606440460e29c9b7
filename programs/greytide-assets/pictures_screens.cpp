// The full-screen pictures: the precalculating screen, the title, the logos laid over the
// object scenes, the text pages, the greetings and the end text. Everything added onto a
// frame is black wherever the picture beneath must show.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "common/assets.h"
#include "programs/greytide-assets/font.h"
#include "programs/greytide-assets/pictures.h"
#include "programs/greytide-assets/random.h"

// clang-format off
const Ramp RAMP_STEEL = {{0.0, 0, 0, 0}, {0.35, 8, 13, 19}, {0.7, 30, 37, 45}, {1.0, 58, 61, 63}};
// Every ramp here is a list of stops ordered by position from 0 to 1, each with three colour
// components no higher than 63, and each starts at black at position 0.
const Ramp RAMP_SEA = {{0.0, 0, 0, 0}, {0.4, 3, 16, 20}, {0.75, 20, 40, 42}, {1.0, 52, 63, 62}};
const Ramp RAMP_ICE = {{0.0, 0, 0, 0}, {0.5, 22, 28, 38}, {1.0, 63, 63, 63}};
const Ramp RAMP_AMBER = {{0.0, 0, 0, 0}, {0.5, 34, 24, 10}, {1.0, 63, 56, 40}};
// The title's own ramp: night blue through steel to white.
const Ramp RAMP_TITLE = {{0.0, 0, 0, 0}, {0.3, 6, 10, 16}, {0.6, 24, 30, 38},
                         {0.85, 44, 48, 54}, {1.0, 63, 63, 63}};
// clang-format on

enum { STEEL = 0, SEA = 1, ICE = 2, AMBER = 3 };

// text_page reads entry k for every k below TEXT_IMAGE_COUNT, so this list must hold at least that
// many pages; each page here has one or two lines, which is what text_page's band height allows
// for.
const std::vector<std::vector<const char*>> TEXT_PAGES = {
    {"GREYTIDE", "A SHOW IN GREY AND STEEL"},
    {"COLD WATER RISES", "OVER OLD METAL"},
    {"INTO THE TUBE", "WE GO"},
    {"NO LIGHT AT THE END", "ONLY MORE TUBE"},
    {"HOLD ON TIGHT"},
    {"THE TIDE", "PULLS US IN"},
    {"ALMOST THROUGH"},
    {"WHEELS TURN", "AND TURN AGAIN"},
    {"EVERY TOOTH", "KNOWS ITS PLACE"},
    {"MADE WITH PATIENCE", "AND FIXED POINT"},
    {"EVERY PICTURE", "DRAWN IN CODE"},
    {"EVERY SOUND", "SYNTHESIZED"},
    {"SEVENTY FRAMES", "A SECOND"},
    {"THE GAUGE", "READS GREY"},
    {"THE TIDE", "GOES OUT"},
    {"THANK YOU", "FOR WATCHING"},
};

const std::vector<std::vector<const char*>> GREETINGS = {
    {"EVERYONE", "WHO KEEPS OLD", "MACHINES RUNNING"},
    {"THE NIGHT SHIFT", "AT THE HARBOUR"},
    {"THE KEEPERS OF", "LIGHTHOUSES"},
    {"ALL WHO WRITE", "THEIR OWN TOOLS"},
    {"YOU,", "WATCHING THIS"},
};

// The ramp order gives STEEL, SEA, ICE and AMBER their indices 0 to 3, matching the enum used as
// the last argument of the drawing calls below.
Palette overlay_palette() {
    const Ramp ramps[4] = {RAMP_STEEL, RAMP_SEA, RAMP_ICE, RAMP_AMBER};
    return four_ramp_palette(ramps);
}

// Every four-ramp picture gets the same palette, so overlays can share one set of colours on
// screen.
Picture finish_four_ramps(const char* name, const Canvas& canvas) {
    return Picture{name, canvas.width(), canvas.height(), canvas.indices_four_ramps(),
                   overlay_palette()};
}

Picture finish_single_ramp(const char* name, const Canvas& canvas, const Ramp& ramp) {
    return Picture{name, canvas.width(), canvas.height(), canvas.indices_single_ramp(),
                   single_ramp_palette(ramp)};
}

namespace {

// The word mark: GREYTIDE with a wave under it, centred on column cx, top at y.
void draw_word_mark(Canvas& c, int cx, int y, int scale, double level) {
    // The wave sits just under the letters: for scale 3 its period is 24 columns and its swing 1.8
    // rows either way, rounded to the nearest row for each column.
    draw_text_centred(c, cx, y, "GREYTIDE", scale, level, ICE);
    const int half = text_width("GREYTIDE", scale) / 2;
    const double base = y + GLYPH_HEIGHT * scale + scale + 1.5;
    for (int x = cx - half; x < cx + half; ++x) {
        const double w = std::sin((x - cx) * 2.0 * std::numbers::pi / (8.0 * scale)) * scale * 0.6;
        c.lighten(x, static_cast<int>(std::lround(base + w)), level * 0.8, SEA);
    }
}

Canvas precalculating() {
    Canvas c(320, 200);
    // The steel background brightens from 0.16 on row 0 to 0.26 on row 199.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) c.set(x, y, 0.16 + 0.1 * y / 199.0, STEEL);
    // Rows 150 to 199 are redrawn as sea: flat at 0.22 on row 150, with the wave's swing growing
    // to 0.12 times 49/50 on row 199.
    for (int y = 150; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const double wave = std::sin(x * 0.07 + y * 0.9) * std::sin(x * 0.013 - y * 0.3);
            c.set(x, y, 0.22 + 0.12 * wave * (y - 150) / 50.0, SEA);
        }
    }
    // The two rules bracket the scale-5 word mark drawn from row 56 and sit above the
    // PRECALCULATING line at row 120.
    c.fill_rect(40, 44, 279, 45, 0.55, STEEL);
    draw_word_mark(c, 160, 56, 5, 0.95);
    c.fill_rect(40, 108, 279, 109, 0.55, STEEL);
    draw_text_centred(c, 160, 120, "PRECALCULATING", 2, 0.85, SEA);
    draw_text_centred(c, 160, 138, "THE TIDE IS COMING IN", 1, 0.7, ICE);
    return c;
}

// The title goes through RAMP_TITLE alone, so its calls pass no ramp index; the fixed seed gives
// the same water noise on every run.
Canvas title() {
    Canvas c(320, 200);
    Random random(7);
    constexpr int HORIZON = 124;
    for (int y = 0; y < HORIZON; ++y) {
        for (int x = 0; x < 320; ++x) {
            const double cloud = std::sin(x * 0.021 + y * 0.11) * std::sin(x * 0.007 - y * 0.05);
            c.set(x, y, 0.3 + 0.3 * y / HORIZON + 0.07 * cloud);
        }
    }
    for (int y = HORIZON; y < 200; ++y) {
        // Row 124 gives a depth of 1/76 and row 199 gives exactly 1.
        const double depth = (y - HORIZON + 1) / 76.0;  // 0 at the horizon, 1 at the bottom
        for (int x = 0; x < 320; ++x) {
            // The crest frequency falls with depth: about 1.72 just below the horizon and about
            // 0.27 at the bottom, so nearer rows get wider waves.
            const double f = 0.05 + 0.25 / (depth + 0.15);
            const double crest = std::sin(x * f * 0.3 + y * 1.7 + std::sin(x * 0.05) * 2.0);
            // Only crests above 0.7 add light, up to 0.22 when the crest reaches 1.
            double v = 0.46 - 0.22 * depth + (crest > 0.7 ? 0.22 * (crest - 0.7) / 0.3 : 0.0);
            v += 0.02 * random.signed_unit();
            c.set(x, y, v);
        }
    }
    // A bright horizon line on rows 123 and 124.
    c.fill_rect(0, HORIZON - 1, 319, HORIZON, 0.72);
    // The letters and their broken reflection in the water.
    Canvas letters(320, 200);
    // The letters go on a separate canvas so their levels can be read back twice: once to brighten
    // the sky from 0.82 up to 1.0, once for the reflection.
    draw_text_centred(letters, 160, 52, "GREYTIDE", 5, 1.0, 0);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const double v = letters.level(x, y);
            if (v > 0.0) c.set(x, y, 0.82 + 0.18 * v);
            const int mirrored = 215 - y;  // the letters' foot (row 87) just below the horizon
            // Row y mirrors row 215 - y; the test starts the reflection at row 127, which mirrors
            // row 88, and only even rows get it, shifted up to two columns, so it looks broken.
            if (y > HORIZON + 2 && mirrored >= 0 && mirrored < 200) {
                const int wobble = static_cast<int>(std::lround(2.0 * std::sin(y * 0.9)));
                const int sx = x + wobble;
                if (sx >= 0 && sx < 320 && letters.level(sx, mirrored) > 0.0 && (y & 1) == 0)
                    c.set(x, y, c.level(x, y) + 0.22);
            }
        }
    }
    // Row 100 keeps the subtitle above the horizon at row 124.
    draw_text_centred(c, 160, 100, "A SHOW IN GREY AND STEEL", 1, 0.8, 0);
    return c;
}

// The logo of the first object scene: word mark at the top, a line of text at the bottom,
// the middle black for the sphere.
Canvas logo_scene_two() {
    Canvas c(320, 200);
    draw_word_mark(c, 160, 4, 3, 0.95);
    c.fill_rect(8, 186, 311, 186, 0.5, STEEL);
    draw_text_centred(c, 160, 190, "A SHOW IN GREY AND STEEL", 1, 0.8, SEA);
    // Six dashes of five by two pixels on each side at row 30, eight columns apart: the left ones
    // run from column 8 inward, the right ones from column 311 inward.
    for (int k = 0; k < 6; ++k) {
        c.fill_rect(8 + k * 8, 30, 12 + k * 8, 31, 0.6, STEEL);
        c.fill_rect(307 - k * 8, 30, 311 - k * 8, 31, 0.6, STEEL);
    }
    return c;
}

// The four logo frames of the later object scenes. Each is drawn once in its lower left and
// then turned onto itself, so it looks the same added in plain or in reversed order.
Canvas logo_frame(int k) {
    Canvas c(320, 200);
    // Any k above 2 draws the level meter.
    switch (k) {
        case 0:
            draw_text(c, 8, 182, "GREYTIDE", 2, 0.9, ICE);
            // The bar on rows 176 and 177 fades from 0.7 at column 0 to 0.0035 at column 199.
            for (int x = 0; x < 200; ++x)
                c.fill_rect(x, 176, x, 177, 0.7 * (1.0 - x / 200.0), STEEL);
            break;
        case 1:
            c.bevel_rect(4, 150, 11, 195, 0.45, STEEL, 2);
            c.bevel_rect(4, 188, 70, 195, 0.45, STEEL, 2);
            for (int r = 0; r < 4; ++r) c.disc(7.5, 156 + r * 9, 1.6, 0.85, ICE);
            draw_text(c, 18, 176, "STEEL", 1, 0.8, SEA);
            break;
        case 2:
            for (int band = 0; band < 3; ++band) {
                for (int x = 0; x < 320; ++x) {
                    // Three wavy bands centred near rows 196, 190 and 184, each 0.15 dimmer than
                    // the one below.
                    const double y = 196 - band * 6 + 2.5 * std::sin(x * 0.06 + band * 1.3);
                    c.line(x, y, x + 1, y, 0.6, 0.75 - band * 0.15, SEA);
                }
            }
            break;
        default:
            // A level meter: bars rising to the right.
            for (int b = 0; b < 9; ++b) {
                // Bar 0 is 6 rows high at columns 6 to 12; bar 8 is 38 rows high at columns 78 to
                // 84; the last two bars are SEA.
                const int h = 6 + b * 4;
                c.bevel_rect(6 + b * 9, 194 - h, 12 + b * 9, 194, 0.35 + b * 0.05,
                             b < 7 ? STEEL : SEA, 1);
            }
            c.fill_rect(0, 0, 1, 199, 0.5, STEEL);
            break;
    }
    c.make_point_symmetric();
    return c;
}

// Text pages sit in a band at the top or the bottom; the middle stays for the object.
Canvas text_page(int k) {
    Canvas c(320, 200);
    const std::vector<const char*>& lines = TEXT_PAGES[k];
    const int count = static_cast<int>(lines.size());
    // Odd pages go to the top and even ones to the bottom, so consecutive pages alternate.
    const bool top = (k % 2) == 1;
    // Two lines give a 34-row block: at the bottom it starts at row 154 with the rule at row 146;
    // at the top it starts at row 12 with the rule at row 52.
    const int block = count * 20 - 6;
    const int y0 = top ? 12 : 188 - block;
    const int rule = top ? y0 + block + 6 : y0 - 8;
    for (int i = 0; i < count; ++i)
        draw_text_centred(c, 160, y0 + i * 20, lines[i], 2, i == 0 ? 0.95 : 0.8,
                          i == 0 ? ICE : SEA);
    for (int x = 40; x < 280; ++x) {
        // The fade is 1 at column 160 and drops to 1/120 at column 279, so the rule tapers to both
        // ends.
        const double fade = 1.0 - std::fabs(x - 160) / 120.0;
        c.set(x, rule, 0.6 * fade, STEEL);
    }
    return c;
}

Canvas greeting(int k) {
    Canvas c(320, 200);
    draw_text_centred(c, 160, 46, "GREETINGS TO", 2, 0.8, SEA);
    const std::vector<const char*>& lines = GREETINGS[k];
    for (size_t i = 0; i < lines.size(); ++i)
        draw_text_centred(c, 160, 76 + static_cast<int>(i) * 28, lines[i], 3, 0.95, ICE);
    // Corner brackets around the message.
    const int x0 = 14, x1 = 305, y0 = 36, y1 = 172;
    // s = 0 builds the left bracket at column 14 reaching right, s = 1 the right one at column 305
    // reaching left; min and max put each rectangle's corners in order whichever way dx points.
    for (int s = 0; s < 2; ++s) {
        const int x = s == 0 ? x0 : x1;
        const int dx = s == 0 ? 1 : -1;
        // Horizontal arms are 25 columns by 2 rows; the vertical arms below are 2 columns by 21
        // rows.
        c.fill_rect(std::min(x, x + dx * 24), y0, std::max(x, x + dx * 24), y0 + 1, 0.6, STEEL);
        c.fill_rect(std::min(x, x + dx * 24), y1 - 1, std::max(x, x + dx * 24), y1, 0.6, STEEL);
        c.fill_rect(std::min(x, x + dx), y0, std::max(x, x + dx), y0 + 20, 0.6, STEEL);
        c.fill_rect(std::min(x, x + dx), y1 - 20, std::max(x, x + dx), y1, 0.6, STEEL);
    }
    return c;
}

Canvas end_text() {
    Canvas c(320, 200);
    draw_word_mark(c, 160, 4, 3, 0.95);
    draw_text(c, 6, 64, "PICTURES", 1, 0.7, SEA);
    draw_text(c, 6, 74, "OBJECTS", 1, 0.7, SEA);
    draw_text(c, 6, 84, "MUSIC", 1, 0.7, SEA);
    draw_text(c, 6, 94, "AND CODE", 1, 0.7, SEA);
    draw_text(c, 6, 110, "MADE FROM", 1, 0.7, STEEL);
    draw_text(c, 6, 120, "NOTHING", 1, 0.7, STEEL);
    // The right column is right-aligned so each word ends at column 314, mirroring the left
    // column's margin of 6.
    draw_text(c, 314 - text_width("THE TIDE", 1), 64, "THE TIDE", 1, 0.7, SEA);
    draw_text(c, 314 - text_width("WILL", 1), 74, "WILL", 1, 0.7, SEA);
    draw_text(c, 314 - text_width("RETURN", 1), 84, "RETURN", 1, 0.7, SEA);
    draw_text_centred(c, 160, 180, "THE END", 2, 0.9, ICE);
    return c;
}

}  // namespace

std::vector<Picture> make_screen_pictures() {
    std::vector<Picture> out;
    using assets::in_data;
    out.push_back(finish_four_ramps(in_data(assets::PRECALCULATING).c_str(), precalculating()));
    out.push_back(finish_single_ramp(in_data(assets::TITLE).c_str(), title(), RAMP_TITLE));
    out.push_back(finish_four_ramps(in_data(assets::LOGO_SCENE_TWO).c_str(), logo_scene_two()));
    // The asset names count from 1 while the makers count from 0, hence k + 1.
    for (int k = 0; k < LOGO_FRAME_COUNT; ++k) {
        const std::string name = in_data(assets::logo_frame(k + 1));
        out.push_back(finish_four_ramps(name.c_str(), logo_frame(k)));
    }
    for (int k = 0; k < TEXT_IMAGE_COUNT; ++k) {
        const std::string name = in_data(assets::text_page(k + 1));
        out.push_back(finish_four_ramps(name.c_str(), text_page(k)));
    }
    // greeting(k) reads GREETINGS[k], so GREETING_IMAGE_COUNT must not exceed the five entries.
    for (int k = 0; k < GREETING_IMAGE_COUNT; ++k) {
        const std::string name = in_data(assets::greeting(k + 1));
        out.push_back(finish_four_ramps(name.c_str(), greeting(k)));
    }
    out.push_back(finish_four_ramps(in_data(assets::END_TEXT).c_str(), end_text()));
    return out;
}
