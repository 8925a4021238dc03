// Tracing a finder border from one scan edge into up to two straight legs.
#pragma once

#include <cstdint>

#include "edge_scanning.h"
#include "geometry.h"

namespace quorvex {

// Follows one border pixel by pixel. The image point is (across, along) while
// moving vertically and (along, across) while moving horizontally.
struct LegTracer {
    int16_t sign;   // +1 when the contrast-signed grey grows with across
    uint8_t turns;  // corners passed
    int32_t along;
    float across;
    float minimum;
    float threshold;
    float maximum;
    float reference;
    float contrastSign;
    LineRecord primary;
    LineRecord secondary;
    int32_t direction;
};

LegTracer makeTracer(const EdgeWalker &walker, int32_t direction);

// One pixel along the border, turning a corner when the border leaves the
// four-pixel search window. False when the tracer would leave the image.
bool stepTracer(LegTracer &tracer, const GrayImage &image);

Point tracerPoint(const LegTracer &tracer);

// Fills the tracer's primary and secondary lines (either may stay invalid)
// and returns the steps taken. A trace that would take more than `allowance`
// steps stops there and makes no line.
int64_t traceLeg(LegTracer &tracer, const GrayImage &image, int64_t allowance = INT64_MAX);

}  // namespace quorvex
