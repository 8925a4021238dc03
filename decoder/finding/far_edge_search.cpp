/*
 * Finds a symbol candidate's top and right far edges with staircase walks in a normalised frame
 * whose walk coordinates start at the corner (along 0, out 100). searchFarEdge builds that frame
 * and a step size, and for the top edge it first learns ink polarity from the corner module and
 * writes it into the candidate. It then runs walkFarEdge and fits a line through the first and
 * last climb-out edges with edgeLine. On success it stores the line's out values at along 0 and
 * 100 and the longest run's image ends, then calls rebuildMatrices. A top walk that passes its run
 * check also publishes its grey minimum, maximum and mid to the atomics below.
 */
#include "far_edge_search.h"

#include <atomic>
#include <cmath>

namespace quorvex {
namespace {

// Process-wide by design, read back by the rescue re-scan of a later
// candidate or call. Atomics keep concurrent memory-route calls free of data
// races; they may still see each other's values, which is accepted.
std::atomic<float> g_topMinimum{0.0f};
std::atomic<float> g_topMaximum{0.0f};
std::atomic<float> g_topMid{0.0f};

// Walk coordinates: `along` runs along the far edge, `out` climbs across it.
// For the top edge along = x and out = y; for the right edge the reverse.
struct Axes {
    bool top;
    // Swapping the pair for the right edge lets one walk routine serve both edges.
    Point walkToSymbol(float along, float out) const { return top ? Point{along, out} : Point{out, along}; }
};

struct WalkResult {
    bool ok;
    Point runStart, runEnd;  // walk coordinates (along, out)
    float longestRun;
    Point firstEdge, lastEdge;
    float minimum, maximum;
};

// Width and height themselves count as inside; a NaN coordinate fails every comparison and so
// counts as outside.
bool outsideImage(const GrayImage &image, Point p)
{
    return !(p.x >= 0.0f && p.y >= 0.0f && p.x <= static_cast<float>(image.width) &&
             p.y <= static_cast<float>(image.height));
}

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The same matrix builds the walk frame and maps the found edges for edgeLine, so both use one
// normalised space.
Matrix3 walkToNormalised(bool top)
{
    const Matrix3 squeeze = top ? Matrix3{{0.8f, 0, 0, 0, 1, 0, 0, 0, 1}}
                                : Matrix3{{1, 0, 0, 0, 0.8f, 0, 0, 0, 1}};
    return multiply(squeeze, top ? keystoneY(100.0f, 133.33333f) : keystoneX(100.0f, 133.33333f));
}

// The staircase walk along one far edge: it climbs while on ink and moves
// along while on ground, so its climb-outs trace the tops of the timing
// modules and its longest stretch between two ink climbs gives the period.
WalkResult walkFarEdge(const SymbolCandidate &c, const GrayImage &image, const Axes axes,
                       const Matrix3 &frame, int polarity, float step)
{
    const float threshold = c.finder.threshold;
    auto grey = [&](Point imagePoint) {
        return contrastSigned(sampleBicubic(image, imagePoint.x, imagePoint.y), c.finder.reference,
                              c.finder.sign);
    };
    auto toImage = [&](float along, float out) { return mapPoint(frame, axes.walkToSymbol(along, out)); };
    // A grey exactly at the threshold is ink for the right edge with positive polarity but ground
    // for the top edge.
    auto isInk = [&](float g) {
        if (axes.top)
            return polarity > 0 ? g > threshold : g <= threshold;
        return polarity > 0 ? g >= threshold : g < threshold;
    };
    // The leg the walk climbs along; an axis-aligned one may run off the picture.
    const Point leg = axes.top ? Point{c.secondAxisEnd.x - c.origin.x, c.secondAxisEnd.y - c.origin.y}
                               : Point{c.firstAxisEnd.x - c.origin.x, c.firstAxisEnd.y - c.origin.y};
    const float legLength = std::hypot(leg.x, leg.y);
    // A cosine above 0.999 keeps the leg within about 2.6° of an image axis.
    const bool legAxisAligned = legLength > kEpsilon && (std::fabs(leg.x / legLength) > 0.999f ||
                                                        std::fabs(leg.y / legLength) > 0.999f);
    const float climbLength = axes.top ? c.secondAxisLength : c.firstAxisLength;
    const float otherLength = axes.top ? c.firstAxisLength : c.secondAxisLength;

    WalkResult r{};
    r.minimum = 256.0f;
    r.maximum = -256.0f;
    // Both walks start at the corner where the far edge meets the finder bar.
    float along = 0.0f;
    float out = 100.0f;
    Point runStart{along, out};
    bool firstSet = false, lastSet = false, diagonal = false;
    float lastAlongStep = 0.0f, lastOutStep = 0.0f;
    // Ground steps and diagonal slides both add step to along, and climbs add step to out, so the
    // loop always ends.
    while (out < 300.0f && along < 100.0f) {
        Point imagePoint = toImage(along, out);
        // While off the picture, and only when the climb leg is more than 5 shorter than the
        // other, the walk slides down and along together; the diagonal flag makes the next
        // climb-out restart firstEdge.
        while (outsideImage(image, imagePoint) && along < 100.0f && climbLength + 5.0f < otherLength) {
            out -= step;
            along += step;
            lastAlongStep = step;
            lastOutStep = -step;
            diagonal = true;
            imagePoint = toImage(along, out);
        }
        float g;
        if (outsideImage(image, imagePoint)) {
            if (!legAxisAligned)
                break;
            // On an axis-aligned leg an off-picture point gets a grey one unit on the ground side,
            // so the walk moves along instead of stopping.
            g = polarity > 0 ? threshold - 1.0f : threshold + 1.0f;
        } else {
            g = grey(imagePoint);
        }
        r.minimum = std::fmin(r.minimum, g);
        r.maximum = std::fmax(r.maximum, g);

        if (isInk(g)) {
            // A run is measured only on ink reached by a climb: with runStart.x at 10 and such a
            // point at along 14.4, the run is 4.4.
            if (lastAlongStep == 0.0f) {
                const float run = along - runStart.x;
                if (run > r.longestRun) {
                    r.longestRun = run;
                    r.runStart = runStart;
                    r.runEnd = {along, out};
                }
                runStart = {along, out};
            }
            out += step;
            lastAlongStep = 0.0f;
            lastOutStep = step;
        } else {
            if (lastOutStep > kEpsilon) {
                const Point edge{along, out};
                // A climb-out within 1 unit along of the first edge, or the first after a diagonal
                // slide, replaces firstEdge; later ones move lastEdge.
                if (!firstSet || edge.x - r.firstEdge.x < 1.0f || diagonal) {
                    r.firstEdge = edge;
                    firstSet = true;
                    if (!lastSet)
                        r.lastEdge = edge;
                    diagonal = false;
                } else {
                    r.lastEdge = edge;
                    lastSet = true;
                }
            }
            along += step;
            lastAlongStep = step;
            lastOutStep = 0.0f;
        }
    }
    // Two edges at the same along would give edgeLine no slope, so the walk fails here.
    r.ok = r.longestRun >= kEpsilon && std::fabs(r.firstEdge.x - r.lastEdge.x) >= kEpsilon;
    return r;
}

// Where the line through two normalised points crosses along = 0 and along = 100.
bool edgeLine(Point a, Point b, bool top, float &at0, float &at100)
{
    const float a1 = top ? a.x : a.y, o1 = top ? a.y : a.x;
    const float a2 = top ? b.x : b.y, o2 = top ? b.y : b.x;
    if (std::fabs(a2 - a1) < kEpsilon)
        return false;
    const float slope = (o2 - o1) / (a2 - a1);
    at0 = o1 - a1 * slope;
    at100 = o1 + (100.0f - a1) * slope;
    return at0 > kEpsilon;
}

int searchFarEdge(SymbolCandidate &c, DecodeContext &context, bool top)
{
    const Axes axes{top};
    const Matrix3 toNormalised = walkToNormalised(top);
    const Matrix3 frame = multiply(toNormalised, c.symbolToImage);
    const float climbLength = top ? c.secondAxisLength : c.firstAxisLength;
    if (!(climbLength > kEpsilon))
        return 0;
    // A climbLength of 1000 gives a step of 0.1; any climbLength up to 500 keeps it at 0.2.
    const float step = std::fmin(100.0f / climbLength, 0.2f);

    int polarity = c.finder.polarity;
    if (top) {
        // The corner module decides which side of the threshold is ink.
        const Point start = mapPoint(frame, axes.walkToSymbol(0.0f, 100.0f));
        float along = 0.0f;
        // Moves along until the mapped point is at least one image unit from the corner, for at
        // most 1000 steps, and samples there.
        for (int i = 0; i < 1000 && distance(mapPoint(frame, axes.walkToSymbol(along, 100.0f)), start) < 1.0f; ++i)
            along += step;
        const Point right = mapPoint(frame, axes.walkToSymbol(along, 100.0f));
        const float g = contrastSigned(sampleBicubic(context.image, right.x, right.y),
                                       c.finder.reference, c.finder.sign);
        polarity = g > c.finder.threshold ? 1 : -1;
        // The right-edge search reads this field, so it uses whatever polarity a top search last
        // set.
        c.finder.polarity = polarity;
    }

    const WalkResult walk = walkFarEdge(c, context.image, axes, frame, polarity, step);
    if (!walk.ok)
        return 0;
    if (top) {
        // The levels are stored before edgeLine can still reject the walk.
        g_topMinimum.store(walk.minimum, std::memory_order_relaxed);
        g_topMaximum.store(walk.maximum, std::memory_order_relaxed);
        g_topMid.store((walk.minimum + walk.maximum) / 2.0f, std::memory_order_relaxed);
    }
    const Point runStart = mapPoint(frame, axes.walkToSymbol(walk.runStart.x, walk.runStart.y));
    const Point runEnd = mapPoint(frame, axes.walkToSymbol(walk.runEnd.x, walk.runEnd.y));

    // Edges go through toNormalised only, not the image frame, so the fitted line is in normalised
    // coordinates.
    const Point first = mapPoint(toNormalised, axes.walkToSymbol(walk.firstEdge.x, walk.firstEdge.y));
    const Point last = mapPoint(toNormalised, axes.walkToSymbol(walk.lastEdge.x, walk.lastEdge.y));
    float at0 = 0.0f, at100 = 0.0f;
    if (!edgeLine(first, last, top, at0, at100))
        return 0;
    if (top) {
        c.topRunStart = runStart;
        c.topRunEnd = runEnd;
        c.longestTopRun = walk.longestRun;
        c.topEdgeAt0 = at0;
        c.topEdgeAt100 = at100;
    } else {
        c.rightRunStart = runStart;
        c.rightRunEnd = runEnd;
        c.rightEdgeAt0 = at0;
        c.rightEdgeAt100 = at100;
    }
    rebuildMatrices(c);
    return 1;
}

}  // namespace

// Three separate relaxed loads: with concurrent calls the three values may come from different
// walks.
TopEdgeContrast lastTopEdgeContrast()
{
    return {g_topMinimum.load(std::memory_order_relaxed), g_topMaximum.load(std::memory_order_relaxed),
            g_topMid.load(std::memory_order_relaxed)};
}

void restoreTopEdgeContrast(const TopEdgeContrast &levels)
{
    g_topMinimum.store(levels.minimum, std::memory_order_relaxed);
    g_topMaximum.store(levels.maximum, std::memory_order_relaxed);
    g_topMid.store(levels.mid, std::memory_order_relaxed);
}

int searchTopEdge(SymbolCandidate &candidate, DecodeContext &context)
{
    return searchFarEdge(candidate, context, true);
}

int searchRightEdge(SymbolCandidate &candidate, DecodeContext &context)
{
    return searchFarEdge(candidate, context, false);
}

}  // namespace quorvex
