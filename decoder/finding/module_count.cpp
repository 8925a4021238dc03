/*
 * Estimates a symbol's module count from its timing walk. The two legs' highest counts are
 * averaged with re-counts of their best lines, and a re-count is kept only if it lies between
 * those two counts. The rounded mean is snapped to the sizes the walk can tell apart, then raised
 * to the least size the found bar pairs allow. A re-count samples the line's grey profile at whole
 * pixels, binarises it against a locally refined Otsu threshold and counts the light-dark changes.
 */
#include "module_count.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace quorvex {
namespace {

Point along(Point p, Point direction, float t) { return {p.x + t * direction.x, p.y + t * direction.y}; }

// Otsu's threshold: the split (below t / at or above t) with the largest
// between-class variance.
int otsuThreshold(const uint8_t *values, int length)
{
    int histogram[256] = {};
    for (int i = 0; i < length; ++i)
        ++histogram[values[i]];
    double total = 0.0;
    for (int v = 0; v < 256; ++v)
        total += static_cast<double>(v) * histogram[v];
    double belowSum = 0.0;
    int belowCount = 0;
    double best = -1.0;
    // values[0] is read here, so length must be at least 1. It stays the answer when all samples
    // share one grey, because then every split leaves one side empty.
    int threshold = values[0];
    for (int t = 1; t < 256; ++t) {
        belowCount += histogram[t - 1];
        belowSum += static_cast<double>(t - 1) * histogram[t - 1];
        const int aboveCount = length - belowCount;
        if (belowCount == 0 || aboveCount == 0)
            continue;
        const double difference = belowSum / belowCount - (total - belowSum) / aboveCount;
        // This is the between-class variance up to the factor 1/length², which does not change
        // which t wins; the strict > keeps the lowest t among ties.
        const double variance = static_cast<double>(belowCount) * aboveCount * difference * difference;
        if (variance > best) {
            best = variance;
            threshold = t;
        }
    }
    return threshold;
}

// Transitions of a line's grey profile (bicubic, rounded, at every whole
// pixel), scaled to the scan length.
float resampledCount(const ScanLine &line, const GrayImage &image, float scanLength)
{
    // The negated test also returns 0 for a NaN length.
    if (!(line.length >= 1.0f))
        return 0.0f;
    const int samples = static_cast<int>(line.length) + 1;
    std::vector<uint8_t> profile(static_cast<size_t>(samples));
    for (int t = 0; t < samples; ++t) {
        const Point p = along(line.point, line.direction, static_cast<float>(t));
        // Adding 0.5 before floor rounds the bicubic grey to the nearest whole value.
        profile[t] = static_cast<uint8_t>(std::floor(sampleBicubic(image, p.x, p.y) + 0.5f));
    }
    const int count = profileTransitions(profile.data(), samples);
    // Example: 20 transitions on a 50-pixel line with a scan length of 100 give 40.
    return static_cast<float>(count) * scanLength / line.length;
}

}  // namespace

int moduleCount(const Walk &walk, const GrayImage &image)
{
    const LegWalk &a = walk.legs[0];
    const LegWalk &b = walk.legs[1];
    const float low = static_cast<float>(std::min(a.highest, b.highest));
    const float high = static_cast<float>(std::max(a.highest, b.highest));
    float sum = static_cast<float>(a.highest + b.highest);
    int values = 2;
    for (const LegWalk *leg : {&a, &b}) {
        if (leg->highest <= 0)
            continue;
        const float count = resampledCount(leg->highestLine, image, walk.scanLength);
        if (count >= low && count <= high) {
            sum += count;
            ++values;
        }
    }
    // Example: highest counts 40 and 44 with re-counts 42 and 50 keep only 42, so (40 + 44 + 42) /
    // 3 = 42, which snaps to 44 because 42 lies in [42, 46).
    const int count = static_cast<int>(std::floor(sum / static_cast<float>(values) + 0.5f));
    return correctForBarPairs(snapModuleCount(count), walk.bars->pairs);
}

int snapModuleCount(int n)
{
    static const int kMiddle[] = {32, 36, 40, 44, 48, 52};
    static const int kLarge[] = {64, 72, 80, 88, 96, 104};
    static const int kLargest[] = {120, 132, 144};
    auto firstWithin = [n](const int *sizes, int count, int half) {
        for (int i = 0; i < count; ++i)
            if (n >= sizes[i] - half && n < sizes[i] + half)
                return sizes[i];
        return n;
    };
    // Up to 27 an odd count drops to the even number below it, and 28 or 29 go to 26. Each band
    // after that snaps to the size whose window [size − half, size + half) holds n. These windows
    // cover 30–53, 60–107 and 114–149 without gaps, so 37 → 36, 67 → 64 and 131 → 132. The short
    // runs between bands go to a neighbouring size, and counts above 149 are kept.
    if (n <= 27)
        return n - (n & 1);
    if (n <= 29)
        return 26;
    if (n <= 53)
        return firstWithin(kMiddle, 6, 2);
    if (n <= 57)
        return 52;
    if (n <= 59)
        return 64;
    if (n <= 107)
        return firstWithin(kLarge, 6, 4);
    if (n <= 111)
        return 104;
    if (n <= 113)
        return 120;
    if (n <= 149)
        return firstWithin(kLargest, 3, 6);
    return n;
}

int correctForBarPairs(int n, int pairs)
{
    // The tests run from the most pairs down, so 6 or more pairs force at least 120, and 5 pairs
    // with a count of 40 give 64.
    if (pairs >= 6 && n <= 119)
        return 120;
    if (pairs > 3 && n < 64)
        return 64;
    if (pairs > 1 && n < 32)
        return 32;
    return n;
}

int reconcileLegCounts(int n, int highestFirst, int highestSecond)
{
    if (std::abs(highestFirst - highestSecond) <= 10)
        return n;
    // Example: highest counts 70 and 88 differ by 18, so 70 is kept, is already even, and is cut
    // to a multiple of 8: 64.
    n = std::min(highestFirst, highestSecond);
    n -= n & 1;
    if (n > 63)
        return n - n % 8;
    if (n > 31)
        return n - n % 4;
    return n;
}

int profileTransitions(const uint8_t *profile, int length)
{
    if (length <= 0)
        return 0;
    const int otsu = otsuThreshold(profile, length);
    int count = 0;
    bool previous = false;
    for (int i = 0; i < length; ++i) {
        float threshold = static_cast<float>(otsu);
        // The ends lack a full window and keep Otsu's threshold.
        if (i >= 4 && i + 4 < length) {
            int lowSum = 0, lowCount = 0, highSum = 0, highCount = 0;
            for (int k = i - 4; k <= i + 4; ++k) {
                if (profile[k] < otsu) {
                    lowSum += profile[k];
                    ++lowCount;
                } else {
                    highSum += profile[k];
                    ++highCount;
                }
            }
            // The threshold falls midway between the mean of the window's samples below Otsu and
            // the mean of those at or above it. A window that lies wholly on one side keeps Otsu's
            // threshold.
            if (lowCount > 0 && highCount > 0)
                threshold = (static_cast<float>(lowSum) / static_cast<float>(lowCount) +
                             static_cast<float>(highSum) / static_cast<float>(highCount)) / 2.0f;
        }
        const bool high = static_cast<float>(profile[i]) >= threshold;
        // The first sample only sets the starting state, so n samples give at most n − 1
        // transitions.
        if (i > 0 && high != previous)
            ++count;
        previous = high;
    }
    return count;
}

}  // namespace quorvex
