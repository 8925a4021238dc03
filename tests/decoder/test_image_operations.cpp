// Median filter, bicubic sampling, magnification and contrast stretch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "gray_image.h"

using namespace quorvex;

namespace {

// Owns a GrayImage built from a function of (x, y), y counted from plane row 0.
struct Plane {
    GrayImage image{};
    Plane(uint32_t width, uint32_t height, const std::function<uint8_t(int, int)> &value)
    {
        resetImage(image);
        auto *plane = static_cast<uint8_t *>(std::malloc(size_t{width} * height));
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                plane[y * width + x] = value(static_cast<int>(x), static_cast<int>(y));
        adoptPlane(image, plane, width, height);
    }
    ~Plane() { releaseImage(image); }
    uint8_t at(int x, int y) const { return image.pixels[y * image.width + x]; }
};

}  // namespace

TEST(MedianFilter, RemovesSpecklesAndKeepsBars)
{
    // A lone bright pixel and a one-pixel line vanish; a three-pixel bar stays.
    Plane p(12, 9, [](int x, int y) {
        if (x == 2 && y == 4)
            return 255;
        if (y == 1 && x >= 5)
            return 200;
        if (x >= 8 && x <= 10 && y >= 3 && y <= 7)
            return 100;
        return 0;
    });
    ASSERT_EQ(useFiltered(p.image), 1);
    EXPECT_EQ(p.image.pixels, p.image.filtered.get());
    EXPECT_EQ(p.at(2, 4), 0);
    EXPECT_EQ(p.at(6, 1), 0);
    EXPECT_EQ(p.at(9, 5), 100);
    EXPECT_EQ(p.at(9, 4), 100);
}

TEST(MedianFilter, BorderColumnsAndRowsFollowTheRule)
{
    // Column 0 is copied by the horizontal pass, then median-filtered vertically
    // except at rows 0 and height - 1.
    Plane p(4, 5, [](int x, int y) { return x == 0 ? static_cast<uint8_t>(y * 50) : 7; });
    p.image.pixels[0 * 4 + 0] = 250;  // bottom-left corner pixel
    ASSERT_EQ(useFiltered(p.image), 1);
    EXPECT_EQ(p.at(0, 0), 250);  // row 0 takes the horizontal-pass value
    EXPECT_EQ(p.at(0, 1), 100);  // median of 250, 50, 100
    EXPECT_EQ(p.at(0, 4), 200);
}

TEST(MedianFilter, MadeOnceAndIndependentOfLaterChanges)
{
    Plane p(6, 6, [](int x, int) { return static_cast<uint8_t>(x * 40); });
    ASSERT_EQ(useFiltered(p.image), 1);
    uint8_t *first = p.image.filtered.get();
    ASSERT_EQ(useOriginal(p.image), 1);
    std::memset(p.image.original.get(), 0, 36);
    ASSERT_EQ(useFiltered(p.image), 1);
    EXPECT_EQ(p.image.filtered.get(), first);
    EXPECT_EQ(p.at(3, 3), 120);
}

TEST(BicubicSampling, ExactAtPixelsZeroOutsideClampedInRange)
{
    Plane p(8, 6, [](int x, int y) { return static_cast<uint8_t>(x < 4 ? 10 + y : 240); });
    static const struct {
        float x, y;
        float expected;  // < 0: only check the 0–255 range
    } cases[] = {
        {0.0f, 0.0f, 10.0f}, {2.0f, 5.0f, 15.0f}, {7.0f, 5.0f, 240.0f}, {6.0f, 2.0f, 240.0f},
        {-1.0f, 2.0f, 0.0f}, {8.0f, 2.0f, 0.0f},  {2.0f, 6.0f, 0.0f},   {2.0f, -1.5f, 0.0f},
        {7.5f, 5.5f, 240.0f},                      // last pixel: neighbours repeat the border
        {3.5f, 2.0f, -1.0f}, {4.2f, 2.0f, -1.0f},  // across the step the kernel overshoots
    };
    for (size_t row = 0; row < sizeof cases / sizeof cases[0]; ++row) {
        const auto &c = cases[row];
        const float v = sampleBicubic(p.image, c.x, c.y);
        if (c.expected >= 0) {
            EXPECT_NEAR(v, c.expected, 0.001f) << "row " << row;
        } else {
            EXPECT_TRUE(v >= 0.0f && v <= 255.0f) << "row " << row << " value " << v;
        }
    }
    EXPECT_EQ(sampleBicubic(p.image, NAN, 1.0f), 0.0f);
}

TEST(BicubicSampling, InterpolatesSmoothRamp)
{
    // Halfway the kernel is symmetric; elsewhere a = -1 sharpens a ramp
    // (a = -0.5 would give 65 at 3.25).
    Plane p(10, 4, [](int x, int) { return static_cast<uint8_t>(20 * x); });
    EXPECT_NEAR(sampleBicubic(p.image, 4.5f, 1.0f), 90.0f, 0.01f);
    EXPECT_NEAR(sampleBicubic(p.image, 3.25f, 2.0f), 66.875f, 0.01f);
}

