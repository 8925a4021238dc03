// Tracing a finder border from one scan edge into up to two straight legs.
#pragma once

#include <cstdint>

#include "edge_scanning.h"
#include "geometry.h"

namespace quorvex {

struct LegTracer {
    int16_t sign;
    uint8_t turns;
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
void traceLeg(LegTracer &tracer, const GrayImage &image);

}  // namespace quorvex
