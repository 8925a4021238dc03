#include "timing_grid.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace quorvex {
namespace {

constexpr int kTestTries = 4;
constexpr int kMinorityLimit = 4;

float dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
float cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point along(Point p, Point direction, float t) { return {p.x + t * direction.x, p.y + t * direction.y}; }
float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

Point lerp(Point a, Point b, float f) { return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)}; }

bool unitTowards(Point from, Point to, Point &direction)
{
    const float length = distance(from, to);
    if (!(length > kEpsilon))
        return false;
    direction = {(to.x - from.x) / length, (to.y - from.y) / length};
    return true;
}

bool crossing(Point p, Point d, Point q, Point e, Point &at)
{
    const float c = cross(d, e);
    if (std::fabs(c) < kEpsilon)
        return false;
    at = along(p, d, cross(minus(q, p), e) / c);
    return true;
}

bool crossing(const LegLine &leg, const ScanLine &line, Point &at)
{
    return crossing(leg.origin, leg.direction, line.point, line.direction, at);
}

bool crossing(const ScanLine &a, const ScanLine &b, Point &at)
{
    return crossing(a.point, a.direction, b.point, b.direction, at);
}

// Fractions of the scan length at which bars can stand, as num / den.
struct Fraction {
    int num;
    int den;
};
constexpr Fraction kBarFractions[] = {{1, 6}, {1, 4}, {1, 3}, {1, 2}, {2, 3}, {3, 4}, {5, 6}, {1, 1}};

// Module index of every column-side bar: M[0] = 0, M[k] for pair k.
bool sectionBoundaries(const TimingBars &bars, int modules, int *boundaries)
{
    const int pairs = bars.pairs;
    boundaries[0] = 0;
    for (int k = 1; k <= pairs; ++k) {
        const ScanLine &bar = bars.columnBars[k - 1];
        const float position = dot(minus(bar.point, bars.firstLeg.origin), bars.firstLeg.direction);
        const float fraction = position / bars.scanLength;
        int nearest = 0;
        for (int i = 1; i < 8; ++i)
            if (std::fabs(fraction - static_cast<float>(kBarFractions[i].num) / kBarFractions[i].den) <
                std::fabs(fraction - static_cast<float>(kBarFractions[nearest].num) / kBarFractions[nearest].den))
                nearest = i;
        const Fraction f = kBarFractions[nearest];
        const float snapped = static_cast<float>(f.num) / static_cast<float>(f.den);
        if (!(std::fabs(fraction - snapped) < 0.1f) ||
            !(std::fabs(position - snapped * bars.scanLength) < 15.0f))
            return false;
        if (f.num * pairs != k * f.den)
            return false;
        boundaries[k] = modules * f.num / f.den;
        if (boundaries[k] == boundaries[k - 1])
            return false;
    }
    return true;
}

// The ends of one bar line: where it crosses its own leg and the far bar of
// the other family, and the section boundaries before them.
struct BarEnds {
    Point leg;
    Point far;
    Point previousLeg;
    Point previousFar;
};

// Samples at the module centres of a line across the symbol, split at the
// finder's threshold: the count of the smaller side.
struct MinorityTest {
    const GrayImage *image;
    float level;
    int modules;
};

int minorityCount(const MinorityTest &test, Point from, Point to)
{
    int above = 0;
    for (int i = 0; i < test.modules; ++i) {
        const Point p = lerp(from, to, (static_cast<float>(i) + 0.5f) / static_cast<float>(test.modules));
        above += sampleBicubic(*test.image, p.x, p.y) >= test.level;
    }
    return above < test.modules - above ? above : test.modules - above;
}

float pitch(Point a, Point b, int modules) { return distance(a, b) / static_cast<float>(modules); }

// Minority count of the line half a module before (side -1) or beyond (+1) the bar.
int minorityBeside(const MinorityTest &test, const BarEnds &ends, const LegLine &leg, Point farDirection,
                   int sectionModules, float side)
{
    const float legHalf = 0.5f * pitch(ends.leg, ends.previousLeg, sectionModules);
    const float farHalf = 0.5f * pitch(ends.far, ends.previousFar, sectionModules);
    return minorityCount(test, along(ends.leg, leg.direction, side * legHalf),
                         along(ends.far, farDirection, side * farHalf));
}

// Half a module before the bar (towards the corner) must cross alternating
// modules, half a module beyond it solid ones; while not, the ends step back
// by half a module, the leg end and the far end in turn.
bool refineBar(const MinorityTest &test, ScanLine &bar, const LegLine &leg, const ScanLine &farBar, BarEnds ends,
               int sectionModules)
{
    const Point farDirection = farBar.direction;
    int moves = 0;
    auto moveBack = [&]() {
        if (moves++ % 2 == 0)
            ends.leg = along(ends.leg, leg.direction, -0.5f * pitch(ends.leg, ends.previousLeg, sectionModules));
        else
            ends.far = along(ends.far, farDirection, -0.5f * pitch(ends.far, ends.previousFar, sectionModules));
    };
    for (int i = 0; i < kTestTries &&
                    minorityBeside(test, ends, leg, farDirection, sectionModules, -1.0f) < kMinorityLimit;
         ++i)
        moveBack();
    for (int i = 0; i < kTestTries &&
                    minorityBeside(test, ends, leg, farDirection, sectionModules, 1.0f) > kMinorityLimit;
         ++i)
        moveBack();
    Point direction;
    if (!unitTowards(ends.leg, ends.far, direction))
        return false;
    bar.point = ends.leg;
    bar.direction = direction;
    bar.length = distance(ends.leg, ends.far);
    return true;
}

