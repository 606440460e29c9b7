// Whether the pictures that the show makes now can be seen. A late start runs the show ahead
// with this on (core/run_ahead.h) until shortly before its start point: the scenes then keep
// up everything that a later frame reads (the clock and the song, the stage, the object
// engine's edge tables and face mapping, the tunnel's offset, the asteroid's last frame) and
// make no picture nobody will see: no object is painted, nothing converted, composed or copied
// into display memory.
#pragma once

extern bool pictures_skipped;  // false unless a late start runs ahead
