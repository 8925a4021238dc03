/*
 * Builds in memory the test inputs declared in hostile_images.h: grey pictures of fixed patterns,
 * 1-bit PNG and BMP files, JPEGs with chosen scan scripts, and PNG, BMP and JPEG files whose
 * headers are patched after writing. PNGs go through pngOf, which drives libpng's writer into a
 * byte vector through a write callback. JPEGs go through flatJpeg, which drives libjpeg into a
 * memory buffer. The claiming variants first build a tiny valid file, then overwrite header fields
 * in place and recompute the PNG header CRC. Generators that detect a failure return an empty
 * vector, and writeBytes reports that as false.
 */
#include "hostile_images.h"

#include <cstdio>  // jpeglib.h needs FILE first

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace hostile {

using testing_support::GreyPicture;

namespace {

// Decides the dark cells of the two-level patterns, and cell must be non-zero. Checker is dark
// where cell column plus cell row is odd: with cell 4, x 5 and y 1 give 1 + 0, which is dark.
// Lines gives vertical stripes, dark where x / cell is odd. White, Scan and Noise are never dark
// here.
bool darkAt(Pattern pattern, int x, int y, int cell)
{
    switch (pattern) {
    case Pattern::Checker:
        return ((x / cell + y / cell) & 1) != 0;
    case Pattern::Lines:
        return ((x / cell) & 1) != 0;
    default:
        return false;
    }
}

// libpng write callback. The io pointer is the output vector set by png_set_write_fn in pngOf, and
// each block of encoded bytes is appended in order.
void appendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Flush callback for the memory writer, which has nothing to flush into a vector.
void flushNothing(png_structp) {}

// A PNG of rows made by `row(y, buffer)`; `extra` writes chunks before the pixels.
template <typename Row, typename Extra>
std::vector<uint8_t> pngOf(int width, int height, int bitDepth, int colourType, Row row, Extra extra)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by longjmp back to this setjmp. That path, like a failed allocation,
    // frees both structs and returns an empty vector. The short-circuit arms setjmp only once both
    // structs exist.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendPngBytes, flushNothing);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth,
                 colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Runs after png_write_info, so any chunks it writes land after the header and before the
    // image data.
    extra(png);
    // One row buffer is reused for every row, sized for up to three bytes per pixel plus slack.
    // The row callback must rewrite every byte it needs each time.
    std::vector<uint8_t> buffer(static_cast<size_t>(width) * 3 + 8);
    for (int y = 0; y < height; ++y) {
        row(y, buffer.data());
        png_write_row(png, buffer.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

uint32_t be32(const uint8_t *p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

void putBe32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

void putLe32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A JPEG of a flat mid-grey colour picture; `setup` chooses the scans.
template <typename Setup>
std::vector<uint8_t> flatJpeg(int width, int height, Setup setup)
{
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    // Lives here rather than inside setup because c.scan_info may point into it, so it must
    // outlive compression.
    std::vector<jpeg_scan_info> scans;
    setup(c, scans);
    jpeg_start_compress(&c, TRUE);
    // Every sample is 128, so all rows are identical and mid grey.
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3, 128);
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // Copies the buffer that jpeg_mem_dest allocated, then releases it with free.
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

}  // namespace

GreyPicture makePicture(Pattern pattern, int width, int height, int cell, const GreyPicture *scan)
{
    GreyPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The seed is fixed, so Noise pictures are the same on every call.
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t grey = 255;
            if (pattern == Pattern::Noise) {
                // Each noise pixel takes bits 16 to 23 of the next state.
                state = state * 1103515245u + 12345u;
                grey = static_cast<uint8_t>(state >> 16);
            } else if (pattern == Pattern::Scan && scan && scan->width > 0) {
                // The scan is offset by half its size in each direction and wrapped, so the scan's
                // middle lands at the picture's corner. Without a scan of positive width, Scan
                // falls through to light grey 220.
                grey = scan->at((x + scan->width / 2) % scan->width, (y + scan->height / 2) % scan->height);
            } else if (darkAt(pattern, x, y, cell)) {
                grey = 30;
            } else if (pattern != Pattern::White) {
                grey = 220;
            }
            // Pixels are stored row-major, at y * width + x.
            picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = grey;
        }
    return picture;
}

std::vector<uint8_t> onebitPng(Pattern pattern, int width, int height, int cell)
{
    return pngOf(
        width, height, 1, PNG_COLOR_TYPE_GRAY,
        [&](int y, uint8_t *row) {
            // Clears the row's bytes because the buffer is reused and only light bits are set
            // below. In a 1-bit grey PNG a set bit is white, so light pixels become white and dark
            // ones black, most significant bit first.
            std::memset(row, 0, static_cast<size_t>(width + 7) / 8);
            for (int x = 0; x < width; ++x)
                if (!darkAt(pattern, x, y, cell))
                    row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
        },
        [](png_structp) {});
}

std::vector<uint8_t> onebitBmp(Pattern pattern, int width, int height, int cell)
{
    // BMP rows are padded to a multiple of four bytes: width 10 needs 2 bytes and gets 4, and
    // width 33 needs 5 and gets 8.
    const size_t stride = (static_cast<size_t>(width) + 31) / 32 * 4;
    // A 14-byte file header, a 40-byte info header and a two-entry palette of four bytes each.
    const size_t offset = 14 + 40 + 8;
    std::vector<uint8_t> b(offset + stride * static_cast<size_t>(height), 0);
    b[0] = 'B';
    b[1] = 'M';
    putLe32(b, 2, static_cast<uint32_t>(b.size()));
    putLe32(b, 10, static_cast<uint32_t>(offset));
    putLe32(b, 14, 40);
    putLe32(b, 18, static_cast<uint32_t>(width));
    putLe32(b, 22, static_cast<uint32_t>(height));
    // One plane and one bit per pixel. The compression field at offset 30 stays zero.
    b[26] = 1;
    b[28] = 1;
    putLe32(b, 34, static_cast<uint32_t>(stride * static_cast<size_t>(height)));
    // Palette: 0 dark, 1 light.
    b[54] = b[55] = b[56] = 30;
    b[58] = b[59] = b[60] = 220;
    for (int y = 0; y < height; ++y) {
        // BMP rows are stored bottom-up, so picture row 0 is the file's last row. A set bit
        // selects palette entry 1, which is light.
        uint8_t *row = b.data() + offset + static_cast<size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x)
            if (!darkAt(pattern, x, y, cell))
                row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
    }
    return b;
}

std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height)
{
    // Starts from a valid 1 × 1 PNG.
    std::vector<uint8_t> png = onebitPng(Pattern::White, 1, 1, 1);
    // Signature, then IHDR: length, type, width, height, ..., CRC over type and data.
    if (png.size() < 33 || std::memcmp(png.data() + 12, "IHDR", 4) != 0 || be32(png.data() + 8) != 13)
        return {};
    // Reached only when the file holds the 8-byte signature and the full 25-byte IHDR chunk with
    // length 13. Width and height overwrite the first eight data bytes.
    putBe32(png.data() + 16, width);
    putBe32(png.data() + 20, height);
    // Recomputes the chunk CRC over type and data, 4 + 13 = 17 bytes from offset 12, and stores it
    // just after them at offset 29, so the header still checks while the pixel data stays 1 × 1.
    putBe32(png.data() + 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

std::vector<uint8_t> bmpClaiming(uint32_t width, uint32_t height)
{
    // Starts from a valid 8 × 1 white 1-bit BMP, whose pixel data is one padded 4-byte row.
    std::vector<uint8_t> bmp = onebitBmp(Pattern::White, 8, 1, 1);
    putLe32(bmp, 18, width);
    putLe32(bmp, 22, height);
    // Zeroes the image-size field, which BMP permits for uncompressed pictures.
    putLe32(bmp, 34, 0);
    return bmp;
}

std::vector<uint8_t> progressiveJpegClaiming(uint16_t width, uint16_t height)
{
    // A 16 × 16 picture with libjpeg's standard progressive script.
    std::vector<uint8_t> jpeg = flatJpeg(16, 16, [](jpeg_compress_struct &c, std::vector<jpeg_scan_info> &) {
        jpeg_simple_progression(&c);
    });
    // SOF2: FF C2, length, precision, height, width.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
            // The scan starts past the SOI marker, and the bound keeps offset i + 8 inside the
            // file. After FF C2 come two length bytes and one precision byte, then big-endian
            // height and width. With no SOF2 marker the result is empty.
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            return jpeg;
        }
    return {};
}

std::vector<uint8_t> manyScanJpeg(int width, int height)
{
    return flatJpeg(width, height, [](jpeg_compress_struct &c, std::vector<jpeg_scan_info> &scans) {
        // The first scan holds the DC coefficients of all three components. Each AC coefficient 1
        // to 63 of each component then gets its own first scan at point transform 2, plus two
        // refinements, 2 to 1 and 1 to 0: 1 + 3 × 63 × 3 = 568 scans.
        scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
        for (int component = 0; component < 3; ++component)
            for (int k = 1; k < 64; ++k) {
                scans.push_back({1, {component, 0, 0, 0}, k, k, 0, 2});
                scans.push_back({1, {component, 0, 0, 0}, k, k, 2, 1});
                scans.push_back({1, {component, 0, 0, 0}, k, k, 1, 0});
            }
        // Points libjpeg at the custom script in place of the defaults. The vector lives in
        // flatJpeg until compression ends.
        c.scan_info = scans.data();
        c.num_scans = static_cast<int>(scans.size());
    });
}

std::vector<uint8_t> baselineJpeg(int width, int height)
{
    // With no setup, jpeg_set_defaults leaves a baseline JPEG.
    return flatJpeg(width, height, [](jpeg_compress_struct &, std::vector<jpeg_scan_info> &) {});
}

std::vector<uint8_t> pngWithChunks(int textChunks, uint32_t inflatedBytes)
{
    // A 64 × 64 8-bit grey picture of alternating rows, 40 on odd rows and 200 on even ones. The
    // chunks go between the header and the pixels.
    return pngOf(
        64, 64, 8, PNG_COLOR_TYPE_GRAY, [](int y, uint8_t *row) { std::memset(row, (y & 1) ? 40 : 200, 64); },
        [textChunks, inflatedBytes](png_structp png) {
            for (int i = 0; i < textChunks; ++i) {
                // tEXt data is keyword, NUL, then text: here "Comment", then "n" followed by the
                // chunk's index.
                const std::string text = "Comment" + std::string(1, '\0') + "n" + std::to_string(i);
                png_write_chunk(png, reinterpret_cast<png_const_bytep>("tEXt"),
                                reinterpret_cast<png_const_bytep>(text.data()), text.size());
            }
            // The zeros are held in memory in full, so inflatedBytes is also the memory this call
            // needs.
            const std::vector<uint8_t> zeros(inflatedBytes, 0);
            uLongf packed = compressBound(inflatedBytes);
            // zTXt data is keyword, NUL separator and compression method 0, then the zlib stream
            // written after these six bytes.
            std::vector<uint8_t> data = {'B', 'o', 'm', 'b', 0, 0};
            data.resize(data.size() + packed);
            // packed starts at compressBound and comes back as the stream's real length. If
            // compression fails, the zTXt chunk is left out.
            if (compress2(data.data() + 6, &packed, zeros.data(), inflatedBytes, 9) == Z_OK) {
                data.resize(6 + packed);
                png_write_chunk(png, reinterpret_cast<png_const_bytep>("zTXt"), data.data(), data.size());
            }
        });
}

bool writeBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // An empty vector still creates or truncates the file but reports false, so an empty result
    // from a generator counts as failure.
    return !bytes.empty() && out.good();
}

}  // namespace hostile
