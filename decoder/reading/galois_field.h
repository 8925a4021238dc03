// GF(256) of the ECC200 Reed–Solomon code: field polynomial x^8 + x^5 + x^3 + x^2 + 1
// (0x12D), primitive element alpha = 2.
#pragma once

#include <array>
#include <cstdint>

namespace quorvex {

inline constexpr int kFieldPolynomial = 0x12D;

struct GaloisTables {
    std::array<uint8_t, 256> antilog;  // alpha^0 ... alpha^255; the last is 1 again
    std::array<int16_t, 256> log;      // log 0 = -255, log 1 = 255
};

constexpr GaloisTables buildGaloisTables()
{
    GaloisTables t{};
    int value = 1;
    for (int i = 0; i < 256; ++i) {
        t.antilog[i] = static_cast<uint8_t>(value);
        value <<= 1;
        if (value & 0x100)
            value ^= kFieldPolynomial;
    }
    // Writing every exponent up to 255 leaves log 1 = 255, which the
    // (log a + log b) mod 255 product and the 255 - log a inverse both accept.
    for (int i = 0; i < 256; ++i)
        t.log[t.antilog[i]] = static_cast<int16_t>(i);
    t.log[0] = -255;
    return t;
}

inline constexpr GaloisTables kGalois = buildGaloisTables();

constexpr uint8_t gfPower(int exponent)  // alpha^exponent, exponent >= 0
{
    return kGalois.antilog[exponent % 255];
}

constexpr uint8_t gfMultiply(uint8_t a, uint8_t b)
{
    if (a == 0 || b == 0)
        return 0;
    return kGalois.antilog[(kGalois.log[a] + kGalois.log[b]) % 255];
}

// 0 has no inverse; 0 is returned so that a vanishing denominator cannot index
// outside the table (the caller's syndrome check rejects the result).
constexpr uint8_t gfInverse(uint8_t a)
{
    if (a == 0)
        return 0;
    return kGalois.antilog[255 - kGalois.log[a]];
}

}  // namespace quorvex
