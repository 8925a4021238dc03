// Grey readers: BMP (file and memory, with crop), PNG, JPEG and the choice of
// reader by file extension.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "image_readers.h"

using namespace fixtures;
using quorvex::GrayImage;

namespace {

// Resets a GrayImage on construction and releases it on destruction; copying is deleted because
// two copies would release the same plane.
struct Image {
    GrayImage image;
    Image() { quorvex::resetImage(image); }
    ~Image() { quorvex::releaseImage(image); }
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;

    // True only when both the view and the owned original are gone, which is what a failed read
    // must leave behind.
    bool hasNoPlane() const { return image.pixels == nullptr && !image.original; }
    // Copies width × height bytes from the view; an image without a view gives an empty vector.
    std::vector<uint8_t> plane() const
    {
        if (!image.pixels)
            return {};
        return {image.pixels, image.pixels + size_t{image.width} * image.height};
    }
};

// First differing plane position, for readable failure messages.
std::string firstDifference(const std::vector<uint8_t> &got, const std::vector<uint8_t> &want, uint32_t width)
{
    // A size mismatch is reported before any byte is compared.
    if (got.size() != want.size())
        return "plane size " + std::to_string(got.size()) + " instead of " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return "at x " + std::to_string(i % width) + " y " + std::to_string(i / width) + ": " +
                   std::to_string(got[i]) + " instead of " + std::to_string(want[i]);
    // An empty string means the planes match, which the tests compare against "".
    return "";
}

// --- BMP formats -----------------------------------------------------------

TEST(BmpReaders, EveryBitCountAndOrientationGivesTheExpectedPlane)
{
    // With writeImageSize false the file stores 0 as the image size, so the reader must work out
    // the pixel array's size from the stride. The rows cover padded and unpadded strides: 13
    // pixels at 1 bit fill 2 bytes padded to 4, while 32 pixels fill exactly 4.
    static const struct item {
        uint16_t bitCount;
        uint32_t width;
        uint32_t height;
        bool topDown;
        bool writeImageSize;
    } data[] = {
        /*  0*/ {1, 13, 5, false, true},
        /*  1*/ {1, 13, 5, true, false},
        /*  2*/ {1, 32, 2, false, false},
        /*  3*/ {4, 7, 4, false, true},
        /*  4*/ {4, 7, 4, true, true},
        /*  5*/ {8, 5, 6, false, false},
        /*  6*/ {8, 5, 6, true, true},
        /*  7*/ {16, 3, 3, false, true},
        /*  8*/ {16, 3, 3, true, false},
        /*  9*/ {24, 3, 4, false, false},  // 9 of 12 bytes per row used
        /* 10*/ {24, 3, 4, true, true},
        /* 11*/ {24, 1, 1, false, true},
        /* 12*/ {24, 6, 2, false, true},
    };
    ScratchDir dir;
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        const item &d = data[i];
        BmpSource source = patternedBmp(d.bitCount, d.width, d.height, d.topDown);
        source.writeImageSize = d.writeImageSize;
        const std::vector<uint8_t> bytes = buildBmp(source);
        const std::vector<uint8_t> want = expectedPlane(pictureOf(source));

        Image memory;
        // ASSERT, since the checks below read the plane.
        ASSERT_EQ(quorvex::readBmpMemory(memory.image, bytes.data(), static_cast<int64_t>(bytes.size())), 1)
            << "row " << i;
        EXPECT_EQ(memory.image.width, d.width) << "row " << i;
        EXPECT_EQ(memory.image.height, d.height) << "row " << i;
        // The readers set searchFactor 1, unlike the planes in the edge tests, which use 2.
        EXPECT_EQ(memory.image.searchFactor, 1) << "row " << i;
        // After a read, the working view is the owned original itself.
        EXPECT_EQ(memory.image.original.get(), memory.image.pixels) << "row " << i;
        EXPECT_EQ(firstDifference(memory.plane(), want, d.width), "") << "row " << i;

        // The same bytes go through the file reader, which must give the same plane.
        const std::string path = dir.file("fixture.bmp");
        writeBytes(path, bytes);
        Image file;
        ASSERT_EQ(quorvex::readBmpFile(file.image, path.c_str()), 1) << "row " << i;
        EXPECT_EQ(firstDifference(file.plane(), want, d.width), "") << "row " << i;
    }
}

