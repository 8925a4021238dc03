// Whole symbols, rendered from an independent encoder, read end to end
// through the exports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <cmath>
#include <cstdlib>
#include <random>
#include <set>

#include "codeword_placement.h"
#include "codeword_streams.h"
#include "decode_driver.h"
#include "quorvex.h"
#include "symbol_renderer.h"
#include "test_files.h"

using namespace testing_support;

namespace {

// Nine sizes from 10 to 26; textFor pairs each one by position with its digit capacity.
const int kSmallSizes[] = {10, 12, 14, 16, 18, 20, 22, 24, 26};

// A text that fills most of a symbol of the given size in ASCII digits.
std::string textFor(int size, int variant)
{
    // Twice each size's data codewords, since ASCII packs two digits into one codeword: 10 × 10
    // holds 3 data codewords, so 6 digits.
    static const int kDigitCapacity[] = {6, 10, 16, 24, 36, 44, 60, 72, 88};
    int index = 0;
    // size must be one of kSmallSizes, or this search runs past the array.
    while (kSmallSizes[index] != size)
        ++index;
    std::string text;
    // The text is two digits short of capacity, in a digit pattern set by size and variant; size
    // 12 with variant 0 gives 8 digits starting 2, 9, 6, 3.
    for (int i = 0; i < kDigitCapacity[index] - 2; ++i)
        text += static_cast<char>('0' + (i * 7 + variant * 3 + size) % 10);
    return text;
}

struct Outcome {
    int returned;
    std::string text;
};

// Reads the picture as a 24-bit BMP through QuorvexImage2. A positive return is the text length;
// any other return leaves the text empty.
Outcome decodeMemory(const GreyPicture &picture)
{
    const std::vector<uint8_t> bmp = bmp24Of(picture);
    std::vector<char> buffer(4096, '#');
    const int returned = QuorvexImage2(bmp.data(), static_cast<int>(bmp.size()),
                                       static_cast<int>(buffer.size()), buffer.data());
    return {returned, returned > 0 ? std::string(buffer.data(), static_cast<size_t>(returned)) : std::string()};
}

}  // namespace

// Every small size at every 15° and both polarities, at 4 to 8 pixels per module.
TEST(SymbolReading, CleanSmallSymbolsAtEveryRotation)
{
    // Misses are collected rather than asserted, so one run reports every failing case: 9 sizes ×
    // 5 module sizes × 24 angles × 2 polarities gives 2160 renders.
    int total = 0, read = 0;
    std::string failures;
    for (int size : kSmallSizes) {
        const std::string text = textFor(size, 0);
        const ModuleMatrix matrix = encodeDataMatrix(text, size);
        ASSERT_EQ(matrix.size, size);
        for (int pixels = 4; pixels <= 8; ++pixels)
            for (int angle = 0; angle < 360; angle += 15)
                for (bool reversed : {false, true}) {
                    RenderOptions options;
                    options.moduleSize = pixels;
                    options.angleDegrees = angle;
                    options.lightOnDark = reversed;
                    const Outcome outcome = decodeMemory(renderSymbol(matrix, options));
                    ++total;
                    if (outcome.returned > 0) {
                        // A wrong text stops the test at once, while a miss is only recorded.
                        ASSERT_EQ(outcome.text, text) << size << "x" << size << " " << pixels << "px " << angle
                                                      << "° reversed " << reversed;
                        ++read;
                    } else {
                        // Each miss appends an entry such as " 12/5px/45r", where the r marks
                        // light on dark.
                        failures.append(" ").append(std::to_string(size)).append("/");
                        failures.append(std::to_string(pixels)).append("px/").append(std::to_string(angle));
                        failures.append(reversed ? "r" : "");
                    }
                }
    }
    EXPECT_EQ(read, total) << "not read:" << failures;
}

