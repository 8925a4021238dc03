#include "reed_solomon.h"

#include <cstdint>

#include "galois_field.h"
#include "symbol_size_table.h"

namespace quorvex {

namespace {

// A GF(256) code word is at most 255 symbols; the longest ECC200 block is
// 48 × 48's 242 and the most check symbols per block are its 68.
constexpr int kMaxBlockLength = 255;
constexpr int kMaxCheckSymbols = 127;
constexpr int kMaxCoefficients = 2 * kMaxCheckSymbols;

// Working state of fixed size, reused for every block of one correction.
struct RsState {
    int n;       // check symbols per block
    int twoN;    // coefficients kept for each polynomial
    uint8_t syndromes[kMaxCheckSymbols + 1];  // S1 ... Sn at indices 1 ... n
    uint8_t erasureLocator[kMaxCoefficients];
    uint8_t lambda[kMaxCoefficients];
    uint8_t omega[kMaxCoefficients];
    uint8_t previous[kMaxCoefficients];  // B(x) of the Berlekamp–Massey iteration
    uint8_t next[kMaxCoefficients];
    uint16_t located[256];
    int locatedCount;
    uint16_t erasures[256];  // locator exponents of the block's erasures
    int erasureCount;
    uint8_t block[kMaxBlockLength + 1];
};

// Evaluates the block with its first codeword as the highest power; true when all n syndromes are 0.
bool computeSyndromes(RsState &s, int length)
{
    bool clean = true;
    for (int i = 1; i <= s.n; ++i) {
        const uint8_t x = gfPower(i);
        uint8_t value = 0;
        for (int j = 0; j < length; ++j)
            value = static_cast<uint8_t>(gfMultiply(value, x) ^ s.block[j]);
        s.syndromes[i] = value;
        if (value != 0)
            clean = false;
    }
    return clean;
}

uint8_t evaluate(const uint8_t *poly, int count, int exponent)
{
    uint8_t sum = 0;
    for (int j = 0; j < count; ++j)
        sum ^= gfMultiply(poly[j], gfPower((exponent * j) % 255));
    return sum;
}

// Berlekamp–Massey with erasures, then Omega; leaves Lambda and Omega in the state.
void solveKeyEquation(RsState &s)
{
    const int twoN = s.twoN;
    for (int i = 0; i < twoN; ++i)
        s.erasureLocator[i] = 0;
    s.erasureLocator[0] = 1;
    for (int e = 0; e < s.erasureCount; ++e) {
        const uint8_t root = gfPower(s.erasures[e]);
        for (int i = twoN - 1; i > 0; --i)
            s.erasureLocator[i] ^= gfMultiply(root, s.erasureLocator[i - 1]);
    }

    for (int i = 0; i < twoN; ++i) {
        s.lambda[i] = s.erasureLocator[i];
        s.previous[i] = i > 0 ? s.erasureLocator[i - 1] : 0;
    }
    int degree = s.erasureCount;  // L
    int lastChange = -1;          // k
    for (int r = s.erasureCount; r < s.n; ++r) {
        uint8_t discrepancy = 0;
        for (int i = 0; i <= degree && i < twoN; ++i)
            if (r + 1 - i >= 1)
                discrepancy ^= gfMultiply(s.lambda[i], s.syndromes[r + 1 - i]);
        if (discrepancy != 0) {
            for (int i = 0; i < twoN; ++i)
                s.next[i] = s.lambda[i] ^ gfMultiply(discrepancy, s.previous[i]);
            if (degree < r - lastChange) {
                const int newDegree = r - lastChange;
                lastChange = r - degree;
                degree = newDegree;
                const uint8_t inverse = gfInverse(discrepancy);
                for (int i = 0; i < twoN; ++i)
                    s.previous[i] = gfMultiply(inverse, s.lambda[i]);
            }
            for (int i = 0; i < twoN; ++i)
                s.lambda[i] = s.next[i];
        }
        for (int i = twoN - 1; i > 0; --i)
            s.previous[i] = s.previous[i - 1];
        s.previous[0] = 0;
    }

    for (int m = 0; m < twoN; ++m) {
        uint8_t sum = 0;
        if (m < s.n)
            for (int i = 0; i <= m; ++i)
                sum ^= gfMultiply(s.lambda[i], s.syndromes[m - i + 1]);
        s.omega[m] = sum;
    }
}

// Finds the error locations; false when the block cannot be corrected.
bool searchRoots(RsState &s, int length)
{
    s.locatedCount = 0;
    for (int i = 1; i <= 255; ++i) {
        if (evaluate(s.lambda, s.twoN, i) != 0)
            continue;
        if (s.locatedCount >= s.n)
            return false;  // more roots than check symbols
        const int location = 255 - i;
        if (location >= length)
            return false;
        s.located[s.locatedCount++] = static_cast<uint16_t>(location);
    }
    return s.locatedCount > 0;
}

void applyForney(RsState &s, int length)
{
    for (int k = 0; k < s.locatedCount; ++k) {
        const int inverseExponent = 255 - s.located[k];
        const uint8_t numerator = evaluate(s.omega, s.twoN, inverseExponent);
        uint8_t denominator = 0;
        for (int j = 1; j < s.twoN; j += 2)
            denominator ^= gfMultiply(s.lambda[j], gfPower((inverseExponent * (j - 1)) % 255));
        s.block[length - 1 - s.located[k]] ^= gfMultiply(numerator, gfInverse(denominator));
    }
}

}  // namespace

int correctCodewords(SymbolCandidate &candidate)
{
    if (candidate.sizeIndex < 0 || candidate.sizeIndex >= kSymbolSizeCount || candidate.codewords.empty())
        return 0;
    const SymbolSize &size = kSymbolSizes[candidate.sizeIndex];
    const int blocks = size.blocks;
    const int total = size.dataCodewords + size.checkCodewords;
    if (candidate.totalCodewords < total)
        return 0;

    if (candidate.erasureCount > size.maxErasures)
        return 0;
    if (candidate.erasureCount > 0 && candidate.erasures.empty())
        return 0;
    candidate.correctedCount = 0;
    candidate.errataLoad = 0;

    RsState s{};
    s.n = size.checkCodewords / blocks;
    s.twoN = 2 * s.n;
    if (s.n < 1 || s.n > kMaxCheckSymbols || (total + blocks - 1) / blocks > kMaxBlockLength)
        return 0;

    uint8_t *stream = candidate.codewords.data();
    for (int b = 0; b < blocks; ++b) {
        // Stream codeword m belongs to block m mod B, data and check codewords
        // alike. Only 144 x 144 (1558 data codewords in ten blocks) tells this
        // apart from counting the check codewords from 0: its check codeword j
        // belongs to block (j + 8) mod 10, as encoders (zint among them) write it.
        const int length = (total - b + blocks - 1) / blocks;
        int at = 0;
        for (int m = b; m < total; m += blocks)
            s.block[at++] = stream[m];

        if (computeSyndromes(s, length))
            continue;

        s.erasureCount = 0;
        for (int e = 0; e < candidate.erasureCount; ++e) {
            const int index = candidate.erasures[e];
            if (index >= total || index % blocks != b)
                continue;
            const int position = index / blocks;
            if (s.erasureCount >= s.n)
                return 0;
            s.erasures[s.erasureCount++] = static_cast<uint16_t>(length - 1 - position);
        }
        if (s.erasureCount >= s.n)
            return 0;

        solveKeyEquation(s);
        if (!searchRoots(s, length))
            return 0;
        applyForney(s, length);

        if (!computeSyndromes(s, length)) {
            candidate.correctedCount = -1;
            return 0;
        }
        candidate.correctedCount += s.locatedCount;
        const int load = 100 * (2 * s.locatedCount - s.erasureCount) / s.n;
        if (load > candidate.errataLoad)
            candidate.errataLoad = load;
        at = 0;
        for (int m = b; m < total; m += blocks)
            stream[m] = s.block[at++];
    }

    if (stream[0] < 1 || stream[0] > 241) {
        candidate.correctedCount = -1;
        return 0;
    }
    return 1;
}

}  // namespace quorvex
