// The symbol frame built from two traced legs, and the far-edge searches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "decode_context.h"
#include "far_edge_search.h"
#include "leg_tracing.h"
#include "symbol_frame.h"

using namespace quorvex;

namespace {

// Builds a valid line from `from` toward `to`: the direction is a unit vector, and the parameter
// runs from 0 at `from` to the distance between the points. From (40, 30) to (55, 30) this gives
// direction (1, 0) and end 15. The two points must differ, because the direction is divided by
// that distance.
LineRecord line(Point from, Point to)
{
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    LineRecord l{};
    l.valid = 1;
    l.point = from;
    l.direction = {dx / length, dy / length};
    l.start = 0.0f;
    l.end = length;
    return l;
}

// A tracer that came along one border (primary) and turned onto the other.
LegTracer legWith(const LineRecord &primary, const LineRecord &secondary = LineRecord{})
{
    // Value-initialised, so a secondary left at its default has valid 0, unlike any record built
    // by line().
    LegTracer t{};
    t.primary = primary;
    t.secondary = secondary;
    return t;
}

// Returns the point at the given distance from origin, at an angle measured from the +x axis
// toward +y; polar({40, 30}, 15, 90) gives about (40, 45).
Point polar(Point origin, float length, float degrees)
{
    const float a = degrees * 3.14159265f / 180.0f;
    return {origin.x + length * std::cos(a), origin.y + length * std::sin(a)};
}

}  // namespace

// Each accepted row has a rejected neighbour that changes one quantity: 15 against 14 px legs; a
// 20 against a 21 px second leg beside a 10 px leg; a 10 against a 9 px leg with 5 or 6 px of
// reach back; and 60.5 or 119.5 against 55 or 125 degrees between the legs.
TEST(SymbolFrame, LegChecks)
{
    const Point o{40, 30};
    static const struct {
        const char *name;
        float first, second;  // leg lengths from the corner
        float before;         // how far each line reaches back past the corner
        float angle;          // between the legs, degrees
        int expected;
    } data[] = {
        {"15 px legs", 15, 15, 0, 90, 1},
        {"14 px leg", 14, 20, 0, 90, 0},
        {"10 and 20", 10, 20, 5, 90, 1},
        {"10 and 21", 10, 21, 5, 90, 0},
        {"9 px leg", 9, 15, 6, 90, 0},
        {"60 degrees", 30, 30, 0, 60.5f, 1},
        {"55 degrees", 30, 30, 0, 55, 0},
        {"120 degrees", 30, 30, 0, 119.5f, 1},
        {"125 degrees", 30, 30, 0, 125, 0},
    };
    for (size_t row = 0; row < sizeof data / sizeof data[0]; ++row) {
        const auto &d = data[row];
        const float base = 0.0f;  // along the x axis, so lengths come out exact
        LineRecord first = line(o, polar(o, d.first, base));
        LineRecord second = line(o, polar(o, d.second, base + d.angle));
        // Extends both lines backwards past the corner by `before` pixels, since start is a
        // distance along the direction measured from the corner.
        first.start = second.start = -d.before;
        SymbolCandidate c{};
        FinderStatistics f{};
        // Every test here sets the candidate up this way before buildFrameFromLegs fills in its
        // frame.
        createCandidate(c, f);
        // Exactly one leg with lines: its primary and secondary make the L.
        EXPECT_EQ(buildFrameFromLegs(c, legWith(first, second), LegTracer{}), d.expected) << d.name;
    }
}

// For four rotations and both tracing orders, the corner must map to (0, 0). The far ends of the
// 60 px and 50 px legs must map to (100, 0) and (0, 100), so the frame spans 0 to 100 on each axis
// whatever the leg lengths.
TEST(SymbolFrame, MapsTheLOntoTheAxesWhicheverWayItIsTraced)
{
    const Point o{20, 15};
    for (float rotation : {0.0f, 30.0f, 135.0f, 250.0f}) {
        const Point q = polar(o, 60, rotation);       // the first axis, 90° clockwise of P
        const Point p = polar(o, 50, rotation + 90);  // the second axis
        for (bool swapped : {false, true}) {
            // The orientation check decides which leg is which, not the tracing order.
            const LegTracer traced = swapped ? legWith(line(o, p), line(o, q)) : legWith(line(o, q), line(o, p));
            SymbolCandidate c{};
            FinderStatistics f{};
            createCandidate(c, f);
            const std::string where = std::to_string(rotation) + (swapped ? " swapped" : "");
            ASSERT_EQ(buildFrameFromLegs(c, traced, LegTracer{}), 1) << where;
            EXPECT_NEAR(c.origin.x, o.x, 1e-3) << where;
            EXPECT_NEAR(c.origin.y, o.y, 1e-3) << where;
            EXPECT_NEAR(c.firstAxisLength, 60, 1e-3) << where;
            EXPECT_NEAR(c.secondAxisLength, 50, 1e-3) << where;
            const Point mq = mapPoint(c.imageToSymbol, q), mp = mapPoint(c.imageToSymbol, p);
            const Point mo = mapPoint(c.imageToSymbol, o);
            EXPECT_NEAR(mo.x, 0, 1e-3) << where;
            EXPECT_NEAR(mo.y, 0, 1e-3) << where;
            EXPECT_NEAR(mq.x, 100, 1e-2) << where;
            EXPECT_NEAR(mq.y, 0, 1e-2) << where;
            EXPECT_NEAR(mp.x, 0, 1e-2) << where;
            EXPECT_NEAR(mp.y, 100, 1e-2) << where;
            // symbolToImage carries the far symbol corner to the fourth corner of the
            // parallelogram, q + p − o; at rotation 0 that is (80, 65).
            const Point back = mapPoint(c.symbolToImage, {100, 100});
            EXPECT_NEAR(back.x, q.x + p.x - o.x, 1e-2) << where;
            EXPECT_NEAR(back.y, q.y + p.y - o.y, 1e-2) << where;
        }
    }
}