namespace {

// Frees the message when it leaves scope, including when an ASSERT returns early. The result is
// value-initialised, so the pointer is null if no decode set it.
struct ScopedResult {
    DecodeResult result{};
    ~ScopedResult() { std::free(result.message); }
};

// A picture twice the symbol's size with the symbol in its lower right quarter
// and a distracting pattern elsewhere.
GreyPicture embedded(const GreyPicture &symbol, int &left, int &top)
{
    GreyPicture big;
    big.width = symbol.width * 2;
    big.height = symbol.height * 2;
    // The background is 200. Vertical stripes then cover the upper left quarter: bands 5 px wide,
    // every third one dark at 40, so columns 0 to 4 and 15 to 19 are dark.
    big.pixels.assign(static_cast<size_t>(big.width) * big.height, 200);
    for (int y = 0; y < symbol.height; ++y)
        for (int x = 0; x < symbol.width; ++x)
            big.pixels[static_cast<size_t>(y) * big.width + x] = ((x / 5) % 3 == 0) ? 40 : 200;
    // left and top report the symbol's offset so the caller can build the crop around it.
    left = symbol.width;
    top = symbol.height;
    for (int y = 0; y < symbol.height; ++y)
        for (int x = 0; x < symbol.width; ++x)
            big.pixels[static_cast<size_t>(y + top) * big.width + x + left] = symbol.at(x, y);
    return big;
}

std::string bufferText(const std::vector<char> &buffer, int returned)
{
    return returned > 0 ? std::string(buffer.data(), static_cast<size_t>(returned)) : std::string();
}

}  // namespace

// The same symbols through every entry point and every file format.
TEST(SymbolReading, EveryEntryPointAndFileFormat)
{
    ScratchDirectory scratch;
    for (int size : kSmallSizes)
        for (int angle : {0, 35, 250})
            for (bool reversed : {false, true}) {
                // The angle doubles as the text variant, so each angle carries different digits.
                const std::string text = textFor(size, angle);
                RenderOptions options;
                options.moduleSize = 5;
                options.angleDegrees = angle;
                options.lightOnDark = reversed;
                const GreyPicture picture = renderSymbol(encodeDataMatrix(text, size), options);
                const std::string where = std::to_string(size) + " at " + std::to_string(angle) +
                                          (reversed ? "° reversed" : "°");
                // expectRead checks three things: the count equals the text length, the text
                // matches, and the byte right after it is a NUL.
                std::vector<char> buffer(512);
                auto expectRead = [&](const char *route, int returned) {
                    EXPECT_EQ(returned, static_cast<int>(text.size())) << route << " " << where;
                    EXPECT_EQ(bufferText(buffer, returned), text) << route << " " << where;
                    EXPECT_EQ(buffer[text.size()], '\0') << route << " " << where;
                };
                ASSERT_TRUE(writeBmp24File("symbol.bmp", picture));
                // An upper-case ending is expected to read just as the lower-case ones do.
                ASSERT_TRUE(writePngFile("symbol.PNG", picture));
                ASSERT_TRUE(writeJpegFile("symbol.jpg", picture));
                for (const char *path : {"symbol.bmp", "symbol.PNG", "symbol.jpg"})
                    expectRead(path, QuorvexImage1(path, 512, buffer.data()));

                const std::vector<uint8_t> bmp = bmp24Of(picture);
                const int length = static_cast<int>(bmp.size());
                expectRead("QuorvexImage2", QuorvexImage2(bmp.data(), length, 512, buffer.data()));
                // CropRect corners are inclusive, so the whole picture ends at width − 1, height −
                // 1.
                const CropRect whole{0, 0, picture.width - 1, picture.height - 1};
                // QuorvexImage4 takes the 54-byte BMP header and the pixel data as separate
                // buffers; here both are slices of one BMP.
                expectRead("QuorvexImage4", QuorvexImage4(bmp.data(), 54, bmp.data() + 54, length - 54, 512,
                                                          buffer.data(), &whole));

                int left = 0, top = 0;
                const std::vector<uint8_t> big = bmp24Of(embedded(picture, left, top));
                // Crops to the lower right quarter only, leaving the striped quarter outside.
                const CropRect crop{left, top, left + picture.width - 1, top + picture.height - 1};
                expectRead("QuorvexImage3", QuorvexImage3(big.data(), static_cast<int>(big.size()), 512,
                                                          buffer.data(), &crop));
            }
}

