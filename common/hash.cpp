#include "common/hash.h"

#include <xxhash.h>

#include "common/hash_avx2.h"

uint64_t hash64(const void* data, size_t bytes, uint64_t seed) {
#if defined(GREYTIDE_HASH_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return hash64_avx2(data, bytes, seed);
#endif
    return XXH3_64bits_withSeed(data, bytes, seed);
}
