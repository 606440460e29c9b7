// The object working set: the render target, texture and palette of the 3D scene that runs.
#include "scenes/working_set.h"

#include "engine3d/frame_memo.h"
#include "engine3d/raster.h"
#include "image/pcx.h"

Palette* env_palette = nullptr;

void make_object_working_set() {
    IndexFrame* const old_frame = index_frame;
    EnvTexture* const old_texture = env_texture;
    Palette* const old_palette = env_palette;
    index_frame = new IndexFrame();
    env_texture = new EnvTexture();
    env_palette = new Palette();
    delete old_frame;
    delete old_texture;
    delete old_palette;
}

void read_object_texture(const char* file_name) {
    read_pcx(file_name, env_texture->data(), env_palette->data(), ENV_TEXTURE_SIZE);
}

void release_object_working_set() {
    forget_object_frames();
    delete index_frame;
    delete env_texture;
    delete env_palette;
    index_frame = nullptr;
    env_texture = nullptr;
    env_palette = nullptr;
}
