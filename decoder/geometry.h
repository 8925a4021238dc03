// Points, lines and 3 × 3 projective matrices in 32-bit floats.
#pragma once

#include <cstdint>

namespace quorvex {

inline constexpr float kEpsilon = 0.000001f;

struct Point {
    float x;
    float y;
};

// A fitted straight line: the point at parameter t is point + t · direction.
struct LineRecord {
    uint8_t valid;
    uint8_t extended;
    float start;
    float end;
    Point point;
    Point direction;  // unit
};

// Applied to row vectors: (x, y) maps to ((m0x + m3y + m6) / w, (m1x + m4y + m7) / w)
// with w = m2x + m5y + m8.
struct Matrix3 {
    float m[9];
};

}  // namespace quorvex
