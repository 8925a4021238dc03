// Pieces shared by the programs that draw synthetic tube bottoms: a fixed
// random generator and the shape of laser-marked modules.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "symbol_renderer.h"

namespace testing_support {

// splitmix64: a fixed generator, independent of the standard library's
// distributions, so drawn scenes are the same everywhere.
class SceneRandom {
public:
    explicit SceneRandom(uint64_t seed) : state_(seed) {}
    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    bool chance(double p) { return uniform() < p; }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    double normal()
    {
        // Box-Muller; 1 - u keeps the logarithm finite.
        const double u = 1.0 - uniform();
        const double v = uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
    }

private:
    uint64_t state_;
};

// A symbol marked on a surface: centre, rotation and module pitch in the
// scene's units; each dark module is a dot (round or square) markScale
// pitches across.
struct LaserMark {
    const ModuleMatrix *matrix;
    double centreX;
    double centreY;
    double angleRadians;
    double pitch;
    double markScale;
    bool roundDots;
};

inline bool markedAt(const LaserMark &mark, double x, double y)
{
    const ModuleMatrix &m = *mark.matrix;
    if (m.size == 0)
        return false;
    const double c = std::cos(mark.angleRadians), s = std::sin(mark.angleRadians);
    const double half = m.size * mark.pitch / 2.0;
    const double px = x - mark.centreX, py = y - mark.centreY;
    const double u = c * px + s * py + half;
    const double v = -s * px + c * py + half;
    const int column = static_cast<int>(std::floor(u / mark.pitch));
    const int row = static_cast<int>(std::floor(v / mark.pitch));
    const double reach = mark.markScale * mark.pitch / 2.0;
    // Marks may spill into the neighbouring modules when they are larger than a pitch.
    for (int r = row - 1; r <= row + 1; ++r)
        for (int k = column - 1; k <= column + 1; ++k) {
            if (r < 0 || k < 0 || r >= m.size || k >= m.size || !m.at(r, k))
                continue;
            const double du = u - (k + 0.5) * mark.pitch;
            const double dv = v - (r + 0.5) * mark.pitch;
            if (mark.roundDots ? du * du + dv * dv <= reach * reach
                               : std::max(std::fabs(du), std::fabs(dv)) <= reach)
                return true;
        }
    return false;
}

}  // namespace testing_support
