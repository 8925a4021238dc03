// Codeword placement against zint's symbols: every square size reads back a
// stream that the Reed–Solomon check accepts untouched and that decodes to the text.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "codeword_placement.h"
#include "codeword_streams.h"
#include "data_decoding.h"
#include "reed_solomon.h"

using namespace codeword_streams;
using quorvex::kSymbolSizeCount;

namespace {

constexpr uint8_t kVisited = 4;
constexpr uint8_t kUnreadable = 8;

std::string textFor(int modules)
{
    return modules == 10 ? "1234" : "DM" + std::to_string(modules) + "x";
}

}  // namespace

TEST(CodewordPlacement, EverySquareSizeReadsZintsStream)
{
    for (int index = 0; index < kSymbolSizeCount; ++index) {
        const int modules = kSymbolSizes[index].modules;
        SCOPED_TRACE("size row " + std::to_string(index) + ", " + std::to_string(modules) + " modules");
        const std::string text = textFor(modules);
        const auto symbol = testing_support::encodeDataMatrix(text, modules);
        ASSERT_EQ(symbol.size, modules);
        TestCandidate t(index);
        const auto flags = mappingMatrixOf(symbol);
        ASSERT_EQ(static_cast<int>(flags.size()), t.c.moduleMatrixBytes);
        t.setMatrix(flags);

        EXPECT_EQ(quorvex::placeCodewords(t.c), t.c.totalCodewords);
        EXPECT_EQ(t.c.erasureCount, 0);
        // zint's check codewords are those of an independent encoder over the same data.
        const auto stream = t.stream();
        const std::vector<uint8_t> data(stream.begin(), stream.begin() + kSymbolSizes[index].dataCodewords);
        EXPECT_EQ(withCheckCodewords(data, index), stream);

        // Only the fixed lower-right 2 × 2 of sides that are not a multiple of four stays unread.
        const int side = t.c.mappingRows;
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                const bool cornerPattern = side % 4 != 0 && r >= side - 2 && c >= side - 2;
                EXPECT_EQ((t.c.moduleMatrix[r * side + c] & kVisited) != 0, !cornerPattern)
                    << "module " << r << ", " << c;
            }

        ASSERT_EQ(quorvex::correctCodewords(t.c), 1);
        EXPECT_EQ(t.c.correctedCount, 0);
        quorvex::decodeDataCodewords(t.c);
        EXPECT_EQ(t.message(), text);
    }
}

TEST(CodewordPlacement, UnreadableModulesBecomeErasuresOnce)
{
    const int index = quorvex::findSymbolSize(26);
    const auto symbol = testing_support::encodeDataMatrix("ERASURES", 26);
    const auto flags = mappingMatrixOf(symbol);
    const int side = mappingSide(index);

    // The codeword a module belongs to: the one that changes when the module is flipped.
    TestCandidate clean(index);
    clean.setMatrix(flags);
    quorvex::placeCodewords(clean.c);
    auto codewordOf = [&](int module) {
        TestCandidate flipped(index);
        auto changed = flags;
        changed[module] ^= 1;
        flipped.setMatrix(changed);
        quorvex::placeCodewords(flipped.c);
        for (int k = 0; k < flipped.c.totalCodewords; ++k)
            if (flipped.c.codewords[k] != clean.c.codewords[k])
                return k;
        return -1;
    };

    // modules marked unreadable (row, column in the mapping matrix)
    static const struct item {
        int row, column;
    } data[] = {
        {0, 0},   {0, 1},   {1, 0},   {1, 1},  // neighbours, partly one codeword
        {23, 0},  {0, 23},                      // the wrap-around corners
        {12, 12}, {12, 13}, {13, 12}, {5, 18}, {20, 7},
    };
    TestCandidate t(index);
    auto marked = flags;
    std::set<int> expected;
    for (size_t row = 0; row < std::size(data); ++row) {
        const int module = data[row].row * side + data[row].column;
        marked[module] |= kUnreadable;
        const int k = codewordOf(module);
        ASSERT_GE(k, 0) << "row " << row;
        expected.insert(k);
    }
    t.setMatrix(marked);
    EXPECT_EQ(quorvex::placeCodewords(t.c), t.c.totalCodewords);
    // The codeword bits are read as usual.
    EXPECT_EQ(t.stream(), clean.stream());
    const std::vector<int> listed(t.c.erasures.begin(), t.c.erasures.begin() + t.c.erasureCount);
    EXPECT_EQ(listed, std::vector<int>(expected.begin(), expected.end()));

    // With every module unreadable each codeword is listed once and the list is full.
    TestCandidate all(index);
    auto everything = flags;
    for (auto &f : everything)
        f |= kUnreadable;
    all.setMatrix(everything);
    quorvex::placeCodewords(all.c);
    ASSERT_EQ(all.c.erasureCount, all.c.totalCodewords);
    for (int k = 0; k < all.c.erasureCount; ++k)
        EXPECT_EQ(all.c.erasures[k], k);
}

TEST(CodewordPlacement, OneUnreadableModuleFailsTheTwoSmallestSizes)
{
    for (int modules : {10, 12}) {
        SCOPED_TRACE(std::to_string(modules) + " modules");
        const int index = quorvex::findSymbolSize(modules);
        auto flags = mappingMatrixOf(testing_support::encodeDataMatrix("12", modules));
        flags[flags.size() / 2] |= kUnreadable;
        TestCandidate t(index);
        t.setMatrix(flags);
        quorvex::placeCodewords(t.c);
        EXPECT_EQ(t.c.erasureCount, 1);
        EXPECT_EQ(quorvex::correctCodewords(t.c), 0);
        EXPECT_EQ(t.c.correctedCount, 0);
    }
}