// Five bit counts, each stored bottom-up and top-down with the same pattern.
TEST(BmpReaders, TopDownAndBottomUpStorageGiveTheSamePlane)
{
    for (const uint16_t bitCount : {1, 4, 8, 16, 24}) {
        const std::vector<uint8_t> up = buildBmp(patternedBmp(bitCount, 9, 7, false));
        const std::vector<uint8_t> down = buildBmp(patternedBmp(bitCount, 9, 7, true));
        Image a, b;
        ASSERT_EQ(quorvex::readBmpMemory(a.image, up.data(), static_cast<int64_t>(up.size())), 1) << bitCount;
        ASSERT_EQ(quorvex::readBmpMemory(b.image, down.data(), static_cast<int64_t>(down.size())), 1) << bitCount;
        EXPECT_EQ(a.plane(), b.plane()) << "bit count " << bitCount;
        // Plane row 0 is the picture's bottom row.
        const Picture picture = pictureOf(patternedBmp(bitCount, 9, 7, false));
        for (uint32_t x = 0; x < 9; ++x)
            EXPECT_EQ(a.image.pixels[x], expectedGrey(picture.at(x, 6))) << "bit count " << bitCount << " x " << x;
    }
}

// Every palette entry is pure red, so all of the pattern's indices map to grey 76, across 11 × 3 =
// 33 pixels.
TEST(BmpReaders, RedPaletteGivesGrey76Everywhere)
{
    BmpSource source = patternedBmp(8, 11, 3, false);
    source.palette.assign(256, Rgb{255, 0, 0});
    const std::vector<uint8_t> bytes = buildBmp(source);
    Image image;
    ASSERT_EQ(quorvex::readBmpMemory(image.image, bytes.data(), static_cast<int64_t>(bytes.size())), 1);
    EXPECT_EQ(image.plane(), std::vector<uint8_t>(33, 76));
}

// Three 24-bit pixels use 9 bytes of a 12-byte row; with image size 0 the reader must still read
// both rows in full.
TEST(BmpReaders, WidthThreeWithImageSizeZeroIsReadCompletely)
{
    BmpSource source;
    source.width = 3;
    source.height = 2;
    source.writeImageSize = false;
    source.values = {0x0000FF, 0x00FF00, 0xFF0000,   // top: blue, green, red
                     0xFFFFFF, 0x808080, 0x010203};  // bottom
    const std::vector<uint8_t> bytes = buildBmp(source);
    // 54 header bytes plus two rows of 12.
    ASSERT_EQ(bytes.size(), 54u + 2 * 12);
    ASSERT_EQ(get32(bytes, kImageSize), 0u);
    Image image;
    ASSERT_EQ(quorvex::readBmpMemory(image.image, bytes.data(), static_cast<int64_t>(bytes.size())), 1);
    // The bottom row comes first (white 255, mid grey 128 and (1, 2, 3)), then the top row's blue,
    // green and red.
    const std::vector<uint8_t> want = {255, 128, expectedGrey({1, 2, 3}), 29, 149, 76};
    EXPECT_EQ(image.plane(), want);
}

// Palette entries get distinct greens (100 + e) so that a wrong index shows. Any index at or past
// the entry count must read 0, including every index when there is no palette and index 1 when a
// 1-bit picture has one entry.
TEST(BmpReaders, PaletteIndicesPastThePaletteAreBlack)
{
    static const struct item {
        uint16_t bitCount;
        size_t paletteEntries;
        std::vector<uint32_t> indices;
    } data[] = {
        /* 0*/ {8, 2, {0, 1, 2, 255}},
        /* 1*/ {8, 0, {0, 7, 9, 1}},
        /* 2*/ {4, 3, {2, 3, 15, 0}},
        /* 3*/ {1, 1, {0, 1, 1, 0}},
    };
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        BmpSource source;
        source.width = 4;
        source.height = 1;
        source.bitCount = data[i].bitCount;
        source.values = data[i].indices;
        for (size_t e = 0; e < data[i].paletteEntries; ++e)
            source.palette.push_back({200, static_cast<uint8_t>(100 + e), 250});
        const std::vector<uint8_t> bytes = buildBmp(source);
        Image image;
        ASSERT_EQ(quorvex::readBmpMemory(image.image, bytes.data(), static_cast<int64_t>(bytes.size())), 1)
            << "row " << i;
        for (uint32_t x = 0; x < 4; ++x) {
            const uint32_t index = data[i].indices[x];
            // The same rule as the reader: an index inside the palette gets that entry's grey,
            // otherwise 0.
            const uint8_t want = index < data[i].paletteEntries ? expectedGrey(source.palette[index]) : 0;
            EXPECT_EQ(image.image.pixels[x], want) << "row " << i << " x " << x;
        }
    }
}

// --- BMP failures ----------------------------------------------------------

