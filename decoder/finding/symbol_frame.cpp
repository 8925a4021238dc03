/*
 * Turns two traced finder legs into an L and fits the candidate's affine frame to it.
 * frameGeometry picks two border lines from the legs, intersects them to get the origin and takes
 * each line's far end as an axis end. It rejects pairs that are short, uneven or far from square.
 * applyFrame then solves the shears and scales, or the rotation, that send the origin, Q and P to
 * (0, 0), (100, 0) and (0, 100). storeCornerPoints reads the corners back through G.
 */
#include "symbol_frame.h"

#include <cmath>

namespace quorvex {
namespace {

float dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
float cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
float length(Point a) { return std::sqrt(a.x * a.x + a.y * a.y); }

Point unit(Point a)
{
    const float l = length(a);
    return l > kEpsilon ? Point{a.x / l, a.y / l} : Point{0.0f, 0.0f};
}

Point pointAt(const LineRecord &line, float t)
{
    return {line.point.x + t * line.direction.x, line.point.y + t * line.direction.y};
}

float parameterOf(const LineRecord &line, Point p) { return dot(minus(p, line.point), line.direction); }

float extent(const LineRecord &line) { return line.valid ? line.end - line.start : 0.0f; }

LineRecord lineBetween(Point from, Point to)
{
    LineRecord line{};
    line.valid = 1;
    line.point = from;
    line.direction = unit(minus(to, from));
    line.start = 0.0f;
    line.end = length(minus(to, from));
    return line;
}

LineRecord withStartAt(LineRecord line, Point p)
{
    line.start = parameterOf(line, p);
    return line;
}

// Both primaries run along one bar in opposite directions: the second leg
// comes from a secondary line, the first from the bar itself.
void chooseFromOneBar(const LegTracer &a, const LegTracer &b, LineRecord &l1, LineRecord &l2)
{
    const Point endA = pointAt(a.primary, a.primary.end);
    const Point endB = pointAt(b.primary, b.primary.end);
    // The leg with the shorter secondary (an invalid one counts as 0) supplies the bar, and the
    // other leg's secondary becomes the second line.
    if (extent(a.secondary) <= extent(b.secondary)) {
        l1 = withStartAt(a.primary, endB);
        l2 = b.secondary;
        return;
    }
    l2 = a.secondary;
    LineRecord options[3] = {lineBetween(endA, endB), withStartAt(b.primary, endA),
                             lineBetween(a.secondary.point, endB)};
    options[2].end = parameterOf(options[2], endB);
    int best = 0;
    float bestCross = -1.0f;
    // Of the three bar lines, the one most nearly perpendicular to l2 wins. Starting bestCross at
    // −1 makes option 0 the fallback.
    for (int i = 0; i < 3; ++i) {
        const float c = std::fabs(cross(options[i].direction, l2.direction));
        if (c > bestCross) {
            bestCross = c;
            best = i;
        }
    }
    l1 = options[best];
}

// The far end of a line as seen from the origin, whichever way the line runs.
Point farEnd(const LineRecord &line, Point origin)
{
    const Point end = pointAt(line, line.end);
    // Example: with end 50 and the origin at parameter 48, the end is 2 away and 50 > 3 picks the
    // start. With the origin at −2, the end is 52 away and stays the far end.
    if (line.end > length(minus(end, origin)) + 1.0f)
        return pointAt(line, line.start);
    return end;
}

}  // namespace

bool frameGeometry(const LegTracer &a, const LegTracer &b, FrameGeometry &geometry)
{
    const int validLines = a.primary.valid + a.secondary.valid + b.primary.valid + b.secondary.valid;
    if (validLines < 2)
        return false;

    LineRecord l1{}, l2{};
    if (a.primary.valid != b.primary.valid) {
        const LegTracer &leg = a.primary.valid ? a : b;
        l1 = leg.primary;
        l2 = leg.secondary;
    } else if (dot(a.primary.direction, b.primary.direction) >= -0.99f) {
        const bool aShorter = extent(a.primary) <= extent(b.primary);
        l1 = aShorter ? a.primary : b.primary;
        l2 = aShorter ? b.primary : a.primary;
    } else {
        chooseFromOneBar(a, b, l1, l2);
    }
    if (!l1.valid || !l2.valid || l1.end - l1.start < 15.0f || l2.end - l2.start < 15.0f)
        return false;

    const float c = cross(l1.direction, l2.direction);
    if (std::fabs(c) < kEpsilon)
        return false;
    // Solves l1.point + t·l1.direction = l2.point + s·l2.direction for t by crossing both sides
    // with l2.direction.
    const float t = cross(minus(l2.point, l1.point), l2.direction) / c;
    const Point origin = pointAt(l1, t);

    Point q = farEnd(l1, origin);
    Point p = farEnd(l2, origin);
    float lengthQ = length(minus(q, origin));
    float lengthP = length(minus(p, origin));
    const float shorter = std::fmin(lengthQ, lengthP);
    const float longer = std::fmax(lengthQ, lengthP);
    if (shorter < 10.0f || longer > 2.0f * shorter)
        return false;
    const Point u = unit(minus(q, origin));
    const Point v = unit(minus(p, origin));
    // A |cosine| of at most 0.5 keeps the angle between the arms within 60° to 120°.
    if (std::fabs(dot(u, v)) > 0.5f)
        return false;
    // Swapping so that cross(u, v) ≥ 0 gives every frame the same handedness, with Q on the first
    // axis.
    if (cross(u, v) < 0.0f) {
        const Point swap = p;
        p = q;
        q = swap;
        const float swapLength = lengthP;
        lengthP = lengthQ;
        lengthQ = swapLength;
    }

    geometry = {origin, p, q, lengthP, lengthQ};
    return true;
}

int applyFrame(SymbolCandidate &candidate, const FrameGeometry &geometry)
{
    const Point origin = geometry.origin;
    const Point p = geometry.p;
    const Point q = geometry.q;
    const float lengthP = geometry.lengthP;
    const float lengthQ = geometry.lengthQ;
    // Affine frame: origin to (0, 0), Q to (100, 0), P to (0, 100).
    SymbolCandidate framed = candidate;
    // Shear of x by y cancels P's x offset, and k is Q's x after that shear; shear of y by x then
    // cancels Q's y. Example: origin (0, 0), P (10, 100), Q (100, 20) give d = −0.1, k = 98,
    // shearYByX = −20/98, scaleX = 100/98 and scaleY = 1.
    if (std::fabs(p.y - origin.y) >= kEpsilon) {
        const float d = (origin.x - p.x) / (p.y - origin.y);
        const float k = d * (q.y - origin.y) + (q.x - origin.x);
        framed.shearXByY = d;
        framed.shearYByX = (origin.y - q.y) / k;
        framed.scaleX = 100.0f / k;
        framed.scaleY = 100.0f / (p.y - origin.y);
    } else {
        // Rotation turns Q onto the positive x axis, but P only gets scaled, so it reaches (0,
        // 100) only when the arms are square.
        framed.rotated = 1;
        framed.rotationA = -(q.y - origin.y) / lengthQ;
        framed.rotationC = (q.x - origin.x) / lengthQ;
        framed.scaleX = 100.0f / lengthQ;
        framed.scaleY = 100.0f / lengthP;
    }
    framed.tx = -origin.x;
    framed.ty = -origin.y;
    // The negated comparisons below also reject NaN, for instance from k = 0. On failure the
    // candidate is left unchanged.
    rebuildMatrices(framed);
    // The far ends must land on the positive axes.
    if (!(mapPoint(framed.imageToSymbol, q).x >= kEpsilon) ||
        !(mapPoint(framed.imageToSymbol, p).y >= kEpsilon))
        return 0;
    framed.origin = origin;
    framed.secondAxisEnd = p;
    framed.firstAxisEnd = q;
    framed.secondAxisLength = lengthP;
    framed.firstAxisLength = lengthQ;
    candidate = framed;
    return 1;
}

int buildFrameFromLegs(SymbolCandidate &candidate, const LegTracer &a, const LegTracer &b)
{
    FrameGeometry geometry;
    // geometry is read only when frameGeometry succeeded.
    return frameGeometry(a, b, geometry) ? applyFrame(candidate, geometry) : 0;
}

void storeCornerPoints(const SymbolCandidate &candidate, DecodeContext &context)
{
    context.corners[0] = candidate.origin;
    context.corners[1] = mapPoint(candidate.symbolToImage, {0.0f, 100.0f});
    context.corners[2] = mapPoint(candidate.symbolToImage, {100.0f, 0.0f});
    context.corners[3] = mapPoint(candidate.symbolToImage, {100.0f, 100.0f});
}

}  // namespace quorvex
