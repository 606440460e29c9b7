// The project's one 64-bit hash: XXH3-64 of xxHash. Every bit of its input reaches every bit of
// the result, so a change anywhere (a single bit, two changes that a weaker hash lets cancel)
// gives another hash but for a chance of 2^-64. Frame hashes (the runner's --hashes, the golden
// frames, the web runner's) and the kept object frames' fingerprints of the data they read are
// taken with it.
#pragma once

#include <cstddef>
#include <cstdint>

// XXH3-64 of `bytes` bytes at `data` with `seed` (0: the plain XXH3_64bits value).
uint64_t hash64(const void* data, size_t bytes, uint64_t seed = 0);