// Each case damages a valid 24-bit 4 × 3 picture (stride 12, 36 pixel bytes,
// bfOffBits 54) and must fail without a plane, from memory and from a file.
TEST(BmpReaders, DamagedOrHostileHeadersFailCleanly)
{
    using Bytes = std::vector<uint8_t>;
    // Each damage breaks one rule. Cases include too few bytes and a wrong magic, and offsets past
    // the file or inside the 54-byte header. Others give zero or negative sizes, a height of
    // INT32_MIN, or 16384 × 16385 pixels. The rest give an image size below 3 × 12 = 36 or past
    // the file's end, a width of 5 whose 16-byte rows need 48 bytes, or an unsupported bit count
    // or compression.
    static const struct item {
        const char *what;
        std::function<void(Bytes &)> damage;
    } data[] = {
        /*  0*/ {"13 bytes", [](Bytes &b) { b.resize(13); }},
        /*  1*/ {"empty", [](Bytes &b) { b.clear(); }},
        /*  2*/ {"no BM", [](Bytes &b) { b[0] = 'M'; b[1] = 'B'; }},
        /*  3*/ {"pixel array one byte short", [](Bytes &b) { b.pop_back(); }},
        /*  4*/ {"header past the end", [](Bytes &b) { put32(b, kOffBits, static_cast<uint32_t>(b.size()) + 1); }},
        /*  5*/ {"header ends the file", [](Bytes &b) { b.resize(54); }},
        /*  6*/ {"bfOffBits 53", [](Bytes &b) { put32(b, kOffBits, 53); }},
        /*  7*/ {"bfOffBits 13", [](Bytes &b) { put32(b, kOffBits, 13); }},
        /*  8*/ {"bfOffBits 0", [](Bytes &b) { put32(b, kOffBits, 0); }},
        /*  9*/ {"bfOffBits huge", [](Bytes &b) { put32(b, kOffBits, 0xFFFFFFFFu); }},
        /* 10*/ {"width 0", [](Bytes &b) { put32(b, kWidth, 0); }},
        /* 11*/ {"width negative", [](Bytes &b) { put32(b, kWidth, static_cast<uint32_t>(-4)); }},
        /* 12*/ {"height 0", [](Bytes &b) { put32(b, kHeight, 0); }},
        /* 13*/ {"height most negative", [](Bytes &b) { put32(b, kHeight, 0x80000000u); }},
        /* 14*/ {"too many pixels",
                 [](Bytes &b) {
                     put32(b, kWidth, 1u << 14);
                     put32(b, kHeight, (1u << 14) + 1);
                 }},
        /* 15*/ {"image size below rows x stride", [](Bytes &b) { put32(b, kImageSize, 35); }},
        /* 16*/ {"image size past the end", [](Bytes &b) { put32(b, kImageSize, 37); }},
        /* 17*/ {"image size huge", [](Bytes &b) { put32(b, kImageSize, 0xFFFFFFF0u); }},
        /* 18*/ {"width overruns the pixel array", [](Bytes &b) { put32(b, kWidth, 5); }},
        /* 19*/ {"32 bits", [](Bytes &b) { put16(b, kBitCount, 32); }},
        /* 20*/ {"2 bits", [](Bytes &b) { put16(b, kBitCount, 2); }},
        /* 21*/ {"0 bits", [](Bytes &b) { put16(b, kBitCount, 0); put32(b, kImageSize, 0); }},
        /* 22*/ {"RLE8", [](Bytes &b) { put32(b, kCompression, 1); }},
        /* 23*/ {"bit fields", [](Bytes &b) { put32(b, kCompression, 3); }},
    };
    ScratchDir dir;
    const std::string path = dir.file("damaged.bmp");
    BmpSource source = patternedBmp(24, 4, 3, false);
    const Bytes valid = buildBmp(source);
    // 4 pixels × 3 bytes = 12 gives a stride with no padding, and three rows give 36 bytes after
    // the 54-byte header.
    ASSERT_EQ(valid.size(), 54u + 36u);
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        Bytes bytes = valid;
        data[i].damage(bytes);
        // An exact-size heap copy, so that any over-read trips the sanitizer.
        std::vector<uint8_t> block(bytes);

        // Start from a loaded image: a failed read must also drop the old plane.
        Image memory;
        // Loads a valid picture first, so the failed read below must also drop that plane.
        ASSERT_EQ(quorvex::readBmpMemory(memory.image, valid.data(), static_cast<int64_t>(valid.size())), 1);
        EXPECT_EQ(quorvex::readBmpMemory(memory.image, block.data(), static_cast<int64_t>(block.size())), 0)
            << "row " << i << ": " << data[i].what;
        EXPECT_TRUE(memory.hasNoPlane()) << "row " << i << ": " << data[i].what;

        // A one-pixel crop inside the picture, so only the damage can make the cropped read fail.
        const CropRect crop = {0, 0, 1, 1};
        Image cropped;
        EXPECT_EQ(quorvex::readBmpMemoryCropped(cropped.image, block.data(), static_cast<int64_t>(block.size()),
                                                crop),
                  0)
            << "row " << i << ": " << data[i].what;
        EXPECT_TRUE(cropped.hasNoPlane()) << "row " << i << ": " << data[i].what;

        // The damaged bytes also go through the file reader.
        writeBytes(path, bytes);
        Image file;
        EXPECT_EQ(quorvex::readBmpFile(file.image, path.c_str()), 0) << "row " << i << ": " << data[i].what;
        EXPECT_TRUE(file.hasNoPlane()) << "row " << i << ": " << data[i].what;
    }
}

