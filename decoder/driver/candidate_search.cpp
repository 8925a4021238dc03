// The scan for candidates: profiled lines across the picture, their edges,
// the legs traced from each edge, and the frames the legs make; the search
// that runs both passes, and the rescue's rescan of one line.
#include <algorithm>
#include <cmath>
#include <utility>

#include "decode_driver.h"
#include "decode_steps.h"
#include "edge_scanning.h"
#include "far_edge_search.h"
#include "leg_tracing.h"
#include "size_selection.h"
#include "symbol_frame.h"
#include "timing_walk.h"

namespace quorvex {
namespace {

// The edges of one profiled segment and the legs traced from the current one.
struct EdgeLegs {
    // Scan direction of the segment; the two legs are traced towards its next and previous
    // directions.
    int32_t direction;
    // Walks the edges of the profiled segment; its statistics seed every candidate framed from its
    // current edge.
    EdgeWalker walker;
    LegTracer legA;  // traced towards next(direction)
    LegTracer legB;  // traced towards prev(direction)
};

// Leaves edges unset and returns false when profiling reports kDone or the segment fails
// qualifies; both callers then return before walking any edge.
bool startEdges(const GrayImage &image, int32_t direction, int32_t fixed, int32_t start,
                int32_t length, EdgeLegs &edges)
{
    ScanSegment segment = makeSegment(direction, fixed, start, length);
    if (profileSegment(image, segment) == ProfileResult::kDone || !qualifies(segment))
        return false;
    edges.direction = direction;
    edges.walker = startWalker(segment);
    return true;
}

// Advances to the next edge whose two legs frame a candidate. Once the call
// has spent its tracing steps, edges are passed over untraced.
bool nextFramedEdge(DecodeContext &context, EdgeLegs &edges, SymbolCandidate &candidate)
{
    const GrayImage &image = context.image;
    const int64_t limit = traceStepLimit(context);
    while (nextEdge(edges.walker, image)) {
        // Both tracers are remade for every edge, even untraced ones, so legA and legB always
        // belong to the walker's current edge; rescanLine rebuilds a frame from them after
        // nextFramedEdge returns.
        edges.legA = makeTracer(edges.walker, nextDirection(edges.direction));
        edges.legB = makeTracer(edges.walker, prevDirection(edges.direction));
        // With the budget spent, the loop drains the walker without tracing and finally returns
        // false, so later segments of the same call frame nothing.
        if (context.traceSteps >= limit)
            continue;
        // Each leg gets only the steps still left, and legB gets what legA did not use. For
        // example, with a limit of 1,000,000 and 999,900 spent, legA is given 100.
        context.traceSteps += traceLeg(edges.legA, image, limit - context.traceSteps);
        context.traceSteps += traceLeg(edges.legB, image, limit - context.traceSteps);
        // Most legs frame nothing: they stop here, before the record is
        // prepared (a failed frame's record is never read).
        FrameGeometry geometry;
        if (!frameGeometry(edges.legA, edges.legB, geometry))
            continue;
        // The candidate is filled from the walker's statistics only once a geometry exists;
        // applyFrame may still refuse it, and then the walk moves on.
        createCandidate(candidate, edges.walker.statistics);
        if (applyFrame(candidate, geometry))
            return true;
    }
    return false;
}

// Lines every 1/intervals of the width and the height, each cut into two halves.
int scanGrid(DecodeContext &context, int intervalsX, int intervalsY,
             int (*usePlane)(GrayImage &))
{
    auto scan = [&context](int32_t direction, int32_t fixed, int32_t start, int32_t length) {
        return scanSegment(context, direction, fixed, start, length);
    };
    const int32_t width = static_cast<int32_t>(context.image.width);
    const int32_t height = static_cast<int32_t>(context.image.height);
    // The floor of 1 keeps the loop advancing when width/intervals rounds to 0.
    const int32_t stepX =
        std::max(1, roundToInt(static_cast<float>(width) / static_cast<float>(intervalsX)));
    const int32_t stepY =
        std::max(1, roundToInt(static_cast<float>(height) / static_cast<float>(intervalsY)));
    int total = 0;
    for (int32_t x = stepX; x < width; x += stepX) {
        if (total >= kCandidateCapacity || !usePlane(context.image))
            break;
        // The halves are height/2 and height - height/2, so an odd height such as 481 gives 240
        // and 241 rows, covering the whole line.
        total += scan(kUp, x, 0, height / 2);
        if (total >= kCandidateCapacity || !usePlane(context.image))
            break;
        total += scan(kUp, x, height / 2, height - height / 2);
    }
    // total sums the new entries reported by scanSegment, so it tracks the table's fill against
    // kCandidateCapacity.
    for (int32_t y = stepY; y < height && total < kCandidateCapacity; y += stepY) {
        if (!usePlane(context.image))
            break;
        total += scan(kRight, y, 0, width / 2);
        if (total >= kCandidateCapacity || !usePlane(context.image))
            break;
        total += scan(kRight, y, width / 2, width - width / 2);
    }
    return total;
}

}  // namespace

// Returns how many entries this call added to the candidate table, which may be zero.
int scanSegment(DecodeContext &context, int32_t direction, int32_t fixed, int32_t start,
                int32_t length)
{
    const int32_t before = context.candidateCount;
    // Once something has decoded and the caller asked to stop, no further lines are profiled.
    if (stopRequested(context) && context.decodedCount > 0)
        return 0;
    EdgeLegs edges;
    if (!startEdges(context.image, direction, fixed, start, length, edges))
        return 0;
    SymbolCandidate candidate;
    while (nextFramedEdge(context, edges, candidate)) {
        if (context.candidateCount >= kCandidateCapacity)
            break;
        // After validation has taken a candidate to error correction, only frames whose origin
        // lies within 2 pixels on both axes of slot 0's origin are kept. For example, dx = 1.5 and
        // dy = 2.5 is dropped.
        if (context.processedCount > 0 &&
            (std::fabs(candidate.origin.x - context.candidates[0].origin.x) > 2.0f ||
             std::fabs(candidate.origin.y - context.candidates[0].origin.y) > 2.0f))
            continue;
        bool duplicate = false;
        // A frame matching any kept entry by sameLeg within kEpsilon is dropped, so repeated scan
        // lines crossing one L add it once.
        for (int i = 0; i < context.candidateCount && !duplicate; ++i)
            duplicate = sameLeg(context.candidates[i], candidate, kEpsilon);
        if (duplicate)
            continue;
        context.candidates[context.candidateCount++] = candidate;
        // Stops at capacity before walking more edges and spending tracing steps on frames that
        // could not be stored.
        if (context.candidateCount == kCandidateCapacity)
            break;
    }
    return context.candidateCount - before;
}

int search(DecodeContext &context, int intervalsX, int intervalsY)
{
    // Set before both passes and never reset here.
    context.image.searchFactor = 2;
    // Pass 1 scans the filtered plane and validates; it returns only if something decoded.
    if (scanGrid(context, intervalsX, intervalsY, useFiltered) > 0) {
        const int decoded = validatePass1(context);
        if (decoded > 0)
            return decoded;
    }

    // Regions recorded by pass 1 and the scan table are dropped before the original plane is
    // scanned. processedCount and the contrast list are left as they are.
    context.regionCount = 0;
    context.candidateCount = 0;
    const int total = scanGrid(context, intervalsX, intervalsY, useOriginal);
    // candidateCount becomes the number decoded by pass 2, whose decoded entries sit in slots from
    // 0, so callers read candidates[0].
    context.candidateCount = total > 0 ? validatePass2(context) : 0;
    return context.candidateCount;
}

// Returns the table's total count, not the number added, so decodeMemory and decodeFile test it
// against zero.
int rescanLine(DecodeContext &context, int32_t direction, int32_t position)
{
    if (stopRequested(context) && context.candidateCount > 0)
        return context.candidateCount;
    // length runs along the line from 0; across is the extent in which the fixed coordinate,
    // position, must fall.
    const int32_t length = static_cast<int32_t>(direction == kRight ? context.image.width
                                                                    : context.image.height);
    const int32_t across = static_cast<int32_t>(direction == kRight ? context.image.height
                                                                    : context.image.width);
    if (position < 0 || position >= across)
        return context.candidateCount;
    EdgeLegs edges;
    if (!startEdges(context.image, direction, position, 0, length, edges))
        return context.candidateCount;
    SymbolCandidate candidate;
    while (nextFramedEdge(context, edges, candidate)) {
        // A frame goes on when its timing walk grids, or when both far edges are found and the
        // vertical module estimate stays within kEstimateLimit.
        if (walkTiming(candidate, context) != TimingWalkResult::kGridded &&
            !(searchFarEdges(context, candidate) &&
              estimateModuleCount(candidate, EstimateAxis::kVertical) <= kEstimateLimit))
            continue;
        // The retry rebuilds the candidate from the same walker statistics and legs but with the
        // finder band of the last top-edge walk. It has no module-count check.
        if (selectSize(candidate, context) != 1) {
            // Second try with the grey band of the last top-edge walk.
            createCandidate(candidate, edges.walker.statistics);
            const TopEdgeContrast band = lastTopEdgeContrast();
            candidate.finder.minimum = band.minimum;
            candidate.finder.maximum = band.maximum;
            candidate.finder.threshold = band.mid;
            if (!buildFrameFromLegs(candidate, edges.legA, edges.legB))
                continue;
            if (walkTiming(candidate, context) != TimingWalkResult::kGridded &&
                !searchFarEdges(context, candidate))
                continue;
            if (selectSize(candidate, context) != 1) {
                // Failing the size trial twice records the place in the region and contrast lists.
                rejectCandidate(context, candidate);
                continue;
            }
        }
        if (readCandidate(context, candidate) == ReadOutcome::kCorrectionFailed) {
            rejectCandidate(context, candidate);
            continue;
        }
        // The capacity check comes after reading, so a read candidate may be dropped when the
        // table is full.
        if (context.candidateCount >= kCandidateCapacity)
            break;
        context.candidates[context.candidateCount++] = std::move(candidate);
        if (stopRequested(context))
            break;
    }
    return context.candidateCount;
}

}  // namespace quorvex
