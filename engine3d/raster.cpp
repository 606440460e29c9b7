#include "engine3d/raster.h"

#include <algorithm>
#include <cmath>
#include <iterator>

IndexFrame* index_frame = nullptr;
EnvTexture* env_texture = nullptr;
uint64_t scanned_triangles = 0;
uint64_t sentinel_triangles = 0;

int32_t edge_x_first[SCREEN_HEIGHT], edge_u_first[SCREEN_HEIGHT], edge_v_first[SCREEN_HEIGHT];
int32_t edge_x_second[SCREEN_HEIGHT], edge_u_second[SCREEN_HEIGHT], edge_v_second[SCREEN_HEIGHT];

namespace {

// Rows whose edge_x entries may differ from EDGE_EMPTY; every row outside first..last holds
// EDGE_EMPTY in both tables. So fill_env_triangle clears and fills only these rows, with the
// same tables and picture as clearing and filling all 200. At start the tables hold zeros.
int32_t dirty_first = 0;
int32_t dirty_last = SCREEN_HEIGHT - 1;

// 16.16 edge positions need each corner's x in -32768..32767 and any two corners less than
// 32768 columns apart (the step is the difference times 65536).
bool fits_edge_step(int x0, int x1, int x2) {
    const int lo = std::min({x0, x1, x2});
    const int hi = std::max({x0, x1, x2});
    return lo >= -32768 && hi <= 32767 && int64_t{hi} - lo <= 32767;
}

}  // namespace

void save_filler_state(FillerState& state) {
    std::copy(std::begin(edge_x_first), std::end(edge_x_first), state.x_first);
    std::copy(std::begin(edge_u_first), std::end(edge_u_first), state.u_first);
    std::copy(std::begin(edge_v_first), std::end(edge_v_first), state.v_first);
    std::copy(std::begin(edge_x_second), std::end(edge_x_second), state.x_second);
    std::copy(std::begin(edge_u_second), std::end(edge_u_second), state.u_second);
    std::copy(std::begin(edge_v_second), std::end(edge_v_second), state.v_second);
    state.dirty_first = dirty_first;
    state.dirty_last = dirty_last;
}

void restore_filler_state(const FillerState& state) {
    std::copy(std::begin(state.x_first), std::end(state.x_first), edge_x_first);
    std::copy(std::begin(state.u_first), std::end(state.u_first), edge_u_first);
    std::copy(std::begin(state.v_first), std::end(state.v_first), edge_v_first);
    std::copy(std::begin(state.x_second), std::end(state.x_second), edge_x_second);
    std::copy(std::begin(state.u_second), std::end(state.u_second), edge_u_second);
    std::copy(std::begin(state.v_second), std::end(state.v_second), edge_v_second);
    dirty_first = state.dirty_first;
    dirty_last = state.dirty_last;
}

bool EdgeRows::empty() const {
    return std::all_of(std::begin(bits), std::end(bits), [](uint64_t b) { return b == 0; });
}

bool EdgeRows::any_in(int lo, int hi) const {
    for (int word = lo >> 6; word <= hi >> 6; ++word) {
        const int from = std::max(lo, word * 64) - word * 64;
        const int to = std::min(hi, word * 64 + 63) - word * 64;
        const uint64_t span = (to == 63 ? ~uint64_t{0} : (uint64_t{1} << (to + 1)) - 1) &
                              ~((uint64_t{1} << from) - 1);
        if ((bits[word] & span) != 0) return true;
    }
    return false;
}

