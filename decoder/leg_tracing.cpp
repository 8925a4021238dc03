#include "leg_tracing.h"

namespace quorvex {

LegTracer makeTracer(const EdgeWalker &walker, int32_t direction)
{
    LegTracer tracer{};
    tracer.sign = walker.nextSigned > walker.currentSigned ? 1 : -1;
    tracer.along = walker.fixed;
    tracer.across = static_cast<float>(walker.current) + walker.fraction;
    tracer.minimum = walker.statistics.minimum;
    tracer.threshold = walker.statistics.threshold;
    tracer.maximum = walker.statistics.maximum;
    tracer.reference = walker.statistics.reference;
    tracer.contrastSign = walker.statistics.sign;
    tracer.direction = direction;
    return tracer;
}

void traceLeg(LegTracer &tracer, const GrayImage &)
{
    // Leg tracing arrives with the reading stages: no lines yet.
    tracer.primary = LineRecord{};
    tracer.secondary = LineRecord{};
}

}  // namespace quorvex
