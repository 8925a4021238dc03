// Cubic convolution (a = -1) at a real image point.
#include <cstddef>
#include <cstring>

#include "gray_image.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvex {
namespace {

// The two pieces of the kernel, written exactly as the general weight below
// evaluates them: the interior fast path must give the same bits.
inline float innerWeight(float a) { return 1.0f - 2.0f * a * a + a * a * a; }
inline float outerWeight(float a) { return 4.0f - 8.0f * a + 5.0f * a * a - a * a * a; }

inline float cubicWeight(float t)
{
    const float a = t < 0 ? -t : t;
    if (a < 1.0f)
        return innerWeight(a);
    if (a < 2.0f)
        return outerWeight(a);
    return 0.0f;
}

// Anywhere near the border, or left of or below the first pixel: neighbours
// beyond the border repeat the border pixel.
float sampleClamped(const GrayImage &image, int ix, int iy, float fx, float fy)
{
    const int w = static_cast<int>(image.width);
    const int h = static_cast<int>(image.height);
    const uint8_t *rowPtr[4];
    int cols[4];
    for (int k = 0; k < 4; ++k) {
        int c = ix - 1 + k;
        int r = iy - 1 + k;
        cols[k] = c < 0 ? 0 : (c > w - 1 ? w - 1 : c);
        r = r < 0 ? 0 : (r > h - 1 ? h - 1 : r);
        rowPtr[k] = image.pixels + static_cast<size_t>(r) * image.width;
    }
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
    return sum;
}

// For a fraction f in [0, 1), 1 + f and 2 - f lie in [1, 2] and f and 1 - f
// in [0, 1]; at the shared ends 1 and 2 both pieces and the zero beyond give
// exactly +0, so the interior weights need no branch.
#if defined(__SSE2__)
// Both pieces of the kernel on four arguments at once.
inline __m128 innerWeights(__m128 a)
{
    // (1 - (2a)a) + (aa)a
    return _mm_add_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.0f), a), a)),
                      _mm_mul_ps(_mm_mul_ps(a, a), a));
}

inline __m128 outerWeights(__m128 a)
{
    // ((4 - 8a) + (5a)a) - (aa)a
    return _mm_sub_ps(_mm_add_ps(_mm_sub_ps(_mm_set1_ps(4.0f), _mm_mul_ps(_mm_set1_ps(8.0f), a)),
                                 _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(5.0f), a), a)),
                      _mm_mul_ps(_mm_mul_ps(a, a), a));
}
#endif

