// Tracer steps, corners and leg tracing on synthetic borders and rendered symbols.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "edge_scanning.h"
#include "leg_tracing.h"
#include "symbol_renderer.h"

using namespace quorvex;

namespace {

constexpr float kLight = 220.0f;
constexpr float kDark = 40.0f;
constexpr double kPi = 3.14159265358979323846;

// A GrayImage over a vector the test owns; y counts from plane row 0.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
    GrayImage image{};

    Plane(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h) { bind(); }
    Plane(const Plane &other) : width(other.width), height(other.height), bytes(other.bytes)
    {
        bind();
    }
    Plane &operator=(const Plane &) = delete;

    void bind()
    {
        image.searchFactor = 2;  // as the driver sets it before searching
        image.width = static_cast<uint32_t>(width);
        image.height = static_cast<uint32_t>(height);
        image.pixels = bytes.data();  // borrowed: the test's plane is no view of its own
    }
    uint8_t &at(int x, int y) { return bytes[static_cast<size_t>(y) * width + x]; }
};

// Pixel (i, j) covers [i - ½, i + ½] × [j - ½, j + ½]; its grey is the ink
// share of 8 × 8 samples.
Plane shape(int width, int height, const std::function<bool(double, double)> &inside,
            float ground, float ink)
{
    Plane p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 8; ++sy)
                for (int sx = 0; sx < 8; ++sx)
                    hits += inside(x - 0.5 + (sx + 0.5) / 8, y - 0.5 + (sy + 0.5) / 8);
            p.at(x, y) =
                static_cast<uint8_t>(std::floor(ground + (ink - ground) * hits / 64.0f + 0.5f));
        }
    return p;
}

Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point scale(Point a, float k) { return {a.x * k, a.y * k}; }
float dotOf(Point a, Point b) { return a.x * b.x + a.y * b.y; }
float crossOf(Point a, Point b) { return a.x * b.y - a.y * b.x; }
float distanceOf(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

Point rotated(Point v, double degrees)
{
    const double c = std::cos(degrees * kPi / 180.0), s = std::sin(degrees * kPi / 180.0);
    return {static_cast<float>(c * v.x - s * v.y), static_cast<float>(s * v.x + c * v.y)};
}

Point directionVector(int32_t d)
{
    switch (d) {
    case kUp: return {0, 1};
    case kLeft: return {-1, 0};
    case kDown: return {0, -1};
    default: return {1, 0};
    }
}

// A straight border: the line through `point` along the unit `direction`.
struct Border {
    Point point;
    Point direction;
};

Point lineStart(const LineRecord &l) { return add(l.point, scale(l.direction, l.start)); }
Point lineEnd(const LineRecord &l) { return add(l.point, scale(l.direction, l.end)); }

float offBorder(Point q, const Border &border)
{
    return std::fabs(crossOf(sub(q, border.point), border.direction));
}

// Both ends of the line within the given distances of the border.
bool liesOn(const LineRecord &line, const Border &border, float atStart = 1.0f,
            float atEnd = 1.0f)
{
    return line.valid && offBorder(lineStart(line), border) <= atStart &&
           offBorder(lineEnd(line), border) <= atEnd;
}

std::string describe(const LineRecord &l)
{
    char text[160];
    std::snprintf(text, sizeof text, "valid %d (%.2f, %.2f) → (%.2f, %.2f)", l.valid,
                  lineStart(l).x, lineStart(l).y, lineEnd(l).x, lineEnd(l).y);
    return text;
}

// The walker stopped at the edge nearest to where the border crosses the scan
// line through `target`; the line runs across the border's steeper axis.
std::optional<EdgeWalker> walkerAtBorder(const GrayImage &image, const Border &border, Point target)
{
    const bool columnScan = std::fabs(border.direction.x) >= std::fabs(border.direction.y);
    const int32_t direction = columnScan ? kUp : kRight;
    const int32_t fixed = static_cast<int32_t>(std::lround(columnScan ? target.x : target.y));
    // Where the border meets the scan line.
    const float t = columnScan ? (fixed - border.point.x) / border.direction.x
                               : (fixed - border.point.y) / border.direction.y;
    const Point crossing = add(border.point, scale(border.direction, t));
    const float wanted = columnScan ? crossing.y : crossing.x;
    const int32_t length = static_cast<int32_t>(columnScan ? image.height : image.width);

    ScanSegment segment = makeSegment(direction, fixed, 0, length);
    if (profileSegment(image, segment) != ProfileResult::kProfiled)
        return std::nullopt;
    EdgeWalker walker = startWalker(segment);
    std::optional<EdgeWalker> best;
    float bestDistance = 1.5f;
    while (nextEdge(walker, image)) {
        const float at = static_cast<float>(walker.current) + walker.fraction;
        if (std::fabs(at - wanted) < bestDistance) {
            bestDistance = std::fabs(at - wanted);
            best = walker;
        }
    }
    return best;
}

// The two tracers of an edge: first the one heading towards `towards`.
struct TracerPair {
    LegTracer toCorner;
    LegTracer away;
};

TracerPair tracersOf(const EdgeWalker &walker, Point from, Point towards)
{
    LegTracer a = makeTracer(walker, nextDirection(walker.direction));
    LegTracer b = makeTracer(walker, prevDirection(walker.direction));
    if (dotOf(directionVector(a.direction), sub(towards, from)) > 0)
        return {a, b};
    return {b, a};
}

// An L of two bars of `thickness` meeting at `corner`: leg A along `angle`,
// leg B a quarter turn counter-clockwise from it. Outer borders pass through
// the corner.
struct LShape {
    Point corner;
    float thickness;
    float legA;
    float legB;
    Point ua;
    Point ub;

    LShape(Point corner_, double angle, float thickness_, float legA_, float legB_)
        : corner(corner_), thickness(thickness_), legA(legA_), legB(legB_),
          ua(rotated({1, 0}, angle)), ub(rotated({0, 1}, angle))
    {
    }
    Border borderA() const { return {corner, ua}; }
    Border borderB() const { return {corner, ub}; }
    bool inside(double x, double y) const
    {
        const Point d = {static_cast<float>(x - corner.x), static_cast<float>(y - corner.y)};
        const float a = dotOf(d, ua), b = dotOf(d, ub);
        return (a >= 0 && a <= legA && b >= 0 && b <= thickness) ||
               (a >= 0 && a <= thickness && b >= 0 && b <= legB);
    }
};

Plane render(int width, int height, const LShape &l, bool darkOnLight)
{
    return shape(width, height, [&l](double x, double y) { return l.inside(x, y); },
                 darkOnLight ? kLight : kDark, darkOnLight ? kDark : kLight);
}

std::string row(size_t i) { return "row " + std::to_string(i); }

}  // namespace

