#include "timing_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "finder_statistics.h"
#include "timing_grid.h"

namespace quorvex {
namespace {

constexpr int32_t kNoStructure = 2;
constexpr int kFirstPosition = 15;
constexpr int kHighestCeiling = 150;  // highest counts stay below it
constexpr int kNoiseCount = 230;      // more transitions than any symbol: noise
constexpr int kPairDistance = 10;
constexpr int kJump = 10;
constexpr float kTiltStep = 0.33f;
constexpr int kTiltTries = 10;

// Ink is a contrast-signed grey above the finder's threshold.
struct InkTest {
    const GrayImage *image;
    float reference;
    float sign;
    float threshold;
};

bool isInk(const InkTest &test, Point p)
{
    return contrastSigned(sampleBicubic(*test.image, p.x, p.y), test.reference, test.sign) > test.threshold;
}

Point along(Point p, Point direction, float t) { return {p.x + t * direction.x, p.y + t * direction.y}; }

int countTransitions(const ScanLine &line, const InkTest &test)
{
    int count = 0;
    bool previous = false;
    for (int t = 0; static_cast<float>(t) <= line.length; ++t) {
        const bool ink = isInk(test, along(line.point, line.direction, static_cast<float>(t)));
        if (t > 0 && ink != previous)
            ++count;
        previous = ink;
    }
    return count;
}

void measure(ScanLine &line, const InkTest &test)
{
    line.transitions = countTransitions(line, test);
    line.count = static_cast<float>(line.transitions);
}

// Moves one end of a line sideways, the start staying on its leg.
ScanLine movedEnd(const ScanLine &line, bool farEnd, Point sideways, float distance)
{
    Point a = line.point;
    Point b = along(line.point, line.direction, line.length);
    if (farEnd)
        b = along(b, sideways, distance);
    else
        a = along(a, sideways, distance);
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    ScanLine moved = line;
    moved.point = a;
    if (length > kEpsilon) {
        moved.direction = {dx / length, dy / length};
        moved.length = length;
    }
    return moved;
}

// One leg's walk. A line lying along a module border samples grey right at
// the threshold, and its count jumps far above its neighbours'. The leg's count
// at a position is therefore the smaller of the counts of the line there and
// the line one pixel before: one such line can then neither fake the fall
// onto a bar nor pass for the alternating line that gives the highest count.
struct LegWalk {
    LegLine leg;
    Point across;  // the direction of this leg's scan lines
    int position;
    ScanLine line;  // at position
    int count;      // the leg's count at position
    int drop;       // how far the line count fell onto position
    bool atBar;
    ScanLine previous;  // the last line measured, for the leg's count
    int previousPosition;
    int highest;
    ScanLine highestLine;
};

enum class WalkEnd { kEnded, kNoise };

struct Walk {
    InkTest test;
    float scanLength;
    float limit;
    LegWalk legs[2];  // 0: first-axis leg (column-side lines), 1: second-axis leg
    TimingBars *bars;
    int64_t *samples;  // the call's timing-walk samples so far
    int64_t sampleLimit;
};

// Measures a line and counts its samples to the call. A line that would take
// the call past its limit is not sampled but counted as noise, which ends the
// walk.
void measureCounted(const Walk &walk, ScanLine &line)
{
    const int64_t cost = line.length > 0.0f ? static_cast<int64_t>(std::fmin(line.length, 1.0e9f)) + 1 : 1;
    if (*walk.samples + cost > walk.sampleLimit) {
        line.transitions = kNoiseCount + 1;
        line.count = static_cast<float>(line.transitions);
        return;
    }
    *walk.samples += cost;
    measure(line, walk.test);
}

ScanLine lineAt(const Walk &walk, const LegWalk &leg, int position)
{
    ScanLine line{};
    line.length = walk.scanLength;
    line.point = along(leg.leg.origin, leg.leg.direction, static_cast<float>(position));
    line.direction = leg.across;
    measureCounted(walk, line);
    return line;
}

// Measures the line at a whole position and gives the leg's count there;
// false when that count is noise.
bool observe(const Walk &walk, LegWalk &leg, int position, ScanLine &line, int &count)
{
    if (leg.previousPosition != position - 1) {
        leg.previous = lineAt(walk, leg, position - 1);
        leg.previousPosition = position - 1;
    }
    line = lineAt(walk, leg, position);
    const ScanLine &lower = leg.previous.transitions < line.transitions ? leg.previous : line;
    count = lower.transitions;
    if (count > leg.highest && count < kHighestCeiling) {
        leg.highest = count;
        leg.highestLine = lower;
    }
    leg.previous = line;
    leg.previousPosition = position;
    return count <= kNoiseCount;
}

// A fresh start at a position: the count there is the reference for the next fall.
bool restartAt(const Walk &walk, LegWalk &leg, int position)
{
    if (!observe(walk, leg, position, leg.line, leg.count))
        return false;
    leg.position = position;
    leg.drop = 0;
    leg.atBar = false;
    return true;
}

bool step(const Walk &walk, LegWalk &leg)
{
    ScanLine line;
    int count;
    if (!observe(walk, leg, leg.position + 1, line, count))
        return false;
    ++leg.position;
    leg.atBar = 2 * count <= leg.count || count == 0;
    leg.count = count;
    leg.drop = leg.line.transitions - line.transitions;
    leg.line = line;
    return true;
}

// On while each step falls at least as far as the one before.
bool descend(const Walk &walk, LegWalk &leg)
{
    while (static_cast<float>(leg.position + 1) <= walk.limit) {
        ScanLine line;
        int count;
        if (!observe(walk, leg, leg.position + 1, line, count))
            return false;
        const int drop = leg.line.transitions - line.transitions;
        if (drop <= 0 || drop < leg.drop)
            break;
        ++leg.position;
        leg.count = count;
        leg.drop = drop;
        leg.line = line;
    }
    return true;
}

// Ends alternately forward while the count keeps falling, then back towards
// the corner until the count rises clearly.
void tilt(const Walk &walk, LegWalk &leg)
{
    ScanLine &bar = leg.line;
    for (int i = 0; i < kTiltTries; ++i) {
        ScanLine moved = movedEnd(bar, i % 2 == 1, leg.leg.direction, kTiltStep);
        measureCounted(walk, moved);
        if (moved.transitions >= bar.transitions)
            break;
        bar = moved;
    }
    const float rise = static_cast<float>(leg.highest) / 3.0f;
    for (int i = 0; i < kTiltTries; ++i) {
        ScanLine moved = movedEnd(bar, i % 2 == 1, leg.leg.direction, -kTiltStep);
        measureCounted(walk, moved);
        if (moved.transitions > bar.transitions && static_cast<float>(moved.transitions) > rise)
            break;
        bar = moved;
    }
}

// Both legs from position 15 to the walk limit, collecting up to six bar pairs.
WalkEnd runWalk(Walk &walk)
{
    for (LegWalk &leg : walk.legs)
        if (!restartAt(walk, leg, kFirstPosition))
            return WalkEnd::kNoise;
    LegWalk &first = walk.legs[0];
    LegWalk &second = walk.legs[1];
    TimingBars &bars = *walk.bars;
    while (bars.pairs < kMaxBarPairs) {
        if (first.atBar && second.atBar && std::abs(first.position - second.position) < kPairDistance) {
            if (std::max(first.highest, second.highest) > 25) {
                if (!descend(walk, first) || !descend(walk, second))
                    return WalkEnd::kNoise;
                tilt(walk, first);
                tilt(walk, second);
            }
            bars.columnBars[bars.pairs] = first.line;
            bars.rowBars[bars.pairs] = second.line;
            ++bars.pairs;
            if (bars.pairs == kMaxBarPairs || static_cast<float>(first.position + kJump) >= walk.limit ||
                static_cast<float>(second.position + kJump) >= walk.limit)
                break;
            if (!restartAt(walk, first, first.position + kJump) ||
                !restartAt(walk, second, second.position + kJump))
                return WalkEnd::kNoise;
            continue;
        }
        // A bar the other leg has left 10 pixels behind cannot pair: that leg
        // is brought up to within 10 pixels and walks on.
        bool caughtUp = false;
        for (int i = 0; i < 2; ++i) {
            LegWalk &leg = walk.legs[i];
            const int ahead = walk.legs[1 - i].position;
            if (leg.position <= ahead - kPairDistance) {
                if (!restartAt(walk, leg, ahead - kPairDistance + 1))
                    return WalkEnd::kNoise;
                caughtUp = true;
            }
        }
        if (caughtUp)
            continue;
        for (LegWalk &leg : walk.legs) {
            if (leg.atBar)
                continue;
            if (static_cast<float>(leg.position + 1) > walk.limit)
                return WalkEnd::kEnded;
            if (!step(walk, leg))
                return WalkEnd::kNoise;
        }
    }
    return WalkEnd::kEnded;
}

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
    int threshold = values[0];
    for (int t = 1; t < 256; ++t) {
        belowCount += histogram[t - 1];
        belowSum += static_cast<double>(t - 1) * histogram[t - 1];
        const int aboveCount = length - belowCount;
        if (belowCount == 0 || aboveCount == 0)
            continue;
        const double difference = belowSum / belowCount - (total - belowSum) / aboveCount;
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
float resampledCount(const ScanLine &line, const GrayImage &image, float scanLength, bool &ok)
{
    ok = true;
    if (!(line.length >= 1.0f))
        return 0.0f;
    const int samples = static_cast<int>(line.length) + 1;
    uint8_t *profile = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(samples)));
    if (!profile) {
        ok = false;
        return 0.0f;
    }
    for (int t = 0; t < samples; ++t) {
        const Point p = along(line.point, line.direction, static_cast<float>(t));
        profile[t] = static_cast<uint8_t>(std::floor(sampleBicubic(image, p.x, p.y) + 0.5f));
    }
    const int count = profileTransitions(profile, samples);
    std::free(profile);
    return static_cast<float>(count) * scanLength / line.length;
}

int moduleCount(const Walk &walk, const GrayImage &image, bool &ok)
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
        const float count = resampledCount(leg->highestLine, image, walk.scanLength, ok);
        if (!ok)
            return 0;
        if (count >= low && count <= high) {
            sum += count;
            ++values;
        }
    }
    const int count = static_cast<int>(std::floor(sum / static_cast<float>(values) + 0.5f));
    return correctForBarPairs(snapModuleCount(count), walk.bars->pairs);
}

