// Pictures are drawn as brightness (0 = black, 1 = the brightest colour) on a canvas, with a
// colour ramp chosen per pixel, and quantized to palette indices at the end. A palette is a
// set of ramps from black upwards, so every index stands for "this much light of this tint".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/types.h"

// One colour of a ramp: position 0..1 along the ramp and a 6-bit DAC colour (0..63 each).
struct RampStop {
    double at;
    double r, g, b;
};
using Ramp = std::vector<RampStop>;

// The colour of `ramp` at position t (0..1), by linear interpolation between stops.
void ramp_colour(const Ramp& ramp, double t, double rgb[3]);

// 256 entries along one ramp: index i is the colour at i / 255. Averaging two indices then
// gives about the average of their brightness, as the blur and the wireframes need.
Palette single_ramp_palette(const Ramp& ramp);

// Four ramps of 64 entries: index 64 * k + i is ramp k at i / 63. Index 0 is black.
Palette four_ramp_palette(const Ramp ramps[4]);

class Canvas {
  public:
    Canvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    float level(int x, int y) const { return level_[index(x, y)]; }
    uint8_t ramp(int x, int y) const { return ramp_[index(x, y)]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Sets a pixel; outside the canvas nothing happens.
    void set(int x, int y, double level, int ramp = 0);
    // Keeps the brighter of the old and the new light; the ramp follows the brighter one.
    void lighten(int x, int y, double level, int ramp = 0);

    // Inclusive rectangle, clipped.
    void fill_rect(int x0, int y0, int x1, int y1, double level, int ramp = 0);
    // A raised plate: flat face with a lighter top-left edge and a darker bottom-right edge.
    void bevel_rect(int x0, int y0, int x1, int y1, double level, int ramp, int edge);
    // A soft round spot of radius r (pixels), brightest in the middle, lightening.
    void spot(double cx, double cy, double r, double level, int ramp = 0);
    // An antialiased line of half-width w, lightening.
    void line(double x0, double y0, double x1, double y1, double w, double level, int ramp = 0);
    // A filled disc with a soft edge, lightening.
    void disc(double cx, double cy, double r, double level, int ramp = 0);
    // Sets every pixel of a rectangle to black (openings that must stay dark).
    void clear_rect(int x0, int y0, int x1, int y1) { fill_rect(x0, y0, x1, y1, 0.0, 0); }

    // Adds the canvas turned by 180 degrees onto itself (lighten): the result looks the same
    // when a scene adds it in reversed pixel order.
    void make_point_symmetric();

    // Palette indices, row-major: index 64 * ramp + level * 63 (four-ramp pictures).
    std::vector<uint8_t> indices_four_ramps() const;
    // Palette indices, row-major: index level * 255 (single-ramp pictures).
    std::vector<uint8_t> indices_single_ramp() const;

  private:
    size_t index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }

    int width_;
    int height_;
    std::vector<float> level_;
    std::vector<uint8_t> ramp_;
};

// A finished picture: size, palette indices and the palette they are shown through.
struct Picture {
    std::string name;  // file name inside data/, e.g. "title.pcx"
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    Palette palette{};
};
