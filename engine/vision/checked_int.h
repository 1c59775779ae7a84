#pragma once

#include <cmath>

namespace vc {

// Float-to-int conversion for pixel arithmetic. A plain cast of inf, NaN or a
// value beyond int range is undefined behaviour, and degenerate lines (equal
// points, zero slopes) do produce such values. Every conversion goes through
// here instead: finite values are truncated toward zero, anything beyond
// +/-kIntLimit saturates there, and NaN maps to -kIntLimit, which lies outside
// every image and so fails every bounds test. The limit leaves room for
// x + width without overflowing 32 bits.
constexpr int kIntLimit = 1000000000;

inline int truncToInt(double v) {
    if (std::isnan(v))
        return -kIntLimit;
    if (v >= kIntLimit)
        return kIntLimit;
    if (v <= -kIntLimit)
        return -kIntLimit;
    return static_cast<int>(v);
}

// "Round" in the engine's sense: add 0.5, then truncate toward zero.
inline int roundToInt(double v) { return truncToInt(v + 0.5); }

}  // namespace vc
