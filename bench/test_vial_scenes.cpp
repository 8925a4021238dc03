// The vial corpus generator: the standard family must keep rendering the very
// pixels whose decoding outcomes bench/reference/ records, and the hard-case
// family must give every class, each as drawn, the same for the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "vial_scene.h"
#include "vial_scene_parts.h"

namespace {

using vial_corpus::PositionKind;
using vial_corpus::TubeScene;

// Both drawScene and drawHardScene take this seed, so the hashes in kStandard hold only for it.
constexpr uint64_t kCorpusSeed = 2026;
constexpr double k150Dpi = 150 / 25.4, k300Dpi = 300 / 25.4;

// The hash covers the pixel bytes in order. Changing any grey value, or their order, almost surely
// changes the hash.
uint64_t pixelHash(const testing_support::GreyPicture &picture)
{
    uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
    for (const uint8_t b : picture.pixels) {
        h ^= b;
        h *= 0x100000001B3ull;
    }
    return h;
}

// Positions of the committed corpus, one of every kind, marking and polarity,
// hashed from the renderer as it stood when the outcomes were recorded.
struct StandardRow {
    // The position number passed to drawScene.
    int index;
    const char *kind;
    // Expected matrix.size; 0 for positions without a symbol.
    int modules;
    const char *text;
    const char *sceneClass;
    // One hash per resolution, checked at 10 px/mm, 150 dpi and 300 dpi in that order.
    uint64_t hash10ppmm, hash150dpi, hash300dpi;
};

// The rows with 0 modules and no text have no symbol. Frosted and defocused rows carry a symbol
// and text, yet their class is "negative" like the empty ones.
constexpr StandardRow kStandard[] = {
    {0, "code", 12, "6249197091", "dots-dark-on-light", 0x431cf83cdc069517ull, 0x9d542223c9e7d150ull,
     0x51609534d2899f4eull},
    {1, "code", 20, "PUS572018487484750436403", "dots-light-on-dark", 0x273402af2bbfed2bull,
     0xe8356a5ff062efd9ull, 0x9f878bcf62d2ba2aull},
    {7, "code", 16, "4571987898", "squares-light-on-dark", 0x8f459db4311a187eull, 0x73a4c116e352e3e3ull,
     0xb9d565580e301266ull},
    {21, "code", 16, "3475187557", "squares-dark-on-light", 0x6d4f4fd66f101461ull, 0x1c08e09773c36facull,
     0xf71819352486640full},
    {34, "empty", 0, "", "negative", 0x481cb7f09f93f4d8ull, 0xb39659d753012de0ull, 0x334e004ca4d28f86ull},
    {36, "defocused-code", 16, "3521234474", "negative", 0x23d11901a7193d1full, 0x820f05e667cecf67ull,
     0xab0bcc1091702f9cull},
    {124, "blank-tube", 0, "", "negative", 0x03e8850246e6a4c6ull, 0xd3d12071ff3279d8ull, 0x4820bf1662c7d584ull},
    {252, "frosted-code", 16, "0560762391", "negative", 0xe4da036640c3765aull, 0x42f0133dfcc5d627ull,
     0x1e50e1d883e74025ull},
    {341, "frosted-code", 14, "1670035236", "negative", 0xa043618c126dfe43ull, 0x5de1e7b58494b464ull,
     0xc51a172cdf8cff4cull},
    {383, "code", 20, "XTA738008310509646216352", "dots-dark-on-light", 0x038bc1185afcbc40ull,
     0xf0f49402239f2e79ull, 0xc6867a2bd00bfaffull},
};

// Any mismatch means the standard family no longer renders the images that bench/reference/
// outcomes describe, so the outcome check would compare different pixels.
TEST(VialScenes, StandardPositionsRenderAsRecorded)
{
    for (size_t row = 0; row < std::size(kStandard); ++row) {
        const StandardRow &r = kStandard[row];
        const TubeScene s = vial_corpus::drawScene(kCorpusSeed, r.index);
        EXPECT_STREQ(vial_corpus::kindName(s.kind), r.kind) << "row " << row;
        EXPECT_EQ(s.matrix.size, r.modules) << "row " << row;
        EXPECT_EQ(s.text, r.text) << "row " << row;
        EXPECT_EQ(vial_corpus::sceneClass(s), r.sceneClass) << "row " << row;
        // Hard-family features must stay off in the standard family. Any that leaked into
        // drawScene would change these pixels.
        EXPECT_TRUE(s.hardClass.empty() && s.droplets.empty() && s.brushGrey == 0) << "row " << row;
        EXPECT_EQ(pixelHash(vial_corpus::renderScene(s, 10.0)), r.hash10ppmm) << "row " << row << ", 10 px/mm";
        EXPECT_EQ(pixelHash(vial_corpus::renderScene(s, k150Dpi)), r.hash150dpi) << "row " << row << ", 150 dpi";
        EXPECT_EQ(pixelHash(vial_corpus::renderScene(s, k300Dpi)), r.hash300dpi) << "row " << row << ", 300 dpi";
    }
}

// 192 positions give 48 per class in the four-class cycle.
constexpr int kHardPositions = 192;

// Drawn once: the frost class measures its cover many times per scene.
const std::vector<TubeScene> &hardScenes()
{
    // A static local built on first use, so all three tests share one drawing of the 192 scenes.
    static const std::vector<TubeScene> scenes = [] {
        std::vector<TubeScene> out;
        for (int i = 0; i < kHardPositions; ++i)
            out.push_back(vial_corpus::drawHardScene(kCorpusSeed, i));
        return out;
    }();
    return scenes;
}

TEST(VialScenes, HardFamilyCyclesThroughEveryClass)
{
    // The class follows the position modulo 4. For example, position 5 must be "grey-on-silver"
    // and position 7 "frost-partial".
    static const char *const kCycle[] = {"dots", "grey-on-silver", "dark-in-rim", "frost-partial"};
    std::map<std::string, int> coded;
    std::set<std::string> negativeKinds;
    int negatives = 0;
    for (int i = 0; i < kHardPositions; ++i) {
        const TubeScene &s = hardScenes()[static_cast<size_t>(i)];
        EXPECT_EQ(s.hardClass, kCycle[i % 4]) << "position " << i;
        if (s.kind == PositionKind::kCode) {
            // Only code positions take their hard class as scene class; every other kind must
            // report "negative".
            EXPECT_EQ(vial_corpus::sceneClass(s), s.hardClass) << "position " << i;
            ++coded[s.hardClass];
        } else {
            EXPECT_EQ(vial_corpus::sceneClass(s), "negative") << "position " << i;
            negativeKinds.insert(vial_corpus::kindName(s.kind));
            ++negatives;
        }
    }
    // 192 / 4 × 3 / 4 = 36, so at least 36 of each class's 48 positions must hold a readable code.
    for (const char *name : kCycle)
        EXPECT_GE(coded[name], kHardPositions / 4 * 3 / 4) << name;
    // Positions that must give no result, about as often as in the standard family.
    EXPECT_GE(negatives, kHardPositions * 5 / 100);
    // Integer division gives bounds of 9 and 30 negatives out of 192.
    EXPECT_LE(negatives, kHardPositions * 16 / 100);
    // Counted by distinct kind name, so each of the four kinds must occur at least once.
    EXPECT_EQ(negativeKinds.size(), 4u) << "empty holes, blank tubes, frosted and defocused codes";
}

TEST(VialScenes, HardScenesHaveTheirClassProperties)
{
    for (int i = 0; i < kHardPositions; ++i) {
        const TubeScene &s = hardScenes()[static_cast<size_t>(i)];
        // Frosted and defocused codes count as having a symbol here even though their class is
        // negative.
        const bool hasCode = s.kind != PositionKind::kEmpty && s.kind != PositionKind::kBlankTube;
        // A tube is drawn at every position except an empty hole.
        EXPECT_EQ(s.tube, s.kind != PositionKind::kEmpty) << "position " << i;
        if (!hasCode) {
            EXPECT_EQ(s.matrix.size, 0) << "position " << i;
            EXPECT_TRUE(s.text.empty()) << "position " << i;
            continue;
        }
        // ASSERT stops this test, because the lines below read the matrix.
        ASSERT_GT(s.matrix.size, 0) << "position " << i;
        // One entry per module. For example, a 16-module symbol holds 256 entries, at least one of
        // them dark.
        EXPECT_EQ(s.matrix.dark.size(), static_cast<size_t>(s.matrix.size) * s.matrix.size) << "position " << i;
        EXPECT_TRUE(std::any_of(s.matrix.dark.begin(), s.matrix.dark.end(), [](uint8_t m) { return m != 0; }))
            << "position " << i;
        EXPECT_FALSE(s.text.empty()) << "position " << i;
        // 1.5-2.4 px per module at 150 dpi.
        EXPECT_GE(s.pitchMm, 0.25) << "position " << i;
        EXPECT_LE(s.pitchMm, 0.40) << "position " << i;
        // Only code positions carry the per-class properties below; frosted and defocused ones
        // stop here.
        if (s.kind != PositionKind::kCode)
            continue;
        if (s.hardClass == "dots") {
            EXPECT_TRUE(s.roundDots) << "position " << i;
            EXPECT_GE(s.markScale, 0.55) << "position " << i;
            EXPECT_LE(s.markScale, 0.90) << "position " << i;
        } else if (s.hardClass == "grey-on-silver") {
            EXPECT_FALSE(s.lightOnDark) << "position " << i;
            EXPECT_GE(s.groundGrey, 140) << "position " << i;
            EXPECT_LE(s.groundGrey, 190) << "position " << i;
            EXPECT_GE(s.contrast(), 20) << "position " << i;
            EXPECT_LE(s.contrast(), 45) << "position " << i;
            EXPECT_GT(s.brushGrey, 0) << "position " << i;
        } else if (s.hardClass == "dark-in-rim") {
            EXPECT_FALSE(s.lightOnDark) << "position " << i;
            EXPECT_GE(s.groundGrey, 205) << "position " << i;
            EXPECT_GE(s.rimShadow, 0.65) << "position " << i;
            EXPECT_GE(s.rimWidthMm, 1.0) << "position " << i;
            // The farthest symbol corner lies inside the tube, within the
            // shadow's width of the wall unless the symbol fills the bottom.
            double farthest = 0;
            // The four corners are taken at fractional symbol coordinates 0 and 1 in each
            // direction, and their distances from the tube centre are measured in mm.
            for (const double fu : {0.0, 1.0})
                for (const double fv : {0.0, 1.0}) {
                    const auto [x, y] = vial_corpus::parts::symbolPoint(s, fu, fv);
                    farthest = std::max(farthest, std::hypot(x - s.tubeXMm, y - s.tubeYMm));
                }
            const bool centred = std::hypot(s.codeXMm - s.tubeXMm, s.codeYMm - s.tubeYMm) < 1e-9;
            if (!centred) {
                // For example, with a 4.5 mm tube radius the farthest corner must lie between 4.04
                // and 4.41 mm from the centre.
                EXPECT_GE(farthest, s.tubeRadiusMm - 0.46) << "position " << i;
                EXPECT_LE(farthest, s.tubeRadiusMm - 0.09) << "position " << i;
            }
        } else {
            ASSERT_EQ(s.hardClass, "frost-partial") << "position " << i;
            // Frost comes from droplets, from the frost ellipse, or from both.
            EXPECT_TRUE(!s.droplets.empty() || s.frostRadiusXMm > 0) << "position " << i;
            const double hidden = vial_corpus::parts::hiddenShare(s);
            // The hidden share must lie between 0.03 and 0.22. For example, 0.10 passes and 0.25
            // fails.
            EXPECT_GE(hidden, 0.03) << "position " << i;
            EXPECT_LE(hidden, 0.22) << "position " << i;
            EXPECT_TRUE(vial_corpus::parts::coverIsRepairable(s)) << "position " << i;
        }
    }
}

// The placement that judges frost damage, checked on zint's symbols: digits
// that fill every data codeword read back as digit pairs (130 + pair).
TEST(VialScenes, CodewordPlacementReadsZintSymbols)
{
    struct Row {
        int modules, dataCodewords;
    };
    // These are the ECC 200 data codeword capacities of the square sizes from 10 to 26 modules.
    constexpr Row kRows[] = {{10, 3}, {12, 5}, {14, 8}, {16, 12}, {18, 18}, {20, 22}, {22, 30}, {24, 36}, {26, 44}};
    for (size_t row = 0; row < std::size(kRows); ++row) {
        const int n = kRows[row].modules;
        std::string text;
        // The text is 2 × data codewords digits, digit i being (7i + row) mod 10. Row 0 starts
        // "074185…", so its first codeword should be 130 + 7 = 137.
        for (int i = 0; i < 2 * kRows[row].dataCodewords; ++i)
            text += static_cast<char>('0' + (7 * i + row) % 10);
        const testing_support::ModuleMatrix m = testing_support::encodeDataMatrix(text, n);
        ASSERT_EQ(m.size, n) << "row " << row;
        // One entry per cell inside the finder border: a bit number codeword × 8 + bit, or
        // negative for a cell that carries no codeword bit.
        const std::vector<int> cells = vial_corpus::parts::codewordsOf(n);
        ASSERT_EQ(cells.size(), static_cast<size_t>(n - 2) * (n - 2)) << "row " << row;
        // Room for n² / 8 + 1 codewords; the ASSERT below stops the test if a bit number falls
        // beyond it.
        std::vector<int> codewords(static_cast<size_t>(n) * n / 8 + 1);
        std::vector<int> bitsSeen(codewords.size());
        for (int r = 1; r < n - 1; ++r)
            for (int c = 1; c < n - 1; ++c) {
                const int cell = cells[static_cast<size_t>(r - 1) * (n - 2) + c - 1];
                if (cell < 0)
                    continue;
                ASSERT_LT(static_cast<size_t>(cell / 8), codewords.size()) << "row " << row;
                // Bit 0 is the most significant, so cell 13 sets 0x04 in codeword 1.
                bitsSeen[static_cast<size_t>(cell / 8)] |= 0x80 >> (cell % 8);
                if (m.at(r, c))
                    codewords[static_cast<size_t>(cell / 8)] |= 0x80 >> (cell % 8);
            }
        for (int i = 0; i < kRows[row].dataCodewords; ++i) {
            // 0xFF means every one of the codeword's eight bits was placed in some cell.
            EXPECT_EQ(bitsSeen[static_cast<size_t>(i)], 0xFF) << "row " << row << ", codeword " << i;
            EXPECT_EQ(codewords[static_cast<size_t>(i)], 130 + (text[2 * i] - '0') * 10 + (text[2 * i + 1] - '0'))
                << "row " << row << ", codeword " << i;
        }
    }
}

TEST(VialScenes, HardScenesRepeatForTheSameSeed)
{
    // Two draws with the same seed must match. The next seed, and the standard family at the same
    // index, must render different pixels.
    for (int i = 0; i < 8; ++i) {
        const TubeScene a = vial_corpus::drawHardScene(kCorpusSeed, i);
        const TubeScene b = vial_corpus::drawHardScene(kCorpusSeed, i);
        const TubeScene other = vial_corpus::drawHardScene(kCorpusSeed + 1, i);
        const TubeScene standard = vial_corpus::drawScene(kCorpusSeed, i);
        EXPECT_EQ(a.text, b.text) << "position " << i;
        EXPECT_EQ(a.matrix.dark, b.matrix.dark) << "position " << i;
        EXPECT_EQ(a.droplets.size(), b.droplets.size()) << "position " << i;
        const uint64_t hash = pixelHash(vial_corpus::renderScene(a, k150Dpi));
        EXPECT_EQ(hash, pixelHash(vial_corpus::renderScene(b, k150Dpi))) << "position " << i;
        EXPECT_NE(hash, pixelHash(vial_corpus::renderScene(other, k150Dpi))) << "position " << i;
        EXPECT_NE(hash, pixelHash(vial_corpus::renderScene(standard, k150Dpi))) << "position " << i;
    }
}

}  // namespace
