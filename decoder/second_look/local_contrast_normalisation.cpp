// Local contrast normalisation: a faint mark on a bright, unevenly lit tube
// bottom keeps only a few grey levels of its own; measured against its
// neighbourhood it spans the whole range. A floor on the spread keeps flat
// areas from turning sensor noise into marks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "scratch_buffer.h"
#include "view_planes.h"

namespace quorvex {
namespace {

constexpr double kSpreadFloor = 12.0;   // grey levels
constexpr double kSpreadsToRange = 2.0; // mean ± this many spreads map to 0..255

}  // namespace

int normaliseLocalContrast(const GrayImage &source, int radius, GrayImage &view)
{
    resetImage(view);
    if (!source.original || radius < 1)
        return 0;
    const uint32_t w = source.width, h = source.height;
    const size_t stride = size_t{w} + 1;
    const size_t sums = stride * (size_t{h} + 1);
    // Integral images of grey and squared grey: 64-bit to stay exact.
    const ScratchBuffer<uint64_t> sum = newZeroedScratch<uint64_t>(sums);
    const ScratchBuffer<uint64_t> squares = newZeroedScratch<uint64_t>(sums);
    PlaneBuffer plane = newPlane(size_t{w} * h);
    if (!sum || !squares || !plane)
        return 0;
    uint64_t *s = sum.get(), *q = squares.get();
    for (uint32_t y = 0; y < h; ++y) {
        uint64_t rowSum = 0, rowSquares = 0;
        for (uint32_t x = 0; x < w; ++x) {
            const uint64_t v = source.original.get()[size_t{y} * w + x];
            rowSum += v;
            rowSquares += v * v;
            s[(y + 1) * stride + x + 1] = s[y * stride + x + 1] + rowSum;
            q[(y + 1) * stride + x + 1] = q[y * stride + x + 1] + rowSquares;
        }
    }
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t y0 = y > static_cast<uint32_t>(radius) ? y - radius : 0;
        const uint32_t y1 = std::min(h, y + radius + 1);
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t x0 = x > static_cast<uint32_t>(radius) ? x - radius : 0;
            const uint32_t x1 = std::min(w, x + radius + 1);
            const auto box = [&](const uint64_t *t) {
                return t[y1 * stride + x1] - t[y0 * stride + x1] - t[y1 * stride + x0] + t[y0 * stride + x0];
            };
            const double n = double(x1 - x0) * double(y1 - y0);
            const double mean = double(box(s)) / n;
            const double spread = std::sqrt(std::max(0.0, double(box(q)) / n - mean * mean));
            const double v = source.original.get()[size_t{y} * w + x];
            const double stretched =
                127.5 + 127.5 * (v - mean) / (kSpreadsToRange * std::max(spread, kSpreadFloor));
            plane.get()[size_t{y} * w + x] = static_cast<uint8_t>(std::clamp(stretched + 0.5, 0.0, 255.0));
        }
    }
    adoptPlane(view, plane.release(), w, h);
    return 1;
}

}  // namespace quorvex
