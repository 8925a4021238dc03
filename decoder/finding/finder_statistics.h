// Grey statistics of a finder, gathered while profiling a scan segment and
// carried into the symbol candidate.
#pragma once

#include <cstdint>

namespace quorvex {

struct FinderStatistics {
    uint8_t edgeFound;
    float minimum;    // contrast-signed
    float maximum;    // contrast-signed
    float threshold;  // T, contrast-signed
    float reference;  // grey level the contrast is measured from
    float sign;       // +1 or -1
    float current;
    float previous;
    int32_t polarity;  // +1 dark modules on light ground, -1 the reverse; 0 until known
    int32_t spare;
};

// Grey value v seen from the reference level, positive towards the finder's contrast.
inline float contrastSigned(float v, float reference, float sign)
{
    return sign > 0 ? v - reference : reference - v;
}

}  // namespace quorvex
