#include "engine3d/frame_memo.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/hash.h"
#include "common/pictures.h"
#include "common/stage.h"
#include "engine3d/object.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/transform.h"

namespace {

struct InputsHash {
    size_t operator()(const ObjectFrameInputs& in) const {
        // Field by field: the structure's padding holds no defined value.
        const int64_t fields[] = {in.angle_x,         in.angle_y,      in.angle_z,
                                  in.viewer_distance, in.wire_enabled, in.fill_enabled,
                                  in.envmap_enabled};
        const uint64_t sources[] = {in.object, in.texture, in.trig, in.faces};
        return static_cast<size_t>(hash64(sources, sizeof sources, hash64(fields, sizeof fields)));
    }
};

// The bytes that the fingerprints read, gathered from the strided tables: a Vertex holds
// outputs (rotated, projected, shaded values) between its inputs. Sized once, for the largest
// object.
std::vector<uint8_t> gathered;

// Copies `bytes` bytes from `from` to `to`; returns the end of the copy.
uint8_t* put(uint8_t* to, const void* from, size_t bytes) {
    std::memcpy(to, from, bytes);
    return to + bytes;
}

uint64_t object_fingerprint() {
    static_assert(offsetof(Vertex, y) == offsetof(Vertex, x) + 4 &&
                  offsetof(Vertex, z) == offsetof(Vertex, x) + 8 &&
                  offsetof(Vertex, normal_y) == offsetof(Vertex, normal_x) + 4 &&
                  offsetof(Vertex, normal_z) == offsetof(Vertex, normal_x) + 8);
    constexpr size_t VERTEX_BYTES = 6 * 4, FACE_BYTES = sizeof(Face::vertex);
    gathered.resize(8 + MAX_VERTICES * VERTEX_BYTES + MAX_FACES * FACE_BYTES);
    uint8_t* at = put(gathered.data(), &scene_object.vertex_count, 4);
    at = put(at, &scene_object.face_count, 4);
    for (uint32_t i = 0; i < scene_object.vertex_count; ++i) {
        const Vertex& v = scene_object.vertices[i];
        at = put(at, &v.x, 12);
        at = put(at, &v.normal_x, 12);
    }
    for (uint32_t j = 0; j < scene_object.face_count; ++j) {
        at = put(at, scene_object.faces[j].vertex, FACE_BYTES);
    }
    return hash64(gathered.data(), static_cast<size_t>(at - gathered.data()));
}

uint64_t faces_fingerprint() {
    gathered.resize(8 + MAX_VERTICES * 6 * 4 + MAX_FACES * sizeof(Face::vertex));
    uint8_t* at = gathered.data();
    for (uint32_t j = 0; j < scene_object.face_count; ++j) {
        at = put(at, scene_object.faces[j].tex, sizeof(Face::tex));
    }
    return hash64(gathered.data(), static_cast<size_t>(at - gathered.data()));
}

// In a frame's edge tables: an entry the frame did not write. No crossing has this value
// (u and v are 32-bit running values shifted right by 8).
constexpr int32_t UNWRITTEN = INT32_MIN;

struct KeptFrame {
    ObjectFrameInputs inputs;
    uint64_t faces_after;  // faces_fingerprint() after the frame, when it maps the faces
    uint64_t last_use;
    std::unique_ptr<IndexFrame> pixels;
    // What the frame changed in the filler's state: u and v entries it wrote (others
    // UNWRITTEN), and when it scanned a triangle (`scanned`), its x tables and rows, which the
    // last triangle decides alone.
    std::unique_ptr<FillerState> filler;
    bool scanned;
};

std::vector<KeptFrame> kept;
std::unordered_map<ObjectFrameInputs, size_t, InputsHash> where;  // inputs -> place in `kept`
uint64_t use_clock = 0;

int32_t* written_tables(FillerState& s, int k) {
    int32_t* const tables[] = {s.u_first, s.v_first, s.u_second, s.v_second};
    return tables[k];
}

// Draws the frame and notes in `note` (and `scanned`) what it changed in the filler's state.
// False when the frame read edge values that an earlier frame left: it is then drawn again from
// the state it found and must not be kept.
bool draw_and_note(int angle_x, int angle_y, int angle_z, FillerState& note, bool& scanned) {
    FillerState found;
    save_filler_state(found);
    note = found;
    for (int k = 0; k < 4; ++k) std::fill_n(written_tables(note, k), SCREEN_HEIGHT, UNWRITTEN);
    restore_filler_state(note);
    const uint64_t scanned_before = scanned_triangles;
    const uint64_t sentinels_before = sentinel_triangles;
    run_object_pipeline(angle_x, angle_y, angle_z);
    if (sentinel_triangles != sentinels_before) {
        restore_filler_state(found);
        run_object_pipeline(angle_x, angle_y, angle_z);
        return false;
    }
    // The note keeps what the frame wrote; the live tables get back what it did not.
    save_filler_state(note);
    FillerState live = note;
    for (int k = 0; k < 4; ++k) {
        int32_t* const entries = written_tables(live, k);
        const int32_t* const old = written_tables(found, k);
        for (int r = 0; r < SCREEN_HEIGHT; ++r) {
            if (entries[r] == UNWRITTEN) entries[r] = old[r];
        }
    }
    restore_filler_state(live);
    scanned = scanned_triangles != scanned_before;
    return true;
}

// Leaves the engine as drawing `frame` would have.
void copy_frame(const KeptFrame& frame) {
    *index_frame = *frame.pixels;
    FillerState state;
    save_filler_state(state);
    for (int k = 0; k < 4; ++k) {
        int32_t* const live = written_tables(state, k);
        const int32_t* const note = written_tables(*frame.filler, k);
        for (int r = 0; r < SCREEN_HEIGHT; ++r) {
            if (note[r] != UNWRITTEN) live[r] = note[r];
        }
    }
    if (frame.scanned) {
        std::copy_n(frame.filler->x_first, SCREEN_HEIGHT, state.x_first);
        std::copy_n(frame.filler->x_second, SCREEN_HEIGHT, state.x_second);
        state.dirty_first = frame.filler->dirty_first;
        state.dirty_last = frame.filler->dirty_last;
    }
    restore_filler_state(state);
    // A frame that maps the faces leaves them mapped at its angles.
    const ObjectFrameInputs& in = frame.inputs;
    if (in.envmap_enabled == 1 && faces_fingerprint() != frame.faces_after) {
        rotate_object(in.angle_x, in.angle_y, in.angle_z);
        shade_object();
    }
}

size_t free_place() {
    if (kept.size() < KEPT_OBJECT_FRAMES) {
        kept.push_back(
            {{}, 0, 0, std::make_unique<IndexFrame>(), std::make_unique<FillerState>(), false});
        return kept.size() - 1;
    }
    const auto least_used = std::min_element(
        kept.begin(), kept.end(),
        [](const KeptFrame& a, const KeptFrame& b) { return a.last_use < b.last_use; });
    where.erase(least_used->inputs);
    return static_cast<size_t>(least_used - kept.begin());
}

// A frame traced while pictures are skipped: the u and v entries it wrote and, when it maps
// the faces, their texture coordinates as it leaves them. Kept as the drawn frames are; traced
// frames and drawn ones are kept apart, since a traced frame has no picture.
struct TracedFrame {
    TracedRows rows;
    int32_t u_first[SCREEN_HEIGHT], v_first[SCREEN_HEIGHT];
    int32_t u_second[SCREEN_HEIGHT], v_second[SCREEN_HEIGHT];
    std::vector<TexCoord> faces;  // three a face, when the frame maps them
};
std::unordered_map<ObjectFrameInputs, std::unique_ptr<TracedFrame>, InputsHash> traced;

void trace_frame(const ObjectFrameInputs& in) {
    if (const auto found = traced.find(in); found != traced.end()) {
        const TracedFrame& frame = *found->second;
        for (int r = 0; r < SCREEN_HEIGHT; ++r) {
            if (frame.rows.first.has(r)) {
                edge_u_first[r] = frame.u_first[r];
                edge_v_first[r] = frame.v_first[r];
            }
            if (frame.rows.second.has(r)) {
                edge_u_second[r] = frame.u_second[r];
                edge_v_second[r] = frame.v_second[r];
            }
        }
        for (size_t k = 0; k < frame.faces.size(); ++k)
            scene_object.faces[k / 3].tex[k % 3] = frame.faces[k];
        return;
    }
    // No eviction order: past the bound, the kept ones go together.
    if (traced.size() >= KEPT_OBJECT_FRAMES) traced.clear();
    auto frame = std::make_unique<TracedFrame>();
    frame->rows = trace_object_pipeline(in.angle_x, in.angle_y, in.angle_z);
    std::copy_n(edge_u_first, SCREEN_HEIGHT, frame->u_first);
    std::copy_n(edge_v_first, SCREEN_HEIGHT, frame->v_first);
    std::copy_n(edge_u_second, SCREEN_HEIGHT, frame->u_second);
    std::copy_n(edge_v_second, SCREEN_HEIGHT, frame->v_second);
    if (in.envmap_enabled == 1) {
        for (uint32_t j = 0; j < scene_object.face_count; ++j) {
            const Face& face = scene_object.faces[j];
            frame->faces.insert(frame->faces.end(), face.tex, face.tex + 3);
        }
    }
    traced[in] = std::move(frame);
}

}  // namespace

