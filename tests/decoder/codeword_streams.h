// Test helpers for the codeword stages: zint symbols as mapping matrices,
// candidates with buffers as size selection leaves them, and an independent
// Reed–Solomon encoder and syndrome check (bitwise GF(256), no tables).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codeword_placement.h"
#include "symbol_candidate.h"
#include "symbol_renderer.h"
#include "symbol_size_table.h"

namespace codeword_streams {

using quorvex::kSymbolSizes;
using quorvex::SymbolCandidate;

inline int regionsPerSide(int sizeIndex)
{
    const int regions = kSymbolSizes[sizeIndex].regions;
    return regions == 1 ? 1 : regions == 4 ? 2 : regions == 16 ? 4 : 6;
}

inline int mappingSide(int sizeIndex)
{
    return kSymbolSizes[sizeIndex].modules - 2 * regionsPerSide(sizeIndex);
}

// Flag bytes of the mapping matrix (bit 0 light, bit 1 sampled) of a zint
// symbol: the finder, the timing pattern and the alignment patterns removed.
inline std::vector<uint8_t> mappingMatrixOf(const testing_support::ModuleMatrix &symbol)
{
    const int index = quorvex::findSymbolSize(symbol.size);
    if (index < 0)
        return {};
    const int region = kSymbolSizes[index].regionSize;
    std::vector<uint8_t> flags;
    for (int row = 1; row < symbol.size - 1; ++row) {
        if ((row - 1) % (region + 2) >= region)
            continue;
        for (int column = 1; column < symbol.size - 1; ++column) {
            if ((column - 1) % (region + 2) >= region)
                continue;
            flags.push_back(static_cast<uint8_t>(2 | (symbol.at(row, column) ? 0 : 1)));
        }
    }
    return flags;
}

// A candidate of one size with zeroed buffers.
struct TestCandidate {
    SymbolCandidate c{};

    explicit TestCandidate(int sizeIndex)
    {
        const auto &size = kSymbolSizes[sizeIndex];
        const int total = size.dataCodewords + size.checkCodewords;
        const int side = mappingSide(sizeIndex);
        c.sizeIndex = sizeIndex;
        c.regionCount = size.regions;
        c.mappingRows = c.mappingColumns = side;
        c.moduleMatrixBytes = side * side;
        c.totalCodewords = total;
        c.messageCapacity = 10 * total;
        c.moduleMatrix.assign(static_cast<size_t>(side) * side, 0);
        c.codewords.assign(static_cast<size_t>(total), 0);
        c.erasures.assign(static_cast<size_t>(total), 0);
        c.message.assign(static_cast<size_t>(c.messageCapacity), 0);
    }

