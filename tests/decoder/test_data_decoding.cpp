// Data codewords to message bytes: hand-made codeword sequences for every
// scheme, then zint's own encodations read back through placement and correction.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "codeword_placement.h"
#include "codeword_streams.h"
#include "data_decoding.h"
#include "reed_solomon.h"

using namespace codeword_streams;

namespace {

using Codewords = std::vector<int>;

Codewords operator+(Codewords a, const Codewords &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The codeword pair of three C40, Text or X12 values.
Codewords triple(int a, int b, int c)
{
    const int v = 1600 * a + 40 * b + c + 1;
    return {v / 256, v % 256};
}

// A Base256 byte randomised for its 1-based position among the data codewords.
int b256(int value, int position)
{
    return (value + (149 * position) % 255 + 1) % 256;
}

// A Base256 field starting at 1-based position `at`: its length codewords then its bytes.
Codewords base256Field(const std::string &bytes, int at, int declaredLength)
{
    Codewords field;
    if (declaredLength <= 249) {
        field.push_back(b256(declaredLength, at));
    } else {
        field.push_back(b256(249 + declaredLength / 250, at));
        field.push_back(b256(declaredLength % 250, at + 1));
    }
    for (unsigned char byte : bytes)
        field.push_back(b256(byte, at + static_cast<int>(field.size())));
    return field;
}

std::string bytes(int count, int offset = 0)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s.push_back(static_cast<char>((i + offset) % 256));
    return s;
}

// Reads the hexadecimal digits of EDIFACT-latched data back into codewords and
// decodes those as the standard defines: four 6-bit values in three codewords,
// value 31 unlatching to ASCII at the next codeword; one or two codewords left
// at the end are ASCII.
std::string edifactFromHex(const std::string &hex)
{
    std::vector<int> codewords;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        codewords.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
    std::string text;
    size_t at = 0;
    bool unlatched = false;
    while (!unlatched && at + 3 <= codewords.size()) {
        const int group = codewords[at] << 16 | codewords[at + 1] << 8 | codewords[at + 2];
        for (int q = 0; q < 4; ++q) {
            const int value = (group >> (18 - 6 * q)) & 63;
            if (value == 31) {
                at += (6 * (q + 1) + 7) / 8;
                unlatched = true;
                break;
            }
            text.push_back(static_cast<char>(value < 32 ? value + 64 : value));
        }
        if (!unlatched)
            at += 3;
    }
    for (; at < codewords.size() && codewords[at] != 129; ++at) {
        const int c = codewords[at];
        if (c <= 128)
            text.push_back(static_cast<char>(c - 1));
        else if (c <= 229)
            text += std::to_string((c - 130) / 10) + std::to_string((c - 130) % 10);
    }
    return text;
}

std::string decode(const Codewords &data, int modules, int filler = 129)
{
    const int index = quorvex::findSymbolSize(modules);
    TestCandidate t(index);
    t.setStream(dataOf(data, index, filler));
    quorvex::decodeDataCodewords(t.c);
    return t.message();
}

}  // namespace