// The bytes are always a valid BMP and only the length passed changes, so every failure comes from
// the length alone.
TEST(BmpReaders, MemoryLengthIsHonouredWhateverTheBlockHolds)
{
    const std::vector<uint8_t> bytes = buildBmp(patternedBmp(8, 6, 5, false));
    const int64_t length = static_cast<int64_t>(bytes.size());
    const struct item {
        int64_t shortBy;
        int expected;
    } data[] = {
        /* 0*/ {0, 1},
        /* 1*/ {1, 0},        // bfOffBits + S one byte past the length
        /* 2*/ {30, 0},       // pixel array cut
        /* 3*/ {30 + 30, 0},  // header cut
        /* 4*/ {length, 0},   // length 0
        /* 5*/ {length + 5, 0},  // negative length
    };
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        Image image;
        // The length passed is length minus shortBy: 0 keeps the full length, length gives 0, and
        // length + 5 gives -5.
        EXPECT_EQ(quorvex::readBmpMemory(image.image, bytes.data(), length - data[i].shortBy), data[i].expected)
            << "row " << i;
        EXPECT_EQ(image.hasNoPlane(), data[i].expected == 0) << "row " << i;
    }
    Image none;
    // A null block with a positive length is refused.
    EXPECT_EQ(quorvex::readBmpMemory(none.image, nullptr, 100), 0);
}

// The file holds 90 bytes, and each row claims more. The offset lies far past the end or at 91, or
// the image size goes beyond the 36 pixel bytes.
TEST(BmpReaders, FileReaderRefusesSizesTheFileDoesNotHold)
{
    static const struct item {
        const char *what;
        uint32_t offBits;
        uint32_t imageSize;
    } data[] = {
        /* 0*/ {"header block larger than the file", 0x7FFFFFF0u, 0},
        /* 1*/ {"header block one byte past the file", 54 + 36 + 1, 0},
        /* 2*/ {"pixel array larger than the file", 54, 0xFFFFFF00u},
        /* 3*/ {"pixel array one byte past the file", 54, 37},
    };
    ScratchDir dir;
    const std::string path = dir.file("sizes.bmp");
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        std::vector<uint8_t> bytes = buildBmp(patternedBmp(24, 4, 3, false));
        put32(bytes, kOffBits, data[i].offBits);
        put32(bytes, kImageSize, data[i].imageSize);
        writeBytes(path, bytes);
        Image image;
        EXPECT_EQ(quorvex::readBmpFile(image.image, path.c_str()), 0) << "row " << i << ": " << data[i].what;
        EXPECT_TRUE(image.hasNoPlane()) << "row " << i;
    }
    Image missing;
    EXPECT_EQ(quorvex::readBmpFile(missing.image, dir.file("missing.bmp").c_str()), 0);
    // dir.file("") names the scratch directory itself, which cannot be read as a picture.
    EXPECT_EQ(quorvex::readBmpFile(missing.image, dir.file("").c_str()), 0);  // a directory
    // A null path is refused.
    EXPECT_EQ(quorvex::readBmpFile(missing.image, nullptr), 0);
}

// --- Crop ------------------------------------------------------------------

// Expected plane of the crop of a bottom-up picture, built from the picture.
std::vector<uint8_t> croppedPlane(const Picture &picture, const CropRect &r)
{
    // Rectangles are inclusive and count picture rows from the top. The plane is bottom-up, so
    // rows are collected from the bottom row up to the top one.
    std::vector<uint8_t> plane;
    for (int32_t y = r.bottom; y >= r.top; --y)
        for (int32_t x = r.left; x <= r.right; ++x)
            plane.push_back(expectedGrey(picture.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y))));
    return plane;
}

