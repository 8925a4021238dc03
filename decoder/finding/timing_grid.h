// Between the timing walk and its grid: the bar lines the walk found, and the
// stage that turns them into one fitted line per module row and column.
#pragma once

#include <cstdint>

#include "gray_image.h"
#include "symbol_candidate.h"

namespace quorvex {

inline constexpr int kMaxBarPairs = 6;

// One scan line: it starts on one finder leg and runs along the other.
struct ScanLine {
    float count;  // the transition count as a real
    int32_t transitions;
    float start;  // always 0
    float length;
    Point point;      // on the leg it was started from
    Point direction;  // unit
};

struct LegLine {
    Point origin;
    Point direction;  // unit, away from the corner
};

// Bar pair k holds columnBars[k] (started on the first-axis leg, so parallel to
// the second axis) and rowBars[k]; the last pair lies on the far edges.
struct TimingBars {
    LegLine firstLeg;
    LegLine secondLeg;
    float scanLength;
    int pairs;
    ScanLine columnBars[kMaxBarPairs];
    ScanLine rowBars[kMaxBarPairs];
};

// Refines the bars, stores one grid line per module row and column in the
// candidate (room for modules + 1 each) and moves its keystones onto the far
// bars. 0 on failure; the candidate may then hold partial lines to drop.
int buildTimingGrid(SymbolCandidate &candidate, const GrayImage &image, TimingBars &bars,
                    int modules);

}  // namespace quorvex