namespace {

// Where the symbol's corners land in working-image coordinates (pixel
// centres at integers, y up) for a picture rendered by renderSymbol.
struct Corner {
    double x, y;
};
// u and v are pixel offsets from the rendered symbol's top left, with v running down. They are
// rotated about the symbol centre and placed about the centre of a square picture of side extent.
// They are then moved to pixel centres and flipped to y up. At angle 0, a 10 × 10 symbol of 6 px
// modules puts (0, 0) at (extent/2 − 30.5, extent/2 + 29.5).
Corner expectedCorner(const ModuleMatrix &matrix, const RenderOptions &options, int extent, double u, double v)
{
    const double half = matrix.size * options.moduleSize / 2.0;
    const double a = options.angleDegrees * M_PI / 180.0;
    const double du = u - half, dv = v - half;
    const double screenX = extent / 2.0 + std::cos(a) * du + std::sin(a) * dv;
    const double screenY = extent / 2.0 - std::sin(a) * du + std::cos(a) * dv;
    return {screenX - 0.5, extent - 0.5 - screenY};
}

}  // namespace

TEST(SymbolReading, ResultRecordFields)
{
    static const struct {
        const char *text;
    } data[] = {
        {"4015550123"},                       // digit pairs: ASCII
        {"ABCDEFGHIJKLMNOPQRSTUVWX"},         // C40
        {"abcdefghijklmnopqrstuvwx"},         // Text
        {"\xC1"},                             // Upper Shift
        {"\xE9\xE8\xE7\xE6\xE5\xE4\xE3\xE2"}, // Base 256
        {"ABC>DEF*GHI>JKL*MNO>PQR*STU>VWX*YZ0>123"},  // X12 from the start
        {"*>*>*>*>*>*>*>*>*>*>"},             // ASCII, then an X12 latch
    };
    std::set<int> encodations;
    for (size_t row = 0; row < sizeof data / sizeof data[0]; ++row) {
        const std::string text = data[row].text;
        const ModuleMatrix matrix = encodeDataMatrix(text);
        ASSERT_GT(matrix.size, 0) << "row " << row;
        // The stream's first codeword chooses the expected encodation: one of the listed latch or
        // shift values passes through unchanged, and any other start expects 224.
        const int first = codeword_streams::streamOf(matrix)[0];
        const int expectedEncodation = (first == 230 || first == 231 || first == 235 || first == 238 ||
                                        first == 239 || first == 240) ? first : 224;
        encodations.insert(expectedEncodation);
        for (double angle : {0.0, 90.0, 200.0}) {
            RenderOptions options;
            options.moduleSize = 6;
            options.angleDegrees = angle;
            const GreyPicture picture = renderSymbol(matrix, options);
            const std::vector<uint8_t> bmp = bmp24Of(picture);
            ScopedResult scoped;
            DecodeResult &r = scoped.result;
            // Only the first pass runs, so every field checked below comes from it alone.
            ASSERT_EQ(quorvex::decodeMemoryImage(bmp.data(), static_cast<int64_t>(bmp.size()), nullptr, r, quorvex::Looks::kFirstOnly), 1)
                << "row " << row << " angle " << angle;
            EXPECT_EQ(std::string(reinterpret_cast<char *>(r.message), static_cast<size_t>(r.length)), text)
                << "row " << row;
            EXPECT_EQ(r.status, 0) << "row " << row;
            EXPECT_EQ(r.reserved, 0) << "row " << row;
            EXPECT_EQ(r.symbolSize, matrix.size) << "row " << row;
            // A clean render needs no correction.
            EXPECT_EQ(r.correctedErrors, 0) << "row " << row;
            EXPECT_EQ(r.encodation, expectedEncodation) << "row " << row;
            // Finder corner, then the images of (0, 100), (100, 0) and (100, 100).
            const double side = matrix.size * options.moduleSize;
            const Corner corners[4] = {expectedCorner(matrix, options, picture.width, 0, side),
                                       expectedCorner(matrix, options, picture.width, 0, 0),
                                       expectedCorner(matrix, options, picture.width, side, side),
                                       expectedCorner(matrix, options, picture.width, side, 0)};
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(r.cornerX[k], corners[k].x, 2.0) << "row " << row << " angle " << angle << " corner " << k;
                EXPECT_NEAR(r.cornerY[k], corners[k].y, 2.0) << "row " << row << " angle " << angle << " corner " << k;
            }
        }
    }
    // Seven rows give six values, because the digit row and the row that starts in ASCII both
    // expect 224.
    EXPECT_EQ(encodations, (std::set<int>{224, 230, 231, 235, 238, 239}));
}