namespace {

// One edge as scan_edge walks it: rows first..last (outside 1..199 stepped over in one go, the
// lower end's row not recorded), the running x (16.16), u and v (8 fraction bits) at row
// `first` and their steps, truncated toward zero. Unsigned, so that out-of-range edges wrap as
// on a 32-bit machine instead of being undefined.
struct EdgeWalk {
    int64_t first = 1, last = 0;  // no rows
    uint32_t x = 0, u = 0, v = 0, dx = 0, du = 0, dv = 0;
};

EdgeWalk edge_walk(int xa, int ya, int xb, int yb, int ua, int va, int ub, int vb) {
    EdgeWalk e;
    if (ya == yb) return e;
    if (ya > yb) {
        std::swap(xa, xb);
        std::swap(ya, yb);
        std::swap(ua, ub);
        std::swap(va, vb);
    }
    const int64_t h = int64_t{yb} - ya;
    e.dx = static_cast<uint32_t>((int64_t{xb} - xa) * 65536 / h);
    e.du = static_cast<uint32_t>((int64_t{ub} - ua) * 256 / h);
    e.dv = static_cast<uint32_t>((int64_t{vb} - va) * 256 / h);
    e.first = std::max<int64_t>(ya, 1);
    e.last = std::min<int64_t>(int64_t{yb} - 1, SCREEN_HEIGHT - 1);
    const uint32_t skipped = static_cast<uint32_t>(e.first - ya);
    e.x = static_cast<uint32_t>(xa) * 65536u + skipped * e.dx;
    e.u = static_cast<uint32_t>(ua) * 256u + skipped * e.du;
    e.v = static_cast<uint32_t>(va) * 256u + skipped * e.dv;
    return e;
}

// The rows from which a triangle's fill can write the edge tables: false for one that is left
// out or crosses no row; else `lo` to `hi`, within 1..SCREEN_HEIGHT - 1.
bool triangle_rows(int x0, int y0, int x1, int y1, int x2, int y2, int& lo, int& hi) {
    if (!fits_edge_step(x0, x1, x2)) return false;
    // The edges cross the rows from the top corner's to one above the bottom corner's.
    lo = std::max(std::min({y0, y1, y2}), 1);
    hi = std::min(std::max({y0, y1, y2}) - 1, SCREEN_HEIGHT - 1);
    return lo <= hi;
}

}  // namespace

void settle_env_triangle(int x0, int y0, int x1, int y1, int x2, int y2, int u0, int v0, int u1,
                         int v1, int u2, int v2, EdgeRows& first, EdgeRows& second) {
    int lo = 0, hi = 0;
    if (!triangle_rows(x0, y0, x1, y1, x2, y2, lo, hi)) return;
    if (!(first.any_in(lo, hi) || second.any_in(lo, hi))) return;
    const EdgeWalk edges[3] = {edge_walk(x0, y0, x1, y1, u0, v0, u1, v1),
                               edge_walk(x1, y1, x2, y2, u1, v1, u2, v2),
                               edge_walk(x2, y2, x0, y0, u2, v2, u0, v0)};
    const int64_t top = std::min({edges[0].first, edges[1].first, edges[2].first});
    const int64_t bottom = std::max({edges[0].last, edges[1].last, edges[2].last});
    for (int64_t r = top; r <= bottom; ++r) {
        const int row = static_cast<int>(r);
        if (!first.has(row) && !second.has(row)) continue;
        // The row as the triangle's scan leaves it: each crossing takes the first slot while
        // its x entry reads EDGE_EMPTY (cleared before the triangle), the second otherwise.
        int32_t x_first = EDGE_EMPTY;
        bool wrote_first = false, wrote_second = false;
        int32_t u_first = 0, v_first = 0, u_second = 0, v_second = 0;
        for (const EdgeWalk& e : edges) {
            if (r < e.first || r > e.last) continue;
            const uint32_t k = static_cast<uint32_t>(r - e.first);
            const int32_t cross_u = static_cast<int32_t>(e.u + k * e.du) >> 8;
            const int32_t cross_v = static_cast<int32_t>(e.v + k * e.dv) >> 8;
            if (x_first == EDGE_EMPTY) {
                x_first = static_cast<int32_t>(e.x + k * e.dx) >> 16;
                u_first = cross_u;
                v_first = cross_v;
                wrote_first = true;
            } else {
                u_second = cross_u;
                v_second = cross_v;
                wrote_second = true;
            }
        }
        if (wrote_first && first.has(row)) {
            edge_u_first[row] = u_first;
            edge_v_first[row] = v_first;
            first.remove(row);
        }
        if (wrote_second && second.has(row)) {
            edge_u_second[row] = u_second;
            edge_v_second[row] = v_second;
            second.remove(row);
        }
    }
}

void fill_env_triangle(int x0, int y0, int x1, int y1, int x2, int y2, int u0, int v0, int u1,
                       int v1, int u2, int v2) {
    if (!fits_edge_step(x0, x1, x2)) return;
    ++scanned_triangles;
    // Crossings lie between the corners' columns (floor of a value between them).
    if (std::min({x0, x1, x2}) <= EDGE_EMPTY && std::max({x0, x1, x2}) >= EDGE_EMPTY) {
        ++sentinel_triangles;
    }
    for (int32_t r = dirty_first; r <= dirty_last; ++r) {
        edge_x_first[r] = EDGE_EMPTY;
        edge_x_second[r] = EDGE_EMPTY;
    }
    dirty_first = SCREEN_HEIGHT;
    dirty_last = -1;
    scan_edge(x0, y0, x1, y1, u0, v0, u1, v1);
    scan_edge(x1, y1, x2, y2, u1, v1, u2, v2);
    scan_edge(x2, y2, x0, y0, u2, v2, u0, v0);
    for (int32_t y = dirty_first; y <= dirty_last; ++y) {
        fill_span(edge_x_first[y], edge_x_second[y], y, edge_u_first[y], edge_v_first[y],
                  edge_u_second[y], edge_v_second[y]);
    }
}