// The rows cover 24-, 16-, 8-, 4- and 1-bit pictures. The 4- and 1-bit rectangles start at a
// column that begins a byte: column 2 at 4 bits and column 8 at 1 bit are both byte 1.
TEST(BmpCrop, BottomUpPicturesAreCutToTheRectangle)
{
    static const struct item {
        uint16_t bitCount;
        uint32_t width;
        uint32_t height;
        CropRect rect;
    } data[] = {
        /* 0*/ {24, 7, 6, {1, 1, 3, 2}},
        /* 1*/ {24, 7, 6, {0, 0, 6, 5}},  // the whole picture
        /* 2*/ {24, 7, 6, {6, 0, 6, 0}},  // top-right pixel: the copy reaches the array's end
        /* 3*/ {24, 4, 3, {3, 0, 3, 0}},  // top-right, only 3 of 4 crop-row bytes exist
        /* 4*/ {8, 9, 5, {2, 3, 8, 4}},
        /* 5*/ {8, 9, 5, {4, 0, 8, 0}},
        /* 6*/ {16, 5, 4, {1, 1, 4, 3}},
        /* 7*/ {4, 8, 3, {2, 0, 7, 1}},   // byte-aligned column for 4 bits
        /* 8*/ {1, 24, 3, {8, 0, 23, 2}},  // byte-aligned column for 1 bit
    };
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        const item &d = data[i];
        const BmpSource source = patternedBmp(d.bitCount, d.width, d.height, false);
        const std::vector<uint8_t> bytes = buildBmp(source);
        Image image;
        ASSERT_EQ(quorvex::readBmpMemoryCropped(image.image, bytes.data(), static_cast<int64_t>(bytes.size()), d.rect),
                  1)
            << "row " << i;
        // Edges are inclusive, so {1, 1, 3, 2} gives 3 - 1 + 1 = 3 columns and 2 - 1 + 1 = 2 rows.
        const uint32_t w = static_cast<uint32_t>(d.rect.right - d.rect.left + 1);
        EXPECT_EQ(image.image.width, w) << "row " << i;
        EXPECT_EQ(image.image.height, static_cast<uint32_t>(d.rect.bottom - d.rect.top + 1)) << "row " << i;
        EXPECT_EQ(firstDifference(image.plane(), croppedPlane(pictureOf(source), d.rect), w), "") << "row " << i;
    }
}

TEST(BmpCrop, LowBitDepthsStartAtTheFirstWholeByte)
{
    // Column 3 of a 1-bit picture lies inside byte 0: the copy starts at byte 1
    // (column 8) and the crop keeps its width, so columns 8 … 12 show up.
    const BmpSource source = patternedBmp(1, 24, 2, false);
    const std::vector<uint8_t> bytes = buildBmp(source);
    const CropRect rect = {3, 0, 7, 1};
    Image image;
    ASSERT_EQ(quorvex::readBmpMemoryCropped(image.image, bytes.data(), static_cast<int64_t>(bytes.size()), rect), 1);
    // The expected plane is columns 8 … 12, five wide like the requested 3 … 7.
    EXPECT_EQ(image.plane(), croppedPlane(pictureOf(source), {8, 0, 12, 1}));
}

// Top-down pictures ignore the rectangle whatever it holds. Bottom-up ones ignore a rectangle
// whose right lies before its left or whose bottom lies before its top, including the INT32
// extremes. In each case the plane is the whole picture.
TEST(BmpCrop, EmptyRectanglesAndTopDownPicturesUseTheWholePicture)
{
    static const struct item {
        bool topDown;
        CropRect rect;
    } data[] = {
        /* 0*/ {true, {1, 1, 2, 2}},
        /* 1*/ {true, {-5, -5, 100, 100}},  // not checked: the crop is not applied
        /* 2*/ {false, {3, 1, 2, 2}},       // w' = 0
        /* 3*/ {false, {1, 2, 2, 1}},       // h' = 0
        /* 4*/ {false, {5, 5, -100, -100}}, // both negative
        /* 5*/ {false, {0, 0, -1, 0}},
        /* 6*/ {false, {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}},
    };
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        const BmpSource source = patternedBmp(24, 5, 4, data[i].topDown);
        const std::vector<uint8_t> bytes = buildBmp(source);
        Image image;
        ASSERT_EQ(quorvex::readBmpMemoryCropped(image.image, bytes.data(), static_cast<int64_t>(bytes.size()),
                                                data[i].rect),
                  1)
            << "row " << i;
        EXPECT_EQ(firstDifference(image.plane(), expectedPlane(pictureOf(source)), 5), "") << "row " << i;
    }
}

// Any rectangle reaching outside columns 0 … 4 and rows 0 … 3 of the 5 × 4 picture fails and
// leaves no plane. Because edges are inclusive, right 5 or bottom 4 is already one past the end.
TEST(BmpCrop, RectanglesOutsideABottomUpPictureFail)
{
    static const CropRect data[] = {
        /* 0*/ {-1, 0, 2, 2},
        /* 1*/ {0, -1, 2, 2},
        /* 2*/ {0, 0, 5, 2},  // right == width
        /* 3*/ {0, 0, 2, 4},  // bottom == height
        /* 4*/ {4, 3, 4, 4},
        /* 5*/ {INT32_MIN, INT32_MIN, 1, 1},
        /* 6*/ {0, 0, INT32_MAX, INT32_MAX},
        /* 7*/ {-3, -3, -1, -1},
    };
    const std::vector<uint8_t> bytes = buildBmp(patternedBmp(24, 5, 4, false));
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        Image image;
        EXPECT_EQ(quorvex::readBmpMemoryCropped(image.image, bytes.data(), static_cast<int64_t>(bytes.size()), data[i]),
                  0)
            << "row " << i;
        EXPECT_TRUE(image.hasNoPlane()) << "row " << i;
    }
}

