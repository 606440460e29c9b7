// The project's bitmap font: capitals, digits and a little punctuation on a 5 x 7 grid. The
// asset generator draws its picture texts with it, greytide-syncs the labels of its charts.
#pragma once

constexpr int GLYPH_WIDTH = 5;
constexpr int GLYPH_HEIGHT = 7;
constexpr int GLYPH_ADVANCE = 6;  // glyph plus one column of space, in font pixels

// The rows of character c: GLYPH_HEIGHT strings of GLYPH_WIDTH
// characters, '#' lit; nullptr for a character without a glyph.
const char* const* glyph_rows(char c);
