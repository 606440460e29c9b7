// The show's own bitmap font (tools/formats/glyphs.h) drawn as blocks of `scale` x `scale` pixels
// with a bevel, so one font serves the small window labels and the big title letters alike.
#pragma once

#include <string>

#include "programs/greytide-assets/canvas.h"
#include "tools/formats/glyphs.h"

// Width in pixels of `text` at `scale`, without the space after the last glyph.
int text_width(const std::string& text, int scale);

// Draws `text` with its top-left corner at (x, y), lightening. Scales of 3 and more get a
// lighter top-left and a darker bottom-right edge on every block. Characters without a glyph
// draw as space.
void draw_text(Canvas& canvas, int x, int y, const std::string& text, int scale, double level,
               int ramp);

// The same, centred horizontally on column cx.
void draw_text_centred(Canvas& canvas, int cx, int y, const std::string& text, int scale,
                       double level, int ramp);
