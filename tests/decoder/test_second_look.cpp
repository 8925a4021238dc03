// The second look: vial positions the reading stages alone leave unread are
// read through both routes, positions without a readable code still give
// nothing, and nothing the first pass reads changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "codeword_streams.h"
#include "decode_driver.h"
#include "symbol_size_table.h"
#include "test_files.h"
#include "vial_scene.h"

namespace {

using quorvex::Looks;
using testing_support::GreyPicture;

constexpr uint64_t kCorpusSeed = 2026;
constexpr double k10PxPerMm = 10.0, k150Dpi = 150 / 25.4, k300Dpi = 300 / 25.4;

struct Reading {
    int decoded = 0;
    DecodeResult result{};
    int fileRoute = 0;
    std::string fileText;
};

std::string textOf(const DecodeResult &result)
{
    return result.message ? std::string(reinterpret_cast<const char *>(result.message), static_cast<size_t>(result.length))
                          : std::string();
}

// Both routes, as QuorvexImage2 and QuorvexImage1 run them.
Reading read(const GreyPicture &picture, Looks looks)
{
    Reading r;
    const std::vector<uint8_t> bmp = testing_support::bmp24Of(picture);
    r.decoded = quorvex::decodeMemoryImage(bmp.data(), static_cast<int64_t>(bmp.size()), nullptr, r.result, looks);
    testing_support::ScratchDirectory scratch;
    testing_support::writeFile(scratch.path() / "cell.bmp", bmp);
    uint8_t *message = nullptr;
    r.fileRoute = quorvex::decodeFileRoute((scratch.path() / "cell.bmp").c_str(), &message, looks);
    if (message && r.fileRoute > 0)
        r.fileText.assign(reinterpret_cast<const char *>(message), static_cast<size_t>(r.fileRoute));
    std::free(message);
    return r;
}

void release(Reading &r)
{
    std::free(r.result.message);
    r.result.message = nullptr;
}

std::string fieldsOf(const DecodeResult &r)
{
    std::string s = "status " + std::to_string(r.status) + " length " + std::to_string(r.length) + " size " +
                    std::to_string(r.symbolSize) + " corrected " + std::to_string(r.correctedErrors) + " corners";
    for (int k = 0; k < 4; ++k)
        s += " " + std::to_string(r.cornerX[k]) + "," + std::to_string(r.cornerY[k]);
    return s + " text " + textOf(r);
}

}  // namespace

TEST(SecondLook, ReadsWhatTheFirstPassMissesAndNothingElse)
{
    // Corpus positions (0-based, as make_vial_corpus draws them).
    static const struct item {
        int index;
        double pixelsPerMm;
        bool firstPassReads;
        bool secondLookReads;
        const char *what;
    } data[] = {
        /* 0 */ {0, k10PxPerMm, false, true, "faint dark dots on a light bottom"},
        /* 1 */ {21, k10PxPerMm, false, true, "faint dark squares"},
        /* 2 */ {0, k150Dpi, false, true, "faint dots of 1.9 pixels"},
        /* 3 */ {13, k300Dpi, false, true, "faint dots at 300 dpi"},
        /* 4 */ {1, k10PxPerMm, true, true, "a clear code"},
        /* 5 */ {34, k10PxPerMm, false, false, "an empty hole"},
        /* 6 */ {124, k10PxPerMm, false, false, "a tube without a code"},
        /* 7 */ {124, k150Dpi, false, false, "a tube without a code, 150 dpi"},
        /* 8 */ {36, k10PxPerMm, false, false, "a code far out of focus"},
        /* 9 */ {252, k10PxPerMm, false, false, "a code under frost"},
        /* 10 */ {252, k150Dpi, false, false, "a code under frost, 150 dpi"},
    };
    for (size_t row = 0; row < std::size(data); ++row) {
        const item &d = data[row];
        const std::string where = "row " + std::to_string(row) + " (" + d.what + ")";
        const vial_corpus::TubeScene scene = vial_corpus::drawScene(kCorpusSeed, d.index);
        const GreyPicture picture = vial_corpus::renderScene(scene, d.pixelsPerMm);
        Reading first = read(picture, Looks::kFirstOnly);
        Reading both = read(picture, Looks::kFirstAndSecond);

        EXPECT_EQ(first.decoded, d.firstPassReads ? 1 : 0) << where;
        EXPECT_EQ(both.decoded, d.secondLookReads ? 1 : 0) << where;
        EXPECT_EQ(both.fileRoute > 0, d.secondLookReads) << where;
        if (d.secondLookReads) {
            EXPECT_EQ(textOf(both.result), scene.text) << where;
            EXPECT_EQ(both.fileText, scene.text) << where;
        }
        // What the first pass decides (a reading, or the status and corners
        // of a failure) is what the call returns unless the second look reads.
        if (d.firstPassReads || !d.secondLookReads) {
            EXPECT_EQ(fieldsOf(both.result), fieldsOf(first.result)) << where;
            EXPECT_EQ(both.fileText, first.fileText) << where;
        }
        release(first);
        release(both);
    }
}

// A second-look reading stands only with room to spare in error correction:
// the faint code of position 0 (12 × 12, three errors of capacity) with two
// wrong codewords is read, with three it is not, though the same symbol
// marked clearly is read by the first pass with all three corrected.
TEST(SecondLook, AcceptsOnlyWithAThirdOfTheCorrectionCapacityLeft)
{
    static const struct item {
        int wrongCodewords;
        bool faint;
        bool reads;
    } data[] = {
        /* 0 */ {0, true, true},
        /* 1 */ {1, true, true},
        /* 2 */ {2, true, true},
        /* 3 */ {3, true, false},
        /* 4 */ {3, false, true},
    };
    const vial_corpus::TubeScene faint = vial_corpus::drawScene(kCorpusSeed, 0);
    ASSERT_EQ(faint.matrix.size, 12);
    ASSERT_EQ(quorvex::kSymbolSizes[quorvex::findSymbolSize(12)].checkCodewords, 7);
    for (size_t row = 0; row < std::size(data); ++row) {
        const item &d = data[row];
        const std::string where = "row " + std::to_string(row);
        std::mt19937 random(static_cast<unsigned>(11 + row));
        vial_corpus::TubeScene scene = faint;
        scene.matrix = codeword_streams::withWrongCodewords(faint.matrix, d.wrongCodewords, random);
        if (!d.faint)
            scene.inkGrey = scene.groundGrey - 120;
        Reading r = read(vial_corpus::renderScene(scene, k10PxPerMm), Looks::kFirstAndSecond);
        EXPECT_EQ(r.decoded, d.reads ? 1 : 0) << where;
        EXPECT_EQ(r.fileRoute > 0, d.reads) << where;
        if (d.reads) {
            EXPECT_EQ(textOf(r.result), faint.text) << where;
            EXPECT_EQ(r.result.correctedErrors, d.wrongCodewords) << where;
        }
        release(r);
    }
}
