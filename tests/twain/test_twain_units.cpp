// The pieces without windows or events: TWAIN record layout, global memory
// handles, DIB reading, row reversal, the sources' image shapes and the
// assembly of SANE frames, each fed hostile input too.
#include <gtest/gtest.h>

#include <QImage>
#include <cctype>
#include <functional>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "dib_image.h"
#include "dib_records.h"
#include "global_memory.h"
#include "sane_frames.h"
#include "scanned_image.h"
#include "twain_transfers.h"
#include "twain_types.h"

namespace {

// Test parameter names may hold only letters, digits and underscores, so every other character
// becomes '_': "TW_IDENTITY size" becomes "TW_IDENTITY_size". The unsigned char cast keeps isalnum
// defined for bytes above 127.
std::string rowName(const std::string &name)
{
    std::string out;
    for (char c : name)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

// ---- Record layout --------------------------------------------------------

struct Layout {
    // Name of the checked size or offset; rowName turns it into the case's parameter name.
    const char *name;
    // The value that sizeof or offsetof gives on this build.
    std::size_t actual;
    std::size_t expected;
};

class RecordLayout : public testing::TestWithParam<Layout> {};

TEST_P(RecordLayout, MatchesTheProtocol)
{
    EXPECT_EQ(GetParam().actual, GetParam().expected);
}

// Each entry checks one size or field offset, so a change in packing shows up as a named failing
// case. The TW_EVENT offset is given as the pointer width rather than a fixed number, so that case
// holds on both 32-bit and 64-bit builds.
INSTANTIATE_TEST_SUITE_P(
    Twain, RecordLayout,
    testing::Values(Layout{"TW_IDENTITY size", sizeof(TW_IDENTITY), 156},
                    Layout{"TW_IDENTITY ProductName", offsetof(TW_IDENTITY, ProductName), 122},
                    Layout{"TW_VERSION Info", offsetof(TW_VERSION, Info), 8},
                    Layout{"TW_ONEVALUE size", sizeof(TW_ONEVALUE), 6},
                    Layout{"TW_ONEVALUE Item", offsetof(TW_ONEVALUE, Item), 2},
                    Layout{"TW_PENDINGXFERS size", sizeof(TW_PENDINGXFERS), 6},
                    Layout{"TW_SETUPFILEXFER size", sizeof(TW_SETUPFILEXFER), 260},
                    Layout{"TW_SETUPFILEXFER VRefNum", offsetof(TW_SETUPFILEXFER, VRefNum), 258},
                    Layout{"TW_SETUPMEMXFER size", sizeof(TW_SETUPMEMXFER), 12},
                    Layout{"TW_IMAGEINFO size", sizeof(TW_IMAGEINFO), 42},
                    Layout{"TW_IMAGEINFO BitsPerSample", offsetof(TW_IMAGEINFO, BitsPerSample), 18},
                    Layout{"TW_PALETTE8 size", sizeof(TW_PALETTE8), 1028},
                    Layout{"TW_IMAGEMEMXFER Memory", offsetof(TW_IMAGEMEMXFER, Memory), 26},
                    Layout{"TW_MEMORY TheMem", offsetof(TW_MEMORY, TheMem), 8},
                    Layout{"TW_CAPABILITY hContainer", offsetof(TW_CAPABILITY, hContainer), 4},
                    Layout{"TW_USERINTERFACE hParent", offsetof(TW_USERINTERFACE, hParent), 4},
                    Layout{"TW_EVENT TWMessage", offsetof(TW_EVENT, TWMessage), sizeof(void *)},
                    Layout{"TW_STATUS size", sizeof(TW_STATUS), 4},
                    Layout{"BITMAPFILEHEADER size", sizeof(BITMAPFILEHEADER), 14},
                    Layout{"BITMAPINFOHEADER size", sizeof(BITMAPINFOHEADER), 40}),
    [](const testing::TestParamInfo<Layout> &info) { return rowName(info.param.name); });

// ---- Global memory --------------------------------------------------------

TEST(GlobalMemory, BlocksByHandle)
{
    // Counts are compared with this snapshot rather than zero, so the test does not depend on
    // blocks held elsewhere.
    const SIZE_T before = GlobalBlockCount();
    HGLOBAL block = GlobalAlloc(GHND, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_GT(reinterpret_cast<std::uintptr_t>(block), std::uintptr_t{32});
    EXPECT_EQ(GlobalSize(block), SIZE_T{100});
    auto *bytes = static_cast<unsigned char *>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(bytes[i], 0);  // zero-initialised
    // A second lock returns the same pointer and raises the lock count to two. The unlocks below
    // show that count: nonzero while one lock remains, zero at none, and zero again when unlocked
    // once too often.
    EXPECT_EQ(GlobalLock(block), bytes);
    EXPECT_NE(GlobalUnlock(block), 0);  // still locked once
    EXPECT_EQ(GlobalUnlock(block), 0);
    EXPECT_EQ(GlobalUnlock(block), 0);  // not locked at all
    EXPECT_EQ(GlobalBlockCount(), before + 1);
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalBlockCount(), before);
    // A freed handle stays dead, even when new blocks come.
    HGLOBAL next = GlobalAlloc(GHND, 100);
    // The new block must not reuse the freed handle value. The old handle therefore keeps failing:
    // no pointer, size 0, and GlobalFree returns the handle itself.
    EXPECT_NE(next, block);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalSize(block), SIZE_T{0});
    EXPECT_EQ(GlobalFree(block), block);
    GlobalFree(next);
}

TEST(GlobalMemory, RefusedRequests)
{
    // Zero bytes and one byte over kGlobalMemoryLimit are both refused, and a small integer such
    // as 5 is not accepted as a handle.
    EXPECT_EQ(GlobalAlloc(GHND, 0), nullptr);
    EXPECT_EQ(GlobalAlloc(GHND, kGlobalMemoryLimit + 1), nullptr);
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_EQ(GlobalLock(reinterpret_cast<HGLOBAL>(std::uintptr_t{5})), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

// ---- DIB reading ----------------------------------------------------------

std::vector<unsigned char> dibOf(int width, int height, int bits, std::vector<RGBQUAD> table,
                                 const std::function<void(unsigned char *row, int y)> &fill)
{
    // Builds a DIB in memory as a 40-byte header, a table of 4-byte RGBQUAD entries, then the
    // pixel rows, each padded to DibRowBytes. A negative height marks top-down rows, so rows takes
    // its absolute value. fill receives each stored row in storage order, and biClrUsed is the
    // table's length.
    const auto rowBytes = static_cast<std::size_t>(DibRowBytes(width, bits));
    const int rows = height < 0 ? -height : height;
    BITMAPINFOHEADER header{40, width, height, 1, static_cast<std::uint16_t>(bits), BI_RGB,
                            static_cast<std::uint32_t>(rowBytes * rows), 0, 0,
                            static_cast<std::uint32_t>(table.size()), 0};
    std::vector<unsigned char> dib(40 + table.size() * 4 + rowBytes * rows, 0);
    std::memcpy(dib.data(), &header, 40);
    if (!table.empty())
        std::memcpy(dib.data() + 40, table.data(), table.size() * 4);
    for (int y = 0; y < rows; ++y)
        fill(dib.data() + 40 + table.size() * 4 + rowBytes * y, y);
    return dib;
}

TEST(ImageFromDib, BottomUpRowsAndBgrOrder)
{
    // Stored row 0 is the bottom row.
    const auto dib = dibOf(2, 2, 24, {}, [](unsigned char *row, int y) {
        // Bytes are stored blue, green, red, so 10, 20, 100 in stored row 0 is red 100, green 20,
        // blue 10.
        row[0] = 10, row[1] = 20, row[2] = static_cast<unsigned char>(y ? 200 : 100);
        row[3] = 1, row[4] = 2, row[5] = 3;
    });
    const QImage image = ImageFromDib(dib.data(), dib.size());
    ASSERT_EQ(image.size(), QSize(2, 2));
    // Stored row 1, with red 200, lands on top at y 0; stored row 0, with red 100, is the bottom
    // row at y 1.
    EXPECT_EQ(image.pixel(0, 0), qRgb(200, 20, 10));
    EXPECT_EQ(image.pixel(0, 1), qRgb(100, 20, 10));
    EXPECT_EQ(image.pixel(1, 0), qRgb(3, 2, 1));
}

TEST(ImageFromDib, TopDownAndPaletteDepths)
{
    // A negative height means one top-down row. At 4 bits each byte holds two pixels, high nibble
    // first: 0x01 gives indexes 0 and 1, and 0x10 gives 1 for the third pixel and pads the fourth.
    // Entries are blue, green, red, reserved, so index 0 is red and index 1 is green.
    const auto dib = dibOf(3, -1, 4, {{0, 0, 255, 0}, {0, 255, 0, 0}}, [](unsigned char *row, int) {
        row[0] = 0x01;
        row[1] = 0x10;
    });
    const QImage image = ImageFromDib(dib.data(), dib.size());
    ASSERT_EQ(image.size(), QSize(3, 1));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(2, 0), qRgb(0, 255, 0));
}

TEST(ImageFromDib, MonochromeTakesTheNearerOfBlackAndWhite)
{
    // A table whose entry 0 is light: bit 0 shows white.
    const auto dib = dibOf(8, 1, 1, {{250, 240, 230, 0}, {10, 20, 30, 0}}, [](unsigned char *row, int) { row[0] = 0xF0; });
    const QImage image = ImageFromDib(dib.data(), dib.size());
    ASSERT_EQ(image.format(), QImage::Format_Mono);
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(7, 0), qRgb(255, 255, 255));
}

struct BadDib {
    const char *name;
    std::function<void(std::vector<unsigned char> &)> damage;
};

class HostileDib : public testing::TestWithParam<BadDib> {};

TEST_P(HostileDib, GivesANullImage)
{
    // An undamaged 4 by 4, 8-bit DIB with a full 256-entry table; each case breaks one thing in
    // it.
    auto dib = dibOf(4, 4, 8, std::vector<RGBQUAD>(256), [](unsigned char *, int) {});
    GetParam().damage(dib);
    EXPECT_TRUE(ImageFromDib(dib.data(), dib.size()).isNull());
}

void put32(std::vector<unsigned char> &dib, std::size_t at, std::uint32_t value)
{
    // Writes the four bytes in host byte order.
    std::memcpy(dib.data() + at, &value, 4);
}

// Offsets follow BITMAPINFOHEADER: 0 size, 4 width, 8 height, 12 planes, 14 bit count, 16
// compression, 32 colours used. 0x80000000 is the most negative 32-bit height, whose negation
// overflows. 60000 by 60000 must be refused although each field alone is in range, and resizing to
// 30 leaves less than the 40-byte header.
INSTANTIATE_TEST_SUITE_P(
    Dib, HostileDib,
    testing::Values(BadDib{"empty", [](auto &d) { d.clear(); }},
                    BadDib{"three bytes", [](auto &d) { d.resize(3); }},
                    BadDib{"unknown header size", [](auto &d) { put32(d, 0, 64); }},
                    BadDib{"header beyond the block", [](auto &d) { d.resize(30); }},
                    BadDib{"two planes", [](auto &d) { d[12] = 2; }},
                    BadDib{"run-length compressed", [](auto &d) { put32(d, 16, 1); }},
                    BadDib{"depth 2", [](auto &d) { d[14] = 2; }},
                    BadDib{"negative width", [](auto &d) { put32(d, 4, 0xFFFFFFFF); }},
                    BadDib{"height of minus 2 to the 31", [](auto &d) { put32(d, 8, 0x80000000u); }},
                    BadDib{"more colours than the depth has", [](auto &d) { put32(d, 32, 257); }},
                    BadDib{"pixels cut short", [](auto &d) { d.pop_back(); }},
                    BadDib{"absurd size", [](auto &d) { put32(d, 4, 60000), put32(d, 8, 60000); }}),
    [](const testing::TestParamInfo<BadDib> &info) { return rowName(info.param.name); });

// ---- Row reversal ---------------------------------------------------------

TEST(ReverseRows, FirstRowReceivedBecomesTheTopRow)
{
    // A memory-transfer block: header, no table, rows top first in RGB order.
    const int width = 2, height = 3;
    // A memory transfer builds the image top row first in RGB order, while a DIB is read bottom
    // row first in BGR order. The expected colours need ReverseRows to reverse both the row order
    // and the byte order within each pixel, so that red stays 10*y+x.
    const auto rowBytes = static_cast<std::size_t>(DibRowBytes(width, 24));
    // With 16 bytes past the last row, placing rows by biSizeImage divided by height would shift
    // them, and the check below would fail.
    const std::size_t sizeImage = rowBytes * height + 16;  // buffers are rounded up
    HGLOBAL block = GlobalAlloc(GHND, 40 + sizeImage);
    auto *bytes = static_cast<unsigned char *>(GlobalLock(block));
    BITMAPINFOHEADER header{40, width, height, 1, 24, BI_RGB, static_cast<std::uint32_t>(sizeImage), 0, 0, 0, 0};
    std::memcpy(bytes, &header, 40);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char *pixel = bytes + 40 + y * rowBytes + 3 * x;
            pixel[0] = static_cast<unsigned char>(10 * y + x);  // red
            pixel[1] = 100;
            pixel[2] = 200;  // blue
        }
    GlobalUnlock(block);
    ReverseRows(block, TWPT_RGB);
    const QImage image = ImageFromDib(static_cast<unsigned char *>(GlobalLock(block)), GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    ASSERT_EQ(image.size(), QSize(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(image.pixel(x, y), qRgb(10 * y + x, 100, 200)) << x << "," << y;
}

TEST(ReverseRows, LeavesAnInconsistentBlockAlone)
{
    HGLOBAL block = GlobalAlloc(GHND, 60);
    auto *bytes = static_cast<unsigned char *>(GlobalLock(block));
    // Four 24-bit pixels need 12 bytes per row, so 100 rows need 1200 bytes. The header claims 20,
    // which is also all the block holds after the header. The first pixel byte must come out
    // unchanged, and a null handle must be accepted with no effect.
    BITMAPINFOHEADER header{40, 4, 100, 1, 24, BI_RGB, 20, 0, 0, 0, 0};  // 100 rows in 20 bytes
    std::memcpy(bytes, &header, 40);
    bytes[40] = 7;
    GlobalUnlock(block);
    ReverseRows(block, TWPT_RGB);
    EXPECT_EQ(static_cast<unsigned char *>(GlobalLock(block))[40], 7);
    GlobalUnlock(block);
    GlobalFree(block);
    ReverseRows(nullptr, TWPT_RGB);
}

// ---- The sources' image shapes -------------------------------------------

TEST(ScannedImage, DibAndBmpFileShowThePicture)
{
    QImage picture(5, 4, QImage::Format_RGB888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            picture.setPixel(x, y, qRgb(50 * x, 60 * y, 7));
    const auto image = ScannedImageFromPicture(picture, 300);
    ASSERT_TRUE(image.has_value());
    // The DIB is read back with ImageFromDib and must match pixel for pixel. The BMP file is the
    // same DIB behind a 14-byte file header, so its size grows by 14, it starts with 'B', and Qt's
    // BMP reader decodes it.
    const std::vector<std::uint8_t> dib = DibOf(*image);
    const QImage shown = ImageFromDib(dib.data(), dib.size());
    ASSERT_EQ(shown.size(), picture.size());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(shown.pixel(x, y), picture.pixel(x, y));
    const std::vector<std::uint8_t> file = BmpFileOf(*image);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file.size(), dib.size() + 14);
    EXPECT_EQ(QImage::fromData(file.data(), static_cast<int>(file.size()), "BMP").pixel(4, 3), picture.pixel(4, 3));
}

TEST(ScannedImage, MemoryRowsFollowThePixelFlavour)
{
    // A one-bit picture whose only white pixel is the first, so the first byte of the row holds it
    // in its top bit.
    QImage picture(8, 1, QImage::Format_Mono);
    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    picture.fill(0);
    picture.setPixel(0, 0, 1);  // white
    const auto image = ScannedImageFromPicture(picture, 100);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->pixelType, TWPT_BW);
    std::uint8_t row[4] = {};
    CopyMemoryRows(*image, 0, 1, TWPF_CHOCOLATE, row);
    EXPECT_EQ(row[0], 0x80);  // chocolate: 1 is the light value
    // Vanilla inverts every bit: the first pixel's bit clears and the seven black pixels set, so
    // 0x80 becomes 0x7F.
    CopyMemoryRows(*image, 0, 1, TWPF_VANILLA, row);
    EXPECT_EQ(row[0], 0x7F);
}

TEST(ScannedImage, ImageInformationInEitherUnit)
{
    const auto image = ScannedImage::Make(10, 20, TWPT_GRAY);
    ASSERT_TRUE(image.has_value());
    ScannedImage copy = *image;
    // 254 dots per inch is exactly 100 per centimetre (254 / 2.54), so the same image reports 254
    // in inches and 100 in centimetres.
    copy.xDpi = copy.yDpi = 254;
    TW_IMAGEINFO info = ImageInfoOf(copy, TWUN_INCHES);
    EXPECT_EQ(info.XResolution.Whole, 254);
    EXPECT_EQ(TW_INT32(info.ImageWidth), 10);
    EXPECT_EQ(TW_INT32(info.ImageLength), 20);
    EXPECT_EQ(info.BitsPerPixel, 8);
    EXPECT_EQ(info.PixelType, TWPT_GRAY);
    info = ImageInfoOf(copy, TWUN_CENTIMETERS);
    EXPECT_EQ(info.XResolution.Whole, 100);
    EXPECT_FALSE(ScannedImage::Make(0, 5, TWPT_RGB).has_value());
    EXPECT_FALSE(ScannedImage::Make(70000, 5, TWPT_RGB).has_value());
}

// ---- SANE frames ----------------------------------------------------------

SaneFrame frame(SANE_Frame format, int depth, int width, int lines, std::vector<std::uint8_t> data, int bytesPerLine = 0)
{
    SaneFrame f;
    // Separate red, green or blue passes, like grey, carry one channel per frame.
    const int channels = format == SANE_FRAME_RGB ? 3 : 1;
    f.parameters.format = format;
    // Every frame built here is marked as the last one, including the passes of a three-pass set.
    f.parameters.last_frame = SANE_TRUE;
    f.parameters.depth = depth;
    f.parameters.pixels_per_line = width;
    f.parameters.lines = lines;
    // Unless given, a line is width times channels times depth bits, rounded up to whole bytes.
    // Eight one-bit pixels make 1 byte, one 8-bit RGB pixel makes 3, and one 16-bit RGB pixel
    // makes 6.
    f.parameters.bytes_per_line = bytesPerLine ? bytesPerLine : (width * channels * depth + 7) / 8;
    f.data = std::move(data);
    return f;
}

TEST(SaneFrames, GreyColourAndLineart)
{
    // Two lines of two grey bytes, so Row(1)[1] is the fourth byte; the resolution 150 is carried
    // into xDpi.
    auto grey = AssembleSaneImage({frame(SANE_FRAME_GRAY, 8, 2, 2, {1, 2, 3, 4})}, 150);
    ASSERT_TRUE(grey.has_value());
    EXPECT_EQ(grey->pixelType, TWPT_GRAY);
    EXPECT_EQ(grey->Row(1)[1], 4);
    EXPECT_EQ(grey->xDpi, 150);

    auto colour = AssembleSaneImage({frame(SANE_FRAME_RGB, 8, 1, 1, {9, 8, 7})}, 0);
    ASSERT_TRUE(colour.has_value());
    EXPECT_EQ(colour->pixelType, TWPT_RGB);
    EXPECT_EQ(colour->Row(0)[0], 9);
    EXPECT_EQ(colour->Row(0)[2], 7);

    // SANE's lineart 1 is black; ours is white.
    auto lineart = AssembleSaneImage({frame(SANE_FRAME_GRAY, 1, 8, 1, {0x0F})}, 0);
    ASSERT_TRUE(lineart.has_value());
    EXPECT_EQ(lineart->pixelType, TWPT_BW);
    // 0x0F inverted bit by bit gives 0xF0.
    EXPECT_EQ(lineart->Row(0)[0], 0xF0);

    std::vector<std::uint8_t> deep(6);
    const std::uint16_t samples[3] = {0xFF00, 0x1234, 0x0001};
    // The samples are copied in host byte order, and the image keeps each sample's high byte, so
    // 0xFF00, 0x1234 and 0x0001 become 0xFF, 0x12 and 0x00.
    std::memcpy(deep.data(), samples, 6);
    auto sixteen = AssembleSaneImage({frame(SANE_FRAME_RGB, 16, 1, 1, deep)}, 0);
    ASSERT_TRUE(sixteen.has_value());
    EXPECT_EQ(sixteen->Row(0)[0], 0xFF);
    EXPECT_EQ(sixteen->Row(0)[1], 0x12);
    EXPECT_EQ(sixteen->Row(0)[2], 0x00);
}

TEST(SaneFrames, ThreePassesInAnyOrder)
{
    auto green = frame(SANE_FRAME_GREEN, 8, 2, 1, {20, 21});
    auto blue = frame(SANE_FRAME_BLUE, 8, 2, 1, {30, 31});
    auto red = frame(SANE_FRAME_RED, 8, 2, 1, {10, 11});
    // The passes arrive green, blue, red, yet are interleaved red, green, blue. The second pixel
    // occupies bytes 3 to 5 and takes 11, 21 and 31.
    auto image = AssembleSaneImage({green, blue, red}, 0);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->Row(0)[3], 11);
    EXPECT_EQ(image->Row(0)[4], 21);
    EXPECT_EQ(image->Row(0)[5], 31);
}

TEST(SaneFrames, UnknownLengthAndShortData)
{
    // A hand scanner: lines unknown, whatever whole lines came.
    auto image = AssembleSaneImage({frame(SANE_FRAME_GRAY, 8, 2, -1, {1, 2, 3, 4, 5})}, 0);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->height, 2);
}

