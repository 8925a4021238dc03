// Everything one decode call works on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry.h"
#include "gray_image.h"
#include "symbol_candidate.h"

namespace quorvex {

inline constexpr int kCandidateCapacity = 20;
inline constexpr int kRegionCapacity = 10;
inline constexpr int kContrastCapacity = 5;
inline constexpr int kSampleGridSide = 150;

inline constexpr uint8_t kStopAtFirstSymbol = 0x01;

// Where a hostile picture multiplies the work: a checkerboard of small squares
// has every edge of every scan line traced thousands of steps across the
// picture, and timing walks along legs as long as the picture (minutes at
// 4,096 pixels a side). A call may spend this many tracer steps, and apart
// from them this many timing-walk samples. Real pictures stay within a
// quarter of either bound: on the benchmark corpora (27 to 524 pixels a side)
// one call took at most 270,000 steps and 518,000 samples. A symbol that
// fills its picture needs about two samples per pixel for one walk of its
// legs. A step or a sample costs up to 100 ns in a large picture.
inline constexpr int64_t kTraceStepsPerCall = int64_t{1} << 20;
inline constexpr int64_t kPixelsPerTraceStep = 2;
inline constexpr int64_t kWalkSamplesPerCall = int64_t{1} << 20;
inline constexpr int64_t kWalkSamplesPerPixel = 4;

inline int64_t traceStepLimit(const GrayImage &image)
{
    return kTraceStepsPerCall + int64_t{image.width} * image.height / kPixelsPerTraceStep;
}

inline int64_t walkSampleLimit(const GrayImage &image)
{
    return kWalkSamplesPerCall + int64_t{image.width} * image.height * kWalkSamplesPerPixel;
}

// A place worth a rescue: where a candidate's L lay.
struct RescueRegion {
    Point origin;
    Point secondAxisEnd;
    Point firstAxisEnd;
};

struct DecodeContext {
    uint8_t flags;
    int32_t candidateCount;
    int32_t processedCount;  // candidates of this pass that reached error correction
    int32_t decodedCount;
    SymbolCandidate candidates[kCandidateCapacity];
    GrayImage image;
    RescueRegion regions[kRegionCapacity];
    int32_t regionCount;
    // Only the finder statistics of these copies are read; their buffers are
    // not owned here.
    SymbolCandidate contrastList[kContrastCapacity];
    int32_t contrastCount;
    int32_t status;
    int32_t decodedErrataLoad;  // the decoded candidate's errataLoad
    int64_t traceSteps;   // leg-tracing steps so far, see traceStepLimit
    int64_t traceStepBudget;  // a lower limit than traceStepLimit when set (> 0)
    int64_t walkSamples;  // timing-walk samples so far, see walkSampleLimit
    Point corners[4];
    int16_t rawGrid[kSampleGridSide * kSampleGridSide];
    int16_t binaryGrid[kSampleGridSide * kSampleGridSide];
};

// The tracing steps this call may spend.
inline int64_t traceStepLimit(const DecodeContext &context)
{
    const int64_t limit = traceStepLimit(context.image);
    return context.traceStepBudget > 0 && context.traceStepBudget < limit ? context.traceStepBudget : limit;
}

// newContext zero-fills everything before the grids, which must come last.
static_assert(offsetof(DecodeContext, rawGrid) + sizeof(DecodeContext::rawGrid) ==
                  offsetof(DecodeContext, binaryGrid) &&
              offsetof(DecodeContext, binaryGrid) + sizeof(DecodeContext::binaryGrid) == sizeof(DecodeContext));

}  // namespace quorvex
