#include "programs/greytide-assets/canvas.h"

#include <algorithm>
#include <cmath>

namespace {

double clamp01(double v) {
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// Coverage of a pixel at signed distance d (pixels, negative inside) from an edge.
double coverage(double d) {
    return clamp01(0.5 - d);
}

uint8_t dac(double v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 63.0)));
}

}  // namespace

void ramp_colour(const Ramp& ramp, double t, double rgb[3]) {
    t = clamp01(t);
    size_t k = 1;
    while (k + 1 < ramp.size() && ramp[k].at < t) ++k;
    const RampStop& a = ramp[k - 1];
    const RampStop& b = ramp[k];
    const double span = b.at - a.at;
    const double f = span > 0.0 ? clamp01((t - a.at) / span) : 1.0;
    rgb[0] = a.r + (b.r - a.r) * f;
    rgb[1] = a.g + (b.g - a.g) * f;
    rgb[2] = a.b + (b.b - a.b) * f;
}

Palette single_ramp_palette(const Ramp& ramp) {
    Palette palette{};
    for (int i = 0; i < 256; ++i) {
        double rgb[3];
        ramp_colour(ramp, i / 255.0, rgb);
        for (int c = 0; c < 3; ++c) palette[3 * i + c] = dac(rgb[c]);
    }
    return palette;
}

Palette four_ramp_palette(const Ramp ramps[4]) {
    Palette palette{};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 64; ++i) {
            double rgb[3];
            ramp_colour(ramps[k], i / 63.0, rgb);
            for (int c = 0; c < 3; ++c) palette[3 * (64 * k + i) + c] = dac(rgb[c]);
        }
    }
    return palette;
}

Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      level_(static_cast<size_t>(width) * height, 0.0f),
      ramp_(static_cast<size_t>(width) * height, 0) {}

void Canvas::set(int x, int y, double level, int ramp) {
    if (!inside(x, y)) return;
    level_[index(x, y)] = static_cast<float>(clamp01(level));
    ramp_[index(x, y)] = static_cast<uint8_t>(ramp);
}

void Canvas::lighten(int x, int y, double level, int ramp) {
    if (!inside(x, y)) return;
    const size_t i = index(x, y);
    if (level > level_[i]) {
        level_[i] = static_cast<float>(clamp01(level));
        ramp_[i] = static_cast<uint8_t>(ramp);
    }
}

void Canvas::fill_rect(int x0, int y0, int x1, int y1, double level, int ramp) {
    for (int y = std::max(0, y0); y <= std::min(height_ - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(width_ - 1, x1); ++x) set(x, y, level, ramp);
}

void Canvas::bevel_rect(int x0, int y0, int x1, int y1, double level, int ramp, int edge) {
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const int from_left = x - x0, from_top = y - y0;
            const int from_right = x1 - x, from_bottom = y1 - y;
            double v = level;
            const int light = std::min(from_left, from_top);
            const int dark = std::min(from_right, from_bottom);
            if (light < edge && light <= dark)
                v = level * 1.45;
            else if (dark < edge)
                v = level * 0.55;
            set(x, y, v, ramp);
        }
    }
}

void Canvas::spot(double cx, double cy, double r, double level, int ramp) {
    const int x0 = static_cast<int>(std::floor(cx - r)), x1 = static_cast<int>(std::ceil(cx + r));
    const int y0 = static_cast<int>(std::floor(cy - r)), y1 = static_cast<int>(std::ceil(cy + r));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double d = std::hypot(x - cx, y - cy) / r;
            if (d < 1.0) lighten(x, y, level * (1.0 - d * d) * (1.0 - d * d), ramp);
        }
    }
}

void Canvas::disc(double cx, double cy, double r, double level, int ramp) {
    for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y) {
        for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
            const double c = coverage(std::hypot(x - cx, y - cy) - r);
            if (c > 0.0) lighten(x, y, level * c, ramp);
        }
    }
}

void Canvas::line(double x0, double y0, double x1, double y1, double w, double level, int ramp) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    const int bx0 = static_cast<int>(std::floor(std::min(x0, x1) - w - 1));
    const int bx1 = static_cast<int>(std::ceil(std::max(x0, x1) + w + 1));
    const int by0 = static_cast<int>(std::floor(std::min(y0, y1) - w - 1));
    const int by1 = static_cast<int>(std::ceil(std::max(y0, y1) + w + 1));
    for (int y = std::max(0, by0); y <= std::min(height_ - 1, by1); ++y) {
        for (int x = std::max(0, bx0); x <= std::min(width_ - 1, bx1); ++x) {
            double t = length2 > 0.0 ? ((x - x0) * dx + (y - y0) * dy) / length2 : 0.0;
            t = clamp01(t);
            const double d = std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - w;
            const double c = coverage(d);
            if (c > 0.0) lighten(x, y, level * c, ramp);
        }
    }
}

void Canvas::make_point_symmetric() {
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const size_t i = index(x, y);
            const size_t j = index(width_ - 1 - x, height_ - 1 - y);
            if (i >= j) continue;
            if (level_[j] > level_[i]) {
                level_[i] = level_[j];
                ramp_[i] = ramp_[j];
            } else {
                level_[j] = level_[i];
                ramp_[j] = ramp_[i];
            }
        }
    }
}

std::vector<uint8_t> Canvas::indices_four_ramps() const {
    std::vector<uint8_t> out(level_.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const int step = static_cast<int>(std::lround(level_[i] * 63.0f));
        out[i] = static_cast<uint8_t>(step == 0 ? 0 : 64 * (ramp_[i] & 3) + step);
    }
    return out;
}

std::vector<uint8_t> Canvas::indices_single_ramp() const {
    std::vector<uint8_t> out(level_.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(std::lround(level_[i] * 255.0f));
    return out;
}
