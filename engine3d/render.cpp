#include "engine3d/render.h"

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

// The steps before painting: the object rotated, projected and mapped, its visible faces sorted.
void place_object(int angle_x, int angle_y, int angle_z) {
    rotate_object(angle_x, angle_y, angle_z);
    project_object();
    shade_object();
    cull_faces();
    if (visible_count > 0) sort_faces();
}

// Settles the u and v tables for the visible faces, the last filled (visible_faces[0], once
// sorted) first; `first` and `second` keep the rows that no face writes.
void settle_sorted_faces(EdgeRows& first, EdgeRows& second) {
    for (int32_t k = 0; k < visible_count && !(first.empty() && second.empty()); ++k) {
        const Face& face = scene_object.faces[visible_faces[k]];
        const Vertex& a = scene_object.vertices[face.vertex[0]];
        const Vertex& b = scene_object.vertices[face.vertex[1]];
        const Vertex& c = scene_object.vertices[face.vertex[2]];
        settle_env_triangle(a.screen_x, a.screen_y, b.screen_x, b.screen_y, c.screen_x, c.screen_y,
                            face.tex[0].u, face.tex[0].v, face.tex[1].u, face.tex[1].v,
                            face.tex[2].u, face.tex[2].v, first, second);
    }
}

}  // namespace

void run_object_pipeline(int angle_x, int angle_y, int angle_z) {
    index_frame->fill(0);
    place_object(angle_x, angle_y, angle_z);
    draw_faces();
}

EdgeRows fillable_rows() {
    EdgeRows rows;
    for (int row = 1; row < SCREEN_HEIGHT; ++row) rows.add(row);
    return rows;
}

TracedRows trace_object_pipeline(int angle_x, int angle_y, int angle_z) {
    place_object(angle_x, angle_y, angle_z);
    TracedRows written;
    if (fill_enabled != 1) return written;
    EdgeRows first = fillable_rows(), second = fillable_rows();
    settle_sorted_faces(first, second);
    for (int row = 1; row < SCREEN_HEIGHT; ++row) {
        if (!first.has(row)) written.first.add(row);
        if (!second.has(row)) written.second.add(row);
    }
    return written;
}