TEST(Magnify, RefusesWhatDoesNotFit)
{
    static const struct {
        float factor;
        int cx, cy, half;
    } refused[] = {
        {2.5f, 20, 20, 10},  // source fits, enlargement would start at x = -5
        {2.5f, 5, 50, 10},   // source square leaves the plane
        {2.5f, 50, 95, 10},
        {4.0f, 50, 50, 20},  // enlargement wider than the plane
    };
    for (size_t row = 0; row < sizeof refused / sizeof refused[0]; ++row) {
        const auto &c = refused[row];
        Plane p(100, 100, [](int x, int y) { return static_cast<uint8_t>((x * 7 + y * 3) & 0xFF); });
        EXPECT_EQ(magnify(p.image, c.factor, c.cx, c.cy, c.half), 0) << "row " << row;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(p.at(x, y), (x * 7 + y * 3) & 0xFF) << "row " << row;
    }
}

// Enlarging a square of over 1,024 pixels a side would only follow the long
// borders of a hostile picture, at a bicubic sample per pixel.
TEST(Magnify, SquaresUpTo1024PixelsASide)
{
    static const struct {
        int half;
        int expected;
    } data[] = {
        /* 0*/ {204, 1},  // 1,020 pixels enlarged
        /* 1*/ {205, 0},  // 1,025
        /* 2*/ {400, 0},
    };
    for (size_t row = 0; row < sizeof data / sizeof data[0]; ++row) {
        Plane p(2100, 2100, [](int x, int y) { return static_cast<uint8_t>((x * 7 + y * 3) & 0xFF); });
        EXPECT_EQ(magnify(p.image, 2.5f, 1050, 1050, data[row].half), data[row].expected) << "row " << row;
        if (data[row].expected == 0) {
            EXPECT_EQ(p.at(1050, 1050), (1050 * 7 + 1050 * 3) & 0xFF) << "row " << row;
        }
    }
}

TEST(Magnify, EnlargesAboutTheCentre)
{
    Plane p(100, 100, [](int x, int y) { return static_cast<uint8_t>(x + y); });
    Plane before(100, 100, [](int x, int y) { return static_cast<uint8_t>(x + y); });
    ASSERT_EQ(magnify(p.image, 2.5f, 50, 50, 10), 1);
    int changed = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 25 && x <= 74 && y >= 25 && y <= 74;
            if (!inside) {
                ASSERT_EQ(p.at(x, y), before.at(x, y)) << x << "," << y;
            }
            changed += p.at(x, y) != before.at(x, y);
        }
    EXPECT_GT(changed, 0);
    // Block pixel (j, i) at (25 + j, 25 + i) samples the old picture at (40 + j / 2.5, 40 + i / 2.5).
    for (int i = 0; i < 50; i += 7)
        for (int j = 0; j < 50; j += 3)
            ASSERT_EQ(p.at(25 + j, 25 + i),
                      static_cast<uint8_t>(sampleBicubic(before.image, 40.0f + j * 0.4f, 40.0f + i * 0.4f)))
                << j << "," << i;
    EXPECT_EQ(p.at(25, 25), 80);
}

TEST(StretchContrast, RefusesWideBands)
{
    static const struct {
        float level1, level2, slope;
    } refused[] = {{0, 255, 1.0f}, {10, 140, 2.0f}, {200, 10, 1.5f}};
    for (size_t row = 0; row < sizeof refused / sizeof refused[0]; ++row) {
        const auto &c = refused[row];
        Plane p(20, 20, [](int x, int) { return static_cast<uint8_t>(x * 10); });
        EXPECT_EQ(stretchContrast(p.image, 10, 10, 5, c.level1, c.level2, c.slope), 0)
            << "row " << row;
        EXPECT_EQ(p.at(12, 10), 120) << "row " << row;
    }
}

TEST(StretchContrast, WidensTheBandInsideTheWindow)
{
    // Band [100, 140] with slope 2: k = (255 - 80) / (255 - 40), base = 100 k.
    Plane p(40, 40, [](int x, int) { return static_cast<uint8_t>(x < 20 ? 99 : 140); });
    p.image.pixels[10 * 40 + 15] = 120;
    ASSERT_EQ(stretchContrast(p.image, 15.0f, 10.0f, 8, 140.0f, 100.0f, 2.0f), 1);
    const float k = 175.0f / 215.0f;
    const float base = 100.0f * k;
    EXPECT_EQ(p.at(10, 10), static_cast<uint8_t>(std::floor(k * 99 + 0.5f)));      // lo - 1
    EXPECT_EQ(p.at(15, 10), static_cast<uint8_t>(std::floor(base + 40 + 0.5f)));    // mid-band
    EXPECT_EQ(p.at(20, 10), static_cast<uint8_t>(std::floor(base + 80 + 0.5f)));    // hi
    // Window columns 7 ≤ x < 23 and rows 2 ≤ y < 18; everything else untouched.
    EXPECT_EQ(p.at(6, 10), 99);
    EXPECT_EQ(p.at(23, 10), 140);
    EXPECT_EQ(p.at(10, 18), 99);
    EXPECT_NE(p.at(22, 17), 140);
}
