// Scenes 2 to 11, in the order the timeline runs them.
#pragma once

void sphere_scene_1();
void minicupi_scene_1();
void kukka_scene();
void sphere_scene_2();
void minicupi_scene_2();
void convert_window_images();
void window_scene();
void asteroid_scene();
void tube_scene();
void gear_scroller_scene();
void gauge_scene();
