#if defined(GREYTIDE_HASH_AVX2)
#include "common/hash_avx2.h"

// The whole of xxHash inline (its functions static to this file), so that this file's AVX2
// build of it never stands in for the library's.
#define XXH_INLINE_ALL
#include <xxhash.h>

uint64_t hash64_avx2(const void* data, size_t bytes, uint64_t seed) {
    return XXH3_64bits_withSeed(data, bytes, seed);
}
#endif