// One family of bars (column-side or row-side) against its leg and the far
// bar of the other family.
struct Family {
    ScanLine *bars;
    const LegLine *leg;
    const ScanLine *farBar;  // of the other family
    const LegLine *otherLeg;
};

bool endsOf(const Family &family, int k, BarEnds &ends)
{
    const ScanLine &farBar = *family.farBar;
    if (!crossing(*family.leg, family.bars[k], ends.leg) || !crossing(farBar, family.bars[k], ends.far))
        return false;
    if (k == 0) {
        ends.previousLeg = family.leg->origin;
        return crossing(*family.otherLeg, farBar, ends.previousFar);
    }
    return crossing(*family.leg, family.bars[k - 1], ends.previousLeg) &&
           crossing(farBar, family.bars[k - 1], ends.previousFar);
}

// Lines of one family of sections: line b of section k joins the points at
// (b + 0.5) steps along the leg and along the far bar.
bool sectionLines(const Family &family, int pairs, const int *boundaries, GridLine *lines)
{
    for (int k = 0; k < pairs; ++k) {
        BarEnds ends;
        if (!endsOf(family, k, ends))
            return false;
        const int count = boundaries[k + 1] - boundaries[k];
        for (int b = 0; b < count; ++b) {
            const float f = (static_cast<float>(b) + 0.5f) / static_cast<float>(count);
            const Point p = lerp(ends.previousLeg, ends.leg, f);
            const Point q = lerp(ends.previousFar, ends.far, f);
            GridLine &line = lines[boundaries[k] + b];
            line.point = p;
            if (!unitTowards(p, q, line.direction))
                return false;
        }
    }
    return true;
}

}  // namespace

int buildTimingGrid(SymbolCandidate &c, const GrayImage &image, TimingBars &bars, int modules)
{
    const int pairs = bars.pairs;
    if (pairs < 1 || modules < 1)
        return 0;
    int boundaries[kMaxBarPairs + 1];
    if (!sectionBoundaries(bars, modules, boundaries))
        return 0;

    // Rows are measured on the second-axis leg against the far column-side
    // bar, columns on the first-axis leg against the far row-side bar.
    const Family columns{bars.columnBars, &bars.firstLeg, &bars.rowBars[pairs - 1], &bars.secondLeg};
    const Family rows{bars.rowBars, &bars.secondLeg, &bars.columnBars[pairs - 1], &bars.firstLeg};

    const MinorityTest test{&image, c.finder.reference + c.finder.sign * c.finder.threshold, modules};
    for (int k = 0; k < pairs; ++k)
        for (const Family *family : {&columns, &rows}) {
            BarEnds ends;
            if (!endsOf(*family, k, ends) ||
                !refineBar(test, family->bars[k], *family->leg, *family->farBar, ends,
                           boundaries[k + 1] - boundaries[k]))
                return 0;
        }

    c.rowLines.assign(static_cast<size_t>(modules) + 1, GridLine{});
    c.columnLines.assign(static_cast<size_t>(modules) + 1, GridLine{});
    if (!sectionLines(rows, pairs, boundaries, c.rowLines.data()) ||
        !sectionLines(columns, pairs, boundaries, c.columnLines.data()))
        return 0;
    for (int i = 0; i < modules; ++i)
        if (std::fabs(dot(c.rowLines[i].direction, c.columnLines[i].direction)) > 0.9f)
            return 0;
    c.gridLineCount = modules;

    // The far bars become the far edges of the frame.
    const ScanLine &farRow = bars.rowBars[pairs - 1];
    const ScanLine &farColumn = bars.columnBars[pairs - 1];
    Point corner, topAtLeg, rightAtLeg;
    if (!crossing(farRow, farColumn, corner) || !crossing(bars.secondLeg, farRow, topAtLeg) ||
        !crossing(bars.firstLeg, farColumn, rightAtLeg))
        return 0;
    const Point top0 = mapPoint(c.imageToSymbol, topAtLeg);
    const Point right0 = mapPoint(c.imageToSymbol, rightAtLeg);
    const Point far = mapPoint(c.imageToSymbol, corner);
    // The keystones divide by their first parameter.
    if (!(top0.y > kEpsilon) || !(right0.x > kEpsilon) || !std::isfinite(far.x) || !std::isfinite(far.y))
        return 0;
    c.topEdgeAt0 = top0.y;
    c.topEdgeAt100 = far.y;
    c.rightEdgeAt0 = right0.x;
    c.rightEdgeAt100 = far.x;
    rebuildMatrices(c);
    return 1;
}

}  // namespace quorvex
