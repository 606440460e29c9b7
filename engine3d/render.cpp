#include "engine3d/render.h"

#include <algorithm>
#include <cstdint>

#include "common/stage.h"
#include "engine3d/object.h"
#include "engine3d/raster.h"
#include "engine3d/transform.h"
#include "engine3d/visibility.h"

void draw_faces() {
    for (int32_t k = visible_count - 1; k >= 0; --k) {
        const Face& face = scene_object.faces[visible_faces[k]];
        const Vertex& a = scene_object.vertices[face.vertex[0]];
        const Vertex& b = scene_object.vertices[face.vertex[1]];
        const Vertex& c = scene_object.vertices[face.vertex[2]];
        if (fill_enabled == 1) {
            fill_env_triangle(a.screen_x, a.screen_y, b.screen_x, b.screen_y, c.screen_x,
                              c.screen_y, face.tex[0].u, face.tex[0].v, face.tex[1].u,
                              face.tex[1].v, face.tex[2].u, face.tex[2].v);
        }
        if (wire_enabled == 1) {
            blend_line(a.screen_x, a.screen_y, b.screen_x, b.screen_y, WIRE_COLOUR);
            blend_line(b.screen_x, b.screen_y, c.screen_x, c.screen_y, WIRE_COLOUR);
            blend_line(c.screen_x, c.screen_y, a.screen_x, a.screen_y, WIRE_COLOUR);
        }
    }
}

namespace {

// The steps before painting but the sort: the object rotated, projected and mapped, its
// visible faces culled.
void place_object_unsorted(int angle_x, int angle_y, int angle_z) {
    rotate_object(angle_x, angle_y, angle_z);
    project_object();
    shade_object();
    cull_faces();
}

// Settles the u and v tables for the visible faces in depth order, the last filled (the
// nearest) first; `first` and `second` keep the rows that no face writes. The order is made
// only as far as it is read: the nearest faces mostly settle every row.
void settle_sorted_faces(EdgeRows& first, EdgeRows& second) {
    begin_depth_order();
    for (int32_t k = 0; k < visible_count && !(first.empty() && second.empty()); ++k) {
        const Face& face = scene_object.faces[face_in_depth_order(k)];
        const Vertex& a = scene_object.vertices[face.vertex[0]];
        const Vertex& b = scene_object.vertices[face.vertex[1]];
        const Vertex& c = scene_object.vertices[face.vertex[2]];
        settle_env_triangle(a.screen_x, a.screen_y, b.screen_x, b.screen_y, c.screen_x, c.screen_y,
                            face.tex[0].u, face.tex[0].v, face.tex[1].u, face.tex[1].v,
                            face.tex[2].u, face.tex[2].v, first, second);
    }
}

// The rows that a visible face can write: between the highest and the lowest corner in front
// of the viewer, as a triangle's rows run (from its top corner's row to the one above its
// bottom corner's, within 1..SCREEN_HEIGHT - 1). Rows there that no face writes only keep the
// settling going to the farthest face.
EdgeRows rows_in_reach() {
    int64_t top = INT64_MAX, bottom = INT64_MIN;
    for (uint32_t i = 0; i < scene_object.vertex_count; ++i) {
        const Vertex& v = scene_object.vertices[i];
        if (v.behind_viewer != 0) continue;
        top = std::min<int64_t>(top, v.screen_y);
        bottom = std::max<int64_t>(bottom, v.screen_y);
    }
    EdgeRows rows;
    const int64_t last = std::min<int64_t>(bottom - 1, SCREEN_HEIGHT - 1);
    for (int64_t row = std::max<int64_t>(top, 1); row <= last; ++row)
        rows.add(static_cast<int>(row));
    return rows;
}

}  // namespace

void run_object_pipeline(int angle_x, int angle_y, int angle_z) {
    index_frame->fill(0);
    place_object_unsorted(angle_x, angle_y, angle_z);
    if (visible_count > 0) sort_faces();
    draw_faces();
}

TracedRows trace_object_pipeline(int angle_x, int angle_y, int angle_z) {
    place_object_unsorted(angle_x, angle_y, angle_z);
    TracedRows written;
    if (fill_enabled != 1) return written;
    // Once the rows in reach are settled, the farther faces change nothing.
    const EdgeRows reach = rows_in_reach();
    EdgeRows first = reach, second = reach;
    settle_sorted_faces(first, second);
    for (int row = 1; row < SCREEN_HEIGHT; ++row) {
        if (reach.has(row) && !first.has(row)) written.first.add(row);
        if (reach.has(row) && !second.has(row)) written.second.add(row);
    }
    return written;
}
