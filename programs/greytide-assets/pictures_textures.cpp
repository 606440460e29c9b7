// The 256 x 256 textures, the space panorama and the two pictures of the sliding strip.
// Textures that are averaged by index (environment maps, which the wireframe averages with
// colour 255, and the gear's textures) use one brightness ramp each. Tunnel textures and the
// panorama wrap round seamlessly, since the tunnel and the pan run on past their edges.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "common/assets.h"
#include "programs/greytide-assets/font.h"
#include "programs/greytide-assets/pictures.h"
#include "programs/greytide-assets/random.h"

namespace {

enum { STEEL = 0, SEA = 1, ICE = 2, AMBER = 3 };

// clang-format off
// The asteroid adds two half-intensity copies of itself and the band: the chrome ramp stops
// short of white and the nebula stays dim, so that sum carries from one colour field into the
// next only where a star meets the brightest highlight.
const Ramp RAMP_CHROME = {{0.0, 0, 0, 0}, {0.3, 5, 9, 15}, {0.65, 26, 32, 40}, {1.0, 54, 57, 58}};
const Ramp RAMP_TIDE = {{0.0, 0, 0, 0}, {0.3, 4, 16, 18}, {0.65, 26, 42, 44}, {1.0, 60, 63, 63}};
const Ramp RAMP_PEWTER = {{0.0, 0, 0, 0}, {0.3, 14, 14, 19}, {0.65, 40, 41, 48}, {1.0, 63, 62, 63}};
// clang-format on

// Smooth value noise that repeats every `period` cells in both directions; (x, y) in cells.
class PeriodicNoise {
  public:
    PeriodicNoise(int period_x, int period_y, uint32_t seed)
        : px_(period_x), py_(period_y), values_(static_cast<size_t>(period_x) * period_y) {
        Random random(seed);
        for (double& v : values_) v = random.unit();
    }
    double at(double x, double y) const {
        const double fx = std::floor(x), fy = std::floor(y);
        const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        const double tx = smooth(x - fx), ty = smooth(y - fy);
        const double a = lattice(x0, y0), b = lattice(x0 + 1, y0);
        const double c = lattice(x0, y0 + 1), d = lattice(x0 + 1, y0 + 1);
        return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
    }

