// The decode driver's bookkeeping and the whole-call routes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decode_context_fixture.h"
#include "decode_driver.h"
#include "image_readers.h"
#include "test_files.h"

using namespace quorvex;
using testing_support::greyBmp24;
using decode_context_fixture::Context;
using decode_context_fixture::newContext;

namespace {


// Checks the decode driver's bookkeeping and its whole-call routes against made-up pictures. The
// rescue lists drop near-duplicate candidates and stop at fixed capacities, and memory decoding
// reports status 1 for an image it cannot read and status 2 when it reads the image but finds
// nothing. It also checks that two byte pieces are joined before reading and that the message is
// cut to the caller's buffer. Most tests build a Context from the fixture or a grey BMP in memory,
// call one driver entry point and inspect the counters and status it leaves. candidateAt places a
// 30-pixel square candidate whose finder band is 3 to 40, so entries differ only by position.
SymbolCandidate candidateAt(float x, float y)
{
    SymbolCandidate c{};
    c.origin = {x, y};
    c.secondAxisEnd = {x, y + 30};
    c.firstAxisEnd = {x + 30, y};
    c.finder.minimum = 3;
    c.finder.maximum = 40;
    return c;
}

// A checkerboard of 8-pixel squares in greys 40 and 200 has many edges but no symbol, so decoding
// reads the image and finds nothing (status 2).
std::vector<uint8_t> blankBmp(int w = 64, int h = 48)
{
    return greyBmp24(w, h, [](int x, int y) { return static_cast<uint8_t>(((x / 8 + y / 8) & 1) ? 200 : 40); });
}

}  // namespace

TEST(RescueLists, CapacityAndFivePixelDuplicates)
{
    Context context = newContext();
    // A candidate is dropped only when both coordinates lie less than 5 px from a kept one:
    // 14.9,14.9 is dropped against 10,10, but 15,10 is exactly 5 px away in x and stays.
    static const struct {
        float x, y;
        bool region, contrast;  // kept in each list
    } data[] = {
        {10, 10, true, true},   {14.9f, 14.9f, false, false},  // within 5 px in both
        {15, 10, true, true},                                   // exactly 5 px apart: kept
        {10, 40, true, true},   {40, 40, true, true},   {70, 40, true, true},
        {70, 70, true, false},  // the contrast list is full at five
        {100, 10, true, false}, {100, 40, true, false}, {100, 70, true, false},
        {130, 10, true, false}, {130, 40, false, false},  // the region list is full at ten
    };
    // Each row adds the same candidate to both lists and the expected counts add that row's flags,
    // so a dropped or overflowing row must leave the count unchanged.
    int regions = 0, contrasts = 0;
    for (size_t row = 0; row < sizeof data / sizeof data[0]; ++row) {
        SymbolCandidate c = candidateAt(data[row].x, data[row].y);
        addRegion(*context, c);
        addContrast(*context, c);
        regions += data[row].region;
        contrasts += data[row].contrast;
        EXPECT_EQ(context->regionCount, regions) << "row " << row;
        EXPECT_EQ(context->contrastCount, contrasts) << "row " << row;
    }
    // The contrast list keeps each place and its finder's grey band.
    for (int i = 0; i < context->contrastCount; ++i) {
        EXPECT_EQ(context->contrastList[i].finder.minimum, 3.0f) << "entry " << i;
        EXPECT_EQ(context->contrastList[i].finder.maximum, 40.0f) << "entry " << i;
    }
    // The second row was dropped, so contrast entry 2 is the fourth row: the entries run 10,10;
    // 15,10; 10,40.
    EXPECT_EQ(context->contrastList[2].origin.x, 10.0f);
    EXPECT_EQ(context->contrastList[2].origin.y, 40.0f);
    // Region entry 1 is 15,10 and keeps its whole geometry, with axis ends at y + 30 = 40 and x +
    // 30 = 45 as candidateAt set them.
    EXPECT_EQ(context->regions[1].origin.x, 15.0f);
    EXPECT_EQ(context->regions[1].secondAxisEnd.y, 40.0f);
    EXPECT_EQ(context->regions[1].firstAxisEnd.x, 45.0f);
}

TEST(DecodeMemory, NothingFoundReportsNoSymbolAndZeroCorners)
{
    const std::vector<uint8_t> bmp = blankBmp();
    DecodeResult result{};
    // Filling the result with 0x5A shows that the call writes every checked field, corners
    // included, rather than leaving old bytes. message is set to null first and must still be null
    // afterwards.
    std::memset(&result, 0x5A, sizeof result);
    result.message = nullptr;
    // A return of 0 means no message, and status then tells the two failure cases apart.
    EXPECT_EQ(decodeMemoryImage(bmp.data(), static_cast<int64_t>(bmp.size()), nullptr, result, Looks::kFirstAndSecond), 0);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.length, 0);
    EXPECT_EQ(result.reserved, 0);
    EXPECT_EQ(result.message, nullptr);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(result.cornerX[k], 0);
        EXPECT_EQ(result.cornerY[k], 0);
    }
}