void scan_edge(int xa, int ya, int xb, int yb, int ua, int va, int ub, int vb) {
    // Steps truncate toward zero, in 32 bits (edge_walk); fill_env_triangle never passes edges
    // that wrap.
    const EdgeWalk e = edge_walk(xa, ya, xb, yb, ua, va, ub, vb);
    if (e.first > e.last) return;
    const int64_t first = e.first, last = e.last;
    uint32_t x = e.x, u = e.u, v = e.v;
    const uint32_t dx = e.dx, du = e.du, dv = e.dv;
    for (int64_t r = first; r <= last; ++r) {
        // Arithmetic shifts: whole pixels and texels, rounded down.
        const int32_t cross_x = static_cast<int32_t>(x) >> 16;
        const int32_t cross_u = static_cast<int32_t>(u) >> 8;
        const int32_t cross_v = static_cast<int32_t>(v) >> 8;
        if (edge_x_first[r] == EDGE_EMPTY) {
            edge_x_first[r] = cross_x;
            edge_u_first[r] = cross_u;
            edge_v_first[r] = cross_v;
        } else {
            edge_x_second[r] = cross_x;
            edge_u_second[r] = cross_u;
            edge_v_second[r] = cross_v;
        }
        x += dx;
        u += du;
        v += dv;
    }
    dirty_first = std::min(dirty_first, static_cast<int32_t>(first));
    dirty_last = std::max(dirty_last, static_cast<int32_t>(last));
}

void fill_span(int x_first, int x_second, int y, int u_first, int v_first, int u_second,
               int v_second) {
    if (x_first == x_second || y < 0 || y >= SCREEN_HEIGHT) return;
    if (x_first > x_second) {
        std::swap(x_first, x_second);
        std::swap(u_first, u_second);
        std::swap(v_first, v_second);
    }
    int64_t xl = x_first, xr = x_second;
    const int64_t width = xr - xl + 1;
    // Texture steps with 8 fraction bits over the span; the + 1 widens them by one texel.
    const int64_t du = (int64_t{u_second} - u_first + 1) * 256 / width;
    const int64_t dv = (int64_t{v_second} - v_first + 1) * 256 / width;
    int64_t u = int64_t{u_first} * 256;
    int64_t v = int64_t{v_first} * 256;
    if (xr > SCREEN_WIDTH - 2) {
        if (xl > SCREEN_WIDTH - 2) return;  // a span starting at column 319 is not painted
        xr = SCREEN_WIDTH - 1;
    }
    if (xl < 0) {
        if (xr < 0) return;
        u += -xl * du;  // the texels of the hidden columns are passed over, not squeezed
        v += -xl * dv;
        xl = 0;
    }
    uint8_t* row = index_frame->data() + y * SCREEN_WIDTH;
    const uint8_t* texels = env_texture->data();
    // Texel row wraps modulo 256; the column stays in 0..255 for coordinates in 0..255 and is
    // masked only so that no input can read outside the texture.
    // Unsigned 32-bit running values: bits 8..15 are the same as those of the signed ones.
    uint32_t tu = static_cast<uint32_t>(u), tv = static_cast<uint32_t>(v);
    const uint32_t step_u = static_cast<uint32_t>(du), step_v = static_cast<uint32_t>(dv);
    for (int64_t x = xl; x <= xr; ++x) {
        row[x] = texels[((tv >> 8) & 255) << 8 | ((tu >> 8) & 255)];
        tu += step_u;
        tv += step_v;
    }
}

void put_pixel(int x, int y, uint8_t colour, IndexFrame& frame) {
    if (x < 1 || x > SCREEN_WIDTH - 1 || y < 1 || y > SCREEN_HEIGHT - 1) return;
    frame[y * SCREEN_WIDTH + x] = colour;
}