  private:
    static double smooth(double t) { return t * t * (3 - 2 * t); }
    double lattice(int x, int y) const {
        x = ((x % px_) + px_) % px_;
        y = ((y % py_) + py_) % py_;
        return values_[static_cast<size_t>(y) * px_ + x];
    }
    int px_, py_;
    std::vector<double> values_;
};

// The outward direction on the screen that environment texel (u, v) stands for. The loader's
// normals point into the object, so the texel of a surface facing right lies at small u and
// one facing up at large v. x grows to the right, y downwards; the length is at most 1.
void env_direction(int u, int v, double& ox, double& oy) {
    ox = (127.0 - u) / 127.0;
    oy = (127.0 - v) / 127.0;
    const double r = std::hypot(ox, oy);
    if (r > 1.0) {
        ox /= r;
        oy /= r;
    }
}

// A polished object mirrors the world around it. A surface whose normal leans (ox, oy) towards
// the screen's edges (env_direction) reflects the view ray into the world direction (x, y, z):
// x to the right, y downwards, z towards the viewer. The middle of the map mirrors what lies
// behind the viewer, its rim what lies behind the object.
struct Direction {
    double x, y, z;
};
Direction reflect(double ox, double oy) {
    const double nz = std::sqrt(std::max(0.0, 1.0 - ox * ox - oy * oy));
    return {2.0 * nz * ox, 2.0 * nz * oy, 2.0 * nz * nz - 1.0};
}

// The world the maps mirror, in brightness levels 0..1: a sky that pales towards a white
// horizon, with drifting clouds and a sun behind the viewer's left shoulder; below the horizon
// a floor (tiles, or water) whose pattern fades into haze with distance.
struct World {
    double zenith;      // the sky straight up
    double horizon;     // the sky just above the horizon line
    double line;        // the horizon line itself
    double clouds;      // how much the clouds brighten the sky
    double sun;         // the sun's peak, added
    double floor_dark;  // the floor's two tones
    double floor_light;
    double haze;      // the far floor
    bool water;       // ripples instead of tiles
    Direction light;  // where the sun stands (unit length)
};

double sky_level(const World& w, const Direction& d, const PeriodicNoise& clouds) {
    const double up = std::max(0.0, -d.y);  // 0 at the horizon, 1 straight up
    double level = w.horizon + (w.zenith - w.horizon) * std::sqrt(up);
    const double azimuth =
        std::atan2(d.x, d.z) / (2.0 * std::numbers::pi) + 0.5;  // 0..1 round the viewer
    const double puffs = clouds.at(azimuth * 16.0, up * 6.0);
    level += w.clouds * std::max(0.0, puffs - 0.45) * (1.0 - up);
    const double facing = d.x * w.light.x + d.y * w.light.y + d.z * w.light.z;
    const double away = std::acos(std::clamp(facing, -1.0, 1.0));  // radians from the sun
    level += w.sun * (std::exp(-away * away / 0.006) + 0.35 * std::exp(-away * away / 0.08));
    return level;
}

double floor_level(const World& w, const Direction& d, const PeriodicNoise& ripples) {
    const double down = std::max(d.y, 1e-3);
    const double fx = d.x / down, fz = d.z / down;  // where the ray meets the floor, 1 below
    const double distance = std::hypot(fx, fz);
    double pattern;
    if (w.water) {
        const double wave = ripples.at(fx * 1.5 + 64.0, fz * 4.0 + 64.0);
        pattern = w.floor_dark + (w.floor_light - w.floor_dark) * wave * wave;
    } else {
        const int tile =
            static_cast<int>(std::floor(fx * 1.2)) + static_cast<int>(std::floor(fz * 1.2));
        const double sx = fx * 1.2 - std::floor(fx * 1.2), sz = fz * 1.2 - std::floor(fz * 1.2);
        const bool seam = sx < 0.06 || sz < 0.06;
        pattern = seam ? w.floor_light + 0.15 : (tile & 1) ? w.floor_light : w.floor_dark;
    }
    // Near the horizon the tiles get too small for the texels: they fade into haze.
    const double near = std::exp(-distance / 5.0);
    return w.haze + (pattern - w.haze) * near;
}

Canvas mirror_map(const World& w, uint32_t seed) {
    Canvas c(256, 256);
    const PeriodicNoise clouds(16, 8, seed), ripples(32, 32, seed + 1);
    for (int v = 0; v < 256; ++v) {
        for (int u = 0; u < 256; ++u) {
            double ox, oy;
            env_direction(u, v, ox, oy);
            const Direction d = reflect(ox, oy);
            double level = d.y < 0.0 ? sky_level(w, d, clouds) : floor_level(w, d, ripples);
            level += w.line * std::exp(-d.y * d.y / 0.0008);
            c.set(u, v, level);
        }
    }
    return c;
}

Direction unit(double x, double y, double z) {
    const double r = std::sqrt(x * x + y * y + z * z);
    return {x / r, y / r, z / r};
}

Canvas chrome_map() {  // env-2: chrome under a pale sky over a tiled floor
    // clang-format off
    const World world = {0.36, 0.66, 0.45, 0.3, 0.9, 0.16, 0.34, 0.42, false,
                         unit(-0.45, -0.5, 0.74)};
    // clang-format on
    Canvas c = mirror_map(world, 2);
    // A soft knee keeps the top 15 % of the ramp free for the asteroid's ghost.
    for (int v = 0; v < 256; ++v) {
        for (int u = 0; u < 256; ++u) {
            const double level = c.level(u, v);
            c.set(u, v, level <= 0.7 ? level : 0.7 + (level - 0.7) * 0.5);
        }
    }
    return c;
}

Canvas ripple_map() {  // env-3: wet steel over a sea at dusk, the horizon glowing
    // clang-format off
    const World world = {0.22, 0.55, 0.5, 0.3, 0.9, 0.06, 0.42, 0.3, true,
                         unit(0.35, -0.35, 0.87)};
    // clang-format on
    return mirror_map(world, 3);
}

Canvas brushed_map() {  // env-4: polished pewter under a bright sky over a tiled floor
    // clang-format off
    const World world = {0.5, 0.85, 0.35, 0.3, 1.0, 0.24, 0.5, 0.55, false,
                         unit(-0.5, -0.45, 0.74)};
    // clang-format on
    Canvas c = mirror_map(world, 4);
    // Fine streaks of the brush, along the rows.
    Random random(44);
    std::vector<double> streak(256);
    for (double& s : streak) s = random.signed_unit();
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u) c.set(u, v, c.level(u, v) + 0.025 * streak[v]);
    return c;
}

