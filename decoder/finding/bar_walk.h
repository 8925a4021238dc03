// The walk along both finder legs of a large symbol: scan lines across the
// symbol, stepped out from the corner, whose transition counts fall onto the
// timing bars; the bar pairs it finds go to the timing grid.
#pragma once

#include <cstdint>

#include "gray_image.h"
#include "timing_grid.h"

namespace quorvex {

// Where both legs' walks start, in pixels from the corner.
inline constexpr int kFirstWalkPosition = 15;

// Ink is a contrast-signed grey above the finder's threshold.
struct InkTest {
    const GrayImage *image;
    float reference;
    float sign;
    float threshold;
};

// One leg's walk. A line lying along a module border samples grey right at
// the threshold, and its count jumps far above its neighbours'. The leg's count
// at a position is therefore the smaller of the counts of the line there and
// the line one pixel before: one such line can then neither fake the fall
// onto a bar nor pass for the alternating line that gives the highest count.
struct LegWalk {
    LegLine leg;
    Point across;  // the direction of this leg's scan lines
    int position;
    ScanLine line;  // at position
    int count;      // the leg's count at position
    int drop;       // how far the line count fell onto position
    bool atBar;
    ScanLine previous;  // the last line measured, for the leg's count
    int previousPosition;
    int highest;
    ScanLine highestLine;
};

// How a walk ended: at its limit (or six pairs), or on a noise count.
enum class WalkEnd { kEnded, kNoise };

struct Walk {
    InkTest test;
    float scanLength;
    float limit;
    LegWalk legs[2];  // 0: first-axis leg (column-side lines), 1: second-axis leg
    TimingBars *bars;
    int64_t *samples;  // the call's timing-walk samples so far
    int64_t sampleLimit;
};

// The line at a whole position along a leg, measured and counted to the call.
ScanLine lineAt(const Walk &walk, const LegWalk &leg, int position);

// Both legs from kFirstWalkPosition to the walk limit, collecting up to six
// bar pairs into walk.bars.
WalkEnd runWalk(Walk &walk);

}  // namespace quorvex
