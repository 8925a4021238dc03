// The square ECC200 size table: every row against the symbol geometry it describes.
#include <gtest/gtest.h>

#include <cmath>

#include "symbol_size_table.h"

using quorvex::findSymbolSize;
using quorvex::kSymbolSizeCount;
using quorvex::kSymbolSizes;

TEST(SymbolSizeTable, EveryRowIsConsistentWithItsGeometry)
{
    static const int kModules[] = {10, 12, 14, 16, 18, 20, 22, 24, 26, 32, 36, 40,
                                   44, 48, 52, 64, 72, 80, 88, 96, 104, 120, 132, 144};
    for (int row = 0; row < kSymbolSizeCount; ++row) {
        const auto &s = kSymbolSizes[row];
        SCOPED_TRACE("row " + std::to_string(row) + ", " + std::to_string(s.modules) + " modules");
        EXPECT_EQ(s.modules, kModules[row]);
        const int perSide = static_cast<int>(std::lround(std::sqrt(s.regions)));
        ASSERT_EQ(perSide * perSide, s.regions);
        const int mapping = s.modules - 2 * perSide;
        EXPECT_EQ(s.regionSize * perSide, mapping);
        // Whole codewords fill the mapping matrix; sizes whose side is not a
        // multiple of four leave the four-module corner pattern over.
        EXPECT_EQ(mapping * mapping / 8, s.dataCodewords + s.checkCodewords);
        EXPECT_EQ(mapping * mapping % 8, mapping % 4 == 0 ? 0 : 4);
        EXPECT_EQ(s.checkCodewords % s.blocks, 0);
        // A Reed–Solomon block is at most 255 codewords long.
        EXPECT_LE((s.dataCodewords + s.blocks - 1) / s.blocks + s.checkCodewords / s.blocks, 255);
        // Erasure capacity keeps three check codewords per block in reserve; none for the two smallest.
        EXPECT_EQ(s.maxErasures, s.modules <= 12 ? 0 : s.checkCodewords - 3 * s.blocks);
    }
}

TEST(SymbolSizeTable, InterleavedBlockSplitsOfTheMultiBlockSizes)
{
    // modules, data codewords per block (largest, smallest), check codewords per block
    static const struct item {
        int modules, largestData, smallestData, check;
    } data[] = {
        {52, 102, 102, 42},  {64, 140, 140, 56},  {72, 92, 92, 36},    {80, 114, 114, 48},
        {88, 144, 144, 56},  {96, 174, 174, 68},  {104, 136, 136, 56}, {120, 175, 175, 68},
        {132, 163, 163, 62}, {144, 156, 155, 62},
    };
    for (size_t row = 0; row < std::size(data); ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const int index = findSymbolSize(data[row].modules);
        ASSERT_GE(index, 0);
        const auto &s = kSymbolSizes[index];
        // Data codeword i goes to block i mod B.
        const int largest = (s.dataCodewords + s.blocks - 1) / s.blocks;
        const int smallest = s.dataCodewords / s.blocks;
        EXPECT_EQ(largest, data[row].largestData);
        EXPECT_EQ(smallest, data[row].smallestData);
        EXPECT_EQ(s.checkCodewords / s.blocks, data[row].check);
    }
    const auto &largest = kSymbolSizes[findSymbolSize(144)];
    EXPECT_EQ(largest.blocks, 10);
    EXPECT_EQ(largest.dataCodewords % largest.blocks, 8);  // eight blocks of 156, two of 155
}

TEST(SymbolSizeTable, LookUpBySideLength)
{
    static const struct item {
        int modules, index;
    } data[] = {{10, 0}, {26, 8}, {32, 9}, {132, 22}, {144, 23}, {8, -1}, {28, -1}, {30, -1}, {146, -1}};
    for (size_t row = 0; row < std::size(data); ++row)
        EXPECT_EQ(findSymbolSize(data[row].modules), data[row].index) << "row " << row;
}
