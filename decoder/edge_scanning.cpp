/*
 * Finds grey edges along one row or column of a grey image in two stages. profileSegment walks a
 * segment and treats a grey step above 5 that a 3×3 Prewitt test confirms as an edge; the first
 * such edge fixes the contrast reference and sign, and later ones count alternations across a
 * running mid threshold. qualifies keeps a segment with more than two transitions over more than
 * ten pixels, and startWalker turns it into an EdgeWalker over the profiled range. Each nextEdge
 * call then reports the next threshold crossing with its sub-pixel fraction and a local contrast
 * band; the walker keeps its place between calls, so nextEdge must follow startWalker.
 */
#include "edge_scanning.h"

#include <cmath>
#include <cstdlib>

#include "geometry.h"

namespace quorvex {
namespace {

constexpr float kStepContrast = 5.0f;   // grey change worth an edge test
constexpr float kHalfContrast = 5.0f;   // half the contrast band before transitions count
constexpr int kPrewittThreshold = 10;
constexpr int32_t kLookAhead = 6;       // positions past a crossing that refine the local band

// kRight reads along a row with fixed as y; any other direction reads down a column with fixed as
// x.
float greyAt(const GrayImage &image, int32_t direction, int32_t fixed, int32_t position)
{
    return direction == kRight ? pixelAt(image, position, fixed) : pixelAt(image, fixed, position);
}

// Local contrast band of the walker; mid follows whichever end moved last.
struct Band {
    float minimum;
    float maximum;
    float mid;