TEST(DecodeMemory, UnreadableImagesReportStatusOne)
{
    const std::vector<uint8_t> bmp = blankBmp();
    const int64_t full = static_cast<int64_t>(bmp.size());
    static const struct {
        const char *name;
        bool fromEnd;  // n bytes cut from the end, else n bytes kept
        int64_t n;
        bool corruptMagic;
    } data[] = {
        {"empty", false, 0, false},
        {"shorter than a file header", false, 13, false},
        {"information header cut", false, 40, false},
        {"pixels one byte short", true, 1, false},
        {"no BM", true, 0, true},
    };
    // Each row keeps n bytes or cuts n from the end: 13 bytes is shorter than the 14-byte BMP file
    // header, 40 cuts the information header, and corruptMagic breaks the leading "BM".
    for (size_t row = 0; row < sizeof data / sizeof data[0]; ++row) {
        std::vector<uint8_t> bytes = bmp;
        if (data[row].corruptMagic)
            bytes[1] = 'X';
        const int64_t length = data[row].fromEnd ? full - data[row].n : data[row].n;
        DecodeResult result{};
        EXPECT_EQ(decodeMemoryImage(bytes.data(), length, nullptr, result, Looks::kFirstAndSecond), 0) << data[row].name;
        EXPECT_EQ(result.status, 1) << data[row].name;
        EXPECT_EQ(result.length, 0) << data[row].name;
    }
    DecodeResult result{};
    // A null buffer with a nonzero length is also an unreadable image.
    EXPECT_EQ(decodeMemoryImage(nullptr, 100, nullptr, result, Looks::kFirstAndSecond), 0);
    EXPECT_EQ(result.status, 1);
}

TEST(DecodeMemory, PiecesAreJoinedBeforeReading)
{
    const std::vector<uint8_t> bmp = blankBmp();
    const CropRect whole{0, 0, 63, 47};
    // Cuts at 0, inside the file header, at 14, at 54, inside the pixels and at the very end all
    // give status 2 like the undivided picture, so the pieces are read as one joined buffer.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{14}, size_t{54}, size_t{100}, bmp.size()}) {
        DecodeResult result{};
        decodeMemoryImagePieces(bmp.data(), static_cast<int64_t>(cut), bmp.data() + cut,
                                static_cast<int64_t>(bmp.size() - cut), &whole, result, Looks::kFirstAndSecond);
        EXPECT_EQ(result.status, 2) << "cut at " << cut;
    }
    DecodeResult firstPieceOnly{};
    // 54 bytes alone hold headers but no pixels, so the joined image is unreadable.
    decodeMemoryImagePieces(bmp.data(), 54, bmp.data(), 0, &whole, firstPieceOnly, Looks::kFirstAndSecond);
    EXPECT_EQ(firstPieceOnly.status, 1);
    DecodeResult overflow{};
    // A first piece declared as INT32_MAX bytes plus 10 more gives a joined length past the int32
    // range, and the call reports status 1 without reading.
    decodeMemoryImagePieces(bmp.data(), INT32_MAX, bmp.data(), 10, &whole, overflow, Looks::kFirstAndSecond);
    EXPECT_EQ(overflow.status, 1);
}

TEST(MessageBuffer, CutToTheCallersSize)
{
    const uint8_t message[] = {'A', 'B', 0, 'D', 'E'};
    static const struct {
        int length, size, returned;
        const char *kept;  // bytes before the terminator
        int keptLength;
    } data[] = {
        {5, 6, 5, "AB\0DE", 5},  // exact fit: size - 1 bytes
        {5, 5, 5, "AB\0D", 4},   // one byte short: cut, return value = size
        {5, 2, 2, "A", 1},
        {5, 1, 1, "", 0},        // only the terminator
        {5, 100, 5, "AB\0DE", 5},
        {0, 10, 0, nullptr, 0},  // nothing decoded: buffer untouched
    };
    for (size_t row = 0; row < sizeof data / sizeof data[0]; ++row) {
        char buffer[128];
        // The '#' fill shows how far the copy writes: the byte after the terminator must still be
        // '#'.
        std::memset(buffer, '#', sizeof buffer);
        const auto &d = data[row];
        // The return is min(length, size) and the bytes copied are min(length, size - 1), embedded
        // zeros included. For example, length 5 with size 5 returns 5 but keeps "AB\0D" before the
        // terminator.
        EXPECT_EQ(copyMessageOut(message, d.length, d.size, buffer), d.returned) << "row " << row;
        if (d.kept) {
            EXPECT_EQ(std::memcmp(buffer, d.kept, static_cast<size_t>(d.keptLength)), 0) << "row " << row;
            EXPECT_EQ(buffer[d.keptLength], '\0') << "row " << row;
            EXPECT_EQ(buffer[d.keptLength + 1], '#') << "row " << row;
        } else {
            EXPECT_EQ(buffer[0], '#') << "row " << row;
        }
    }
}

