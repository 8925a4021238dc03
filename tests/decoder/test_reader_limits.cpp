// The pixel limit of every reader: a whole flatbed scan at 600 dpi is read, a
// picture past 40 million pixels is refused from its header, through each
// reader, the half-size retry's loader and QuorvexImage1.
#include <gtest/gtest.h>

#include <cstdio>  // jpeglib.h needs FILE first

#include <jpeglib.h>
#include <png.h>

#include <string>
#include <vector>

#include "image_fixtures.h"
#include "image_readers.h"
#include "picture_loader.h"
#include "quorvex.h"

using namespace fixtures;

namespace {

// White pictures written row by row, so that no test holds a whole picture.
bool writeWhitePng(const std::string &path, uint32_t width, uint32_t height)
{
    // Writes a 1-bit grey PNG, one row at a time, so a 40-million-pixel picture never sits in
    // memory.
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng jumps back here on any write error; the structures are destroyed and the file closed
    // before returning false.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // At 1 bit per pixel a row takes (width + 7) / 8 bytes, e.g. 1001 for 8001 columns; 0xFF makes
    // every pixel white.
    const std::vector<png_byte> row((width + 7) / 8, 0xFF);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // A failing fclose, which flushes the written data, also counts as failure.
    return std::fclose(file) == 0;
}

// The same white RGB row is written for every scanline, so memory stays at one row whatever the
// height.
void writeWhiteJpeg(const std::string &path, uint32_t width, uint32_t height)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    // ASSERT in a void helper returns from it, skipping the encoding.
    ASSERT_NE(file, nullptr) << path;
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    c.image_width = width;
    c.image_height = height;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t{width} * 3, 255);
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(file);
}

// A 1-bit BMP, all white.
std::vector<uint8_t> whiteBmp(uint32_t width, uint32_t height)
{
    // A valid 1 by 1 BMP with a black and white palette supplies correct headers; only its pixel
    // rows and size fields are then replaced.
    BmpSource source;
    source.width = 1;
    source.height = 1;
    source.bitCount = 1;
    source.palette = {{0, 0, 0}, {255, 255, 255}};
    source.values = {1};
    std::vector<uint8_t> bytes = buildBmp(source);
    const size_t stride = bmpStrideOf(1, width);
    // The single stored row is cut off and replaced by height rows of 0xFF, every bit selecting
    // palette entry 1, white.
    bytes.resize(bytes.size() - bmpStrideOf(1, 1));
    bytes.resize(bytes.size() + stride * height, 0xFF);
    // Offset 2 is the BMP file-size field; with width, height and image size it is patched to
    // describe the large picture.
    put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    put32(bytes, kWidth, width);
    put32(bytes, kHeight, height);
    put32(bytes, kImageSize, static_cast<uint32_t>(stride * height));
    return bytes;
}

}  // namespace

TEST(ReaderLimits, FortyMillionPixelsAndNoMore)
{
    static const struct item {
        uint32_t width, height;
        bool accepted;
    } data[] = {
        /* 0*/ {5102, 7016, true},   // 216 x 297 mm at 600 dpi: 35.8 million pixels
        /* 1*/ {8000, 5000, true},   // exactly 40 million
        /* 2*/ {8001, 5000, false},  // one column more
        /* 3*/ {6325, 6325, false},
    };
    ScratchDir dir;
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        const item &d = data[i];
        const int read = d.accepted ? 1 : 0;
        const std::string png = dir.file("white.png"), bmp = dir.file("white.bmp"), jpg = dir.file("white.jpg");
        ASSERT_TRUE(writeWhitePng(png, d.width, d.height)) << "row " << i;
        const std::vector<uint8_t> bmpBytes = whiteBmp(d.width, d.height);
        writeBytes(bmp, bmpBytes);
        writeWhiteJpeg(jpg, d.width, d.height);

        // Each file goes through the extension-based reader and the retry's loader, which must
        // both apply the limit.
        for (const std::string &path : {png, bmp, jpg}) {
            quorvex::GrayImage image;
            quorvex::resetImage(image);
            EXPECT_EQ(quorvex::readImageFileByExtension(image, path.c_str()), read) << "row " << i << ": " << path;
            if (read) {
                // Only the pixel count is checked for an accepted file, in 64 bits.
                EXPECT_EQ(uint64_t{image.width} * image.height, uint64_t{d.width} * d.height) << "row " << i;
            } else {
                // A refused file must leave the image without pixels.
                EXPECT_EQ(image.pixels, nullptr) << "row " << i << ": " << path;
            }
            quorvex::releaseImage(image);

            quorvex::RgbPicture picture{};
            EXPECT_EQ(quorvex::loadPicture(path.c_str(), picture), read) << "row " << i << ": " << path;
            quorvex::releasePicture(picture);
        }
        quorvex::GrayImage image;
        quorvex::resetImage(image);
        // The in-memory BMP reader is held to the same limit as the file readers.
        EXPECT_EQ(quorvex::readBmpMemory(image, bmpBytes.data(), static_cast<int64_t>(bmpBytes.size())), read)
            << "row " << i;
        quorvex::releaseImage(image);
        // The buffer starts with a '#' marker, checked after the calls to show that neither wrote
        // into it.
        char buffer[8] = "#";
        // QuorvexImage2 is expected to return 0 on the white BMP at every size, accepted or not.
        EXPECT_EQ(QuorvexImage2(bmpBytes.data(), static_cast<int>(bmpBytes.size()), sizeof buffer, buffer), 0)
            << "row " << i;
        // Past the limit the retry's loader refuses it too: the file counts as not loadable.
        if (!d.accepted) {
            EXPECT_EQ(QuorvexImage1(png.c_str(), sizeof buffer, buffer), -1) << "row " << i;
        }
        EXPECT_EQ(buffer[0], '#') << "row " << i;
    }
}
