// Bilinear enlargement: modules of 1.5 to 2 pixels leave the finder's edges
// too few pixels to trace; at two or three times the size they have enough.
#include <cstdint>

#include "view_planes.h"

namespace quorvex {
namespace {

// The two source pixels either side of output pixel i and the weight of the
// second; pixel centres line up (output centre (i + 0.5) / factor - 0.5).
struct Between {
    int first, second;
    double weight;
};

Between between(uint64_t i, int factor, int last)
{
    const double at = (double(i) + 0.5) / factor - 0.5;
    if (at <= 0)
        return {0, 0, 0.0};
    const int first = static_cast<int>(at);
    if (first >= last)
        return {last, last, 0.0};
    return {first, first + 1, at - first};
}

}  // namespace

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
    const int lastColumn = static_cast<int>(source.width) - 1, lastRow = static_cast<int>(source.height) - 1;
    for (uint64_t y = 0; y < h; ++y) {
        const Between row = between(y, factor, lastRow);
        const uint8_t *r0 = source.original.get() + size_t(row.first) * source.width;
        const uint8_t *r1 = source.original.get() + size_t(row.second) * source.width;
        for (uint64_t x = 0; x < w; ++x) {
            const Between column = between(x, factor, lastColumn);
            const double top = r0[column.first] * (1 - column.weight) + r0[column.second] * column.weight;
            const double bottom = r1[column.first] * (1 - column.weight) + r1[column.second] * column.weight;
            plane.get()[y * w + x] = static_cast<uint8_t>(top * (1 - row.weight) + bottom * row.weight + 0.5);
        }
    }
    adoptPlane(view, plane.release(), static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    return 1;
}

}  // namespace quorvex