    void setMatrix(const std::vector<uint8_t> &flags)
    {
        std::memcpy(c.moduleMatrix.data(), flags.data(), flags.size());
    }
    void setStream(const std::vector<uint8_t> &stream)
    {
        std::memcpy(c.codewords.data(), stream.data(), stream.size());
    }
    std::vector<uint8_t> stream() const { return {c.codewords.begin(), c.codewords.begin() + c.totalCodewords}; }
    std::string message() const
    {
        return {reinterpret_cast<const char *>(c.message.data()), static_cast<size_t>(c.messageLength)};
    }
};

// GF(256) with 0x12D by shift and add.
inline uint8_t multiply(uint8_t a, uint8_t b)
{
    int product = 0;
    int x = a;
    for (int bit = 0; bit < 8; ++bit) {
        if (b & (1 << bit))
            product ^= x;
        x <<= 1;
        if (x & 0x100)
            x ^= 0x12D;
    }
    return static_cast<uint8_t>(product);
}

inline uint8_t alphaPower(int exponent)
{
    uint8_t v = 1;
    for (int i = 0; i < exponent; ++i)
        v = multiply(v, 2);
    return v;
}

// The blocks of an interleaved stream: codeword m belongs to block m mod B.
inline std::vector<std::vector<uint8_t>> splitBlocks(const std::vector<uint8_t> &stream, int sizeIndex)
{
    const int count = kSymbolSizes[sizeIndex].blocks;
    std::vector<std::vector<uint8_t>> blocks(count);
    for (size_t m = 0; m < stream.size(); ++m)
        blocks[m % count].push_back(stream[m]);
    return blocks;
}

// Appends the interleaved check codewords of the generator with roots alpha^1 ... alpha^n.
// Block b's codewords sit at stream positions b, b + B, b + 2B, ...
inline std::vector<uint8_t> withCheckCodewords(std::vector<uint8_t> data, int sizeIndex)
{
    const auto &size = kSymbolSizes[sizeIndex];
    const int blocks = size.blocks;
    const int n = size.checkCodewords / blocks;
    std::vector<uint8_t> generator{1};  // highest power first
    for (int i = 1; i <= n; ++i) {
        std::vector<uint8_t> next(generator.size() + 1, 0);
        const uint8_t root = alphaPower(i);
        for (size_t k = 0; k < generator.size(); ++k) {
            next[k] ^= generator[k];
            next[k + 1] ^= multiply(generator[k], root);
        }
        generator = next;
    }
    const int total = size.dataCodewords + size.checkCodewords;
    data.resize(total, 0);
    for (int b = 0; b < blocks; ++b) {
        std::vector<uint8_t> remainder(n, 0);
        int m = b;
        for (; m < size.dataCodewords; m += blocks) {
            const uint8_t factor = data[m] ^ remainder[0];
            for (int k = 0; k < n - 1; ++k)
                remainder[k] = remainder[k + 1] ^ multiply(factor, generator[k + 1]);
            remainder[n - 1] = multiply(factor, generator[n]);
        }
        for (int k = 0; k < n; ++k, m += blocks)
            data[m] = remainder[k];
    }
    return data;
}

inline bool syndromesAllZero(const std::vector<uint8_t> &stream, int sizeIndex)
{
    const int n = kSymbolSizes[sizeIndex].checkCodewords / kSymbolSizes[sizeIndex].blocks;
    for (const auto &block : splitBlocks(stream, sizeIndex))
        for (int i = 1; i <= n; ++i) {
            const uint8_t x = alphaPower(i);
            uint8_t s = 0;
            for (uint8_t codeword : block)
                s = multiply(s, x) ^ codeword;
            if (s != 0)
                return false;
        }
    return true;
}

// Data codewords followed by the given filler up to the size's data count.
inline std::vector<uint8_t> dataOf(const std::vector<int> &codewords, int sizeIndex, int filler = 129)
{
    std::vector<uint8_t> data(kSymbolSizes[sizeIndex].dataCodewords, static_cast<uint8_t>(filler));
    for (size_t i = 0; i < codewords.size() && i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(codewords[i]);
    return data;
}

// The codeword stream the library's placement reads from a module matrix.
inline std::vector<uint8_t> streamOf(const testing_support::ModuleMatrix &symbol)
{
    TestCandidate candidate(quorvex::findSymbolSize(symbol.size));
    candidate.setMatrix(mappingMatrixOf(symbol));
    quorvex::placeCodewords(candidate.c);
    return candidate.stream();
}

inline int differingCodewords(const testing_support::ModuleMatrix &a, const testing_support::ModuleMatrix &b)
{
    const std::vector<uint8_t> x = streamOf(a), y = streamOf(b);
    int n = 0;
    for (size_t i = 0; i < x.size(); ++i)
        n += x[i] != y[i];
    return n;
}

// The symbol with data-region modules flipped one at a time until exactly
// `wrong` codewords of its stream differ from the clean one's.
inline testing_support::ModuleMatrix withWrongCodewords(const testing_support::ModuleMatrix &clean, int wrong,
                                                        std::mt19937 &random)
{
    const int index = quorvex::findSymbolSize(clean.size);
    const int region = kSymbolSizes[index].regionSize;
    const int side = mappingSide(index);
    testing_support::ModuleMatrix damaged = clean;
    while (differingCodewords(clean, damaged) < wrong) {
        const int r = static_cast<int>(random() % side), c = static_cast<int>(random() % side);
        testing_support::ModuleMatrix trial = damaged;
        trial.dark[static_cast<size_t>(1 + r + 2 * (r / region)) * clean.size + 1 + c + 2 * (c / region)] ^= 1;
        if (differingCodewords(clean, trial) == differingCodewords(clean, damaged) + 1)
            damaged = trial;
    }
    return damaged;
}

}  // namespace codeword_streams