// texture8: steel plates of 32 x 32 texels with seams, bevels and rivets; a brighter band
// every 128 rows marks the depth as the tunnel streams.
Canvas plate_texture() {
    Canvas c(256, 256);
    PeriodicNoise noise(16, 16, 8);
    for (int v = 0; v < 256; ++v) {
        for (int u = 0; u < 256; ++u) {
            const int pu = u % 32, pv = v % 32;
            const int plate = (u / 32 + 3 * (v / 32)) % 5;
            double level = 0.24 + 0.04 * plate + 0.1 * (noise.at(u / 16.0, v / 16.0) - 0.5);
            if (pu < 2 || pv < 2)
                level = 0.08;
            else if (pu < 4 || pv < 4)
                level += 0.3;
            else if (pu > 29 || pv > 29)
                level -= 0.15;
            if ((v % 128) >= 60 && (v % 128) < 68 && pu >= 2 && pv >= 2) level += 0.25;
            c.set(u, v, level);
        }
    }
    for (int v = 0; v < 256; v += 32)
        for (int u = 0; u < 256; u += 32)
            for (int cu = 7; cu < 32; cu += 18)
                for (int cv = 7; cv < 32; cv += 18) c.spot(u + cu, v + cv, 2.5, 0.95);
    return c;
}

// texture9: caustic light on a sea floor; every wave has a whole number of periods across.
Canvas caustic_texture() {
    Canvas c(256, 256);
    for (int v = 0; v < 256; ++v) {
        for (int u = 0; u < 256; ++u) {
            const double a = 2.0 * std::numbers::pi * (2 * u + 3 * v) / 256.0 +
                             1.7 * std::sin(2.0 * std::numbers::pi * 2 * v / 256.0);
            const double b = 2.0 * std::numbers::pi * (5 * u - 2 * v) / 256.0 +
                             1.3 * std::sin(2.0 * std::numbers::pi * 3 * u / 256.0);
            const double f = std::fabs(std::sin(a) + std::sin(b)) / 2.0;
            c.set(u, v, 0.08 + 0.6 * std::pow(1.0 - f, 6.0));
        }
    }
    return c;
}

// grid: a measuring grid, lines every 32 texels, finer ones every 8, dots where they meet.
Canvas grid_texture() {
    Canvas c(256, 256);
    for (int v = 0; v < 256; ++v) {
        for (int u = 0; u < 256; ++u) {
            double level = 0.14;
            if (u % 8 == 0 || v % 8 == 0) level = 0.34;
            if (u % 32 < 2 || v % 32 < 2) level = 0.8;
            c.set(u, v, level);
        }
    }
    for (int v = 0; v < 256; v += 32)
        for (int u = 0; u < 256; u += 32) c.spot(u + 0.5, v + 0.5, 4.0, 1.0);
    return c;
}