// --- PNG and JPEG ------------------------------------------------------------

TEST(PngReader, EveryColourTypeGivesTheExpectedPlane)
{
    // Colour types and bit depths as libpng names them, including two interlaced files.
    static const struct item {
        PngFormat format;
    } data[] = {
        /*  0*/ {{PNG_COLOR_TYPE_PALETTE, 8}},
        /*  1*/ {{PNG_COLOR_TYPE_PALETTE, 4}},
        /*  2*/ {{PNG_COLOR_TYPE_PALETTE, 2}},
        /*  3*/ {{PNG_COLOR_TYPE_PALETTE, 1}},
        /*  4*/ {{PNG_COLOR_TYPE_GRAY, 8}},
        /*  5*/ {{PNG_COLOR_TYPE_GRAY, 1}},
        /*  6*/ {{PNG_COLOR_TYPE_GRAY, 4}},
        /*  7*/ {{PNG_COLOR_TYPE_GRAY, 16}},
        /*  8*/ {{PNG_COLOR_TYPE_GRAY_ALPHA, 8}},
        /*  9*/ {{PNG_COLOR_TYPE_RGB, 8}},
        /* 10*/ {{PNG_COLOR_TYPE_RGB_ALPHA, 8}},
        /* 11*/ {{PNG_COLOR_TYPE_RGB, 16}},
        /* 12*/ {{PNG_COLOR_TYPE_RGB_ALPHA, 16}},
        /* 13*/ {{PNG_COLOR_TYPE_RGB, 8, true}},  // interlaced
        /* 14*/ {{PNG_COLOR_TYPE_PALETTE, 2, true}},
    };
    ScratchDir dir;
    const Picture picture = patternedPicture(11, 7);
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        const std::string path = dir.file("fixture" + std::to_string(i) + ".png");
        // The expected plane comes from the picture writePng returns, not from the source pattern.
        const Picture seen = writePng(path, picture, data[i].format);
        Image image;
        ASSERT_EQ(quorvex::readPngFile(image.image, path.c_str()), 1) << "row " << i;
        EXPECT_EQ(image.image.width, 11u) << "row " << i;
        EXPECT_EQ(image.image.height, 7u) << "row " << i;
        EXPECT_EQ(image.image.searchFactor, 1) << "row " << i;
        EXPECT_EQ(firstDifference(image.plane(), expectedPlane(seen), 11), "") << "row " << i;
    }
}

// Byte offsets follow the PNG layout. The 8 signature bytes come first, then the header chunk's
// length and type. Its 13 data bytes sit at 16 … 28 with the width first, and its CRC starts at
// 29.
TEST(PngReader, DamagedFilesFailCleanly)
{
    ScratchDir dir;
    const std::string good = dir.file("good.png");
    writePng(good, patternedPicture(40, 30), {PNG_COLOR_TYPE_RGB, 8});
    // Every damage starts from a valid RGB file read back as bytes.
    const std::vector<uint8_t> valid = readBytes(good);
    using Bytes = std::vector<uint8_t>;
    static const struct item {
        const char *what;
        std::function<void(Bytes &)> damage;
    } data[] = {
        /* 0*/ {"signature only", [](Bytes &b) { b.resize(8); }},
        /* 1*/ {"7 bytes", [](Bytes &b) { b.resize(7); }},
        /* 2*/ {"bad signature", [](Bytes &b) { b[1] = 'Q'; }},
        /* 3*/ {"cut in the image data", [](Bytes &b) { b.resize(b.size() / 2); }},
        /* 4*/ {"header CRC broken", [](Bytes &b) { b[29] ^= 0xFF; }},
        /* 5*/ {"width 0", [](Bytes &b) { b[16] = b[17] = b[18] = b[19] = 0; }},
        /* 6*/ {"a BMP", [](Bytes &b) { b = buildBmp(patternedBmp(24, 4, 4, false)); }},
    };
    const std::string path = dir.file("damaged.png");
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        Bytes bytes = valid;
        data[i].damage(bytes);
        writeBytes(path, bytes);
        Image image;
        EXPECT_EQ(quorvex::readPngFile(image.image, path.c_str()), 0) << "row " << i << ": " << data[i].what;
        // A failed read leaves neither a view nor an original.
        EXPECT_TRUE(image.hasNoPlane()) << "row " << i;
    }
    Image missing;
    EXPECT_EQ(quorvex::readPngFile(missing.image, dir.file("missing.png").c_str()), 0);
}

