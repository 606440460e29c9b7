// The life of the program: start-up, the end screen, the key break and the program's entry.
#pragma once

// Checks the hi-colour mode, sets up and loads the music and shows the precalculating picture.
void start_up();

// Text mode, music stopped, freed and closed, then the end line on standard output.
void end_screen();

// Releases the object working set, runs the end screen, prints the break line and exits 255.
[[noreturn]] void key_break();

// The whole program on whatever machine is current; returns the exit status (0).
int run_presentation();
