// Which scene runs. Every scene reports its start, first thing, to one listener (the headless
// runner's trace, the end-to-end tests); by default nobody listens and the report costs a test.
#pragma once

using SceneListener = void (*)(const char* scene);

void set_scene_listener(SceneListener listener);  // nullptr: nobody listens
void scene_started(const char* scene);            // `scene`: the scene operation's name