// guage: a dial face centred at texel (127, 127), upright, ten numbered marks over three
// quarters of a turn, the needle on seven. Coordinates reach the texture at even texels only,
// so every mark is at least two texels wide.
Canvas gauge_texture() {
    Canvas c(256, 256);
    const double cx = 127.0, cy = 127.0;
    for (int v = 0; v < 256; ++v) {
        for (int u = 0; u < 256; ++u) {
            const double r = std::hypot(u - cx, v - cy);
            double level = 0.1;
            if (r < 116)
                level = 0.3 - 0.12 * r / 116.0;
            else if (r < 126)
                level = 0.85 - 0.04 * std::fabs(r - 121);
            c.set(u, v, level);
        }
    }
    for (int k = 0; k <= 40; ++k) {
        const double a = (135.0 + k * 270.0 / 40.0) * std::numbers::pi / 180.0;
        const double inner = k % 4 == 0 ? 92.0 : 102.0;
        c.line(cx + inner * std::cos(a), cy + inner * std::sin(a), cx + 112.0 * std::cos(a),
               cy + 112.0 * std::sin(a), k % 4 == 0 ? 1.5 : 0.9, 0.9);
    }
    for (int n = 0; n <= 9; ++n) {
        const double a = (135.0 + n * 270.0 / 9.0) * std::numbers::pi / 180.0;
        const std::string digit(1, static_cast<char>('0' + n));
        draw_text_centred(c, static_cast<int>(cx + 74.0 * std::cos(a)),
                          static_cast<int>(cy + 74.0 * std::sin(a)) - 7, digit, 2, 0.95, 0);
    }
    const double needle = (135.0 + 7 * 270.0 / 9.0 - 8.0) * std::numbers::pi / 180.0;
    c.line(cx - 16.0 * std::cos(needle), cy - 16.0 * std::sin(needle), cx + 96.0 * std::cos(needle),
           cy + 96.0 * std::sin(needle), 2.2, 1.0);
    c.disc(cx, cy, 10.0, 0.7);
    c.disc(cx, cy, 4.0, 1.0);
    draw_text_centred(c, 127, 160, "GREY", 2, 0.75, 0);
    return c;
}

// avaruus: 640 x 150 of stars, faint nebula and a pale planet. The columns wrap round (the
// pan runs past column 320), so the stars and the nebula repeat every 640 columns.
Canvas space_panorama() {
    Canvas c(640, 150);
    PeriodicNoise coarse(16, 8, 91), fine(32, 16, 92);
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 640; ++x) {
            const double n =
                0.65 * coarse.at(x / 40.0, y / 18.75) + 0.35 * fine.at(x / 20.0, y / 9.375);
            const double nebula = std::max(0.0, n - 0.45) * 0.4;
            c.set(x, y, 0.03 + nebula);
        }
    }
    Random random(640);
    for (int s = 0; s < 700; ++s) {
        const int x = random.below(640), y = random.below(150);
        const double b = std::pow(random.unit(), 3.0);
        c.lighten(x, y, 0.3 + 0.7 * b);
        if (b > 0.6) {
            for (int d = 1; d <= 3; ++d) {
                const double f = 0.9 * b / (d + 1);
                c.lighten((x + d) % 640, y, f);
                c.lighten((x + 640 - d) % 640, y, f);
                c.lighten(x, y + d, f);
                c.lighten(x, y - d, f);
            }
        }
    }
    // A planet lit from the left, well inside the picture so it never meets the seam.
    const double px = 470.0, py = 82.0, pr = 38.0;
    for (int y = 40; y < 125; ++y) {
        for (int x = 428; x < 513; ++x) {
            const double dx = (x - px) / pr, dy = (y - py) / pr;
            const double d2 = dx * dx + dy * dy;
            if (d2 >= 1.0) continue;
            const double nz = std::sqrt(1.0 - d2);
            const double light = std::max(0.0, -0.75 * dx - 0.3 * dy + 0.45 * nz);
            const double bands = 0.06 * std::sin(dy * 14.0 + dx * 2.0);
            c.set(x, y, 0.06 + 0.44 * light + bands * light);
        }
    }
    return c;
}