namespace {

bool writable(int64_t x, int64_t y) {
    return x >= 1 && x <= SCREEN_WIDTH - 1 && y >= 1 && y <= SCREEN_HEIGHT - 1;
}

// The next running colour at (x, y): the byte at offset y * 320 + x averaged with c, rounded
// down; a point whose offset lies outside the IndexFrame reads nothing and keeps c.
uint8_t average_at(const uint8_t* frame, int64_t x, int64_t y, uint8_t c) {
    const int64_t offset = y * SCREEN_WIDTH + x;
    if (offset < 0 || offset >= SCREEN_PIXELS) return c;
    return static_cast<uint8_t>((frame[offset] + c) >> 1);
}

int64_t floor_div(__int128 a, __int128 b) {  // b > 0
    __int128 q = a / b;
    if (a % b != 0 && a < 0) --q;
    return static_cast<int64_t>(q);
}

int64_t ceil_div(__int128 a, __int128 b) {
    return -floor_div(-a, b);
}

// Where a Bresenham walk stands before one of its points.
struct LinePoint {
    int64_t x, y, e;
};

// A Bresenham line of any length (ends anywhere in 32 bits). Point i lies at major0 +
// major_step * i on the major axis and minor0 + minor_step * m(i) on the minor one, where
// m(i) = floor((2 * minor_len * i + major_len) / (2 * major_len)) is the number of minor steps
// the walk has taken: its error term is e(i) = 2 * minor_len - major_len + 2 * minor_len * i
// - 2 * major_len * m(i), and it steps the minor axis exactly when m(i + 1) > m(i). So any
// point can be reached without walking to it.
struct Line {
    bool x_major;
    int64_t major0, minor0;
    int64_t major_step, minor_step;  // +1 or -1
    int64_t major_len, minor_len;    // |difference| on each axis; major_len >= minor_len
    int64_t count;                   // major_len + 1 points

    Line(int x0, int y0, int x1, int y1) {
        const int64_t dx = std::abs(int64_t{x1} - x0), dy = std::abs(int64_t{y1} - y0);
        const int64_t sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
        x_major = dx >= dy;
        major0 = x_major ? x0 : y0;
        minor0 = x_major ? y0 : x0;
        major_step = x_major ? sx : sy;
        minor_step = x_major ? sy : sx;
        major_len = x_major ? dx : dy;
        minor_len = x_major ? dy : dx;
        count = major_len + 1;
    }

    int64_t minor_steps(int64_t i) const {
        if (major_len == 0) return 0;
        return floor_div(__int128{2} * minor_len * i + major_len, __int128{2} * major_len);
    }

    LinePoint at(int64_t i) const {
        const int64_t m = minor_steps(i);
        const int64_t major = major0 + major_step * i, minor = minor0 + minor_step * m;
        const int64_t e =
            static_cast<int64_t>(__int128{2} * minor_len - major_len + __int128{2} * minor_len * i -
                                 __int128{2} * major_len * m);
        return x_major ? LinePoint{major, minor, e} : LinePoint{minor, major, e};
    }

    void step(LinePoint& p) const {
        if (p.e >= 0) {
            p.e += 2 * (minor_len - major_len);
            p.x += x_major ? major_step : minor_step;
            p.y += x_major ? minor_step : major_step;
        } else {
            p.e += 2 * minor_len;
            (x_major ? p.x : p.y) += major_step;
        }
    }

    // The points whose major coordinate lies in lo..hi: first..last (empty if first > last).
    void clip_major(int64_t lo, int64_t hi, int64_t& first, int64_t& last) const {
        const int64_t a = major_step > 0 ? lo - major0 : major0 - hi;
        const int64_t b = major_step > 0 ? hi - major0 : major0 - lo;
        first = std::max(first, a);
        last = std::min(last, b);
    }

    // The same for the minor coordinate, which moves by m(i), never decreasing with i.
    void clip_minor(int64_t lo, int64_t hi, int64_t& first, int64_t& last) const {
        const int64_t a = minor_step > 0 ? lo - minor0 : minor0 - hi;  // m(i) >= a
        const int64_t b = minor_step > 0 ? hi - minor0 : minor0 - lo;  // m(i) <= b
        if (minor_len == 0) {
            if (a > 0 || b < 0) last = first - 1;
            return;
        }
        first = std::max(first, first_reaching(a));
        last = std::min(last, first_reaching(b + 1) - 1);
    }

    // The first point whose minor step count m(i) is at least t.
    int64_t first_reaching(int64_t t) const {
        if (t <= 0) return 0;
        return ceil_div(__int128{2} * major_len * t - major_len, __int128{2} * minor_len);
    }

