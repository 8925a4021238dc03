// Box smoothing: a faint code under sensor noise has marks only a few noise
// spreads deep; averaging over a module's core brings them out before the
// contrast is stretched.
#include <algorithm>
#include <cstdint>

#include "view_planes.h"

namespace quorvex {

int smoothNoise(const GrayImage &source, int radius, GrayImage &view)
{
    resetImage(view);
    if (!source.original || radius < 1)
        return 0;
    const uint32_t w = source.width, h = source.height;
    PlaneBuffer across = newPlane(size_t{w} * h), plane = newPlane(size_t{w} * h);
    if (!across || !plane)
        return 0;
    const auto average = [radius](const uint8_t *in, uint8_t *out, uint32_t length, size_t step) {
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t from = i > static_cast<uint32_t>(radius) ? i - radius : 0;
            const uint32_t to = std::min(length - 1, i + static_cast<uint32_t>(radius));
            uint32_t sum = 0;
            for (uint32_t k = from; k <= to; ++k)
                sum += in[k * step];
            const uint32_t n = to - from + 1;
            out[i * step] = static_cast<uint8_t>((sum + n / 2) / n);
        }
    };
    for (uint32_t y = 0; y < h; ++y)
        average(source.original.get() + size_t{y} * w, across.get() + size_t{y} * w, w, 1);
    for (uint32_t x = 0; x < w; ++x)
        average(across.get() + x, plane.get() + x, h, w);
    adoptPlane(view, plane.release(), w, h);
    return 1;
}

}  // namespace quorvex
