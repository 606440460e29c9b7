// The window scene's pictures: ten small views of a lighthouse whose beam turns a tenth of a
// circle from one to the next (the music steps through them), and the four bulkhead frames
// whose openings stay black so the views and the tunnel show through.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "programs/greytide-assets/font.h"
#include "programs/greytide-assets/pictures.h"
#include "programs/greytide-assets/random.h"

namespace {

// Each drawing call's last argument picks one of these four.
enum { STEEL = 0, SEA = 1, ICE = 2, AMBER = 3 };

// View k of ten: night sky, a lighthouse on a rock, the sea, the beam at angle k * 36 degrees.
Canvas lighthouse_view(int k) {
    Canvas c(WINDOW_WIDTH, WINDOW_HEIGHT);
    constexpr int HORIZON = 32;
    // A fixed seed keeps the stars in the same places across all ten views.
    Random random(1234);
    for (int y = 0; y < HORIZON; ++y)
        for (int x = 0; x < WINDOW_WIDTH; ++x) c.set(x, y, 0.4 + 0.25 * y / HORIZON, STEEL);
    for (int s = 0; s < 14; ++s) {
        const int x = random.below(WINDOW_WIDTH), y = random.below(HORIZON - 8);
        c.set(x, y, 0.5 + 0.4 * random.unit(), ICE);
    }
    // At k = 10 the phase reaches a full turn and the sea's sine terms repeat view 0, so the ten
    // views loop smoothly.
    const double phase = k * 2.0 * std::numbers::pi / 10.0;
    for (int y = HORIZON; y < WINDOW_HEIGHT; ++y) {
        for (int x = 0; x < WINDOW_WIDTH; ++x) {
            const double wave =
                std::sin(x * 0.35 - phase * 2.0 + y * 1.1) * std::sin(x * 0.11 + phase);
            c.set(x, y, 0.55 - 0.12 * (y - HORIZON) / 18.0 + 0.15 * wave, SEA);
        }
    }
    // Rock and tower.
    for (int y = HORIZON - 3; y < HORIZON + 4; ++y)
        for (int x = 48; x < 72; ++x)
            if (std::abs(x - 60) < 12 - (y - HORIZON + 3)) c.set(x, y, 0.2, STEEL);
    for (int y = 12; y < HORIZON - 2; ++y) {
        // Half-width is 2 in rows 12 to 19, 3 in rows 20 to 27 and 4 in rows 28 and 29; bands of
        // four rows alternate bright and dim.
        const int half = 2 + (y - 12) / 8;
        for (int x = 60 - half; x <= 60 + half; ++x) c.set(x, y, ((y / 4) % 2) ? 0.95 : 0.6, ICE);
    }
    // The beam: a wedge swinging round; pointing at the viewer it flares.
    const double angle = k * 2.0 * std::numbers::pi / 10.0;
    // The cosine sets how far the beam reaches sideways and on which side; the sine sets how much
    // it faces the viewer.
    const double across = std::cos(angle), toward = std::sin(angle);
    const double lamp_x = 60.0, lamp_y = 10.0;
    // At k = 0 the beam runs 70 pixels to the right; at k = 2 (72 degrees) it runs about 22.
    const double length = 70.0 * std::fabs(across);
    const double dir = across >= 0 ? 1.0 : -1.0;
    for (int y = 0; y < HORIZON; ++y) {
        for (int x = 0; x < WINDOW_WIDTH; ++x) {
            const double dx = (x - lamp_x) * dir;
            if (dx <= 0.0 || dx > length) continue;
            const double spread = 1.0 + dx * 0.12;
            // At 50 pixels out the spread is 7, so rows within 7 of the lamp row are lit,
            // brightest on the axis.
            const double off = std::fabs(y - lamp_y) / spread;
            // Brightness falls from 0.85 at the lamp to 0.35 at 70 pixels out.
            if (off < 1.0) c.lighten(x, y, (0.85 - 0.5 * dx / 70.0) * (1.0 - off), AMBER);
        }
    }
    // The glow radius is 3 at k = 0 and for k = 6 to 9, about 6.5 at k = 1 or 4, and about 8.7 at
    // k = 2 or 3.
    c.spot(lamp_x, lamp_y, 3.0 + 6.0 * std::max(0.0, toward), 1.0, AMBER);
    // Drawn last, so the lamp's centre pixel stays at full brightness whatever the beam and glow
    // did.
    c.set(60, 10, 1.0, AMBER);
    return c;
}

// A steel frame around one opening, with rivets and a label; the opening itself stays black.
void window_frame(Canvas& c, const WindowSlot& slot, const char* label) {
    // Seven pixels of border on every side of the opening.
    const int x0 = slot.column - 7, y0 = slot.row - 7;
    const int x1 = slot.column + WINDOW_WIDTH + 6, y1 = slot.row + WINDOW_HEIGHT + 6;
    c.bevel_rect(x0, y0, x1, y1, 0.62, STEEL, 2);
    for (int i = 0; i < 4; ++i) {
        // Corners in the order top-left, top-right, bottom-left, bottom-right, each rivet 3.5
        // pixels in.
        const double rx = i % 2 ? x1 - 3.5 : x0 + 3.5;
        const double ry = i / 2 ? y1 - 3.5 : y0 + 3.5;
        c.disc(rx, ry, 1.5, 0.9, ICE);
    }
    // The label goes under the frame when eight rows of text still fit by row 199, otherwise above
    // it.
    const int ly = y1 + 3 + 8 <= 199 ? y1 + 3 : y0 - 10;
    draw_text_centred(c, slot.column + WINDOW_WIDTH / 2, ly, label, 1, 0.75, SEA);
}

// A plate of the bulkhead: dim steel with a seam grid and rivets.
void bulkhead(Canvas& c, int x0, int y0, int x1, int y1) {
    c.bevel_rect(x0, y0, x1, y1, 0.4, STEEL, 2);
    for (int y = y0 + 24; y < y1 - 4; y += 24) c.fill_rect(x0 + 3, y, x1 - 3, y, 0.15, STEEL);
    // Rivets sit 5.5 pixels in from each side, one pair every 12 rows.
    for (int y = y0 + 6; y < y1 - 3; y += 12) {
        c.disc(x0 + 5.5, y, 1.2, 0.8, STEEL);
        c.disc(x1 - 5.5, y, 1.2, 0.8, STEEL);
    }
}

void pipe(Canvas& c, int x0, int x1, int y) {
    for (int d = -3; d <= 3; ++d) {
        // Brightest (0.5) at d = -2 and -1, falling to 0.12 at d = 3, so the pipe's top looks lit.
        const double shade = 0.55 - 0.1 * std::fabs(d + 1.5);
        c.fill_rect(x0, y + d, x1, y + d, std::max(0.12, shade), STEEL);
    }
    for (int x = x0 + 20; x < x1; x += 40) c.fill_rect(x, y - 4, x + 3, y + 4, 0.65, STEEL);
}

// Each case in frame_picture calls this after all other drawing, so nothing covers the view behind
// the opening.
void open(Canvas& c, const WindowSlot& slot) {
    c.clear_rect(slot.column, slot.row, slot.column + WINDOW_WIDTH - 1,
                 slot.row + WINDOW_HEIGHT - 1);
}

Canvas frame_picture(int phase) {
    Canvas c(320, 200);
    const WindowSlot& a = WINDOW_SLOTS[0];
    const WindowSlot& b = WINDOW_SLOTS[1];
    const WindowSlot& d = WINDOW_SLOTS[2];
    // Phases 0 to 2 each frame one opening; any other phase frames all three.
    switch (phase) {
        case 0:
            bulkhead(c, 0, 0, 101, 199);
            window_frame(c, a, "PORT VIEW");
            pipe(c, 102, 319, 186);
            draw_text(c, 10, 100, "DECK 1", 2, 0.55, STEEL);
            open(c, a);
            break;
        case 1:
            bulkhead(c, 212, 0, 319, 199);
            window_frame(c, b, "STARBOARD");
            pipe(c, 0, 211, 14);
            draw_text(c, 222, 170, "DECK 2", 2, 0.55, STEEL);
            open(c, b);
            break;
        case 2:
            bulkhead(c, 0, 104, 319, 199);
            window_frame(c, d, "BELOW");
            draw_text(c, 170, 150, "DECK 3", 2, 0.55, STEEL);
            pipe(c, 0, 319, 8);
            open(c, d);
            break;
        default:
            bulkhead(c, 0, 0, 101, 199);
            bulkhead(c, 212, 0, 319, 199);
            bulkhead(c, 102, 104, 211, 199);
            window_frame(c, a, "PORT");
            window_frame(c, b, "STARBOARD");
            window_frame(c, d, "BELOW");
            draw_text_centred(c, 160, 180, "ALL HANDS", 1, 0.7, ICE);
            open(c, a);
            open(c, b);
            open(c, d);
            break;
    }
    return c;
}

}  // namespace

std::vector<Picture> make_window_pictures() {
    std::vector<Picture> out;
    for (int k = 0; k < 10; ++k) {
        // Names count from 1; the ten views come before the four frames in the result.
        const std::string name = assets::in_data(assets::window_view(k + 1));
        out.push_back(finish_four_ramps(name.c_str(), lighthouse_view(k)));
    }
    for (int phase = 0; phase < 4; ++phase) {
        const std::string name = assets::in_data(assets::WINDOW_FRAMES[phase]);
        out.push_back(finish_four_ramps(name.c_str(), frame_picture(phase)));
    }
    return out;
}