// The top half is black and the bottom white. JPEG stores rows top to bottom, and the reader must
// turn them so that plane row 0 is the bottom.
TEST(JpegReader, ColourJpegRowsComeBottomUp)
{
    ScratchDir dir;
    const std::string path = dir.file("halves.jpg");
    writeJpeg(path, blackOverWhite(16, 16), false);
    Image image;
    ASSERT_EQ(quorvex::readJpegFile(image.image, path.c_str()), 1);
    ASSERT_EQ(image.image.width, 16u);
    ASSERT_EQ(image.image.height, 16u);
    EXPECT_EQ(image.image.searchFactor, 1);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            const int want = y < 8 ? 255 : 0;  // plane row 0 = the picture's white bottom
            // A tolerance of 6 grey levels allows for compression loss at the black-white border.
            EXPECT_NEAR(image.image.pixels[y * 16 + x], want, 6) << "x " << x << " y " << y;
        }
}

TEST(JpegReader, ColourJpegMatchesThePictureWithinCompressionLoss)
{
    ScratchDir dir;
    const std::string path = dir.file("smooth.jpg");
    const Picture picture = smoothPicture(24, 16);
    // Quality 100 keeps the smooth picture within 4 grey levels of the expected plane.
    writeJpeg(path, picture, false, 100);
    Image image;
    ASSERT_EQ(quorvex::readJpegFile(image.image, path.c_str()), 1);
    const std::vector<uint8_t> want = expectedPlane(picture);
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(image.image.pixels[i], want[i], 4) << "x " << i % 24 << " y " << i / 24;
}

// Only colour JPEGs are read; a greyscale file is refused just like a damaged one.
TEST(JpegReader, GreyscaleAndDamagedFilesAreRefused)
{
    ScratchDir dir;
    const std::string colour = dir.file("colour.jpg");
    writeJpeg(colour, patternedPicture(32, 32), false);
    const std::vector<uint8_t> valid = readBytes(colour);
    const std::string greyPath = dir.file("grey.jpg");
    writeJpeg(greyPath, patternedPicture(32, 32), true);
    const std::vector<uint8_t> grey = readBytes(greyPath);
    // The cut files lose header bytes, scan data or only the two-byte end marker; each must fail
    // and leave no plane.
    const struct item {
        const char *what;
        std::vector<uint8_t> bytes;
    } data[] = {
        /* 0*/ {"greyscale", grey},
        /* 1*/ {"SOI only", {0xFF, 0xD8}},
        /* 2*/ {"empty", {}},
        /* 3*/ {"header cut", std::vector<uint8_t>(valid.begin(), valid.begin() + 100)},
        /* 4*/ {"a BMP", buildBmp(patternedBmp(24, 4, 4, false))},
        /* 5*/ {"cut in the scan data", std::vector<uint8_t>(valid.begin(), valid.end() - 100)},
        /* 6*/ {"no end marker", std::vector<uint8_t>(valid.begin(), valid.end() - 2)},
    };
    const std::string path = dir.file("refused.jpg");
    // Every case is written to the same path, read, and checked for a 0 result and no plane.
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        writeBytes(path, data[i].bytes);
        Image image;
        EXPECT_EQ(quorvex::readJpegFile(image.image, path.c_str()), 0) << "row " << i << ": " << data[i].what;
        EXPECT_TRUE(image.hasNoPlane()) << "row " << i;
    }
    Image missing;
    EXPECT_EQ(quorvex::readJpegFile(missing.image, dir.file("missing.jpg").c_str()), 0);
}

// Files with up to 100 scans are decoded, and more scans than that are refused.
TEST(JpegReader, ProgressiveFilesAreReadUpToAScanLimit)
{
    static const struct item {
        int scans;  // 10: libjpeg's simple progression; 568: every coefficient refined twice
        int expected;
    } data[] = {
        /* 0*/ {10, 1},
        /* 1*/ {100, 1},  // the most a file may have
        /* 2*/ {101, 0},  // a scan count no encoder produces: refused, not ground through
        /* 3*/ {568, 0},
    };
    ScratchDir dir;
    const Picture picture = smoothPicture(16, 16);
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        const std::string path = dir.file("progressive" + std::to_string(i) + ".jpg");
        // The counts 10 and 568 come from the progressive writer's two settings; any other count
        // comes from a writer that emits exactly that many scans.
        if (data[i].scans == 10 || data[i].scans == 568)
            writeProgressiveJpeg(path, picture, data[i].scans == 568);
        else
            writeProgressiveJpegOfScans(path, picture, data[i].scans);
        Image image;
        // A refused file leaves nothing to compare, so the row ends here.
        EXPECT_EQ(quorvex::readJpegFile(image.image, path.c_str()), data[i].expected) << "row " << i;
        if (data[i].expected == 0)
            continue;
        const std::vector<uint8_t> want = expectedPlane(picture);
        for (size_t p = 0; p < want.size(); ++p)
            EXPECT_NEAR(image.image.pixels[p], want[p], 4) << "row " << i << " pixel " << p;
    }
}

