#include "engine3d/frame_memo.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/stage.h"
#include "engine3d/object.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/transform.h"

namespace {

// Angles as rotate_object uses them, whole degrees 0..359.
struct Angles {
    int32_t x, y, z;
    bool operator==(const Angles&) const = default;
};

// The faces' texture coordinates as load_object left them, not yet mapped by any frame.
constexpr Angles FILE_COORDINATES = {-1, -1, -1};
// In a key: the frame maps the coordinates afresh, so those it finds do not matter.
constexpr Angles MAPPED_AFRESH = {-2, -2, -2};

struct FrameKey {
    Angles angles;
    int32_t distance, wire, fill, envmap;
    Angles coordinates;  // the frame whose mapping the faces hold, or one of the two above
    bool operator==(const FrameKey&) const = default;
};

struct FrameKeyHash {
    size_t operator()(const FrameKey& key) const {
        const int32_t fields[] = {
            key.angles.x, key.angles.y, key.angles.z,      key.distance,      key.wire,
            key.fill,     key.envmap,   key.coordinates.x, key.coordinates.y, key.coordinates.z};
        uint64_t hash = 14695981039346656037u;  // FNV-1a over the fields
        for (const int32_t field : fields) {
            hash = (hash ^ static_cast<uint32_t>(field)) * 1099511628211u;
        }
        return static_cast<size_t>(hash);
    }
};

struct KeptFrame {
    FrameKey key;
    uint64_t last_use;
    std::unique_ptr<IndexFrame> pixels;
};

// What every kept frame was drawn from besides its key.
struct Sources {
    uint64_t object = 0;
    std::unique_ptr<EnvTexture> texture;
    float cos[360], sin[360];
};

Sources sources;
std::vector<KeptFrame> kept;
std::unordered_map<FrameKey, size_t, FrameKeyHash> where;  // key -> position in `kept`
uint64_t use_clock = 0;

// The mapping the faces' texture coordinates would hold had every frame been drawn: a copied
// frame that maps them moves this on without touching the faces.
Angles due_coordinates = FILE_COORDINATES;

// True when the object, the trig tables and the texture are those of the kept frames; otherwise
// the kept frames are dropped and the current sources noted.
void check_sources() {
    const bool same_object = sources.object == object_generation;
    const bool same = same_object && sources.texture != nullptr &&
                      std::memcmp(sources.cos, cos_table, sizeof cos_table) == 0 &&
                      std::memcmp(sources.sin, sin_table, sizeof sin_table) == 0 &&
                      *sources.texture == *env_texture;
    if (same) return;
    if (!same_object) due_coordinates = FILE_COORDINATES;
    kept.clear();
    where.clear();
    sources.object = object_generation;
    if (sources.texture == nullptr) sources.texture = std::make_unique<EnvTexture>();
    *sources.texture = *env_texture;
    std::memcpy(sources.cos, cos_table, sizeof cos_table);
    std::memcpy(sources.sin, sin_table, sizeof sin_table);
}

// Gives the faces the coordinates due to them: those of the last frame that mapped them.
void bring_coordinates_up_to_date() {
    if (due_coordinates == FILE_COORDINATES) return;
    rotate_object(due_coordinates.x, due_coordinates.y, due_coordinates.z);
    // shade_object maps the faces only while envmap_enabled is 1. No interrupt point lies
    // between these lines, so nothing else sees the switch set.
    const int32_t envmap = envmap_enabled;
    envmap_enabled = 1;
    shade_object();
    envmap_enabled = envmap;
}

}  // namespace

void draw_object_frame(int angle_x, int angle_y, int angle_z) {
    check_sources();
    const Angles angles = {table_angle(angle_x), table_angle(angle_y), table_angle(angle_z)};
    const bool maps = envmap_enabled == 1;
    const FrameKey key = {angles,       viewer_distance, wire_enabled,
                          fill_enabled, envmap_enabled,  maps ? MAPPED_AFRESH : due_coordinates};
    if (maps) due_coordinates = angles;
    ++use_clock;

    if (const auto found = where.find(key); found != where.end()) {
        KeptFrame& frame = kept[found->second];
        frame.last_use = use_clock;
        *index_frame = *frame.pixels;
        return;
    }

    // The faces hold the coordinates of the last frame drawn; a frame that reads them as they
    // stand needs those of the last frame that mapped them, which may have been copied.
    if (!maps) bring_coordinates_up_to_date();
    run_object_pipeline(angles.x, angles.y, angles.z);

    size_t slot;
    if (kept.size() < KEPT_OBJECT_FRAMES) {
        slot = kept.size();
        kept.push_back({key, 0, std::make_unique<IndexFrame>()});
    } else {
        slot = static_cast<size_t>(std::min_element(kept.begin(), kept.end(),
                                                    [](const KeptFrame& a, const KeptFrame& b) {
                                                        return a.last_use < b.last_use;
                                                    }) -
                                   kept.begin());
        where.erase(kept[slot].key);
        kept[slot].key = key;
    }
    kept[slot].last_use = use_clock;
    *kept[slot].pixels = *index_frame;
    where[key] = slot;
}

void forget_object_frames() {
    std::vector<KeptFrame>().swap(kept);
    where = {};
    sources = Sources{};
    due_coordinates = FILE_COORDINATES;
}
