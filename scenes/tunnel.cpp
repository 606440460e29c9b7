// The tunnel tables: for every screen pixel the address of its texel in a 256x256 texture,
// (depth_row << 8) | angle, built once from rings of growing radius around (160, 100).
#include "scenes/tunnel.h"

#include <cmath>

#include "common/stage.h"

int32_t tunnel_offset = 0;

namespace {

constexpr int CIRCLE_POINTS = 2048;  // points per ring; eight share one angle byte

// The ring points of an ellipse of unit height and width 1.2, in single precision.
struct Circle {
    float x[CIRCLE_POINTS];
    float y[CIRCLE_POINTS];
    // The largest ring radius at which point j can still land on the screen: beyond it the
    // point lies more than half a pixel outside, whatever the rounding of x and y.
    double reach[CIRCLE_POINTS];
    int reachable[CIRCLE_POINTS];  // the points j not yet out of reach, in increasing order
};

void fill_circle(Circle& circle) {
    // The step is pi/1024 in single precision, and the angle accumulates in single precision.
    const float step = 3.1415927f * (1.0f / 1024.0f);
    float angle = 0.0f;
    for (int i = 0; i < CIRCLE_POINTS; ++i) {
        circle.reachable[i] = i;
        circle.x[i] = static_cast<float>(std::sin(static_cast<double>(angle)) * 1.2);
        circle.y[i] = static_cast<float>(std::cos(static_cast<double>(angle)));
        angle = angle + step;
        const double reach_x = 160.5 / std::fabs(static_cast<double>(circle.x[i]));
        const double reach_y = 100.5 / std::fabs(static_cast<double>(circle.y[i]));
        circle.reach[i] = reach_x < reach_y ? reach_x : reach_y;
    }
}

struct TunnelType {
    int depth_constant;      // K: the depth of a ring is K / (r + 8)
    double phase_increment;  // added to the ring phase t before each ring
    bool cosine_wobble;      // type 5 adds r * cos t to the wobble r * sin t
};

TunnelType tunnel_type(int type) {
    if (type == 5) return {500, 0.002, true};
    return {2000, 0.01, false};
}

}  // namespace

void build_tunnel_table(TunnelTable& table, int type) {
    // Local, so that the two tables can be built at the same time on two threads.
    Circle circle;
    fill_circle(circle);
    const TunnelType kind = tunnel_type(type);

    float r = 1.0f;   // ring radius, single precision
    float dr = 0.5f;  // radius step, narrowed in three stages
    double t = 0.0;   // ring phase
    int reachable = CIRCLE_POINTS;
    // Once no point is in reach, the rings left (those beyond radius 167) write nothing.
    while (r < 250.0f && reachable > 0) {
        const double rd = r;
        const int base = static_cast<int>(kind.depth_constant / (rd + 8.0));  // truncated
        t = t + kind.phase_increment;
        double wobble = rd * std::sin(t);
        if (kind.cosine_wobble) wobble += rd * std::cos(t);
        int depth = static_cast<int>(wobble + base);  // truncated toward zero
        if (depth > 255) depth = 255;                 // no lower limit: rows wrap past 255
        const uint32_t row_bits = static_cast<uint32_t>(255 - depth) << 8;

        // The points still in reach, in increasing order; a point out of reach stays out, since
        // the radius only grows.
        int kept = 0;
        for (int i = 0; i < reachable; ++i) {
            const int j = circle.reachable[i];
            if (rd > circle.reach[j]) continue;
            circle.reachable[kept++] = j;
            const float x = static_cast<float>(rd * circle.x[j] + 160.0);
            const float y = static_cast<float>(rd * circle.y[j] + 100.0);
            if (x < 0.0f || x >= 320.0f || y < 0.0f || y >= 200.0f) continue;
            // x and y are not negative here, so truncation is the floor.
            const int index = static_cast<int>(y) * SCREEN_WIDTH + static_cast<int>(x);
            table[index] = static_cast<uint16_t>(row_bits + (j >> 3));  // modulo 65536
        }
        reachable = kept;

        r = r + dr;
        if (dr == 0.5f) {
            if (r > 50.0f) dr = 0.2f;
        } else if (dr == 0.2f) {
            if (r > 100.0f) dr = 0.05f;
        } else if (dr == 0.05f) {
            if (r > 150.0f) dr = 0.025f;
        }
    }
}

void draw_tunnel(const TunnelTable& table, const EnvTexture& texture, IndexFrame& frame) {
    const uint32_t offset = static_cast<uint32_t>(tunnel_offset);
    for (int i = 0; i < SCREEN_PIXELS; ++i) {
        frame[i] = texture[(table[i] + offset) & 0xFFFF];
    }
    tunnel_offset += spin_step;
}

void skip_tunnel_frame() {
    tunnel_offset += spin_step;
}