TEST(DataDecoding, CodewordSequences)
{
    // Data codewords beyond those listed are pads (129).
    static const struct item {
        int modules;
        Codewords data;
        std::string expected;
    } data[] = {
        /* 0 */ {10, {129, 66, 67}, ""},
        /* 1 */ {10, {130}, "00"},
        /* 2 */ {10, {229}, "99"},
        /* 3 */ {10, {66}, "A"},
        /* 4 */ {10, {142, 1, 128}, std::string("12\0\x7F", 4)},
        /* 5 */ {10, {66, 0}, "A\xFF"},
        // Upper Shift, also repeated, and its return to ASCII.
        /* 6 */ {10, {235, 66}, "\xC1"},
        /* 7 */ {10, {235, 235, 66}, "\xC1"},
        /* 8 */ {12, {235, 66, 66}, "\xC1" "A"},
        /* 9 */ {12, {66, 235, 66, 235, 67}, "A\xC1\xC2"},
        // Codewords without output in ASCII: ECI, Function 1, the macros,
        // Structured Append, Reader Programming, unused values.
        /* 10 */ {16, {66, 241, 232, 236, 237, 243, 250, 233, 234, 242, 255, 67}, "AB"},
        // X12 and EDIFACT latches after the first codeword switch modes as encoders expect.
        /* 10a */ {12, Codewords{66, 238} + triple(14, 15, 16) + Codewords{254}, "AABC"},
        /* 10b */ {12, {66, 240, 0x41, 0xC8, 0x00}, "A41C800"},
        // C40: all three values of the pair that ends the data are decoded.
        /* 11 */ {10, Codewords{230} + triple(14, 15, 5), "AB1"},
        /* 12 */ {12, Codewords{230} + triple(14, 15, 5) + Codewords{254, 66}, "AB1A"},
        /* 13 */ {12, Codewords{66, 230} + triple(3, 13, 39) + Codewords{254}, "A 9Z"},
        // Text reverses the cases of the basic set and Shift 3.
        /* 14 */ {10, Codewords{239} + triple(14, 15, 5), "ab1"},
        /* 15 */ {10, Codewords{230} + triple(2, 1, 14), "aA"},
        /* 16 */ {10, Codewords{239} + triple(2, 1, 14), "Aa"},
        /* 17 */ {12, Codewords{230} + triple(2, 26, 2) + triple(27, 2, 31), "z{\x7F"},
        /* 18 */ {12, Codewords{239} + triple(2, 26, 2) + triple(27, 2, 31), "Z{\x7F"},
        // Shift 3 value 0 is a space.
        /* 19 */ {10, Codewords{230} + triple(2, 0, 3), "  "},
        // Shift 2: punctuation, nothing for 27–39; a shift may end one pair and act in the next.
        /* 20 */ {16, Codewords{230} + triple(1, 0, 1) + triple(14, 1, 15) + triple(1, 22, 1) + triple(26, 3, 3) + Codewords{254}, "!/:[_  "},
        /* 21 */ {12, Codewords{230} + triple(1, 21, 1) + triple(27, 1, 30), "@"},
        // Shift 1: the value itself as a byte.
        /* 22 */ {12, Codewords{230} + triple(0, 9, 0) + triple(13, 0, 0), std::string("\t\r\0", 3)},
        // The shift state starts afresh after an unlatch and a new latch.
        /* 23 */ {14, Codewords{230} + triple(3, 3, 0) + Codewords{254, 230} + triple(14, 14, 14), "  AAA"},
        // A lone codeword left at the end of the data is ASCII.
        /* 24 */ {12, Codewords{66, 230} + triple(14, 14, 14) + Codewords{67}, "AAAAB"},
        // A first value above 39 (pair 255, 255) is nothing.
        /* 25 */ {10, {230, 255, 255}, "YA"},
        // X12.
        /* 26 */ {12, Codewords{238} + triple(0, 1, 2) + triple(3, 13, 39), "\r*> 9Z"},
        /* 27 */ {12, Codewords{238} + triple(4, 14, 25) + Codewords{254, 130}, "0AL00"},
        // EDIFACT: hexadecimal digits of every remaining data codeword, pads included.
        /* 28 */ {10, {240, 0x41, 0xC8}, "41C8"},
        /* 29 */ {12, {240, 0x00, 0xFF, 254}, "00FFFE81"},
        // Base256: length 0 runs to the end of the data, unrandomising the pads too.
        /* 30 */ {12, {231, 44, 2, 129, 129}, "A*\x95"},
        /* 31 */ {14, Codewords{66, 231} + base256Field("xy", 3, 2) + Codewords{67}, "AxyB"},
        /* 32 */ {14, Codewords{231} + base256Field("\x80\xFF", 2, 2) + Codewords{129, 66}, "\x80\xFF"},
        /* 33 */ {64, Codewords{231} + base256Field(bytes(250), 2, 250) + Codewords{66}, bytes(250) + "A"},
        /* 34 */ {64, Codewords{231} + base256Field(bytes(276), 2, 276) + Codewords{142}, bytes(276) + "12"},
        // A field cut off by the end of the data ends decoding.
        /* 35 */ {64, Codewords{231} + base256Field(bytes(277), 2, 300), bytes(277)},
        /* 36 */ {10, Codewords{66, 231, b256(251, 3)}, "A"},
    };
    for (size_t row = 0; row < std::size(data); ++row)
        EXPECT_EQ(decode(data[row].data, data[row].modules), data[row].expected) << "row " << row;
}

