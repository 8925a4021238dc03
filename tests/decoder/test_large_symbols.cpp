// Symbols with alignment patterns (32 × 32 to 144 × 144), rendered from an
// independent encoder and read end to end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "codeword_placement.h"
#include "codeword_streams.h"
#include "decode_driver.h"
#include "quorvex.h"
#include "symbol_renderer.h"
#include "symbol_size_table.h"
#include "test_files.h"

using namespace testing_support;

namespace {

// The sizes swept by the first test; each entry's position in this list also picks its module size
// and rotations.
const int kLargeSizes[] = {32, 36, 40, 44, 48, 52, 64, 72, 80, 88, 96, 104, 120, 132, 144};

// Letters and digits filling about four fifths of the symbol's data codewords.
std::string textFor(int size)
{
    // The text length follows the symbol's data codeword count from the size table, so each size
    // is filled to the same proportion.
    const int data = quorvex::kSymbolSizes[quorvex::findSymbolSize(size)].dataCodewords;
    static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text;
    // Seeding from the size makes each size's text different but the same on every run.
    unsigned state = static_cast<unsigned>(size) * 2654435761u;
    for (int i = 0; i < data * 4 / 5; ++i) {
        state = state * 1103515245u + 12345u;
        // The modulus leaves out the array's terminating NUL, so one of 36 characters is picked
        // from the upper bits of the generator state.
        text += kAlphabet[(state >> 16) % (sizeof kAlphabet - 1)];
    }
    return text;
}

// Frees the decoder's message when the scope ends, including when an ASSERT returns from the test
// early.
struct ScopedResult {
    DecodeResult result{};
    ~ScopedResult() { std::free(result.message); }
};

std::string messageOf(const DecodeResult &r)
{
    // A null message yields an empty string, and exactly length bytes are copied, so no terminator
    // is needed.
    return r.message ? std::string(reinterpret_cast<const char *>(r.message), static_cast<size_t>(r.length))
                     : std::string();
}

// The codeword stream the library's placement reads from a module matrix.
std::vector<uint8_t> streamOf(const ModuleMatrix &symbol)
{
    // Places the library's codeword reading over the symbol's mapping matrix, giving the codewords
    // in the order the decoder sees them.
    codeword_streams::TestCandidate candidate(quorvex::findSymbolSize(symbol.size));
    candidate.setMatrix(codeword_streams::mappingMatrixOf(symbol));
    quorvex::placeCodewords(candidate.c);
    return candidate.stream();
}

}  // namespace

// Every large size through both exports and the result record: a few
// module sizes and rotations per size, both polarities. The whole sweep
// (every 30°, 3 to 6 pixels per module) is bench/large_symbol_sweep.
TEST(LargeSymbols, EverySizeThroughBothExports)
{
    ScratchDirectory scratch;
    // One output buffer serves both exports; only the first text.size() bytes are compared
    // afterwards.
    std::vector<char> buffer(4096);
    for (size_t row = 0; row < sizeof kLargeSizes / sizeof kLargeSizes[0]; ++row) {
        const int size = kLargeSizes[row];
        const std::string text = textFor(size);
        const ModuleMatrix matrix = encodeDataMatrix(text, size);
        ASSERT_EQ(matrix.size, size) << "row " << row;
        // The module size cycles from 3 to 6 pixels; row 5 gives 4.
        const int pixels = 3 + static_cast<int>(row % 4);
        // Two rotations per size, five steps of 30° apart; row 2 gives 60° and 210°.
        for (int angle : {30 * static_cast<int>(row % 12), 30 * static_cast<int>((row + 5) % 12)})
            for (bool reversed : {false, true}) {
                RenderOptions options;
                options.moduleSize = pixels;
                options.angleDegrees = angle;
                options.lightOnDark = reversed;
                const GreyPicture picture = renderSymbol(matrix, options);
                const std::string where = "row " + std::to_string(row) + ": " + std::to_string(size) + " at " +
                                          std::to_string(pixels) + " px, " + std::to_string(angle) +
                                          (reversed ? "°, light on dark" : "°");
                const std::vector<uint8_t> bmp = bmp24Of(picture);

                ScopedResult scoped;
                const DecodeResult &r = scoped.result;
                // With kFirstOnly and an undamaged symbol, exactly one symbol is expected.
                EXPECT_EQ(quorvex::decodeMemoryImage(bmp.data(), static_cast<int64_t>(bmp.size()), nullptr,
                                                     scoped.result, quorvex::Looks::kFirstOnly),
                          1)
                    << where;
                EXPECT_EQ(messageOf(r), text) << where;
                EXPECT_EQ(r.symbolSize, size) << where;
                // The rendering is clean, so any correction would point at a sampling error.
                EXPECT_EQ(r.correctedErrors, 0) << where;
                EXPECT_EQ(r.status, 0) << where;

                const int length = static_cast<int>(text.size());
                // The in-memory export returns the message length, which is checked before the
                // buffer contents.
                EXPECT_EQ(QuorvexImage2(bmp.data(), static_cast<int>(bmp.size()), static_cast<int>(buffer.size()),
                                        buffer.data()),
                          length)
                    << where;
                EXPECT_EQ(std::string(buffer.data(), text.size()), text) << where;
                // The file goes through the file-based export so both entry points read the same
                // picture.
                ASSERT_TRUE(writeBmp24File("large.bmp", picture));
                EXPECT_EQ(QuorvexImage1("large.bmp", static_cast<int>(buffer.size()), buffer.data()), length)
                    << where;
                EXPECT_EQ(std::string(buffer.data(), text.size()), text) << where;
            }
    }
}