struct BadFrames {
    const char *name;
    std::vector<SaneFrame> frames;
};

class HostileSaneFrames : public testing::TestWithParam<BadFrames> {};

TEST_P(HostileSaneFrames, MakeNoImage)
{
    EXPECT_FALSE(AssembleSaneImage(GetParam().frames, 0).has_value());
}

SaneFrame withFormat(SaneFrame f, int format)
{
    f.parameters.format = static_cast<SANE_Frame>(format);
    return f;
}

// Each case breaks one rule. Four RGB pixels of depth 8 need 12 bytes per line, but 5 are claimed.
// 65536 by 65536 grey bytes is 4 GiB. Four grey pixels need 4 bytes, but only 2 came. Red and
// green without blue, a repeated red, and passes of differing widths do not form one colour image.
INSTANTIATE_TEST_SUITE_P(
    Sane, HostileSaneFrames,
    testing::Values(
        BadFrames{"no frames", {}},
        BadFrames{"depth 4", {frame(SANE_FRAME_GRAY, 4, 2, 1, {1})}},
        BadFrames{"line shorter than its pixels", {frame(SANE_FRAME_RGB, 8, 4, 1, std::vector<std::uint8_t>(12), 5)}},
        BadFrames{"no pixels", {frame(SANE_FRAME_GRAY, 8, 0, 1, {})}},
        BadFrames{"lines below minus one", {frame(SANE_FRAME_GRAY, 8, 1, -2, {1})}},
        BadFrames{"a gigabyte and more", {frame(SANE_FRAME_GRAY, 8, 65536, 65536, {1})}},
        BadFrames{"no whole line", {frame(SANE_FRAME_GRAY, 8, 4, 1, {1, 2})}},
        BadFrames{"JPEG frame", {withFormat(frame(SANE_FRAME_GRAY, 8, 1, 1, {1}), 0x0B)}},  // SANE 1.1 JPEG frame
        BadFrames{"two passes", {frame(SANE_FRAME_RED, 8, 1, 1, {1}), frame(SANE_FRAME_GREEN, 8, 1, 1, {1})}},
        BadFrames{"red twice",
                  {frame(SANE_FRAME_RED, 8, 1, 1, {1}), frame(SANE_FRAME_RED, 8, 1, 1, {1}), frame(SANE_FRAME_BLUE, 8, 1, 1, {1})}},
        BadFrames{"passes of different widths",
                  {frame(SANE_FRAME_RED, 8, 1, 1, {1}), frame(SANE_FRAME_GREEN, 8, 2, 1, {1, 2}), frame(SANE_FRAME_BLUE, 8, 1, 1, {1})}}),
    [](const testing::TestParamInfo<BadFrames> &info) { return rowName(info.param.name); });

}  // namespace