TEST(DataDecoding, MessageStopsAtTheBufferCapacity)
{
    const int index = quorvex::findSymbolSize(10);
    TestCandidate t(index);
    t.setStream(dataOf({240, 0x41, 0xC8}, index));
    t.c.messageCapacity = 3;
    quorvex::decodeDataCodewords(t.c);
    EXPECT_EQ(t.message(), "41C");
}

// Whatever the codewords, no scheme yields more than two bytes per data codeword.
TEST(DataDecoding, RandomCodewordsStayWithinTwoBytesPerCodeword)
{
    std::mt19937 random(99);
    for (int index = 0; index < quorvex::kSymbolSizeCount; ++index)
        for (int trial = 0; trial < 200; ++trial) {
            TestCandidate t(index);
            for (int i = 0; i < t.c.totalCodewords; ++i)
                t.c.codewords[i] = static_cast<uint8_t>(random());
            // Start in every scheme now and then.
            static const int kFirst[] = {230, 231, 235, 238, 239, 240};
            if (trial % 2)
                t.c.codewords[0] = static_cast<uint8_t>(kFirst[trial / 2 % 6]);
            quorvex::decodeDataCodewords(t.c);
            ASSERT_LE(t.c.messageLength, 2 * kSymbolSizes[index].dataCodewords)
                << "size row " << index << ", trial " << trial;
        }
}

TEST(DataDecoding, ZintEncodationsReadBack)
{
    // text, the latch zint has to use somewhere in the data
    static const struct item {
        std::string text;
        int latch;
    } data[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 230},           // C40
        {"QUORVEX SAMPLE 0042 RACK B", 230},                      // C40 with spaces
        {"ABCDEFGH.IJKLMNOP.QRSTUVWXYZ", 230},                    // C40 Shift 2
        {"the quick brown fox jumps over the lazy dog", 239},     // Text
        {"cryobox position twelve a1 to h12", 239},               // Text with digits
        {"ABC>DEF*GHI>JKL*MNO>PQR*STU>VWX*YZ0>123", 238},         // X12
        {">*>*>*>*>*>*>*>*>*", 238},                              // X12, unlatched before the pads
        {"ABC.DEF-GHI/JKL:MNO(PQR)STU", 240},                     // EDIFACT, read as hexadecimal
        {"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^", 240},                // EDIFACT, unlatched
        {std::string("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\xF0\xF1\xFE\xFF", 17), 231},  // Base256
        {std::string("\x00\x01\x02\xC3\xA9\xE2\x82\xAC\x00\xFF\x7F\x80\x90\xA0\xB0\xC0\xD0\xE0", 18), 231},
        {"caf\xE9", 235},                                         // Upper Shift
    };
    for (size_t row = 0; row < std::size(data); ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const auto symbol = testing_support::encodeDataMatrix(data[row].text);
        ASSERT_GT(symbol.size, 0);
        const int index = quorvex::findSymbolSize(symbol.size);
        ASSERT_GE(index, 0);
        TestCandidate t(index);
        t.setMatrix(mappingMatrixOf(symbol));
        quorvex::placeCodewords(t.c);
        ASSERT_EQ(quorvex::correctCodewords(t.c), 1);
        const auto stream = t.stream();
        const auto dataEnd = stream.begin() + kSymbolSizes[index].dataCodewords;
        EXPECT_NE(std::find(stream.begin(), dataEnd, data[row].latch), dataEnd)
            << "zint chose another encodation";
        quorvex::decodeDataCodewords(t.c);
        if (data[row].latch == 240) {
            EXPECT_EQ(edifactFromHex(t.message()), data[row].text);
        } else {
            EXPECT_EQ(t.message(), data[row].text);
        }
    }
}