TEST(Search, FlatPictureGivesNoCandidate)
{
    const std::vector<uint8_t> bmp = greyBmp24(40, 40, [](int, int) { return 128; });
    Context context = newContext();
    ASSERT_EQ(readBmpMemory(context->image, bmp.data(), static_cast<int64_t>(bmp.size())), 1);
    // message starts non-null, so the test can see decodeFile set it to null when no candidate is
    // found.
    uint8_t *message = reinterpret_cast<uint8_t *>(&context);
    EXPECT_EQ(decodeFile(*context, &message), 0);
    EXPECT_EQ(message, nullptr);
    EXPECT_EQ(context->image.searchFactor, 2);
    EXPECT_EQ(context->candidateCount, 0);
    EXPECT_EQ(context->status, CallStatus::kNoSymbol);
}

// Pictures made to multiply the finder work (every edge of every scan line
// traced across the picture, timing walks along legs as long as the picture)
// spend no more than the bound for their size; a real symbol stays far inside
// it and still reads. Without the bound the 512-pixel checkerboard alone took
// 2.4 million tracing steps, twice its bound.
TEST(DecodeMemory, WorkStaysWithinTheBoundOfThePictureSize)
{
    using testing_support::GreyPicture;
    // Builds a square picture row by row from a grey function of x and y.
    auto pattern = [](int side, auto grey) {
        GreyPicture picture;
        picture.width = picture.height = side;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                picture.pixels.push_back(grey(x, y));
        return picture;
    };
    // Seed of the linear congruential noise; each pixel takes the low byte of the state shifted
    // right by 16.
    uint32_t state = 1;
    testing_support::RenderOptions options;
    // The real symbol is drawn rotated by 20 degrees, so the finder cannot rely on axis-aligned
    // edges.
    options.angleDegrees = 20;
    static const struct item {
        const char *name;
        bool reads;
    } data[] = {
        /* 0*/ {"checkerboard of 2-pixel squares, 512 pixels", false},
        /* 1*/ {"checkerboard of 4-pixel squares, 512 pixels", false},
        /* 2*/ {"2-pixel lines, 512 pixels", false},
        /* 3*/ {"noise, 256 pixels", false},
        /* 4*/ {"a symbol", true},
    };
    const GreyPicture pictures[] = {
        pattern(512, [](int x, int y) { return static_cast<uint8_t>(((x / 2 + y / 2) & 1) ? 220 : 30); }),
        pattern(512, [](int x, int y) { return static_cast<uint8_t>(((x / 4 + y / 4) & 1) ? 220 : 30); }),
        pattern(512, [](int x, int) { return static_cast<uint8_t>(((x / 2) & 1) ? 220 : 30); }),
        pattern(256, [&state](int, int) { return static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 16); }),
        testing_support::renderSymbol(testing_support::encodeDataMatrix("4015550123"), options),
    };
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        Context c = decode_context_fixture::contextWith(pictures[i]);
        DecodeResult result{};
        EXPECT_EQ(decodeMemory(*c, result), data[i].reads ? 1 : 0) << "row " << i << ": " << data[i].name;
        // result starts zeroed and free does nothing on null, so the message is freed whether or
        // not the picture read.
        std::free(result.message);
        EXPECT_LE(c->traceSteps, traceStepLimit(c->image)) << "row " << i << ": " << data[i].name;
        EXPECT_LE(c->walkSamples, walkSampleLimit(c->image)) << "row " << i << ": " << data[i].name;
        // A readable symbol must stay under a quarter of each limit, well clear of the bound.
        if (data[i].reads) {
            EXPECT_LT(c->traceSteps, traceStepLimit(c->image) / 4) << "row " << i << ": " << data[i].name;
            EXPECT_LT(c->walkSamples, walkSampleLimit(c->image) / 4) << "row " << i << ": " << data[i].name;
        }
    }
}