TEST(TracerStep, EdgeNearTheImageBorderStopsAtOnce)
{
    // A dark half-plane whose border runs up the picture at x = column.
    static const struct {
        float column;
        bool lines;
    } rows[] = {{1.3f, false}, {0.8f, false}, {4.3f, true}, {35.6f, true}, {37.4f, false}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(row(i));
        const float column = rows[i].column;
        Plane p = shape(40, 40, [column](double x, double) { return x > column; }, kLight, kDark);
        const Border border{{column, 0}, {0, 1}};
        const auto walker = walkerAtBorder(p.image, border, {column, 20});
        ASSERT_TRUE(walker.has_value());
        for (int32_t d : {nextDirection(kRight), prevDirection(kRight)}) {
            LegTracer tracer = makeTracer(*walker, d);
            EXPECT_NEAR(tracer.across, column, 0.15f);
            LegTracer stepped = tracer;
            EXPECT_EQ(stepTracer(stepped, p.image), rows[i].lines) << "direction " << d;
            traceLeg(tracer, p.image);
            EXPECT_EQ(tracer.primary.valid, rows[i].lines ? 1 : 0) << describe(tracer.primary);
            EXPECT_EQ(tracer.secondary.valid, 0);
            if (rows[i].lines) {
                // The border runs off the picture: the final run makes the line.
                EXPECT_TRUE(liesOn(tracer.primary, border, 0.2f)) << describe(tracer.primary);
                EXPECT_GT(dotOf(tracer.primary.direction, directionVector(d)), 0.99f);
                EXPECT_GT(tracer.primary.end - tracer.primary.start, 10.0f);
            }
        }
    }
}

