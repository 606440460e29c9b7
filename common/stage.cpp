#include "common/stage.h"

int32_t viewer_distance = 1300;
int32_t spin_step = 768;
int32_t wire_enabled = 1;
int32_t fill_enabled = 1;
int32_t envmap_enabled = 1;
int32_t window_index = 0;
int32_t object_angle = 0;