// Damaged modules up to the correction capacity decode with the exact
// corrected count; beyond it nothing wrong is ever returned.
TEST(SymbolReading, DamagedModulesUpToTheCorrectionCapacity)
{
    // The seed is fixed and shared across sizes, so each size's damage also depends on the draws
    // made for the sizes before it.
    std::mt19937 random(7);
    for (int size : {12, 14, 18, 24}) {
        const int index = quorvex::findSymbolSize(size);
        // Half the check codewords, rounded down: 12 × 12 has 7, so 3 codewords can be corrected.
        const int capacity = quorvex::kSymbolSizes[index].checkCodewords / 2;
        const std::string text = textFor(size, 1);
        const ModuleMatrix clean = encodeDataMatrix(text, size);
        // Runs three counts past capacity to see what the decoder returns beyond it.
        for (int wrong = 1; wrong <= capacity + 3; ++wrong) {
            const ModuleMatrix damaged = codeword_streams::withWrongCodewords(clean, wrong, random);
            RenderOptions options;
            options.moduleSize = 6;
            // Each count is drawn at its own angle, 20° per wrong codeword.
            options.angleDegrees = 20.0 * wrong;
            const std::vector<uint8_t> bmp = bmp24Of(renderSymbol(damaged, options));
            ScopedResult scoped;
            const int decoded = quorvex::decodeMemoryImage(bmp.data(), static_cast<int64_t>(bmp.size()), nullptr,
                                                           scoped.result, quorvex::Looks::kFirstOnly);
            const std::string where = std::to_string(size) + "x" + std::to_string(size) + " with " +
                                      std::to_string(wrong) + " wrong codewords";
            if (wrong <= capacity) {
                ASSERT_EQ(decoded, 1) << where;
                EXPECT_EQ(scoped.result.correctedErrors, wrong) << where;
            }
            // Past capacity a read is allowed only with the right text; a refusal must carry
            // status 2.
            if (decoded) {
                EXPECT_EQ(std::string(reinterpret_cast<char *>(scoped.result.message),
                                      static_cast<size_t>(scoped.result.length)),
                          text)
                    << where;
            } else {
                EXPECT_EQ(scoped.result.status, 2) << where;
            }
        }
    }
}