TEST(TracerStep, StaysOnAStraightBorderWithinATenthOfAPixel)
{
    // Borders at slopes up to 60° from the tracer's axis, both polarities.
    for (double angle : {0.0, 7.0, 20.0, 33.0, 45.0, 60.0, 97.0, 135.0}) {
        for (bool darkOnLight : {true, false}) {
            SCOPED_TRACE("angle " + std::to_string(angle) + (darkOnLight ? " dark" : " light"));
            const Point u = rotated({1, 0}, angle);
            const Border border{{60.2f, 40.6f}, u};
            Plane p = shape(120, 120,
                            [&](double x, double y) {
                                return crossOf(u, {static_cast<float>(x - 60.2),
                                                   static_cast<float>(y - 40.6)}) > 0;
                            },
                            darkOnLight ? kLight : kDark, darkOnLight ? kDark : kLight);
            const Point target = add(border.point, scale(u, 10));
            const auto walker = walkerAtBorder(p.image, border, target);
            ASSERT_TRUE(walker.has_value());
            LegTracer tracer = tracersOf(*walker, target, add(target, u)).toCorner;
            int steps = 0;
            while (steps < 25 && stepTracer(tracer, p.image)) {
                ++steps;
                const Point q = tracerPoint(tracer);
                ASSERT_LT(std::fabs(crossOf(sub(q, border.point), u)), 0.1f)
                    << "step " << steps << " at (" << q.x << ", " << q.y << ")";
            }
            EXPECT_EQ(steps, 25);
            EXPECT_EQ(tracer.turns, 0);
        }
    }
}

TEST(TracerStep, TurnsTowardsTheOtherLegAtTheCornerOfAnL)
{
    // Axis-aligned Ls in all four orientations: the corner-bound tracer moves in
    // each of the four directions and turns both ways.
    static const struct {
        double angle;
        bool crossLegA;
        bool darkOnLight;
    } rows[] = {{0, true, true},    {0, false, true},    {90, true, true},   {90, false, true},
                {180, true, true},  {180, false, true},  {270, true, true},  {270, false, true},
                {0, true, false},   {90, false, false},  {180, true, false}, {270, false, false}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(row(i));
        const auto &r = rows[i];
        const LShape l{add({60.2f, 59.7f}, rotated({-30, -30}, r.angle)), r.angle, 8, 200, 200};
        Plane p = render(120, 120, l, r.darkOnLight);
        const Border crossed = r.crossLegA ? l.borderA() : l.borderB();
        const Border other = r.crossLegA ? l.borderB() : l.borderA();
        const Point target = add(l.corner, scale(crossed.direction, 40));
        const auto walker = walkerAtBorder(p.image, crossed, target);
        ASSERT_TRUE(walker.has_value());
        const TracerPair pair = tracersOf(*walker, target, l.corner);

        LegTracer stepping = pair.toCorner;
        for (int n = 0; n < 80 && stepping.turns == 0; ++n)
            ASSERT_TRUE(stepTracer(stepping, p.image)) << "step " << n;
        EXPECT_EQ(stepping.turns, 1);
        EXPECT_LT(distanceOf(tracerPoint(stepping), l.corner), 1.5f);
        EXPECT_GT(dotOf(directionVector(stepping.direction), other.direction), 0.99f);
        // Past the corner's mixed pixels the tracer is back on the border.
        for (int n = 0; n < 2; ++n)
            ASSERT_TRUE(stepTracer(stepping, p.image));
        EXPECT_LT(offBorder(tracerPoint(stepping), other), 0.15f);

        // Traced whole: a primary line up to the corner, a secondary one from it;
        // the other leg runs off the picture, so no further corner is met.
        LegTracer toCorner = pair.toCorner;
        traceLeg(toCorner, p.image);
        EXPECT_EQ(toCorner.turns, 1);
        EXPECT_TRUE(liesOn(toCorner.primary, crossed)) << describe(toCorner.primary);
        EXPECT_LT(dotOf(toCorner.primary.direction, crossed.direction), -0.99f);
        EXPECT_TRUE(liesOn(toCorner.secondary, other)) << describe(toCorner.secondary);
        EXPECT_GT(dotOf(toCorner.secondary.direction, other.direction), 0.99f);

        LegTracer away = pair.away;
        traceLeg(away, p.image);
        EXPECT_EQ(away.turns, 0);
        EXPECT_TRUE(liesOn(away.primary, crossed)) << describe(away.primary);
        EXPECT_GT(dotOf(away.primary.direction, crossed.direction), 0.99f);
        EXPECT_EQ(away.secondary.valid, 0);
    }
}