// The strip of the gear scroller: a tape of 201 rows (the strip's cycle) with girders on
// both sides. The upper picture shows tape rows 0..199 and the lower one rows 200, 0..198,
// so the strip slides on without a jump when it starts again.
Canvas strip_tape() {
    constexpr int ROWS = 201, BAY = 67;
    Canvas c(320, ROWS);
    for (int side = 0; side < 2; ++side) {
        const int left = side == 0 ? 4 : 279;
        const int right = left + 36;
        for (int y = 0; y < ROWS; ++y) {
            c.bevel_rect(left, y, left + 5, y, 0.55, STEEL, 0);
            c.bevel_rect(right - 5, y, right, y, 0.55, STEEL, 0);
            c.set(left + 1, y, 0.8, STEEL);
            c.set(right - 4, y, 0.8, STEEL);
        }
        for (int bay = 0; bay < ROWS / BAY; ++bay) {
            const double y0 = bay * BAY;
            c.line(left + 5, y0, right - 5, y0 + BAY / 2.0, 1.2, 0.45, STEEL);
            c.line(right - 5, y0 + BAY / 2.0, left + 5, y0 + BAY, 1.2, 0.45, STEEL);
            c.fill_rect(left + 5, static_cast<int>(y0), right - 5, static_cast<int>(y0) + 1, 0.5,
                        STEEL);
            c.disc(left + 2.5, y0 + 1, 1.6, 0.95, ICE);
            c.disc(right - 2.5, y0 + 1, 1.6, 0.95, ICE);
            const std::string depth = std::to_string(10 * (bay + 1));
            if (side == 0)
                draw_text(c, right + 6, static_cast<int>(y0) + 3, depth, 1, 0.7, SEA);
            else
                draw_text(c, left - 6 - text_width(depth, 1), static_cast<int>(y0) + 3, depth, 1,
                          0.7, SEA);
        }
    }
    return c;
}

Canvas strip_picture(const Canvas& tape, int first_row) {
    Canvas c(320, 200);
    for (int y = 0; y < 200; ++y) {
        const int t = (first_row + y) % tape.height();
        for (int x = 0; x < 320; ++x) c.set(x, y, tape.level(x, t), tape.ramp(x, t));
    }
    return c;
}

}  // namespace

std::vector<Picture> make_texture_pictures() {
    std::vector<Picture> out;
    using assets::in_data;
    out.push_back(
        finish_single_ramp(in_data(assets::TUNNEL_PLATES).c_str(), plate_texture(), RAMP_STEEL));
    out.push_back(
        finish_single_ramp(in_data(assets::TUNNEL_CAUSTICS).c_str(), caustic_texture(), RAMP_TIDE));
    out.push_back(
        finish_single_ramp(in_data(assets::ENV_CHROME).c_str(), chrome_map(), RAMP_CHROME));
    out.push_back(finish_single_ramp(in_data(assets::ENV_RIPPLE).c_str(), ripple_map(), RAMP_TIDE));
    out.push_back(
        finish_single_ramp(in_data(assets::ENV_BRUSHED).c_str(), brushed_map(), RAMP_PEWTER));
    out.push_back(finish_single_ramp(in_data(assets::GRID).c_str(), grid_texture(), RAMP_ICE));
    out.push_back(finish_single_ramp(in_data(assets::GAUGE).c_str(), gauge_texture(), RAMP_PEWTER));
    // The panorama shares the asteroid's ramp: object pixels outside the band are converted
    // through this palette too and then look the same as through the asteroid's own.
    out.push_back(
        finish_single_ramp(in_data(assets::SPACE).c_str(), space_panorama(), RAMP_CHROME));
    const Canvas tape = strip_tape();
    out.push_back(
        finish_four_ramps(in_data(assets::SCROLLER_BOTTOM).c_str(), strip_picture(tape, 0)));
    out.push_back(
        finish_four_ramps(in_data(assets::SCROLLER_TOP).c_str(), strip_picture(tape, 200)));
    return out;
}
