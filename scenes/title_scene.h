// Scene 1: the title picture sharpening and smoothing with the music rows.
#pragma once

#include "common/types.h"

constexpr int BLUR_SEQUENCE_LENGTH = 16;
extern int blur_sequence[BLUR_SEQUENCE_LENGTH];

// Runs stage_count stages of (i+1)^2 running-filter passes over `source`, copying it into
// levels[i] after stage i. `source` ends as the last level.
void build_blur_levels(IndexFrame& source, int stage_count, IndexFrame* levels);
void title_scene();