    // Only the end that moves recomputes mid, and a value inside the band changes nothing: band
    // {10, 40, 25} widened by 50 becomes {10, 50, 30}.
    void widen(float g)
    {
        if (g < minimum) {
            minimum = g;
            mid = (g + maximum) / 2.0f;
        } else if (g > maximum) {
            maximum = g;
            mid = (minimum + g) / 2.0f;
        }
    }
};

void readNext(EdgeWalker &walker, const GrayImage &image)
{
    walker.nextGrey = greyAt(image, walker.direction, walker.fixed, walker.next);
    walker.nextSigned =
        contrastSigned(walker.nextGrey, walker.profile.reference, walker.profile.sign);
}

}  // namespace

ScanSegment makeSegment(int32_t direction, int32_t fixed, int32_t first, int32_t length)
{
    ScanSegment segment{};
    segment.direction = direction;
    segment.fixed = fixed;
    segment.first = first;
    // last is inclusive: first 0 with length 100 gives last 99.
    segment.last = first + length - 1;
    segment.start = first;
    segment.position = first;
    segment.lastTransition = first;
    return segment;
}

bool edgeAt(const GrayImage &image, int32_t direction, int32_t fixed, int32_t position)
{
    const int x = direction == kRight ? position : fixed;
    const int y = direction == kRight ? fixed : position;
    // The unsigned casts with + 1 keep x and y within 1 .. size - 2, so every neighbour read below
    // stays in the plane.
    if (x >= 1 && y >= 1 && static_cast<uint32_t>(x) + 1 < image.width &&
        static_cast<uint32_t>(y) + 1 < image.height) {
        // The whole 3 × 3 neighbourhood lies in the plane: read it directly.
        const size_t w = image.width;
        const uint8_t *below = image.pixels + (static_cast<size_t>(y) - 1) * w + x;
        const uint8_t *row = below + w;
        const uint8_t *above = row + w;
        // Each gradient sums three differences, so a 20-grey step between the rows gives gy = 60,
        // well over the threshold of 10.
        const int gy = above[-1] + above[0] + above[1] - below[-1] - below[0] - below[1];
        if (std::abs(gy) > kPrewittThreshold)
            return true;
        const int gx = below[-1] + row[-1] + above[-1] - below[1] - row[1] - above[1];
        return std::abs(gx) > kPrewittThreshold;
    }
    // Near the border the same sums go through pixelAt per pixel.
    auto p = [&image](int px, int py) { return static_cast<int>(pixelAt(image, px, py)); };
    const int gy = p(x - 1, y + 1) + p(x, y + 1) + p(x + 1, y + 1) - p(x - 1, y - 1) -
                   p(x, y - 1) - p(x + 1, y - 1);
    if (std::abs(gy) > kPrewittThreshold)
        return true;
    const int gx = p(x - 1, y - 1) + p(x - 1, y) + p(x - 1, y + 1) - p(x + 1, y - 1) -
                   p(x + 1, y) - p(x + 1, y + 1);
    return std::abs(gx) > kPrewittThreshold;
}

ProfileResult profileSegment(const GrayImage &image, ScanSegment &segment)
{
    if (segment.position == segment.last)
        return ProfileResult::kDone;
    // A later run resumes from the last transition the earlier one counted.
    const int32_t start = segment.statistics.edgeFound ? segment.lastTransition : segment.position;
    // Statistics and transitions restart on every run, so counts never add up across runs.
    segment.statistics = FinderStatistics{};
    segment.transitions = 0;
    segment.start = start;

    FinderStatistics &f = segment.statistics;
    f.current = greyAt(image, segment.direction, segment.fixed, start);
    segment.position = start + 1;
    int state = 0;  // +1 on the finder's side of the threshold, -1 on the other
    for (int32_t position = start + 1; position <= segment.last; ++position) {
        segment.position = position;
        f.previous = f.current;
        f.current = greyAt(image, segment.direction, segment.fixed, position);
        const float step = std::fabs(f.current - f.previous);
        // An edge needs both a grey step above 5 and a Prewitt response; either alone is skipped.
        if (!(step > kStepContrast) || !edgeAt(image, segment.direction, segment.fixed, position))
            continue;
        if (!f.edgeFound) {
            // The first edge fixes the reference and which way counts as contrast.
            f.reference = f.previous;
            f.sign = f.current > f.previous ? 1.0f : -1.0f;
            f.edgeFound = 1;
            f.minimum = 0.0f;
            f.maximum = contrastSigned(f.current, f.reference, f.sign);
            f.threshold = f.maximum / 2.0f;
            segment.lastTransition = position;
            state = 1;
            continue;
        }
        const float o = contrastSigned(f.current, f.reference, f.sign);
        if (o < f.minimum)
            f.minimum = o;
        else if (o > f.maximum)
            f.maximum = o;
        f.threshold = (f.maximum + f.minimum) / 2.0f;
        const float half = (f.maximum - f.minimum) / 2.0f;
        // Example: band 0 .. 40 gives threshold 20 and half 20; with state +1, o = 10 counts a
        // transition and flips state to -1. Bands of half-width 5 or less count nothing.
        if (half > kHalfContrast &&
            ((state > 0 && o < f.threshold) || (state < 0 && o > f.threshold))) {
            ++segment.transitions;
            segment.lastTransition = position;
            state = -state;
        }
    }
    // A segment with no edge still returns kProfiled; qualifies is what rejects it.
    return ProfileResult::kProfiled;
}

bool qualifies(const ScanSegment &segment)
{
    // Example: start 20, position 35, three transitions qualifies; two transitions or a span of 10
    // pixels does not.
    return segment.transitions > 2 && std::abs(segment.position - segment.start) > 10;
}

EdgeWalker startWalker(const ScanSegment &segment)
{
    EdgeWalker walker{};
    walker.direction = segment.direction;
    walker.fixed = segment.fixed;
    walker.first = segment.start;
    // The walker stops one short of where profiling ended, because every step also reads the
    // position after current.
    walker.end = segment.position - 1;
    walker.current = segment.start;
    walker.next = segment.start;
    walker.statistics = segment.statistics;
    // profile keeps the segment's threshold fixed for all crossings, while statistics is rewritten
    // per edge with the local band.
    walker.profile = segment.statistics;
    return walker;
}

bool nextEdge(EdgeWalker &walker, const GrayImage &image)
{
    if (walker.current >= walker.end)
        return false;
    const float threshold = walker.profile.threshold;
    Band band{};
    band.mid = threshold;
    if (!walker.started) {
        // The inverted band lets the first values read become its ends.
        band.minimum = 256.0f;
        band.maximum = -256.0f;
        walker.next = walker.first;
        readNext(walker, image);
        walker.started = 1;
    } else {
        // The band restarts at the last reported edge.
        band.minimum = band.maximum = walker.currentSigned;
    }

    bool crossed = false;
    for (;;) {
        walker.current = walker.next;
        walker.currentSigned = walker.nextSigned;
        walker.currentGrey = walker.nextGrey;
        ++walker.next;
        readNext(walker, image);
        band.widen(walker.nextSigned);
        const float a = threshold - walker.currentSigned;
        const float b = threshold - walker.nextSigned;
        // A crossing is a sign change (or a zero) of the distances to the threshold, excluding the
        // flat case a == b; the fraction interpolates linearly: threshold 50, current 30, next 70
        // give a = 20, b = -20, fraction 0.5.
        if (std::fabs(a - b) >= kEpsilon && a * b <= 0.0f) {
            walker.fraction = a / (a - b);
            // A few positions beyond the crossing show the contrast on its far side.
            const int32_t last = walker.next + kLookAhead;
            // At most 6 positions are read, never past end.
            for (int32_t p = walker.next + 1; p <= last && p <= walker.end; ++p)
                band.widen(contrastSigned(greyAt(image, walker.direction, walker.fixed, p),
                                          walker.profile.reference, walker.profile.sign));
            crossed = true;
            break;
        }
        if (walker.current >= walker.end)
            break;
    }

    walker.statistics = walker.profile;
    // The local band replaces the profile's values only when it spans something; a single value
    // leaves the profile as is.
    if (band.minimum != band.maximum) {
        walker.statistics.minimum = band.minimum;
        walker.statistics.maximum = band.maximum;
        walker.statistics.threshold = band.mid;
    }
    // Reaching the end without a crossing is not an edge: tracing from there
    // would only follow noise.
    return crossed;
}

}  // namespace quorvex