TEST(LegTracing, CleanLGivesOneLineOnEachBorderAtEveryRotation)
{
    int cases = 0;
    for (int angle = 0; angle < 360; angle += 15) {
        for (bool darkOnLight : {true, false}) {
            for (bool crossLegA : {true, false}) {
                SCOPED_TRACE("angle " + std::to_string(angle) + (darkOnLight ? " dark" : " light") +
                             (crossLegA ? " leg A" : " leg B"));
                const LShape l{add({80.3f, 79.6f}, rotated({-38, -38}, angle)),
                               static_cast<double>(angle), 9, 300, 300};
                Plane p = render(160, 160, l, darkOnLight);
                const Border crossed = crossLegA ? l.borderA() : l.borderB();
                const Border other = crossLegA ? l.borderB() : l.borderA();
                const Point target = add(l.corner, scale(crossed.direction, 45));
                const auto walker = walkerAtBorder(p.image, crossed, target);
                ASSERT_TRUE(walker.has_value());
                TracerPair pair = tracersOf(*walker, target, l.corner);
                traceLeg(pair.toCorner, p.image);
                traceLeg(pair.away, p.image);

                // Traced points lie within 0.1 px of a border; only the point
                // where the tracer turned is a whole pixel, which can start the
                // secondary line.
                const LineRecord &primary = pair.toCorner.primary;
                const LineRecord &secondary = pair.toCorner.secondary;
                EXPECT_TRUE(liesOn(primary, crossed, 0.15f, 0.15f)) << describe(primary);
                EXPECT_LT(dotOf(primary.direction, crossed.direction), -0.99f);
                EXPECT_GT(primary.end - primary.start, 30.0f);
                EXPECT_TRUE(liesOn(secondary, other, 1.25f, 0.15f)) << describe(secondary);
                EXPECT_GT(dotOf(secondary.direction, other.direction), 0.99f);
                EXPECT_GT(secondary.end - secondary.start, 30.0f);

                EXPECT_TRUE(liesOn(pair.away.primary, crossed, 0.15f, 0.15f))
                    << describe(pair.away.primary);
                EXPECT_GT(dotOf(pair.away.primary.direction, crossed.direction), 0.99f);
                ++cases;
            }
        }
    }
    EXPECT_EQ(cases, 96);
}

