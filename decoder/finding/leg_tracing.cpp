#include "leg_tracing.h"

#include <cmath>

namespace quorvex {
namespace {

constexpr int32_t kSearchReach = 4;     // pixels searched sideways per step
constexpr int kRing = 6;                // newest points kept; chords span five steps
constexpr int kRingSlots = 8;           // the ring's storage: a power of two, so slots wrap by masking
constexpr float kStraight = 0.984f;     // cos 10.2°: chord still on the current line
constexpr float kNewLegBend = 0.8f;     // cos 36.9°: a bend that starts the second leg
constexpr float kNewLegFinal = 0.9f;    // cos 25.8°: the same for the final run
constexpr int32_t kShortRun = 9;        // runs of at most this (scaled) length make no line
constexpr int32_t kFinalRun = 10;       // the final run must be longer than this

// Tracer coordinates normally lie inside the plane; anything else (a tracer
// made from a broken walker) maps to a value the bounds checks reject. The
// result is floor(v + 0.5): truncation, corrected below zero, gives the same
// integer for every |v + 0.5| < 1e9 without a library floor on every step.
int32_t roundToInt(float v)
{
    const float t = v + 0.5f;
    if (!(t > -1.0e9f && t < 1.0e9f))
        return -1;
    const int32_t i = static_cast<int32_t>(t);
    return static_cast<float>(i) > t ? i - 1 : i;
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

// The plane a trace reads, held in locals so that the pixel reads (which may
// alias anything) do not force the sizes to be reloaded on every step.
struct PlaneView {
    const uint8_t *pixels;
    int64_t width;
    int64_t height;
    // Across positions k with 2 <= k <= size - 3 may be searched (the sideways
    // search keeps two pixels clear of the border): k - 2 < span, unsigned.
    // With the whole reach of four either side inside: k - 6 < clear span.
    uint64_t spanAcrossColumns, spanAcrossRows;
    uint64_t clearAcrossColumns, clearAcrossRows;
};

// The threshold tests of one trace as cut points on the grey scale. The
// contrast-signed grey is monotone in the grey value, so the values within
// kEpsilon of the threshold, those below and those above it are three runs of
// keys (the grey value, reversed when contrast falls with it). The search then
// compares bytes and computes floats only where it finds a crossing; the
// cut points come from the same float expressions, so every decision is the
// one the float comparisons make.
struct GreyClasses {
    bool usable;    // false: the float path (a non-finite level or an odd sign)
    int32_t flip;   // 0, or 255 when contrast falls with the grey value
    int32_t low;    // keys below this lie below the threshold
    int32_t high;   // keys from this on lie above it; between: at the threshold
};

GreyClasses classify(const LegTracer &tracer)
{
    GreyClasses c{};
    const float t = tracer.threshold;
    const float reference = tracer.reference;
    const float contrastSign = tracer.contrastSign;
    if (!std::isfinite(t) || !std::isfinite(reference) || (tracer.sign != 1 && tracer.sign != -1))
        return c;
    c.flip = contrastSign > 0 ? 0 : 255;
    auto level = [&](int32_t key) {
        return contrastSigned(static_cast<float>(key ^ c.flip), reference, contrastSign);
    };
    auto atThreshold = [&](int32_t key) { return std::fabs(level(key) - t) < kEpsilon; };
    auto below = [&](int32_t key) { return !atThreshold(key) && t - level(key) > 0.0f; };
    auto above = [&](int32_t key) { return !atThreshold(key) && !(t - level(key) > 0.0f); };
    // The grey level is the key minus `base`, so the first key not below the
    // threshold lies near threshold + base; from that guess the exact
    // boundaries are found by walking (the predicates are monotone in the key).
    const float base = contrastSign > 0 ? reference : 255.0f - reference;
    const float guess = std::fmin(std::fmax(std::ceil(t + base), 0.0f), 256.0f);
    int32_t lo = static_cast<int32_t>(guess);
    while (lo > 0 && !below(lo - 1))
        --lo;
    while (lo < 256 && below(lo))
        ++lo;
    c.low = lo;
    while (lo < 256 && !above(lo))
        ++lo;
    c.high = lo;
    c.usable = true;
    return c;
}

// The moving part of a tracer, apart from its lines and levels: kept in
// registers while a trace runs and written back to the tracer afterwards.
struct Cursor {
    int16_t sign;
    uint8_t turns;
    int32_t along;
    float across;
    int32_t direction;
};

struct Levels {
    float threshold;
    float reference;
    float contrastSign;
};

Cursor cursorOf(const LegTracer &tracer)
{
    return {tracer.sign, tracer.turns, tracer.along, tracer.across, tracer.direction};
}

void store(const Cursor &cursor, LegTracer &tracer)
{
    tracer.sign = cursor.sign;
    tracer.turns = cursor.turns;
    tracer.along = cursor.along;
    tracer.across = cursor.across;
    tracer.direction = cursor.direction;
}

Point pointOf(const Cursor &cursor)
{
    const float along = static_cast<float>(cursor.along);
    return movesVertically(cursor.direction) ? Point{cursor.across, along}
                                             : Point{along, cursor.across};
}

// The tracer step, inlined into the trace loop. It is compiled once per
// direction D, so that the orientation tests fold away; D = 0 takes the
// direction from the cursor (any value, as the tracer may hold).
template <int32_t D>
[[gnu::always_inline]] inline bool step(Cursor &tracer, const Levels &levels, const PlaneView &plane,
                                      const GreyClasses &classes)
{
    const int32_t direction = D != 0 ? D : tracer.direction;
    const bool vertical = movesVertically(direction);
    const uint64_t span = vertical ? plane.spanAcrossColumns : plane.spanAcrossRows;
    const uint64_t clearSpan = vertical ? plane.clearAcrossColumns : plane.clearAcrossRows;
    const int64_t alongSize = vertical ? plane.height : plane.width;
    // Keeps the sideways search two pixels clear of the border.
    auto inside = [span](int64_t k) { return static_cast<uint64_t>(k - 2) < span; };

    const int32_t k = roundToInt(tracer.across);
    if (!inside(k))
        return false;
    const int32_t along = tracer.along + (movesForward(direction) ? 1 : -1);
    tracer.along = along;
    if (along <= 0 || along >= alongSize)
        return false;

    const float threshold = levels.threshold;
    const float reference = levels.reference;
    const float contrastSign = levels.contrastSign;
    // `along` is a row (or column) of the plane and `inside` guards every
    // across position before it is read, so the pixels are read directly.
    const uint8_t *line = vertical ? plane.pixels + static_cast<size_t>(along) * static_cast<size_t>(plane.width)
                                   : plane.pixels + along;
    const size_t stride = vertical ? 1 : static_cast<size_t>(plane.width);
    auto g = [line, stride, reference, contrastSign](int32_t across) {
        return contrastSigned(static_cast<float>(line[static_cast<size_t>(across) * stride]), reference,
                              contrastSign);
    };
    // Whether the whole reach lies inside, so that no position needs its own check.
    const bool clear = static_cast<uint64_t>(int64_t{k} - 2 - kSearchReach) < clearSpan;
    // Interpolate from whichever neighbour (q - e, grey d; q, grey l) lies
    // nearer the threshold.
    auto crossing = [&tracer, threshold](int32_t q, int32_t e, float d, float l) __attribute__((always_inline)) {
        const float span = std::fabs(d - l);
        const float s = static_cast<float>(tracer.sign);
        // Operands chosen first, so that the choice needs no branch.
        const bool fromD = std::fabs(threshold - l) > std::fabs(threshold - d);
        const float offset = fromD ? threshold - d : threshold - l;
        const int32_t from = fromD ? q - e : q;
        tracer.across = static_cast<float>(from) + s * offset / span;
    };
    int32_t e;
    if (classes.usable) {
        const int32_t flip = classes.flip;
        const int32_t low = classes.low;
        const int32_t high = classes.high;
        auto key = [line, stride, flip](int32_t across) {
            return static_cast<int32_t>(line[static_cast<size_t>(across) * stride]) ^ flip;
        };
        // At the threshold: low <= key < high, one unsigned comparison.
        const uint32_t width = static_cast<uint32_t>(high - low);
        const int32_t kk = key(k);
        if (static_cast<uint32_t>(kk - low) < width) {
            tracer.across = static_cast<float>(k);
            return true;
        }
        // Search towards the side where the threshold lies.
        const bool belowAtK = kk < low;
        e = 2 * static_cast<int32_t>(belowAtK == (tracer.sign > 0)) - 1;
        for (int32_t i = 1; i <= kSearchReach; ++i) {
            const int32_t q = k + i * e;
            if (!clear && !inside(q))
                return false;
            const int32_t kq = key(q);
            if (static_cast<uint32_t>(kq - low) < width) {
                tracer.across = static_cast<float>(q);
                return true;
            }
            if ((kq < low) != belowAtK) {
                crossing(q, e, g(q - e), g(q));
                return true;
            }
        }
    } else {
        const float vk = g(k);
        if (std::fabs(vk - threshold) < kEpsilon) {
            tracer.across = static_cast<float>(k);
            return true;
        }
        e = (threshold - vk) * static_cast<float>(tracer.sign) >= 0.0f ? 1 : -1;
        float d = vk;
        for (int32_t i = 1; i <= kSearchReach; ++i) {
            const int32_t q = k + i * e;
            if (!clear && !inside(q))
                return false;
            const float l = g(q);
            if (std::fabs(l - threshold) < kEpsilon) {
                tracer.across = static_cast<float>(q);
                return true;
            }
            if ((threshold - l) * (threshold - d) < 0.0f) {
                crossing(q, e, d, l);
                return true;
            }
            d = l;
        }
    }

    // No crossing within reach: the border turns a corner, towards the side
    // the search went (round the end of a bar, or away from a wall ahead).
    // Larger across lies to the left of travel when moving down or right and
    // to the right when moving up or left, so whether that is a
    // counter-clockwise turn (next) depends on both.
    tracer.along = static_cast<int32_t>(tracer.across);
    tracer.across = static_cast<float>(along);
    const bool acrossOnLeft = direction == kDown || direction == kRight;
    const int turn = (e > 0) == acrossOnLeft ? 2 : 1;  // 2: next, 1: prev
    if ((vertical && turn == 1) || (!vertical && turn == 2))
        tracer.sign = static_cast<int16_t>(-tracer.sign);
    ++tracer.turns;
    tracer.direction = turn == 2 ? nextDirection(direction) : prevDirection(direction);
    return true;
}

// One step and, when it moved, the tracer's new image point. A turn always
// swaps the orientation, so the point needs no look at the new direction.
template <int32_t D>
[[gnu::always_inline]] inline bool stepTo(Cursor &tracer, const Levels &levels, const PlaneView &plane,
                                        const GreyClasses &classes, Point &point)
{
    const uint8_t turns = tracer.turns;
    if (!step<D>(tracer, levels, plane, classes))
        return false;
    const bool vertical = movesVertically(D) != (tracer.turns != turns);
    const float along = static_cast<float>(tracer.along);
    point = vertical ? Point{tracer.across, along} : Point{along, tracer.across};
    return true;
}

[[gnu::always_inline]] inline bool stepAny(Cursor &tracer, const Levels &levels, const PlaneView &plane,
                                         const GreyClasses &classes, Point &point)
{
    switch (tracer.direction) {
    case kUp:
        return stepTo<kUp>(tracer, levels, plane, classes, point);
    case kLeft:
        return stepTo<kLeft>(tracer, levels, plane, classes, point);
    case kDown:
        return stepTo<kDown>(tracer, levels, plane, classes, point);
    case kRight:
        return stepTo<kRight>(tracer, levels, plane, classes, point);
    default:
        if (!step<0>(tracer, levels, plane, classes))
            return false;
        point = pointOf(tracer);
        return true;
    }
}

PlaneView viewOf(const GrayImage &image)
{
    const int64_t w = image.width;
    const int64_t h = image.height;
    auto span = [](int64_t size, int64_t margin) {
        return static_cast<uint64_t>(size > margin ? size - margin : 0);
    };
    return {image.pixels, w, h, span(w, 4), span(h, 4), span(w, 4 + 2 * kSearchReach),
            span(h, 4 + 2 * kSearchReach)};
}

int slot(int i) { return i & (kRingSlots - 1); }

}  // namespace

bool stepTracer(LegTracer &tracer, const GrayImage &image)
{
    Cursor cursor = cursorOf(tracer);
    const bool moved = step<0>(cursor, {tracer.threshold, tracer.reference, tracer.contrastSign},
                            viewOf(image), classify(tracer));
    store(cursor, tracer);
    return moved;
}

namespace {

int64_t trace(const LegTracer &start, Cursor &tracer, LineRecord &primary, LineRecord &secondary,
              const PlaneView plane, const int32_t factor, int64_t allowance)
{
    primary = LineRecord{};
    secondary = LineRecord{};
    int64_t steps = 0;
    bool exhausted = false;
    const GreyClasses classes = classify(start);
    const Levels levels{start.threshold, start.reference, start.contrastSign};
    // Every step goes through here, so that the allowance bounds the trace.
    // The levels, the plane and the classes are copied in, so that they stay
    // in registers rather than being reloaded around every pixel read.
    auto advance = [&tracer, levels, plane, classes, &steps, &exhausted, allowance](Point &point)
                       __attribute__((always_inline)) {
        if (steps >= allowance) {
            exhausted = true;
            return false;
        }
        ++steps;
        return stepAny(tracer, levels, plane, classes, point);
    };

    // Point n of the trace lives in slot(n); only the newest kRing are read.
    Point ring[kRingSlots];
    ring[0] = pointOf(tracer);
    for (int i = 1; i < kRing; ++i)
        if (!advance(ring[i]))
            return steps;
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

    for (;;) {
        Point point;
        if (!advance(point)) {
            if (exhausted) {
                primary = LineRecord{};
                secondary = LineRecord{};
                return steps;
            }
            break;
        }
        if (tracer.turns > 2)
            break;
        ++newest;
        ring[slot(newest)] = point;
        const Point oldest = ring[slot(newest - (kRing - 1))];
        const Point chord = minus(ring[slot(newest)], oldest);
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
            const Point older = ring[slot(newest - 2)];
            ring[slot(newest - 1)] = {(ring[slot(newest)].x + older.x) / 2.0f,
                                      (ring[slot(newest)].y + older.y) / 2.0f};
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
        const Point last = ring[slot(newest - (kRing - 1))];
        if (!primary.valid)
            lineThrough(primary, runStart, last, 0);
        else if (!secondary.valid && std::fabs(dot(w, primary.direction)) < kNewLegFinal)
            lineThrough(secondary, runStart, last, 0);
    }
    return steps;
}

}  // namespace

int64_t traceLeg(LegTracer &tracer, const GrayImage &image, int64_t allowance)
{
    Cursor cursor = cursorOf(tracer);
    LineRecord primary, secondary;
    const int64_t steps =
        trace(tracer, cursor, primary, secondary, viewOf(image), image.searchFactor, allowance);
    store(cursor, tracer);
    tracer.primary = primary;
    tracer.secondary = secondary;
    return steps;
}

}  // namespace quorvex
