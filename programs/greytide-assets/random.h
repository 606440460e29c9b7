// A small deterministic generator for the noise in pictures, objects and samples: the same
// seed gives the same numbers on every machine, so the assets come out byte for byte equal.
#pragma once

#include <cstdint>

class Random {
  public:
    explicit Random(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}

    // xorshift32: a full-period sequence of nonzero 32-bit values.
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Uniform in [0, 1).
    double unit() { return (next() >> 8) * (1.0 / 16777216.0); }
    // Uniform in [-1, 1).
    double signed_unit() { return unit() * 2.0 - 1.0; }
    // Uniform in [0, n).
    int below(int n) { return static_cast<int>(unit() * n); }

  private:
    uint32_t state_;
};
