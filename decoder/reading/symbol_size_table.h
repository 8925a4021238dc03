// The 24 square ECC200 symbol sizes.
#pragma once

#include <cstdint>

namespace quorvex {

struct SymbolSize {
    uint8_t modules;          // per side
    uint8_t regionSize;       // data region side, modules
    uint8_t regions;          // 1, 4, 16 or 36
    uint8_t blocks;           // interleaved Reed–Solomon blocks
    uint16_t dataCodewords;
    uint16_t checkCodewords;
    uint16_t maxErasures;
};

inline constexpr int kSymbolSizeCount = 24;
extern const SymbolSize kSymbolSizes[kSymbolSizeCount];

// Index of the size with that many modules per side, or -1.
int findSymbolSize(int modules);

}  // namespace quorvex
