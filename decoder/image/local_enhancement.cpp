// The rescue's local operations: enlarge a square about its centre, and
// widen a narrow grey band so that a faint finder gets usable contrast.
#include <cmath>
#include <cstdlib>

#include "gray_image.h"
#include "scratch_buffer.h"

namespace quorvex {

namespace {

// Enlarging helps modules of a few pixels, whose finder legs stay short; a
// larger square is the long border of a hostile picture, and each of its
// pixels costs a bicubic sample.
constexpr int64_t kMaxMagnifiedSide = 1024;

}  // namespace

int magnify(GrayImage &image, float factor, int cx, int cy, int half)
{
    const int64_t w = image.width;
    const int64_t h = image.height;
    if (!image.pixels || !(factor > 0.0f))
        return 0;
    if (int64_t{cx} - half < 0 || int64_t{cy} - half < 0 || int64_t{cx} + half > w ||
        int64_t{cy} + half > h)
        return 0;
    const float scaled = std::floor(2.0f * static_cast<float>(half) * factor + 0.5f);
    if (!(scaled >= 0.0f && scaled <= static_cast<float>(w > h ? w : h)))
        return 0;
    const int64_t n = static_cast<int64_t>(scaled);
    const int64_t ox = cx - n / 2;
    const int64_t oy = cy - n / 2;
    if (ox < 0 || oy < 0 || ox + n > w || oy + n > h || n == 0 || n > kMaxMagnifiedSide)
        return 0;
    const ScratchBuffer<uint8_t> block = newScratch<uint8_t>(static_cast<size_t>(n * n));
    if (!block)
        return 0;
    const float step = 1.0f / factor;
    const float x0 = static_cast<float>(cx - half);
    const float y0 = static_cast<float>(cy - half);
    for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j)
            block[i * n + j] = static_cast<uint8_t>(sampleBicubic(
                image, x0 + static_cast<float>(j) * step, y0 + static_cast<float>(i) * step));
    for (int64_t i = 0; i < n; ++i) {
        uint8_t *dst = image.pixels + static_cast<size_t>((oy + i) * w + ox);
        for (int64_t j = 0; j < n; ++j)
            dst[j] = block[i * n + j];
    }
    return 1;
}

int stretchContrast(GrayImage &image, float cx, float cy, int half, float level1, float level2,
                    float slope)
{
    if (!image.pixels)
        return 0;
    const float lo = level1 < level2 ? level1 : level2;
    const float hi = level1 < level2 ? level2 : level1;
    const float d = hi - lo;
    const float e = d * slope;
    if (!(e <= 255.0f) || !(d < 255.0f))
        return 0;

    const int64_t w = image.width;
    const int64_t h = image.height;
    // Clamp before converting so that wild centres cannot overflow the int conversion.
    auto bound = [](float v, int64_t limit) -> int64_t {
        if (!(v > -1.0f))
            return 0;
        if (v >= static_cast<float>(limit))
            return limit;
        return static_cast<int64_t>(v);
    };
    int64_t x0 = bound(cx - static_cast<float>(half), w);
    int64_t x1 = bound(cx + static_cast<float>(half), w);
    if (x1 >= w)
        x1 = w - 1;
    int64_t y0 = bound(cy - static_cast<float>(half), h);
    int64_t y1 = bound(cy + static_cast<float>(half), h);
    if (y1 >= h)
        y1 = h - 1;

    const float k = (255.0f - e) / (255.0f - d);
    const float base = lo * k;
    const float top = e + base;
    for (int64_t y = y0; y < y1; ++y) {
        uint8_t *row = image.pixels + static_cast<size_t>(y * w);
        for (int64_t x = x0; x < x1; ++x) {
            const float v = row[x];
            float mapped;
            if (v < lo)
                mapped = k * v;
            else if (v < hi)
                mapped = base + slope * (v - lo);
            else
                mapped = top + k * (v - hi);
            const float r = std::floor(mapped + 0.5f);
            row[x] = static_cast<uint8_t>(r < 0.0f ? 0.0f : (r > 255.0f ? 255.0f : r));
        }
    }
    return 1;
}

}  // namespace quorvex
