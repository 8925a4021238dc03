// Everything one decode call works on.
#pragma once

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
    Point corners[4];
    int16_t rawGrid[kSampleGridSide * kSampleGridSide];
    int16_t binaryGrid[kSampleGridSide * kSampleGridSide];
};

}  // namespace quorvex
