// XXH3-64 taken with AVX2: common/hash_avx2.cpp, the one file compiled for AVX2, built on x86-64
// (GREYTIDE_HASH_AVX2). hash64 calls it only on a processor that has AVX2. XXH3 gives the same
// value whichever vector unit takes it; AVX2 reads 32 bytes a step where the library's SSE2
// build reads 16, about twice as fast on a frame's 128 KB.
#pragma once

#include <cstddef>
#include <cstdint>

uint64_t hash64_avx2(const void* data, size_t bytes, uint64_t seed);
