// read_object on any bytes, then one frame of the object pipeline for what it accepted (and for
// the empty object a rejected file leaves).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/stage.h"
#include "common/types.h"
#include "engine3d/object.h"
#include "engine3d/raster.h"
#include "engine3d/render.h"
#include "engine3d/transform.h"
#include "fuzz/harness.h"

namespace {

constexpr uint32_t VERTEX_ENTRY_BYTES = 20;
constexpr uint32_t FACE_ENTRY_BYTES = 6;

uint16_t read_u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Throws the loaded object's invariants back at the loader: anything it accepts is in range.
void check_object() {
    if (scene_object.vertex_count > MAX_VERTICES || scene_object.face_count > MAX_FACES) {
        std::abort();
    }
    for (uint32_t j = 0; j < scene_object.face_count; ++j) {
        for (int32_t n : scene_object.faces[j].vertex) {
            if (n < 0 || static_cast<uint32_t>(n) >= scene_object.vertex_count) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::make_scratch_folder();
    build_trig_tables();
    // Exactly sized, so a pixel or texel reached outside the frame or texture is caught.
    index_frame = new IndexFrame();
    env_texture = new EnvTexture();
    for (int t = 0; t < ENV_TEXTURE_SIZE; ++t) (*env_texture)[t] = static_cast<uint8_t>(t * 7);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::InScratchFolder scratch;
    fuzz::write_input("data/fuzz.r3d", data, size);
    const FileResult result = read_object("data\\fuzz.r3d");
    // The file exists: it is read or rejected as outside the format, never unopened.
    if (result.fault() == FileFault::cannot_open) std::abort();
    check_object();

    // Draw it from the front at the usual distance, then in the pose that the bytes after the
    // faces give (the loader ignores them): three angles and a viewer distance that may put
    // vertices behind the viewer, as the tube scene does.
    wire_enabled = fill_enabled = envmap_enabled = 1;
    viewer_distance = 1300;
    run_object_pipeline(0, 0, 0);
    const size_t used = 8 + size_t{scene_object.vertex_count} * VERTEX_ENTRY_BYTES +
                        size_t{scene_object.face_count} * FACE_ENTRY_BYTES;
    if (size >= used + 8) {
        const uint8_t* pose = data + used;
        viewer_distance = static_cast<int16_t>(read_u16(pose + 6));
        run_object_pipeline(read_u16(pose) % 360, read_u16(pose + 2) % 360,
                            read_u16(pose + 4) % 360);
    }
    return 0;
}