TEST(LegTracing, ThirdCornerEndsTheTraceKeepingItsLines)
{
    // A solid rectangle: from a scan across one side each tracer passes two
    // corners, makes both lines, and stops when it turns at the third.
    static const struct {
        float left, bottom, right, top;
        bool crossBottom;
        bool darkOnLight;
    } rows[] = {{20.3f, 30.6f, 90.2f, 75.7f, true, true},
                {20.3f, 30.6f, 90.2f, 75.7f, false, true},
                {35.5f, 20.5f, 80.5f, 100.5f, true, false},
                {35.5f, 20.5f, 80.5f, 100.5f, false, false}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto &r = rows[i];
        Plane p = shape(120, 120,
                        [&r](double x, double y) {
                            return x > r.left && x < r.right && y > r.bottom && y < r.top;
                        },
                        r.darkOnLight ? kLight : kDark, r.darkOnLight ? kDark : kLight);
        const Point corners[4] = {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top},
                                  {r.left, r.top}};  // counter-clockwise
        // Side k runs from corners[k] to corners[k + 1].
        auto side = [&corners](int k) {
            const Point from = corners[k % 4], to = corners[(k + 1) % 4];
            const float n = distanceOf(from, to);
            return Border{from, scale(sub(to, from), 1 / n)};
        };
        const int crossedSide = r.crossBottom ? 0 : 3;
        const Border crossed = side(crossedSide);
        const Point target = add(crossed.point, scale(crossed.direction, 23));
        const auto walker = walkerAtBorder(p.image, crossed, target);
        ASSERT_TRUE(walker.has_value()) << row(i);
        for (int32_t d : {nextDirection(walker->direction), prevDirection(walker->direction)}) {
            SCOPED_TRACE(row(i) + ", direction " + std::to_string(d));
            LegTracer tracer = makeTracer(*walker, d);
            const bool forward = dotOf(directionVector(d), crossed.direction) > 0;
            // The side met at the first corner, oriented away from that corner.
            const Border next = forward ? side(crossedSide + 1)
                                        : Border{corners[crossedSide],
                                                 scale(side(crossedSide + 3).direction, -1)};
            traceLeg(tracer, p.image);
            EXPECT_EQ(tracer.turns, 3);
            EXPECT_TRUE(liesOn(tracer.primary, crossed)) << describe(tracer.primary);
            EXPECT_GT(dotOf(tracer.primary.direction, directionVector(d)), 0.99f);
            EXPECT_TRUE(liesOn(tracer.secondary, next)) << describe(tracer.secondary);
            EXPECT_GT(dotOf(tracer.secondary.direction, next.direction), 0.99f);
        }
    }
}

TEST(LegTracing, OnePixelNotchDoesNotEndTheRun)
{
    // A notch one pixel deep and wide cut into an outer border of an
    // axis-aligned L, between the scan line and the corner or on the other leg.
    // The lines still lie on the borders and reach across the notch.
    static const struct {
        double angle;
        bool onCrossedLeg;
        float distance;  // from the corner along the notched leg
        bool darkOnLight;
    } rows[] = {{0, true, 37, true},   {0, true, 33, true},   {0, true, 25, true},
                {0, true, 12, true},   {90, true, 36, false}, {180, true, 30, true},
                {270, true, 20, false}, {0, false, 14, true},  {0, false, 25, true},
                {90, false, 18, true}, {180, false, 30, false}, {270, false, 22, true}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(row(i));
        const auto &r = rows[i];
        // Borders on pixel boundaries so that one pixel is exactly one notch.
        const LShape l{add({60.0f, 60.0f}, rotated({-29.5f, -29.5f}, r.angle)), r.angle, 8, 200,
                       200};
        Plane clean = render(120, 120, l, r.darkOnLight);
        Plane notched = clean;
        const Point along = r.onCrossedLeg ? l.ua : l.ub;
        const Point inward = r.onCrossedLeg ? l.ub : l.ua;
        const Point notch =
            add(l.corner, add(scale(along, r.distance + 0.5f), scale(inward, 0.5f)));
        const int nx = static_cast<int>(std::lround(notch.x));
        const int ny = static_cast<int>(std::lround(notch.y));
        ASSERT_EQ(notched.at(nx, ny), static_cast<uint8_t>(r.darkOnLight ? kDark : kLight));
        notched.at(nx, ny) = static_cast<uint8_t>(r.darkOnLight ? kLight : kDark);

        const Border crossed = l.borderA(), other = l.borderB();
        const Point target = add(l.corner, scale(crossed.direction, 45));
        LegTracer traced[2];
        const Plane *planes[2] = {&clean, &notched};
        for (int k = 0; k < 2; ++k) {
            const auto walker = walkerAtBorder(planes[k]->image, crossed, target);
            ASSERT_TRUE(walker.has_value());
            traced[k] = tracersOf(*walker, target, l.corner).toCorner;
            traceLeg(traced[k], planes[k]->image);
        }
        const LegTracer &withNotch = traced[1];
        EXPECT_TRUE(liesOn(withNotch.primary, crossed)) << describe(withNotch.primary);
        EXPECT_TRUE(liesOn(withNotch.secondary, other)) << describe(withNotch.secondary);
        // The notched line spans the notch. It ends a few pixels short of the
        // clean one when it was made at the notch: growing a made line stops at
        // the corner's turn, while the clean line is cut at the bend after it.
        const LineRecord &line = r.onCrossedLeg ? withNotch.primary : withNotch.secondary;
        const LineRecord &reference = r.onCrossedLeg ? traced[0].primary : traced[0].secondary;
        const Point notchOnBorder = add(l.corner, scale(along, r.distance));
        const float s = dotOf(sub(notchOnBorder, line.point), line.direction);
        EXPECT_GT(s, line.start + 1.0f) << describe(line);
        EXPECT_LT(s, line.end - 1.0f) << describe(line);
        EXPECT_LT(distanceOf(lineEnd(line), lineEnd(reference)), 4.0f)
            << describe(line) << " vs " << describe(reference);
    }
}

