// Bilinear enlargement: modules of 1.5 to 2 pixels leave the finder's edges
// too few pixels to trace; at two or three times the size they have enough.
#include <cstdint>

#include "view_planes.h"

namespace quorvex {

int upsample(const GrayImage &source, int factor, GrayImage &view)
{
    resetImage(view);
    if (!source.original || factor < 2 || factor > 4)
        return 0;
    const uint64_t w = uint64_t{source.width} * factor, h = uint64_t{source.height} * factor;
    if (w * h > kMaxPlanePixels)
        return 0;
    PlaneBuffer plane = newPlane(static_cast<size_t>(w * h));
    if (!plane)
        return 0;
    const int last = static_cast<int>(source.width) - 1, top = static_cast<int>(source.height) - 1;
    for (uint64_t y = 0; y < h; ++y) {
        // Pixel centres line up: output centre (y + 0.5) / factor - 0.5.
        const double sy = (double(y) + 0.5) / factor - 0.5;
        int y0 = sy < 0 ? 0 : static_cast<int>(sy);
        const double fy = sy < 0 ? 0 : sy - y0;
        const int y1 = y0 < top ? y0 + 1 : top;
        if (y0 > top)
            y0 = top;
        const uint8_t *r0 = source.original + size_t(y0) * source.width;
        const uint8_t *r1 = source.original + size_t(y1) * source.width;
        for (uint64_t x = 0; x < w; ++x) {
            const double sx = (double(x) + 0.5) / factor - 0.5;
            int x0 = sx < 0 ? 0 : static_cast<int>(sx);
            const double fx = sx < 0 ? 0 : sx - x0;
            const int x1 = x0 < last ? x0 + 1 : last;
            if (x0 > last)
                x0 = last;
            const double v = (r0[x0] * (1 - fx) + r0[x1] * fx) * (1 - fy) + (r1[x0] * (1 - fx) + r1[x1] * fx) * fy;
            plane.get()[y * w + x] = static_cast<uint8_t>(v + 0.5);
        }
    }
    adoptPlane(view, plane.release(), static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    return 1;
}

}  // namespace quorvex
