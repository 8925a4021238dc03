// Reed–Solomon correction of zint streams with errors and erasures put in by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "codeword_placement.h"
#include "codeword_streams.h"
#include "galois_field.h"
#include "reed_solomon.h"

using namespace codeword_streams;

namespace {

// The placed stream of zint's symbol of a text.
std::vector<uint8_t> zintStream(const std::string &text, int modules)
{
    const int index = quorvex::findSymbolSize(modules);
    TestCandidate t(index);
    t.setMatrix(mappingMatrixOf(testing_support::encodeDataMatrix(text, modules)));
    quorvex::placeCodewords(t.c);
    return t.stream();
}

std::string textFor(int modules)
{
    return modules == 10 ? "1234" : "RS" + std::to_string(modules);
}

std::vector<int> range(int first, int count, int step)
{
    std::vector<int> v(count);
    for (int i = 0; i < count; ++i)
        v[i] = first + i * step;
    return v;
}

std::vector<int> join(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(GaloisField, TablesAgreeWithShiftAndAddMultiplication)
{
    static_assert(quorvex::kGalois.antilog[0] == 1 && quorvex::kGalois.antilog[255] == 1);
    static_assert(quorvex::kGalois.log[0] == -255 && quorvex::kGalois.log[1] == 255);
    static_assert(quorvex::kGalois.antilog[8] == 0x2D);  // x^8 reduced by 0x12D
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(quorvex::gfMultiply(a, b), multiply(a, b)) << a << " * " << b;
        if (a != 0) {
            ASSERT_EQ(multiply(a, quorvex::gfInverse(a)), 1) << "inverse of " << a;
        }
    }
}

TEST(ReedSolomon, ErrorsAndErasures)
{
    // Codewords listed under `errors` are changed; those under `erasures` are
    // reported as erasures, wrong only when also listed under `errors`.
    static const struct item {
        int modules;
        std::vector<int> errors;
        std::vector<int> erasures;
        int result;
        int corrected;
        int load;  // percent of the busiest block's capacity: 100 (2 errors + erasures) / n
    } data[] = {
        /* 0 */ {10, {}, {}, 1, 0, 0},
        /* 1 */ {144, {}, {}, 1, 0, 0},
        /* 2 */ {10, {0, 6}, {}, 1, 2, 80},
        /* 3 */ {10, {5, 7}, {}, 1, 2, 80},
        /* 4 */ {10, {0, 3, 6}, {}, 0, 0, 0},  // beyond capacity: no consistent locator
        /* 5 */ {10, {}, {2}, 0, 0, 0},           // no erasure capacity at 10 × 10
        /* 6 */ {12, {}, {11}, 0, 0, 0},          // nor at 12 × 12
        /* 7 */ {14, {1, 4, 9, 15, 0, 7, 12}, {1, 4, 9, 15}, 1, 7, 100},
        // Erasures whose codewords were right are located (value 0) and counted.
        /* 8 */ {14, {1, 4, 0, 7, 12}, {1, 4, 9, 15}, 1, 7, 100},
        /* 9 */ {14, {1, 4, 9, 15, 0, 7, 12, 17}, {1, 4, 9, 15}, 0, 0, 0},
        /* 10 */ {14, range(0, 7, 2), range(0, 7, 2), 1, 7, 70},
        /* 11 */ {14, {}, range(0, 8, 1), 0, 0, 0},  // over the erasure capacity of 7
        /* 12 */ {52, {0, 2, 100, 204, 250}, {}, 1, 5, 23},
        /* 13 */ {52, range(0, 21, 12), {}, 1, 21, 100},
        /* 14 */ {52, range(0, 22, 12), {}, 0, -1, 0},  // a locator found, the result inconsistent
        /* 15 */ {52, range(0, 41, 6), range(0, 41, 6), 1, 41, 97},
        // The gate admits 78 erasures, a block fails with n = 42 of its own.
        /* 16 */ {52, range(0, 42, 6), range(0, 42, 6), 0, 0, 0},
        // Block 0 is corrected before block 1 fails; its count stays.
        /* 17 */ {52, join({0, 2, 4}, range(1, 30, 4)), {}, 0, 3, 14},
        // Check codewords 0 ... 9 of 144 × 144 belong to blocks 8, 9, 0, ..., 7.
        /* 18 */ {144, join(range(1558, 10, 1), {1568, 2177}), {1568, 2177}, 1, 12, 4},
        /* 19 */ {144, range(1558, 31, 10), {}, 1, 31, 100},  // all in block 8, whose n is 62
    };
    for (size_t row = 0; row < std::size(data); ++row) {
        const auto &d = data[row];
        SCOPED_TRACE("row " + std::to_string(row));
        const int index = quorvex::findSymbolSize(d.modules);
        const auto original = zintStream(textFor(d.modules), d.modules);
        ASSERT_FALSE(original.empty());
        auto received = original;
        for (size_t i = 0; i < d.errors.size(); ++i)
            received[d.errors[i]] ^= static_cast<uint8_t>((0x5A + 37 * i) | 1);
        TestCandidate t(index);
        t.setStream(received);
        for (int e : d.erasures)
            t.c.erasures[t.c.erasureCount++] = static_cast<uint16_t>(e);

        EXPECT_EQ(quorvex::correctCodewords(t.c), d.result);
        EXPECT_EQ(t.c.correctedCount, d.corrected);
        EXPECT_EQ(t.c.errataLoad, d.load);
        if (d.result == 1) {
            EXPECT_EQ(t.stream(), original);
        }
    }
}

TEST(ReedSolomon, FirstDataCodewordMustBeAnAsciiValueOrALatch)
{
    static const struct item {
        int first;
        int errorAt;  // a further wrong codeword, or -1
        int result;
        int corrected;
    } data[] = {
        {1, -1, 1, 0},   {241, -1, 1, 0},  {0, -1, 0, -1},  {242, -1, 0, -1},
        {255, -1, 0, -1}, {0, 4, 0, -1},   {241, 4, 1, 1},  {66, 0, 1, 1},
    };
    const int index = quorvex::findSymbolSize(12);
    for (size_t row = 0; row < std::size(data); ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const auto valid = withCheckCodewords(dataOf({data[row].first, 66, 67}, index), index);
        auto received = valid;
        if (data[row].errorAt >= 0)
            received[data[row].errorAt] ^= 0x33;
        TestCandidate t(index);
        t.setStream(received);
        EXPECT_EQ(quorvex::correctCodewords(t.c), data[row].result);
        EXPECT_EQ(t.c.correctedCount, data[row].corrected);
        if (data[row].result == 1) {
            EXPECT_EQ(t.stream(), valid);
        }
    }
}

TEST(ReedSolomon, WithinCapacityEveryPatternIsCorrected)
{
    std::mt19937 random(20240611);
    for (int modules : {14, 18, 24, 36, 48}) {
        SCOPED_TRACE(std::to_string(modules) + " modules");
        const int index = quorvex::findSymbolSize(modules);
        const auto &size = kSymbolSizes[index];
        const int n = size.checkCodewords;
        const auto original = zintStream(textFor(modules), modules);
        std::vector<int> positions(original.size());
        std::iota(positions.begin(), positions.end(), 0);
        for (int trial = 0; trial < 200; ++trial) {
            // f erasures and e errors with f + 2e <= n, f below n and the capacity.
            const int f = static_cast<int>(random() % (size.maxErasures + 1));
            const int e = static_cast<int>(random() % ((n - f) / 2 + 1));
            std::shuffle(positions.begin(), positions.end(), random);
            auto received = original;
            for (int i = 0; i < f + e; ++i)
                received[positions[i]] ^= static_cast<uint8_t>(1 + random() % 255);
            TestCandidate t(index);
            t.setStream(received);
            for (int i = 0; i < f; ++i)
                t.c.erasures[t.c.erasureCount++] = static_cast<uint16_t>(positions[i]);
            ASSERT_EQ(quorvex::correctCodewords(t.c), 1) << "trial " << trial << ", " << f << " erasures, " << e << " errors";
            EXPECT_EQ(t.c.correctedCount, f + e) << "trial " << trial;
            EXPECT_EQ(t.stream(), original) << "trial " << trial;
        }
    }
}

// Beyond capacity the decoder may still find the sent codeword (with an odd
// number of check codewords the locator can reach (n + 1) / 2 errors) or land
// on another one. Any success must at least be a codeword: all syndromes zero.
TEST(ReedSolomon, BeyondCapacityASuccessIsAlwaysAValidCodeword)
{
    std::mt19937 random(7);
    for (int modules : {10, 12, 14, 18, 24}) {
        const int index = quorvex::findSymbolSize(modules);
        const int n = kSymbolSizes[index].checkCodewords;
        const auto original = zintStream(textFor(modules), modules);
        std::vector<int> positions(original.size());
        std::iota(positions.begin(), positions.end(), 0);
        int trials = 0, failures = 0, recovered = 0, miscorrections = 0;
        for (int errors = n / 2 + 1; errors <= n; ++errors)
            for (int trial = 0; trial < 2000; ++trial, ++trials) {
                std::shuffle(positions.begin(), positions.end(), random);
                auto received = original;
                for (int i = 0; i < errors; ++i)
                    received[positions[i]] ^= static_cast<uint8_t>(1 + random() % 255);
                TestCandidate t(index);
                t.setStream(received);
                if (!quorvex::correctCodewords(t.c)) {
                    ++failures;
                    EXPECT_TRUE(t.c.correctedCount == 0 || t.c.correctedCount == -1);
                    continue;
                }
                const auto result = t.stream();
                if (result == original)
                    ++recovered;
                else
                    ++miscorrections;
                EXPECT_TRUE(syndromesAllZero(result, index)) << modules << " modules, " << errors << " errors";
                EXPECT_TRUE(result[0] >= 1 && result[0] <= 241);
                int changed = 0;
                for (size_t i = 0; i < result.size(); ++i)
                    changed += result[i] != received[i];
                EXPECT_LE(changed, t.c.correctedCount);
                EXPECT_LE(t.c.correctedCount, n);
            }
        std::printf("%3d x %-3d %2d check codewords: %5d patterns beyond capacity, %5d rejected, "
                    "%3d recovered, %3d miscorrected (%.2f%%)\n",
                    modules, modules, n, trials, failures, recovered, miscorrections,
                    100.0 * miscorrections / trials);
        RecordProperty("miscorrections_" + std::to_string(modules), miscorrections);
    }
}

// A word closer to another codeword than to the one sent is decoded to that
// other codeword: the second syndrome check cannot tell, the result is valid.
TEST(ReedSolomon, AWordNearerAnotherCodewordDecodesToIt)
{
    const int index = quorvex::findSymbolSize(10);
    const auto sent = withCheckCodewords({142, 164, 129}, index);
    const auto other = withCheckCodewords({142, 165, 129}, index);
    std::vector<int> differing;
    for (size_t i = 0; i < sent.size(); ++i)
        if (sent[i] != other[i])
            differing.push_back(static_cast<int>(i));
    ASSERT_EQ(differing.size(), 6u);  // the code's minimum distance, n + 1
    // Four of the six codewords changed towards the other codeword: two away from it.
    auto received = sent;
    for (int i = 0; i < 4; ++i)
        received[differing[i]] = other[differing[i]];
    TestCandidate t(index);
    t.setStream(received);
    EXPECT_EQ(quorvex::correctCodewords(t.c), 1);
    EXPECT_EQ(t.c.correctedCount, 2);
    EXPECT_EQ(t.stream(), other);
}
