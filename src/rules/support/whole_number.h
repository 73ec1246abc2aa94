#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace glimmerfen {

// Balances grow without bound in an idle game; a cast of a huge double to int64 is undefined
// behaviour, so every double-to-whole conversion clamps instead.
inline std::int64_t to_whole(double value) {
    constexpr double kMax = 9223372036854775807.0;  // rounds up to 2^63
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= kMax) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -kMax) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(std::trunc(value));
}

inline std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

inline std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return difference;
}

inline std::int64_t saturating_mul(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        return (a < 0) == (b < 0) ? std::numeric_limits<std::int64_t>::max()
                                  : std::numeric_limits<std::int64_t>::min();
    }
    return product;
}

// Rounds halves to the even neighbour, as the game's formulas require (5062.5 -> 5062).
inline std::int64_t round_half_even(double value) {
    return to_whole(std::nearbyint(value));
}

}  // namespace glimmerfen