// Interleaved blocks are corrected each on its own: one block damaged up to
// its capacity reads with exactly that many corrections, one codeword more
// fails although the symbol as a whole is far from its capacity.
TEST(LargeSymbols, OneDamagedBlockAmongCleanOnes)
{
    // A fixed seed makes the choice of flipped modules the same on every run.
    std::mt19937 random(11);
    static const int kMultiBlockSizes[] = {52, 64, 72, 104, 120, 132, 144};
    for (size_t row = 0; row < sizeof kMultiBlockSizes / sizeof kMultiBlockSizes[0]; ++row) {
        const int size = kMultiBlockSizes[row];
        const int index = quorvex::findSymbolSize(size);
        const quorvex::SymbolSize &table = quorvex::kSymbolSizes[index];
        const int blocks = table.blocks;
        // Each block's correction capacity is half its share of the check codewords; 56 check
        // codewords over 2 blocks gives 14.
        const int capacity = table.checkCodewords / blocks / 2;
        // Only the last block is damaged; all others stay clean.
        const int block = blocks - 1;
        // Data codewords that every block has (144 × 144 has two shorter blocks).
        const size_t shared = static_cast<size_t>(table.dataCodewords / blocks * blocks);
        const std::string text = textFor(size);
        const ModuleMatrix clean = encodeDataMatrix(text, size);
        ASSERT_EQ(clean.size, size) << "row " << row;
        const std::vector<uint8_t> cleanStream = streamOf(clean);
        const int region = table.regionSize;
        // The random coordinates are drawn in the mapping matrix, which has no finder or timing
        // modules.
        const int side = codeword_streams::mappingSide(index);

        ModuleMatrix damaged = clean;
        int wrong = 0;
        // The damaged matrix and the count carry over from the first target, so the second pass
        // adds just one more wrong codeword.
        for (int target : {capacity, capacity + 1}) {
            // One flipped module at a time, each spoiling one more codeword of the block.
            for (int attempt = 0; wrong < target && attempt < 100000; ++attempt) {
                const int r = static_cast<int>(random() % side), c = static_cast<int>(random() % side);
                ModuleMatrix trial = damaged;
                // Maps mapping coordinates to symbol coordinates: one border module, plus two per
                // region crossed; with region 22, r = 25 gives row 28.
                trial.dark[static_cast<size_t>(1 + r + 2 * (r / region)) * size + 1 + c + 2 * (c / region)] ^= 1;
                const std::vector<uint8_t> stream = streamOf(trial);
                int differing = 0;
                bool inBlock = true;
                for (size_t m = 0; m < stream.size(); ++m)
                    if (stream[m] != cleanStream[m]) {
                        ++differing;
                        // Within the interleaved part, codeword m belongs to block m % blocks; a
                        // difference beyond shared counts as outside the block.
                        inBlock = inBlock && m < shared && static_cast<int>(m % blocks) == block;
                    }
                // A flip is kept only when it spoils exactly one new codeword and every difference
                // lies in the target block; otherwise the trial is dropped.
                if (inBlock && differing == wrong + 1) {
                    damaged = trial;
                    ++wrong;
                }
            }
            // Fails if 100000 attempts did not reach the target.
            ASSERT_EQ(wrong, target) << "row " << row;
            RenderOptions options;
            options.moduleSize = 4;
            // The rotation grows with size; 52 gives 364°.
            options.angleDegrees = 7.0 * size;
            const std::vector<uint8_t> bmp = bmp24Of(renderSymbol(damaged, options));
            ScopedResult scoped;
            const int decoded =
                quorvex::decodeMemoryImage(bmp.data(), static_cast<int64_t>(bmp.size()), nullptr, scoped.result, quorvex::Looks::kFirstOnly);
            const std::string where = "row " + std::to_string(row) + ": " + std::to_string(size) + "x" +
                                      std::to_string(size) + ", " + std::to_string(wrong) +
                                      " wrong codewords in block " + std::to_string(block) + " of " +
                                      std::to_string(blocks);
            // At capacity the symbol must read with exactly wrong corrections, even though the
            // other blocks hold no errors.
            if (wrong <= capacity) {
                ASSERT_EQ(decoded, 1) << where;
                EXPECT_EQ(scoped.result.correctedErrors, wrong) << where;
                EXPECT_EQ(scoped.result.symbolSize, size) << where;
                EXPECT_EQ(messageOf(scoped.result), text) << where;
            } else {
                // One codeword beyond a block's capacity must fail with no symbol decoded and
                // status 2.
                EXPECT_EQ(decoded, 0) << where;
                EXPECT_EQ(scoped.result.status, 2) << where;
            }
        }
    }
}
