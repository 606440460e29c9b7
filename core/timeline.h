// The timeline: the precalculation and the eleven scenes in order. It owns the long-lived
// buffers of common/buffers.h: it makes them before the music starts and releases them after
// the last scene.
#pragma once

#include <functional>

#include "scenes/song_marks.h"

// Makes and reads everything, switches to hi-colour, starts the music, runs the scenes, releases.
void run_timeline();

// The one scene-start hook: told the number of each scene (1 to SCENE_COUNT, in playing order,
// scenes/song_marks.h) as it begins, for the headless tools' scene ranges and the end-to-end
// tests' trace. None by default; nullptr detaches.
using SceneObserver = std::function<void(int scene)>;
void set_scene_observer(SceneObserver observer);

// The preparation alone: makes every long-lived buffer, reads and converts the pictures, builds the
// blur levels and both tunnel tables. Needs staging_image and staging_palette (start-up's).
void prepare_timeline();
