/*
 * Renders text from the glyph tables by lightening canvas pixels, with each lit glyph cell drawn
 * as a scale by scale block. text_width gives the span that draw_text covers, and
 * draw_text_centred subtracts half of that span from the centre column before passing the text to
 * draw_text.
 */
#include "programs/greytide-assets/font.h"

int text_width(const std::string& text, int scale) {
    if (text.empty()) return 0;
    // Each glyph takes GLYPH_ADVANCE cells, and the final one-cell gap is dropped. If the advance
    // were 6, three letters at scale 2 would give (18 - 1) * 2 = 34.
    return (static_cast<int>(text.size()) * GLYPH_ADVANCE - 1) * scale;
}

void draw_text(Canvas& canvas, int x, int y, const std::string& text, int scale, double level,
               int ramp) {
    for (size_t k = 0; k < text.size(); ++k) {
        const char* const* rows = glyph_rows(text[k]);
        // A skipped character still takes up its advance, because gx is computed from k.
        if (rows == nullptr) continue;
        const int gx = x + static_cast<int>(k) * GLYPH_ADVANCE * scale;
        // lit is false outside the glyph, so cells on the glyph's border count as outline edges.
        const auto lit = [rows](int row, int col) {
            return row >= 0 && row < GLYPH_HEIGHT && col >= 0 && col < GLYPH_WIDTH &&
                   rows[row][col] == '#';
        };
        for (int row = 0; row < GLYPH_HEIGHT; ++row) {
            for (int col = 0; col < GLYPH_WIDTH; ++col) {
                if (!lit(row, col)) continue;
                for (int py = 0; py < scale; ++py) {
                    for (int px = 0; px < scale; ++px) {
                        // The bevel lies on the outline of the letter, not on every block.
                        double v = level;
                        // A top or left pixel next to an unlit neighbour is raised first, so
                        // corners take the lighter value. Below scale 3 every pixel keeps the
                        // plain level.
                        if (scale >= 3) {
                            if ((py == 0 && !lit(row - 1, col)) || (px == 0 && !lit(row, col - 1)))
                                v = level * 1.2;
                            else if ((py == scale - 1 && !lit(row + 1, col)) ||
                                     (px == scale - 1 && !lit(row, col + 1)))
                                v = level * 0.65;
                        }
                        canvas.lighten(gx + col * scale + px, y + row * scale + py, v, ramp);
                    }
                }
            }
        }
    }
}

void draw_text_centred(Canvas& canvas, int cx, int y, const std::string& text, int scale,
                       double level, int ramp) {
    draw_text(canvas, cx - text_width(text, scale) / 2, y, text, scale, level, ramp);
}
