// The GCC 12 fault that -fno-ipa-modref guards against (see CMakeLists.txt and docs/testing.md),
// shown with the engine's own shade_object: this unit includes engine3d/transform.cpp, so a
// caller of shade_object lives in the same unit as its body.
//
// At -O2, GCC's loop optimisation rewrites the face loop's load of face.vertex[k] as an access
// based at address 0 plus the table's offset (scene_object is a global at a fixed address).
// The side-effect summary pass (modref) takes that for a null access and stops reading the
// block there, so the summary of shade_object records the Vertex stores but not the faces'
// tex stores that follow in the same block. A caller in the same unit then trusts the summary
// and reuses the tex[].v it loaded before the call. With the guard the caller reloads it.
//
// Built with the project's flags and run by CTest (modref_guard); status 1 and one line when
// the caller sees the old value. Without the guard, on GCC 12.2 at -O2: fails (prints 0, not
// 190); fine at -O1 and -O3, with -fno-ipa-modref, under AddressSanitizer and ThreadSanitizer,
// and under clang 14.
//
// CTest's modref_unguarded runs a second build of this program at -O2 without the guard, with
// --unguarded: there the fault must show (status 0), so the check above is known to catch it.
// A compiler that no longer shows it makes that test fail with a line that says so.
#include <cstdio>
#include <cstring>

#include "engine3d/transform.cpp"

SceneObject scene_object;
int32_t envmap_enabled = 1;
int32_t viewer_distance = 1300;

namespace {

// Reads a face's texture row, maps the faces, and reads it again.
[[gnu::noinline]] int mapped_row() {
    Face& face = scene_object.faces[0];
    const int before = face.tex[0].v;
    shade_object();
    return before * 1000 + face.tex[0].v;
}

}  // namespace

int main(int argc, char** argv) {
    const bool unguarded = argc == 2 && std::strcmp(argv[1], "--unguarded") == 0;
    // One vertex whose rotated normal maps to texel (190, 190), one face on it three times.
    scene_object.vertex_count = 1;
    scene_object.face_count = 1;
    scene_object.faces[0].vertex[0] = scene_object.faces[0].vertex[1] = 0;
    scene_object.faces[0].vertex[2] = 0;
    scene_object.faces[0].tex[0] = {0, 0};
    scene_object.vertices[0].rot_normal_x = 0.5f;
    scene_object.vertices[0].rot_normal_y = 0.5f;

    const int seen = mapped_row();
    if (unguarded) {
        if (seen != 190) return 0;  // the fault, as this build is expected to show it
        std::fprintf(stderr,
                     "this compiler (GCC " __VERSION__ ") keeps shade_object's face stores "
                     "without -fno-ipa-modref: the fault does not show here, so this build "
                     "cannot show that the guard test catches it\n");
        return 1;
    }
    if (seen != 190) {  // row 0 before the call, 190 after
        std::fprintf(stderr, "shade_object's face stores lost to its caller: saw %d, not 190\n",
                     seen);
        return 1;
    }
    return 0;
}
