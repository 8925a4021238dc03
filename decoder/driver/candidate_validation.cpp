// The validation passes: candidates of the scan table taken in order of
// squareness, framed further, sized and read; and the rescue's lists of the
// places that failed.
#include <algorithm>
#include <cmath>
#include <utility>

#include "codeword_placement.h"
#include "data_decoding.h"
#include "decode_driver.h"
#include "decode_steps.h"
#include "far_edge_search.h"
#include "reed_solomon.h"
#include "size_selection.h"
#include "symbol_frame.h"
#include "timing_walk.h"

namespace quorvex {
namespace {

// Index of the first processed entry at the candidate's place, or -1.
int focusEntry(const DecodeContext &context, const SymbolCandidate &candidate)
{
    // Only the processed prefix of the table is searched; the first entry within 2 pixels wins.
    for (int i = 0; i < context.processedCount; ++i)
        if (near(context.candidates[i].origin, candidate.origin, 2.0f))
            return i;
    return -1;
}

// Once a candidate has reached error correction only its place is examined further.
bool focusAllows(const DecodeContext &context, const SymbolCandidate &candidate)
{
    // Before anything reaches error correction every candidate passes; afterwards only those at a
    // processed place do.
    return context.processedCount == 0 || focusEntry(context, candidate) >= 0;
}

void sortCandidates(DecodeContext &context)
{
    // Stable, so equally square frames keep scan order. Legs of 40 and 42 (difference 2) sort
    // before legs of 30 and 50 (difference 20).
    std::stable_sort(context.candidates, context.candidates + context.candidateCount,
                     [](const SymbolCandidate &a, const SymbolCandidate &b) {
                         return std::fabs(a.secondAxisLength - a.firstAxisLength) <
                                std::fabs(b.secondAxisLength - b.firstAxisLength);
                     });
    // Both counts restart with each pass; they index where finishValidation stores its results.
    context.processedCount = 0;
    context.decodedCount = 0;
}

// Size trial onwards, shared by both validation passes. Returns true when the
// pass should stop.
bool finishValidation(DecodeContext &context, SymbolCandidate &candidate)
{
    if (selectSize(candidate, context) != 1) {
        rejectCandidate(context, candidate);
        return false;
    }
    // A failed correction is stored at slot processedCount. Since processedCount grows at most
    // once per loop step, that slot has already been copied out by the loop.
    if (readCandidate(context, candidate) == ReadOutcome::kCorrectionFailed) {
        context.candidates[context.processedCount++] = std::move(candidate);
        return false;
    }
    // Decoded candidates gather from slot 0, since decodedCount never exceeds processedCount;
    // callers read the first decode from candidates[0].
    context.candidates[context.decodedCount++] = std::move(candidate);
    ++context.processedCount;
    // Only a decode can end a pass early, and only when stopRequested says so.
    return stopRequested(context);
}

}  // namespace

void rejectCandidate(DecodeContext &context, const SymbolCandidate &candidate)
{
    addRegion(context, candidate);
    addContrast(context, candidate);
}

ReadOutcome readCandidate(DecodeContext &context, SymbolCandidate &candidate)
{
    placeCodewords(candidate);
    // Corners are stored before correction is tried, so context.corners reflects the last read
    // even when correction fails; decodeMemory reports them either way.
    storeCornerPoints(candidate, context);
    if (!correctCodewords(candidate))
        return ReadOutcome::kCorrectionFailed;
    decodeDataCodewords(candidate);
    return ReadOutcome::kDecoded;
}

bool searchFarEdges(DecodeContext &context, SymbolCandidate &candidate)
{
    // The right edge is searched only after the top edge is found.
    return searchTopEdge(candidate, context) && searchRightEdge(candidate, context);
}

void resetCandidateTable(DecodeContext &context)
{
    // All kCandidateCapacity slots are cleared, not just the counted ones; regions and contrast
    // entries are kept.
    for (SymbolCandidate &candidate : context.candidates)
        candidate = SymbolCandidate{};
    context.candidateCount = 0;
    context.status = CallStatus::kNoSymbol;
}

void addRegion(DecodeContext &context, const SymbolCandidate &candidate)
{
    // At most kRegionCapacity places are kept, and an origin within 5 pixels of a kept one is
    // ignored.
    if (context.regionCount >= kRegionCapacity)
        return;
    for (int i = 0; i < context.regionCount; ++i)
        if (near(context.regions[i].origin, candidate.origin, 5.0f))
            return;
    context.regions[context.regionCount++] = {candidate.origin, candidate.secondAxisEnd,
                                              candidate.firstAxisEnd};
}

void addContrast(DecodeContext &context, const SymbolCandidate &candidate)
{
    // Same rule as addRegion with kContrastCapacity, but the two lists fill independently of each
    // other.
    if (context.contrastCount >= kContrastCapacity)
        return;
    for (int i = 0; i < context.contrastCount; ++i)
        if (near(context.contrastList[i].origin, candidate.origin, 5.0f))
            return;
    context.contrastList[context.contrastCount++] = {candidate.origin, candidate.finder};
}

int validatePass1(DecodeContext &context)
{
    sortCandidates(context);
    for (int i = 0; i < context.candidateCount; ++i) {
        SymbolCandidate candidate = context.candidates[i];
        if (!focusAllows(context, candidate))
            continue;
        // Timing walks run on the filtered plane and everything after them on the original. A
        // failed switch ends the pass with 0.
        if (!useFiltered(context.image))
            return 0;
        const TimingWalkResult walk = walkTiming(candidate, context);
        if (walk == TimingWalkResult::kGridded) {
            if (!useOriginal(context.image))
                return 0;
        } else {
            if (walk == TimingWalkResult::kNoStructure)
                continue;
            if (!useOriginal(context.image))
                return 0;
            // Checks run cheapest first: top edge, horizontal estimate, right edge, vertical
            // estimate, stopping at the first failure.
            if (!searchTopEdge(candidate, context) ||
                estimateModuleCount(candidate, EstimateAxis::kHorizontal) > kEstimateLimit ||
                !searchRightEdge(candidate, context) ||
                estimateModuleCount(candidate, EstimateAxis::kVertical) > kEstimateLimit)
                continue;
        }
        if (finishValidation(context, candidate))
            break;
    }
    return context.decodedCount;
}

int validatePass2(DecodeContext &context)
{
    sortCandidates(context);
    for (int i = 0; i < context.candidateCount; ++i) {
        SymbolCandidate candidate = context.candidates[i];
        if (candidate.mark == CandidateMark::kNoStructure)
            continue;
        if (context.processedCount > 0) {
            const int entry = focusEntry(context, candidate);
            if (entry < 0)
                continue;
            // At a processed place the walk starts from the timing module count already found
            // there.
            candidate.timingModuleCount = context.candidates[entry].timingModuleCount;
        }
        const TimingWalkResult walk = walkTiming(candidate, context);
        if (walk != TimingWalkResult::kGridded) {
            if (walk == TimingWalkResult::kNoStructure) {
                // A structureless place: its near twins need not be walked again.
                for (int k = i + 1; k < context.candidateCount; ++k)
                    if (sameLeg(context.candidates[k], candidate, 6.0f))
                        context.candidates[k].mark = CandidateMark::kNoStructure;
                continue;
            }
            if (!searchFarEdges(context, candidate) ||
                estimateModuleCount(candidate, EstimateAxis::kVertical) > kEstimateLimit)
                continue;
        }
        if (finishValidation(context, candidate))
            break;
    }
    return context.decodedCount;
}

}  // namespace quorvex