// The 4 × 4 neighbourhood lies inside the plane and both fractions are in [0, 1).
inline float sampleInterior(const GrayImage &image, int ix, int iy, float fx, float fy)
{
    const size_t w = image.width;
    const uint8_t *top = image.pixels + (static_cast<size_t>(iy) - 1) * w + (static_cast<size_t>(ix) - 1);
#if defined(__SSE2__)
    // Each lane holds one row; the sums run over the columns in the same
    // order as the scalar loop, so every lane rounds as it does.
    uint32_t rows[4];
    for (int r = 0; r < 4; ++r)
        std::memcpy(&rows[r], top + static_cast<size_t>(r) * w, 4);
    const __m128i r01 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(rows[0])),
                                          _mm_cvtsi32_si128(static_cast<int>(rows[1])));
    const __m128i r23 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(rows[2])),
                                          _mm_cvtsi32_si128(static_cast<int>(rows[3])));
    const __m128i byColumn = _mm_unpacklo_epi16(r01, r23);  // column c in bytes 4c .. 4c + 3
    const __m128i zero = _mm_setzero_si128();
    const __m128i columns01 = _mm_unpacklo_epi8(byColumn, zero);
    const __m128i columns23 = _mm_unpackhi_epi8(byColumn, zero);
    const __m128 c0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(columns01, zero));
    const __m128 c1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(columns01, zero));
    const __m128 c2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(columns23, zero));
    const __m128 c3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(columns23, zero));

    // The weights of fx and fy: f and 1 - f take the inner piece, 1 + f and
    // 2 - f the outer one (see above).
    const __m128 fractions = _mm_setr_ps(fx, -fx, fy, -fy);
    const __m128 inner = innerWeights(_mm_add_ps(_mm_setr_ps(0.0f, 1.0f, 0.0f, 1.0f), fractions));
    const __m128 outer = outerWeights(_mm_add_ps(_mm_setr_ps(1.0f, 2.0f, 1.0f, 2.0f), fractions));
    // (outer 1 + f, inner f, inner 1 - f, outer 2 - f) for x, then for y
    const __m128 xPairs = _mm_unpacklo_ps(outer, inner);  // o(1+fx) i(fx) o(2-fx) i(1-fx)
    const __m128 yPairs = _mm_unpackhi_ps(outer, inner);  // o(1+fy) i(fy) o(2-fy) i(1-fy)
    const __m128 wx = _mm_shuffle_ps(xPairs, xPairs, _MM_SHUFFLE(2, 3, 1, 0));
    const __m128 wy = _mm_shuffle_ps(yPairs, yPairs, _MM_SHUFFLE(2, 3, 1, 0));
    __m128 line = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(_mm_shuffle_ps(wx, wx, 0x00), c0));
    line = _mm_add_ps(line, _mm_mul_ps(_mm_shuffle_ps(wx, wx, 0x55), c1));
    line = _mm_add_ps(line, _mm_mul_ps(_mm_shuffle_ps(wx, wx, 0xAA), c2));
    line = _mm_add_ps(line, _mm_mul_ps(_mm_shuffle_ps(wx, wx, 0xFF), c3));
    const __m128 terms = _mm_mul_ps(wy, line);
    float sum = 0.0f;
    sum += _mm_cvtss_f32(terms);
    sum += _mm_cvtss_f32(_mm_shuffle_ps(terms, terms, 0x55));
    sum += _mm_cvtss_f32(_mm_shuffle_ps(terms, terms, 0xAA));
    sum += _mm_cvtss_f32(_mm_shuffle_ps(terms, terms, 0xFF));
    return sum;
#else
    const float wx[4] = {outerWeight(1.0f + fx), innerWeight(fx), innerWeight(1.0f - fx),
                         outerWeight(2.0f - fx)};
    const float wy[4] = {outerWeight(1.0f + fy), innerWeight(fy), innerWeight(1.0f - fy),
                         outerWeight(2.0f - fy)};
    float sum = 0.0f;
    for (int r = 0; r < 4; ++r) {
        const uint8_t *row = top + static_cast<size_t>(r) * w;
        float line = 0.0f;
        for (int c = 0; c < 4; ++c)
            line += wx[c] * static_cast<float>(row[c]);
        sum += wy[r] * line;
    }
    return sum;
#endif
}

}  // namespace

float sampleBicubic(const GrayImage &image, float x, float y)
{
    const int w = static_cast<int>(image.width);
    const int h = static_cast<int>(image.height);
    float sum;
    if (x >= 1.0f && y >= 1.0f && x < static_cast<float>(w - 2) && y < static_cast<float>(h - 2)) {
        // The 4 × 4 neighbourhood lies inside and both fractions are in [0, 1).
        const int ix = static_cast<int>(x);
        const int iy = static_cast<int>(y);
        sum = sampleInterior(image, ix, iy, x - static_cast<float>(ix), y - static_cast<float>(iy));
    } else {
        // Out-of-range reals would make the int conversion undefined.
        if (!(x > -1.0f && x < static_cast<float>(w) && y > -1.0f && y < static_cast<float>(h)))
            return 0.0f;
        const int ix = static_cast<int>(x);
        const int iy = static_cast<int>(y);
        if (ix < 0 || ix > w - 1 || iy < 0 || iy > h - 1)
            return 0.0f;
        sum = sampleClamped(image, ix, iy, x - static_cast<float>(ix), y - static_cast<float>(iy));
    }
    if (sum < 0.0f)
        return 0.0f;
    if (sum > 255.0f)
        return 255.0f;
    return sum;
}

}  // namespace quorvex