ObjectFrameInputs object_frame_inputs(int angle_x, int angle_y, int angle_z) {
    return {table_angle(angle_x),
            table_angle(angle_y),
            table_angle(angle_z),
            viewer_distance,
            wire_enabled,
            fill_enabled,
            envmap_enabled,
            object_fingerprint(),
            hash64(env_texture->data(), ENV_TEXTURE_SIZE),
            hash64(cos_table, sizeof cos_table, hash64(sin_table, sizeof sin_table)),
            envmap_enabled == 1 ? 0 : faces_fingerprint()};
}

void draw_object_frame(int angle_x, int angle_y, int angle_z) {
    const ObjectFrameInputs inputs = object_frame_inputs(angle_x, angle_y, angle_z);
    if (pictures_skipped) {
        trace_frame(inputs);
        return;
    }
    ++use_clock;
    if (const auto found = where.find(inputs); found != where.end()) {
        KeptFrame& frame = kept[found->second];
        frame.last_use = use_clock;
        copy_frame(frame);
        return;
    }
    static FillerState note;
    bool scanned = false;
    if (!draw_and_note(inputs.angle_x, inputs.angle_y, inputs.angle_z, note, scanned)) return;
    const size_t place = free_place();
    KeptFrame& frame = kept[place];
    frame.inputs = inputs;
    frame.faces_after = inputs.envmap_enabled == 1 ? faces_fingerprint() : 0;
    frame.last_use = use_clock;
    *frame.pixels = *index_frame;
    *frame.filler = note;
    frame.scanned = scanned;
    where[inputs] = place;
}

void forget_object_frames() {
    std::vector<KeptFrame>().swap(kept);
    where = {};
    traced.clear();
}