void dropGrid(SymbolCandidate &c)
{
    std::free(c.rowLines);
    std::free(c.columnLines);
    c.rowLines = nullptr;
    c.columnLines = nullptr;
    c.gridLineCount = 0;
}

Point unitTowards(Point from, Point to)
{
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    return length > kEpsilon ? Point{dx / length, dy / length} : Point{0.0f, 0.0f};
}

int walkCandidate(SymbolCandidate &c, DecodeContext &context)
{
    const float longest = std::fmax(c.firstAxisLength, c.secondAxisLength);
    // Legs shorter than about 58 pixels leave too few pixels per module.
    if (!(std::floor((longest + 5.0f) / 2.0f + 0.5f) > 31.0f))
        return 0;
    // Legs lie in the picture; anything longer is not a finder and would
    // only make the scan lines endless.
    if (!(longest <= static_cast<float>(context.image.width) + static_cast<float>(context.image.height)))
        return 0;
    const Point firstDirection = unitTowards(c.origin, c.firstAxisEnd);
    const Point secondDirection = unitTowards(c.origin, c.secondAxisEnd);

    TimingBars bars{};
    bars.firstLeg = {c.origin, firstDirection};
    bars.secondLeg = {c.origin, secondDirection};
    bars.scanLength = longest + 5.0f;
    Walk walk{{&context.image, c.finder.reference, c.finder.sign, c.finder.threshold},
              bars.scanLength,
              longest + 10.0f,
              {},
              &bars,
              &context.walkSamples,
              walkSampleLimit(context.image)};
    walk.legs[0].leg = bars.firstLeg;
    walk.legs[0].across = secondDirection;
    walk.legs[1].leg = bars.secondLeg;
    walk.legs[1].across = firstDirection;
    for (LegWalk &leg : walk.legs)
        leg.previousPosition = -1;

    const ScanLine probe = lineAt(walk, walk.legs[1], kFirstPosition);
    if (probe.count / bars.scanLength < 0.02f) {
        c.status = kNoStructure;
        return 0;
    }
    if (runWalk(walk) == WalkEnd::kNoise)
        return 0;

    int n = c.timingModuleCount;
    if (n == 0) {
        bool ok = true;
        n = moduleCount(walk, context.image, ok);
        if (!ok)
            return 0;
    }
    n = reconcileLegCounts(n, walk.legs[0].highest, walk.legs[1].highest);
    if (n < 32)
        return 0;
    if (!buildTimingGrid(c, context.image, bars, n))
        return 0;
    c.timingModuleCount = n;
    return 1;
}

}  // namespace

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
            if (lowCount > 0 && highCount > 0)
                threshold = (static_cast<float>(lowSum) / static_cast<float>(lowCount) +
                             static_cast<float>(highSum) / static_cast<float>(highCount)) / 2.0f;
        }
        const bool high = static_cast<float>(profile[i]) >= threshold;
        if (i > 0 && high != previous)
            ++count;
        previous = high;
    }
    return count;
}

int walkTiming(SymbolCandidate &candidate, DecodeContext &context)
{
    dropGrid(candidate);
    if (walkCandidate(candidate, context))
        return 1;
    dropGrid(candidate);
    candidate.timingModuleCount = 0;
    return 0;
}

}  // namespace quorvex
