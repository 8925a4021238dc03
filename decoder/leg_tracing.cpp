#include "leg_tracing.h"

#include <cmath>

namespace quorvex {
namespace {

constexpr int32_t kSearchReach = 4;     // pixels searched sideways per step
constexpr int kRing = 6;                // newest points kept; chords span five steps
constexpr float kStraight = 0.984f;     // cos 10.2°: chord still on the current line
constexpr float kNewLegBend = 0.8f;     // cos 36.9°: a bend that starts the second leg
constexpr float kNewLegFinal = 0.9f;    // cos 25.8°: the same for the final run
constexpr int32_t kShortRun = 9;        // runs of at most this (scaled) length make no line
constexpr int32_t kFinalRun = 10;       // the final run must be longer than this

// Tracer coordinates normally lie inside the plane; anything else (a tracer
// made from a broken walker) maps to a value the bounds checks reject.
int32_t roundToInt(float v)
{
    const float r = std::floor(v + 0.5f);
    return r > -1.0e9f && r < 1.0e9f ? static_cast<int32_t>(r) : -1;
}

Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
float dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
float length(Point v) { return std::sqrt(v.x * v.x + v.y * v.y); }
bool negligible(Point v) { return std::fabs(v.x) < kEpsilon && std::fabs(v.y) < kEpsilon; }

Point unit(Point v)
{
    const float n = length(v);
    return {v.x / n, v.y / n};
}

// Line from `from` through `to`, parameterised from 0 at `from`. Returns
// false when the two points coincide and no direction exists.
bool lineThrough(LineRecord &line, Point from, Point to, uint8_t extended)
{
    const Point v = minus(to, from);
    if (negligible(v))
        return false;
    const float n = length(v);
    line.valid = 1;
    line.extended = extended;
    line.point = from;
    line.direction = {v.x / n, v.y / n};
    line.start = 0.0f;
    line.end = dot(v, line.direction);
    return true;
}

// Keeps a made line growing while the trace stays on it.
void reaim(LineRecord &line, Point to)
{
    LineRecord aimed = line;
    if (lineThrough(aimed, line.point, to, 1))
        line = aimed;
}

}  // namespace

LegTracer makeTracer(const EdgeWalker &walker, int32_t direction)
{
    LegTracer tracer{};
    tracer.sign = walker.nextSigned > walker.currentSigned ? 1 : -1;
    tracer.turns = 0;
    tracer.along = walker.fixed;
    tracer.across = static_cast<float>(walker.current) + walker.fraction;
    tracer.minimum = walker.statistics.minimum;
    tracer.threshold = walker.statistics.threshold;
    tracer.maximum = walker.statistics.maximum;
    tracer.reference = walker.statistics.reference;
    tracer.contrastSign = walker.statistics.sign;
    tracer.direction = direction;
    return tracer;
}

Point tracerPoint(const LegTracer &tracer)
{
    const float along = static_cast<float>(tracer.along);
    return movesVertically(tracer.direction) ? Point{tracer.across, along}
                                             : Point{along, tracer.across};
}

namespace {

// The tracer step, inlined into the trace loop.
inline bool step(LegTracer &tracer, const GrayImage &image)
{
    const bool vertical = movesVertically(tracer.direction);
    const int64_t acrossSize = vertical ? image.width : image.height;
    const int64_t alongSize = vertical ? image.height : image.width;
    // Keeps the sideways search two pixels clear of the border.
    auto inside = [acrossSize](int32_t k) { return k >= 2 && int64_t{k} + 1 < acrossSize - 1; };

    const int32_t k = roundToInt(tracer.across);
    if (!inside(k))
        return false;
    tracer.along += movesForward(tracer.direction) ? 1 : -1;
    if (tracer.along <= 0 || tracer.along >= alongSize)
        return false;

    const int32_t along = tracer.along;
    const float threshold = tracer.threshold;
    const float reference = tracer.reference;
    const float contrastSign = tracer.contrastSign;
    // `along` is a row (or column) of the plane and `inside` guards every
    // across position before it is read, so the pixels are read directly.
    const uint8_t *line = vertical ? image.pixels + static_cast<size_t>(along) * image.width
                                   : image.pixels + along;
    const size_t stride = vertical ? 1 : image.width;
    auto g = [&](int32_t across) {
        return contrastSigned(static_cast<float>(line[static_cast<size_t>(across) * stride]), reference,
                              contrastSign);
    };
    const float vk = g(k);
    // Search towards the side where the threshold lies.
    const int32_t e = (threshold - vk) * static_cast<float>(tracer.sign) >= 0.0f ? 1 : -1;
    float d = vk;
    for (int32_t i = 0; i <= kSearchReach; ++i) {
        const int32_t q = k + i * e;
        if (!inside(q))
            return false;
        const float l = i == 0 ? vk : g(q);
        if (std::fabs(l - threshold) < kEpsilon) {
            tracer.across = static_cast<float>(q);
            return true;
        }
        if ((threshold - l) * (threshold - d) < 0.0f) {
            const float span = std::fabs(d - l);
            const float s = static_cast<float>(tracer.sign);
            // Interpolate from whichever neighbour lies nearer the threshold.
            tracer.across = std::fabs(threshold - l) > std::fabs(threshold - d)
                                ? static_cast<float>(q - e) + s * (threshold - d) / span
                                : static_cast<float>(q) + s * (threshold - l) / span;
            return true;
        }
        d = l;
    }

    // No crossing within reach: the border turns a corner, towards the side
    // the search went (round the end of a bar, or away from a wall ahead).
    // Larger across lies to the left of travel when moving down or right and
    // to the right when moving up or left, so whether that is a
    // counter-clockwise turn (next) depends on both.
    tracer.along = static_cast<int32_t>(tracer.across);
    tracer.across = static_cast<float>(along);
    const bool acrossOnLeft = tracer.direction == kDown || tracer.direction == kRight;
    const int turn = (e > 0) == acrossOnLeft ? 2 : 1;  // 2: next, 1: prev
    if ((vertical && turn == 1) || (!vertical && turn == 2))
        tracer.sign = static_cast<int16_t>(-tracer.sign);
    ++tracer.turns;
    tracer.direction =
        turn == 2 ? nextDirection(tracer.direction) : prevDirection(tracer.direction);
    return true;
}

}  // namespace

bool stepTracer(LegTracer &tracer, const GrayImage &image)
{
    return step(tracer, image);
}

int64_t traceLeg(LegTracer &tracer, const GrayImage &image, int64_t allowance)
{
    tracer.primary = LineRecord{};
    tracer.secondary = LineRecord{};
    int64_t steps = 0;
    bool exhausted = false;
    // Every step goes through here, so that the allowance bounds the trace.
    auto advance = [&tracer, &image, &steps, &exhausted, allowance] {
        if (steps >= allowance) {
            exhausted = true;
            return false;
        }
        ++steps;
        return step(tracer, image);
    };

    Point ring[kRing];
    ring[0] = tracerPoint(tracer);
    for (int i = 1; i < kRing; ++i) {
        if (!advance())
            return steps;
        ring[i] = tracerPoint(tracer);
    }
    int newest = kRing - 1;
    const Point v = minus(ring[kRing - 1], ring[0]);
    if (negligible(v))
        return steps;

    Point current = unit(v);   // direction of the run being followed
    Point previous = current;  // direction of the run before the last bend
    Point runStart = ring[0];
    int32_t run = 0;
    int32_t savedRun = 0;
    Point w = current;
    const int32_t factor = image.searchFactor;
    LineRecord &primary = tracer.primary;
    LineRecord &secondary = tracer.secondary;

    for (;;) {
        if (!advance()) {
            if (exhausted) {
                tracer.primary = LineRecord{};
                tracer.secondary = LineRecord{};
                return steps;
            }
            break;
        }
        if (tracer.turns > 2)
            break;
        newest = (newest + 1) % kRing;
        ring[newest] = tracerPoint(tracer);
        const Point oldest = ring[(newest + 1) % kRing];
        const Point chord = minus(ring[newest], oldest);
        if (negligible(chord))
            return steps;
        w = unit(chord);
        float onCurrent = std::fabs(dot(w, current));
        const float onPrevious = std::fabs(dot(w, previous));

        if (onCurrent <= kStraight && onPrevious > kStraight && savedRun > run) {
            // A spike: the chord is back on the line before the bend, so the
            // bend was one stray point. Resume that run and smooth the point.
            run = savedRun;
            onCurrent = onPrevious;
            current = previous;
            const int before = (newest + kRing - 1) % kRing;
            const Point older = ring[(newest + kRing - 2) % kRing];
            ring[before] = {(ring[newest].x + older.x) / 2.0f, (ring[newest].y + older.y) / 2.0f};
        } else if (primary.valid && tracer.turns == 0 &&
                   std::fabs(dot(w, primary.direction)) > kStraight) {
            reaim(primary, oldest);
        } else if (secondary.valid && tracer.turns == 1 &&
                   std::fabs(dot(w, secondary.direction)) > kStraight) {
            reaim(secondary, oldest);
        }

        if (onCurrent > kStraight) {
            ++run;
            savedRun = run;
            continue;
        }

        // A bend ends the run; a long enough run becomes a leg.
        if (run * factor <= kShortRun) {
            savedRun = run;
        } else if (!primary.valid) {
            lineThrough(primary, runStart, oldest, 0);
        } else if (!secondary.valid) {
            if (std::fabs(dot(w, primary.direction)) < kNewLegBend)
                lineThrough(secondary, runStart, oldest, 0);
        } else if (std::fabs(dot(w, secondary.direction)) < kNewLegBend) {
            return steps;  // a third leg: the L is complete
        }
        previous = current;
        current = w;
        runStart = oldest;
        run = 0;
    }

    if (run * factor > kFinalRun) {
        const Point last = ring[(newest + 1) % kRing];
        if (!primary.valid)
            lineThrough(primary, runStart, last, 0);
        else if (!secondary.valid && std::fabs(dot(w, primary.direction)) < kNewLegFinal)
            lineThrough(secondary, runStart, last, 0);
    }
    return steps;
}

}  // namespace quorvex