// The same black-over-white picture in three formats: each reader must put the white bottom in
// plane row 0 and the black top in row 15.
TEST(Readers, BmpPngAndJpegOfOnePictureAgreeOnRowOrder)
{
    ScratchDir dir;
    const Picture picture = blackOverWhite(16, 16);
    BmpSource source;
    source.width = source.height = 16;
    for (const Rgb &c : picture.pixels)
        source.values.push_back(uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b);
    writeBytes(dir.file("p.bmp"), buildBmp(source));
    writePng(dir.file("p.png"), picture, {PNG_COLOR_TYPE_RGB, 8});
    writeJpeg(dir.file("p.jpg"), picture, false);
    static const struct item {
        const char *name;
        // All three readers share this signature, so one loop can run them all.
        int (*read)(GrayImage &, const char *);
    } data[] = {
        /* 0*/ {"p.bmp", quorvex::readBmpFile},
        /* 1*/ {"p.png", quorvex::readPngFile},
        /* 2*/ {"p.jpg", quorvex::readJpegFile},
    };
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        Image image;
        ASSERT_EQ(data[i].read(image.image, dir.file(data[i].name).c_str()), 1) << "row " << i;
        EXPECT_GT(image.image.pixels[0], 240) << "row " << i << ": row 0 is the white bottom";
        // 15 × 16 is the first pixel of the last row.
        EXPECT_LT(image.image.pixels[15 * 16], 15) << "row " << i << ": the last row is the black top";
    }
}

// --- Routing by extension ----------------------------------------------------

TEST(FileRoute, TheLastFourCharactersChooseTheReader)
{
    ScratchDir dir;
    const std::vector<uint8_t> bmp = buildBmp(patternedBmp(24, 4, 4, false));
    const Picture picture = patternedPicture(4, 4);
    static const struct item {
        const char *name;
        char content;  // 'b' BMP, 'p' PNG, 'j' JPEG
        int expected;
    } data[] = {
        /*  0*/ {"a.bmp", 'b', 1},
        /*  1*/ {"a.BMP", 'b', 1},
        /*  2*/ {"a.Bmp", 'b', 0},
        /*  3*/ {"a.png", 'p', 1},
        /*  4*/ {"a.PNG", 'p', 1},
        /*  5*/ {"a.pNg", 'p', 0},
        /*  6*/ {"a.jpg", 'j', 1},
        /*  7*/ {"a.JPG", 'j', 1},
        /*  8*/ {"a.jpeg", 'j', 1},
        /*  9*/ {"a.JPEG", 'j', 0},
        /* 10*/ {"a.jpe", 'j', 0},
        /* 11*/ {"a.bmp.txt", 'b', 0},
        /* 12*/ {"a-bmp", 'b', 0},
        /* 13*/ {"a.png", 'b', 0},   // a BMP named .png goes to the PNG reader
        /* 14*/ {"b.bmp", 'j', 0},   // a JPEG named .bmp goes to the BMP reader
        /* 15*/ {"c.jpg", 'p', 0},
        /* 16*/ {"d.tif", 'b', 0},
    };
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        // Content is written in its own format; rows 13 … 15 put one format under another's
        // ending, and row 16 uses .tif.
        const std::string path = dir.file(data[i].name);
        if (data[i].content == 'b')
            writeBytes(path, bmp);
        else if (data[i].content == 'p')
            writePng(path, picture, {PNG_COLOR_TYPE_RGB, 8});
        else
            writeJpeg(path, picture, false);
        Image image;
        EXPECT_EQ(quorvex::readImageFileByExtension(image.image, path.c_str()), data[i].expected)
            << "row " << i << ": " << data[i].name;
        // A failed route must leave no plane.
        EXPECT_EQ(image.hasNoPlane(), data[i].expected == 0) << "row " << i;
        // Removed on each row, because rows 3 and 13 both write a.png.
        std::remove(path.c_str());
    }
}

// The four-character names hold a valid BMP yet are refused, so the length check decides before
// the file is opened.
TEST(FileRoute, PathLengthDecidesBeforeAnyRead)
{
    // Relative names in the working directory: five characters are read, four not.
    const std::vector<uint8_t> bmp = buildBmp(patternedBmp(24, 4, 4, false));
    static const struct item {
        const char *name;
        int expected;
    } data[] = {
        /* 0*/ {"x.BMP", 1},
        /* 1*/ {".bmp", 0},
        /* 2*/ {".BMP", 0},
    };
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        writeBytes(data[i].name, bmp);
        Image image;
        EXPECT_EQ(quorvex::readImageFileByExtension(image.image, data[i].name), data[i].expected) << "row " << i;
        std::remove(data[i].name);
    }
    Image image;
    EXPECT_EQ(quorvex::readImageFileByExtension(image.image, ""), 0);
    // An empty name and a null pointer are refused too.
    EXPECT_EQ(quorvex::readImageFileByExtension(image.image, nullptr), 0);
}

}  // namespace
