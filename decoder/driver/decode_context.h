// Everything one decode call works on.
#pragma once

#include <cstdint>

#include "finder_statistics.h"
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

// What a call reports in DecodeResult::status (the numbers are the C interface's).
enum class CallStatus : int32_t {
    kDecoded = 0,
    kUnreadable = 1,  // the image could not be read
    kNoSymbol = 2,
};

// What the rescue keeps of a rejected candidate for its contrast stretch.
struct ContrastEntry {
    Point origin;
    FinderStatistics finder;
};

// Made by newContext (decode_driver.h): large, so kept off the stack.
struct DecodeContext {
    uint8_t flags = kStopAtFirstSymbol;
    int32_t candidateCount = 0;
    int32_t processedCount = 0;  // candidates of this pass that reached error correction
    int32_t decodedCount = 0;
    SymbolCandidate candidates[kCandidateCapacity];
    GrayImage image;
    RescueRegion regions[kRegionCapacity]{};
    int32_t regionCount = 0;
    ContrastEntry contrastList[kContrastCapacity]{};
    int32_t contrastCount = 0;
    CallStatus status = CallStatus::kNoSymbol;
    int32_t decodedErrataLoad = 0;  // the decoded candidate's errataLoad
    int64_t traceSteps = 0;       // leg-tracing steps so far, see traceStepLimit
    int64_t traceStepBudget = 0;  // a lower limit than traceStepLimit when set (> 0)
    int64_t walkSamples = 0;      // timing-walk samples so far, see walkSampleLimit
    Point corners[4]{};
    // Left uninitialised (90 kB): the size trial writes every cell it or the
    // module fill reads before reading it.
    int16_t rawGrid[kSampleGridSide * kSampleGridSide];
    int16_t binaryGrid[kSampleGridSide * kSampleGridSide];
};

// The tracing steps this call may spend.
inline int64_t traceStepLimit(const DecodeContext &context)
{
    const int64_t limit = traceStepLimit(context.image);
    return context.traceStepBudget > 0 && context.traceStepBudget < limit ? context.traceStepBudget : limit;
}

}  // namespace quorvex
