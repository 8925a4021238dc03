// Cubic convolution (a = -1) at a real image point.
#include <cstddef>

#include "gray_image.h"

namespace quorvex {
namespace {

// Kernel with a = -1: 1 - 2|t|² + |t|³ within one pixel, 4 - 8|t| + 5|t|² - |t|³ out to two, zero
// beyond; it gives 1 at t = 0 and 0 at t = 1, so a point on a pixel returns that pixel exactly.
inline float cubicWeight(float t)
{
    const float a = t < 0 ? -t : t;
    if (a < 1.0f)
        return 1.0f - 2.0f * a * a + a * a * a;
    if (a < 2.0f)
        return 4.0f - 8.0f * a + 5.0f * a * a - a * a * a;
    return 0.0f;
}

}  // namespace

float sampleBicubic(const GrayImage &image, float x, float y)
{
    const int w = static_cast<int>(image.width);
    const int h = static_cast<int>(image.height);
    // Out-of-range reals would make the int conversion undefined.
    if (!(x > -1.0f && x < static_cast<float>(w) && y > -1.0f && y < static_cast<float>(h)))
        return 0.0f;
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    if (ix < 0 || ix > w - 1 || iy < 0 || iy > h - 1)
        return 0.0f;
    const float fx = x - static_cast<float>(ix);
    const float fy = y - static_cast<float>(iy);

    // Neighbours beyond the border repeat the border pixel.
    const uint8_t *rowPtr[4];
    int cols[4];
    for (int k = 0; k < 4; ++k) {
        int c = ix - 1 + k;
        int r = iy - 1 + k;
        cols[k] = c < 0 ? 0 : (c > w - 1 ? w - 1 : c);
        r = r < 0 ? 0 : (r > h - 1 ? h - 1 : r);
        rowPtr[k] = image.pixels + static_cast<size_t>(r) * image.width;
    }
    // Weights for columns ix-1 to ix+2 at distances 1+fx, fx, 1-fx and 2-fx; for fx = 0.5 they are
    // -0.125, 0.625, 0.625 and -0.125, summing to 1.
    const float wx[4] = {cubicWeight(1.0f + fx), cubicWeight(fx), cubicWeight(1.0f - fx),
                         cubicWeight(2.0f - fx)};
    const float wy[4] = {cubicWeight(1.0f + fy), cubicWeight(fy), cubicWeight(1.0f - fy),
                         cubicWeight(2.0f - fy)};
    float sum = 0.0f;
    for (int r = 0; r < 4; ++r) {
        float line = 0.0f;
        for (int c = 0; c < 4; ++c)
            line += wx[c] * static_cast<float>(rowPtr[r][cols[c]]);
        sum += wy[r] * line;
    }
    // The negative lobes can overshoot beside sharp edges, so the sum is clamped to 0..255.
    if (sum < 0.0f)
        return 0.0f;
    if (sum > 255.0f)
        return 255.0f;
    return sum;
}

}  // namespace quorvex
