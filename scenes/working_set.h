// The object working set: the IndexFrame, EnvTexture and Palette of the 3D scene that runs.
// Each object scene makes a new set (releasing the one before); the program releases the last.
#pragma once

#include "common/types.h"

extern Palette* env_palette;  // index_frame and env_texture live in engine3d/raster.h

// Makes a new set, makes it current (index_frame, env_texture, env_palette), frees the old one.
void make_object_working_set();
// Reads a 256x256 texture into env_texture and its palette into env_palette (a picture that
// cannot be read leaves both as they were).
void read_object_texture(const char* file_name);
// Frees the set that is held, if any.
void release_object_working_set();