// Legs of 40 px from (10, 10) along x and y give a scale of 100 / 40 = 2.5 on the diagonal and no
// shear. The translation is −10 × 2.5 = −25, held in m[6] and m[7].
TEST(SymbolFrame, AxisAlignedCornerGivesAScaledIdentity)
{
    SymbolCandidate c{};
    FinderStatistics f{};
    createCandidate(c, f);
    ASSERT_EQ(buildFrameFromLegs(c, legWith(line({10, 10}, {50, 10}), line({10, 10}, {10, 50})), LegTracer{}), 1);
    const float *m = c.imageToSymbol.m;
    EXPECT_NEAR(m[0], 2.5f, 1e-5);
    EXPECT_NEAR(m[4], 2.5f, 1e-5);
    EXPECT_NEAR(m[1], 0.0f, 1e-5);
    EXPECT_NEAR(m[3], 0.0f, 1e-5);
    EXPECT_NEAR(m[6], -25.0f, 1e-4);
    EXPECT_NEAR(m[7], -25.0f, 1e-4);
}

TEST(SymbolFrame, KeystonesPutBothFarEdgesOn100)
{
    // A frame whose far edges lie at y = 90 … 80 and x = 95 … 85 in the affine frame.
    SymbolCandidate c{};
    FinderStatistics f{};
    createCandidate(c, f);
    // 100 px legs from (0, 0) make the affine frame the identity, so the edge values below are in
    // image pixels.
    ASSERT_EQ(buildFrameFromLegs(c, legWith(line({0, 0}, {100, 0}), line({0, 0}, {0, 100})), LegTracer{}), 1);
    c.topEdgeAt0 = 90;
    c.topEdgeAt100 = 80;
    c.rightEdgeAt0 = 95;
    c.rightEdgeAt100 = 85;
    // Called after the edge fields change, so that both matrices take the keystone into account.
    rebuildMatrices(c);
    // The far corner lies where both far edges meet.
    for (float t : {0.0f, 0.5f, 1.0f}) {
        // Points on the top edge, from (0, 90) through (50, 85) to (100, 80), must all land on
        // symbol y = 100.
        const Point top = mapPoint(c.imageToSymbol, {100 * t, 90 - 10 * t});
        EXPECT_NEAR(top.y, 100, 1e-3) << t;
        // A point on the symbol's x = 100 side, taken into the image and back, must return
        // unchanged, so the two matrices agree along that side.
        const Point right = mapPoint(c.symbolToImage, {100, 100 * t});
        const Point again = mapPoint(c.imageToSymbol, right);
        EXPECT_NEAR(again.x, 100, 1e-3) << t;
        EXPECT_NEAR(again.y, 100 * t, 1e-3) << t;
    }
    const Point origin = mapPoint(c.imageToSymbol, {0, 0});
    EXPECT_NEAR(origin.x, 0, 1e-4);
    EXPECT_NEAR(origin.y, 0, 1e-4);
}

TEST(FarEdgeSearch, FailsWhenNoInkIsReached)
{
    auto *context = static_cast<DecodeContext *>(std::calloc(1, sizeof(DecodeContext)));
    resetImage(context->image);
    auto *plane = static_cast<uint8_t *>(std::malloc(120 * 120));
    // A uniform plane at the reference grey of 220 holds nothing darker than the ground, so
    // searchTopEdge is expected to return 0.
    for (int i = 0; i < 120 * 120; ++i)
        plane[i] = 220;
    adoptPlane(context->image, plane, 120, 120);
    FinderStatistics f{};
    f.reference = 220;
    f.sign = -1;  // dark finder on light ground
    f.threshold = 60;
    SymbolCandidate c{};
    createCandidate(c, f);
    ASSERT_EQ(buildFrameFromLegs(c, legWith(line({20, 20}, {80, 20}), line({20, 20}, {20, 80})), LegTracer{}), 1);
    EXPECT_EQ(searchTopEdge(c, *context), 0);
    releaseImage(context->image);
    std::free(context);
}
