#include "scenes/scene_trace.h"

namespace {
SceneListener listener = nullptr;
}  // namespace

void set_scene_listener(SceneListener l) {
    listener = l;
}

void scene_started(const char* scene) {
    if (listener != nullptr) listener(scene);
}
