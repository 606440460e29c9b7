// The program's icon for desktop menus: the title's picture in small, a G over a cold sea
// inside a riveted steel frame, in the show's own ramps.
#include <cmath>

#include "programs/greytide-assets/font.h"
#include "programs/greytide-assets/pictures.h"

namespace {

enum { STEEL = 0, SEA = 1, ICE = 2 };

constexpr int SIZE = 128;
constexpr int HORIZON = 86;  // first row of the sea
constexpr int LETTER_SCALE = 10;

}  // namespace

Picture make_icon() {
    Canvas c(SIZE, SIZE);
    for (int y = 0; y < HORIZON; ++y)
        for (int x = 0; x < SIZE; ++x) c.set(x, y, 0.28 + 0.3 * y / HORIZON, STEEL);
    for (int y = HORIZON; y < SIZE; ++y) {
        const double depth = (y - HORIZON + 1.0) / (SIZE - HORIZON);
        for (int x = 0; x < SIZE; ++x) {
            const double crest = std::sin(x * (0.5 - 0.3 * depth) + y * 1.7);
            c.set(x, y, 0.5 - 0.25 * depth + (crest > 0.75 ? 0.25 : 0.0), SEA);
        }
    }
    c.fill_rect(0, HORIZON - 1, SIZE - 1, HORIZON - 1, 0.75, STEEL);

    // The letter stands on the horizon; its reflection breaks up in the waves below.
    const int top = HORIZON - 2 - GLYPH_HEIGHT * LETTER_SCALE;
    Canvas letter(SIZE, SIZE);
    draw_text_centred(letter, SIZE / 2, top, "G", LETTER_SCALE, 1.0, ICE);
    for (int y = 0; y < HORIZON; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            if (letter.level(x, y) > 0.0) c.set(x, y, 0.6 + 0.4 * letter.level(x, y), ICE);
            const int mirrored = 2 * HORIZON - 3 - y;
            if (mirrored >= HORIZON && mirrored < SIZE && letter.level(x, y) > 0.0 &&
                (mirrored / 2) % 2 == 0) {
                const int wobble = static_cast<int>(std::lround(1.5 * std::sin(mirrored * 0.9)));
                c.set(x + wobble, mirrored, 0.45, ICE);
            }
        }
    }

    // The frame: a bevelled steel border with a rivet in each corner.
    for (int i = 0; i < 6; ++i) {
        c.fill_rect(i, i, SIZE - 1 - i, i, 0.85 - 0.05 * i, STEEL);
        c.fill_rect(i, i, i, SIZE - 1 - i, 0.85 - 0.05 * i, STEEL);
        c.fill_rect(i, SIZE - 1 - i, SIZE - 1 - i, SIZE - 1 - i, 0.4 - 0.03 * i, STEEL);
        c.fill_rect(SIZE - 1 - i, i, SIZE - 1 - i, SIZE - 1 - i, 0.4 - 0.03 * i, STEEL);
    }
    for (int i = 0; i < 4; ++i) {
        const double rx = i % 2 ? SIZE - 11.5 : 10.5;
        const double ry = i / 2 ? SIZE - 11.5 : 10.5;
        c.disc(rx, ry, 2.5, 0.95, ICE);
    }
    return finish_four_ramps("greytide.png", c);
}