    // A point before which no offset y * 320 + x can lie in 0..63999: along the line the
    // offset stays within 160 of a straight function of i, which bounds where it can enter.
    int64_t first_possible_read(int64_t limit) const {
        const double r = static_cast<double>(minor_len) / static_cast<double>(major_len);
        const double a = x_major ? 320.0 * minor0 + major0 : 320.0 * major0 + minor0;
        const double b =
            x_major ? major_step + 320.0 * minor_step * r : 320.0 * major_step + minor_step * r;
        const double spread = x_major ? 162.0 : 2.0;  // 160 or 1/2, with room for rounding
        double i;
        if (b > 0) {
            i = (-spread - a) / b;
        } else if (b < 0) {
            i = (SCREEN_PIXELS - 1 + spread - a) / b;
        } else {
            return 0;
        }
        if (!(i > 2.0)) return 0;
        return i - 2.0 >= static_cast<double>(limit) ? limit : static_cast<int64_t>(i - 2.0);
    }

    // The running colour after the points from..to-1, starting with c.
    uint8_t run(const uint8_t* frame, int64_t from, int64_t to, uint8_t c) const {
        LinePoint p = at(from);
        for (int64_t i = from; i < to; ++i) {
            c = average_at(frame, p.x, p.y, c);
            step(p);
        }
        return c;
    }
};

// The running colour on arrival at point `first` of the line, exactly as a walk from the start
// would carry it. Averaging is monotone in the colour and halves any difference, so walking the
// last few points before `first` from colours 0 and 255 usually settles it: if both arrive at
// the same value, so does the true colour, which lies between them. Only when they do not
// agree does the walk go further back, at worst to the first point that can read the frame.
uint8_t colour_on_arrival(const Line& line, const uint8_t* frame, int64_t first, uint8_t c) {
    const int64_t start = line.first_possible_read(first);
    for (int64_t window = 16;; window *= 4) {
        const int64_t from = first - window;
        if (from <= start) return line.run(frame, start, first, c);
        LinePoint p = line.at(from);
        uint8_t low = 0, high = 255;
        for (int64_t i = from; i < first; ++i) {
            low = average_at(frame, p.x, p.y, low);
            high = average_at(frame, p.x, p.y, high);
            line.step(p);
        }
        if (low == high) return low;
    }
}

}  // namespace

// Only points inside 1..319 x 1..199 are written, and they form one run of the walk (both
// coordinates move monotonically), found in closed form. Before that run, only the points the
// running colour still depends on are walked (colour_on_arrival); after it, nothing can change
// the picture. So a line costs its points inside the frame plus, before them, usually 16
// points (the two extreme colours meet), at worst every point from the first one whose offset
// can lie in 0..63999; points whose offsets cannot are never visited, however far the ends lie.
void blend_line(int x0, int y0, int x1, int y1, uint8_t colour) {
    uint8_t* frame = index_frame->data();
    uint8_t c = colour;
    if (writable(x0, y0) && writable(x1, y1)) {
        // The whole line lies inside: the plain walk.
        const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
        const int sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
        int x = x0, y = y0;
        if (dx >= dy) {
            int e = 2 * dy - dx;
            for (int k = 0; k <= dx; ++k) {
                uint8_t& pixel = frame[y * SCREEN_WIDTH + x];
                c = static_cast<uint8_t>((pixel + c) >> 1);
                pixel = c;
                if (e >= 0) {
                    e += 2 * (dy - dx);
                    y += sy;
                } else {
                    e += 2 * dy;
                }
                x += sx;
            }
        } else {
            int e = 2 * dx - dy;
            for (int k = 0; k <= dy; ++k) {
                uint8_t& pixel = frame[y * SCREEN_WIDTH + x];
                c = static_cast<uint8_t>((pixel + c) >> 1);
                pixel = c;
                if (e >= 0) {
                    e += 2 * (dx - dy);
                    x += sx;
                } else {
                    e += 2 * dx;
                }
                y += sy;
            }
        }
        return;
    }

    const Line line(x0, y0, x1, y1);
    int64_t first = 0, last = line.count - 1;
    if (line.x_major) {
        line.clip_major(1, SCREEN_WIDTH - 1, first, last);
        line.clip_minor(1, SCREEN_HEIGHT - 1, first, last);
    } else {
        line.clip_major(1, SCREEN_HEIGHT - 1, first, last);
        line.clip_minor(1, SCREEN_WIDTH - 1, first, last);
    }
    if (first > last) return;
    if (first > 0) c = colour_on_arrival(line, frame, first, c);
    LinePoint p = line.at(first);
    for (int64_t i = first; i <= last; ++i) {
        uint8_t& pixel = frame[p.y * SCREEN_WIDTH + p.x];
        c = static_cast<uint8_t>((pixel + c) >> 1);
        pixel = c;
        line.step(p);
    }
}