namespace {

// A zint symbol rendered upright or rotated, with its finder's outer borders
// in plane coordinates.
struct SymbolScene {
    Plane plane;
    int modules;
    float moduleSize;
    Point corner;
    Point endA;  // far end of the bottom bar
    Point endB;  // far end of the left bar
};

SymbolScene renderScene(int size, double moduleSize, double angle, bool lightOnDark)
{
    const testing_support::ModuleMatrix matrix =
        testing_support::encodeDataMatrix("QV" + std::to_string(size * 1000 + 17), size);
    testing_support::RenderOptions options;
    options.moduleSize = moduleSize;
    options.angleDegrees = angle;
    options.lightOnDark = lightOnDark;
    const testing_support::GreyPicture picture = testing_support::renderSymbol(matrix, options);
    Plane plane(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            plane.at(x, y) = picture.at(x, picture.height - 1 - y);

    // Symbol coordinates (u right, v down, in pixels) to the plane, following
    // the renderer: pixel centres sit at whole plane coordinates.
    const double c = std::cos(angle * kPi / 180.0), s = std::sin(angle * kPi / 180.0);
    const double centre = picture.width / 2.0;
    const double half = matrix.size * moduleSize / 2.0;
    auto toPlane = [&](double u, double v) {
        const double px = c * (u - half) + s * (v - half);
        const double py = -s * (u - half) + c * (v - half);
        return Point{static_cast<float>(px + centre - 0.5),
                     static_cast<float>(picture.height - 0.5 - (py + centre))};
    };
    const double side = matrix.size * moduleSize;
    return {plane, matrix.size, static_cast<float>(moduleSize), toPlane(0, side),
            toPlane(side, side), toPlane(0, 0)};
}

// A traced line on one finder border: near it at both ends and within the
// border's extent.
bool onFinderBorder(const LineRecord &line, Point corner, Point end)
{
    const float length = distanceOf(corner, end);
    const Border border{corner, scale(sub(end, corner), 1 / length)};
    if (!liesOn(line, border))
        return false;
    for (Point q : {lineStart(line), lineEnd(line)}) {
        const float t = dotOf(sub(q, corner), border.direction);
        if (t < -2.0f || t > length + 2.0f)
            return false;
    }
    return true;
}

// Where the scan line of a segment meets a finder border, as the parameter
// along the border; NaN when it does not.
float meets(int32_t direction, int32_t fixed, Point from, Point to)
{
    const float a = direction == kUp ? from.x : from.y;
    const float b = direction == kUp ? to.x : to.y;
    if (std::fabs(b - a) < 1e-3f || (fixed - a) * (fixed - b) > 0)
        return NAN;
    return (fixed - a) / (b - a);
}

struct SweepCount {
    int symbols = 0;
    int symbolsFound = 0;
    int crossing = 0;
    int qualifying = 0;
    int traced = 0;
};

// The driver's scan grid over one scene: every segment whose line crosses an
// outer finder border away from its ends counts; it succeeds when one of its
// edges yields a tracer pair with a line on each of the two borders.
void sweep(const SymbolScene &scene, SweepCount &count)
{
    const GrayImage &image = scene.plane.image;
    const int32_t width = scene.plane.width, height = scene.plane.height;
    const int32_t stepX = std::max(1, static_cast<int32_t>(std::floor(width / 20.0 + 0.5)));
    const int32_t stepY = std::max(1, static_cast<int32_t>(std::floor(height / 20.0 + 0.5)));
    struct Segment {
        int32_t direction, fixed, first, length;
    };
    std::vector<Segment> segments;
    for (int32_t x = stepX; x < width; x += stepX) {
        segments.push_back({kUp, x, 0, height / 2});
        segments.push_back({kUp, x, height / 2, height - height / 2});
    }
    for (int32_t y = stepY; y < height; y += stepY) {
        segments.push_back({kRight, y, 0, width / 2});
        segments.push_back({kRight, y, width / 2, width - width / 2});
    }

    const float margin = 1.0f / static_cast<float>(scene.modules);
    bool found = false;
    for (const Segment &s : segments) {
        bool crosses = false;
        for (Point end : {scene.endA, scene.endB}) {
            const float t = meets(s.direction, s.fixed, scene.corner, end);
            if (!(t > margin && t < 1 - margin))
                continue;
            const Point at = add(scene.corner, scale(sub(end, scene.corner), t));
            const float position = s.direction == kUp ? at.y : at.x;
            crosses = crosses || (position > s.first + 1 && position < s.first + s.length - 2);
        }
        if (!crosses)
            continue;
        ++count.crossing;
        ScanSegment segment = makeSegment(s.direction, s.fixed, s.first, s.length);
        if (profileSegment(image, segment) != ProfileResult::kProfiled || !qualifies(segment))
            continue;
        ++count.qualifying;
        EdgeWalker walker = startWalker(segment);
        bool traced = false;
        while (!traced && nextEdge(walker, image)) {
            LegTracer legs[2] = {makeTracer(walker, nextDirection(s.direction)),
                                 makeTracer(walker, prevDirection(s.direction))};
            bool onA = false, onB = false;
            for (LegTracer &leg : legs) {
                traceLeg(leg, image);
                for (const LineRecord *line : {&leg.primary, &leg.secondary}) {
                    onA = onA || onFinderBorder(*line, scene.corner, scene.endA);
                    onB = onB || onFinderBorder(*line, scene.corner, scene.endB);
                }
            }
            traced = onA && onB;
        }
        count.traced += traced;
        found = found || traced;
    }
    ++count.symbols;
    count.symbolsFound += found;
}

}  // namespace

TEST(LegTracing, ScanLinesAcrossRealFindersTraceBothBorders)
{
    // Every size from 12 to 26, every 15°, both polarities; the module size
    // cycles through 4 … 8 pixels so that each meets every size and angle.
    SweepCount count;
    int scene = 0;
    for (int size = 12; size <= 26; size += 2)
        for (int angle = 0; angle < 360; angle += 15)
            for (bool lightOnDark : {false, true}) {
                const int module = 4 + (scene++ / 2 + size / 2) % 5;
                SCOPED_TRACE("size " + std::to_string(size) + ", module " +
                             std::to_string(module) + ", angle " + std::to_string(angle) +
                             (lightOnDark ? ", light on dark" : ""));
                const SymbolScene symbol = renderScene(size, module, angle, lightOnDark);
                ASSERT_GT(symbol.plane.width, 0);
                const int before = count.symbolsFound;
                sweep(symbol, count);
                // Some scan line always yields a pair of legs on both borders.
                EXPECT_EQ(count.symbolsFound, before + 1);
            }
    std::printf("%d symbols, %d with a traced finder; %d scan segments cross the finder, "
                "%d qualify, %d trace both borders\n",
                count.symbols, count.symbolsFound, count.crossing, count.qualifying, count.traced);
}