// The returned count is the text length capped at the buffer size, while the stored text keeps at
// most size − 1 characters plus a NUL. Size 10 returns 10 but keeps 9 digits; size 1 returns 1 and
// keeps an empty string.
TEST(SymbolReading, BufferContractWithRealSymbols)
{
    ScratchDirectory scratch;
    const std::string text = "4015550123";
    RenderOptions options;
    // The module size stays at the renderer's default, and encodeDataMatrix picks the symbol size.
    options.angleDegrees = 10;
    const GreyPicture picture = renderSymbol(encodeDataMatrix(text), options);
    ASSERT_TRUE(writeBmp24File("tube.bmp", picture));
    const std::vector<uint8_t> bmp = bmp24Of(picture);
    static const struct {
        int size, returned;
        const char *kept;
    } data[] = {
        {64, 10, "4015550123"}, {11, 10, "4015550123"}, {10, 10, "401555012"}, {2, 2, "4"}, {1, 1, ""},
    };
    for (size_t row = 0; row < sizeof data / sizeof data[0]; ++row) {
        // Route 0 reads the file; route 1 reads the same BMP from memory.
        for (int route = 0; route < 2; ++route) {
            std::vector<char> buffer(80, '#');
            const int returned = route == 0 ? QuorvexImage1("tube.bmp", data[row].size, buffer.data())
                                            : QuorvexImage2(bmp.data(), static_cast<int>(bmp.size()),
                                                            data[row].size, buffer.data());
            EXPECT_EQ(returned, data[row].returned) << "row " << row << " route " << route;
            EXPECT_STREQ(buffer.data(), data[row].kept) << "row " << row << " route " << route;
            // The '#' left at index size shows that nothing is written past the buffer.
            EXPECT_EQ(buffer[static_cast<size_t>(data[row].size)], '#') << "row " << row << " route " << route;
        }
    }
}


// Files the first attempt cannot read are decoded from their half-size copy.
TEST(SymbolReading, HalfSizeRetryReadsWhatTheFirstAttemptCannot)
{
    ScratchDirectory scratch;
    const std::string text = "4015550789";
    RenderOptions options;
    options.moduleSize = 8;
    options.angleDegrees = 30;
    const GreyPicture picture = renderSymbol(encodeDataMatrix(text, 14), options);
    // Neither file can be read by the first attempt, yet both are expected to give the full text.
    writeFile("tube.dat", bmp24Of(picture));          // not a recognised ending
    ASSERT_TRUE(writeJpegFile("tube.jpg", picture, 92, true));  // greyscale: refused by the file route
    for (const char *path : {"tube.dat", "tube.jpg"}) {
        std::vector<char> buffer(64, '#');
        EXPECT_EQ(QuorvexImage1(path, 64, buffer.data()), static_cast<int>(text.size())) << path;
        EXPECT_EQ(bufferText(buffer, static_cast<int>(text.size())), text) << path;
        // No file of this name may be left in the directory after the call.
        EXPECT_FALSE(std::filesystem::exists("temp980230458232345234502380823452345.bmp")) << path;
    }
}

// Up to four wrong modules on the finder and timing ring still verify the size.
TEST(SymbolReading, RingDamageUpToFourModules)
{
    const std::string text = textFor(18, 2);
    const ModuleMatrix clean = encodeDataMatrix(text, 18);
    // Light modules of the top timing row turned dark, near the finder so that
    // the far-edge walk still meets the row's end.
    static const struct {
        int damaged;
        bool reads;
    } data[] = {{0, true}, {2, true}, {4, true}, {5, false}, {6, false}};
    for (size_t row = 0; row < sizeof data / sizeof data[0]; ++row) {
        ModuleMatrix damaged = clean;
        for (int k = 0; k < data[row].damaged; ++k)
            damaged.dark[static_cast<size_t>(3 + 2 * k)] = 1;
        // Four damaged modules must still read at both angles; five and six must not.
        for (double angle : {0.0, 40.0}) {
            RenderOptions options;
            options.moduleSize = 6;
            options.angleDegrees = angle;
            const Outcome outcome = decodeMemory(renderSymbol(damaged, options));
            EXPECT_EQ(outcome.returned > 0, data[row].reads) << "row " << row << " angle " << angle;
            if (outcome.returned > 0) {
                EXPECT_EQ(outcome.text, text) << "row " << row;
            }
        }
    }
}
