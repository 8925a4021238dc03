// What the decode driver's files share: small geometry and conversion
// helpers and the steps that both the validation passes and the rescue run.
#pragma once

#include <cmath>
#include <cstdint>

#include "decode_context.h"
#include "symbol_candidate.h"

namespace quorvex {

// Estimated module counts above this are no symbol.
inline constexpr int kEstimateLimit = 150;

inline bool stopRequested(const DecodeContext &context)
{
    return (context.flags & kStopAtFirstSymbol) != 0;
}

// Float to int without undefined behaviour for values far outside the picture.
inline int32_t toInt(float v)
{
    if (!(v > -2147483520.0f))  // also catches NaN
        return v != v ? 0 : INT32_MIN;
    if (v > 2147483520.0f)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

inline int32_t roundToInt(float v)
{
    return toInt(std::floor(v + 0.5f));
}

inline bool near(Point a, Point b, float limit)
{
    return std::fabs(a.x - b.x) < limit && std::fabs(a.y - b.y) < limit;
}

inline bool sameLeg(const SymbolCandidate &a, const SymbolCandidate &b, float limit)
{
    return near(a.origin, b.origin, limit) && near(a.secondAxisEnd, b.secondAxisEnd, limit);
}

enum class ReadOutcome { kDecoded, kCorrectionFailed };

// Placement, corner points, correction and, on success, the message.
ReadOutcome readCandidate(DecodeContext &context, SymbolCandidate &candidate);

// Keeps the candidate's place (and grey band) for the rescue.
void rejectCandidate(DecodeContext &context, const SymbolCandidate &candidate);

// The far-edge fallback when the timing walk gives nothing.
bool searchFarEdges(DecodeContext &context, SymbolCandidate &candidate);

}  // namespace quorvex
