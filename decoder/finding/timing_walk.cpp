/*
 * Runs the timing walk for one candidate: it rejects legs that are too short or too long, builds
 * unit directions for both finder legs, walks bar lines along them, settles a module count and
 * hands the bars to buildTimingGrid. walkTiming clears the candidate's grid before the attempt and
 * again after a failed one, so a failure leaves no partial lines and a zero module count.
 */
#include "timing_walk.h"

#include <cmath>

#include "bar_walk.h"
#include "module_count.h"
#include "timing_grid.h"

namespace quorvex {
namespace {

// Needed on both sides of a walk, because buildTimingGrid may leave partial lines behind when it
// fails.
void dropGrid(SymbolCandidate &c)
{
    c.rowLines = {};
    c.columnLines = {};
    c.gridLineCount = 0;
}

// Coincident points (distance within kEpsilon) give the zero vector instead of dividing by zero;
// from (0, 0) to (3, 4) gives (0.6, 0.8).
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
    // Each leg scans across along the other leg's direction, so lines started on one leg run along
    // the other, as ScanLine describes.
    walk.legs[0].leg = bars.firstLeg;
    walk.legs[0].across = secondDirection;
    walk.legs[1].leg = bars.secondLeg;
    walk.legs[1].across = firstDirection;
    for (LegWalk &leg : walk.legs)
        leg.previousPosition = -1;

    // One probe line decides whether there is any structure: with a scanLength of 100, a count of
    // 1.5 gives 0.015 < 0.02. This is the only exit here that sets kNoStructure.
    const ScanLine probe = lineAt(walk, walk.legs[1], kFirstWalkPosition);
    if (probe.count / bars.scanLength < 0.02f) {
        c.mark = CandidateMark::kNoStructure;
        return 0;
    }
    if (runWalk(walk) == WalkEnd::kNoise)
        return 0;

    // A count already on the candidate is reused; otherwise it is measured from the walk. Either
    // way it is then reconciled with the highest values of both legs.
    int n = c.timingModuleCount;
    if (n == 0)
        n = moduleCount(walk, context.image);
    n = reconcileLegCounts(n, walk.legs[0].highest, walk.legs[1].highest);
    if (n < 32)
        return 0;
    if (!buildTimingGrid(c, context.image, bars, n))
        return 0;
    // The count is stored only once the grid has been built.
    c.timingModuleCount = n;
    return 1;
}

}  // namespace

TimingWalkResult walkTiming(SymbolCandidate &candidate, DecodeContext &context)
{
    dropGrid(candidate);
    if (walkCandidate(candidate, context))
        return TimingWalkResult::kGridded;
    dropGrid(candidate);
    candidate.timingModuleCount = 0;
    // A candidate marked kNoStructure, whether here or earlier, reports kNoStructure; any other
    // failure reports kNoGrid.
    return candidate.mark == CandidateMark::kNoStructure ? TimingWalkResult::kNoStructure
                                                        : TimingWalkResult::kNoGrid;
}

}  // namespace quorvex
