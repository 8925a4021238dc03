// Small image fixtures built in memory or written with libpng and libjpeg, and
// a per-test scratch directory for the files.
#pragma once

#include <png.h>
#include <unistd.h>

#include <cstdio>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fixtures {

// A picture as the tests think of it: top row first, R, G, B per pixel.
struct Rgb {
    uint8_t r, g, b;
};

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Rgb> pixels;  // top-down

    Rgb at(uint32_t x, uint32_t fromTop) const { return pixels[size_t{fromTop} * width + x]; }
};

// The grey formula, written out independently of the library's helper.
inline uint8_t expectedGrey(Rgb c)
{
    return static_cast<uint8_t>((9798u * c.r + 19235u * c.g + 3735u * c.b) >> 15);
}

// Expected working plane: row 0 holds the picture's bottom row.
inline std::vector<uint8_t> expectedPlane(const Picture &picture)
{
    std::vector<uint8_t> plane(size_t{picture.width} * picture.height);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
            plane[size_t{y} * picture.width + x] =
                expectedGrey(picture.at(x, picture.height - 1 - y));
    return plane;
}

inline void put16(std::vector<uint8_t> &bytes, size_t at, uint32_t v)
{
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void put32(std::vector<uint8_t> &bytes, size_t at, uint32_t v)
{
    put16(bytes, at, v);
    put16(bytes, at + 2, v >> 16);
}

inline uint32_t get32(const std::vector<uint8_t> &bytes, size_t at)
{
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

// Offsets of the fields the tests tamper with.
enum BmpField : size_t {
    kOffBits = 10,
    kInfoSize = 14,
    kWidth = 18,
    kHeight = 22,
    kBitCount = 28,
    kCompression = 30,
    kImageSize = 34,
};

// Stored pixel values: palette indices for 1, 4 and 8 bits, 0RRRRRGGGGGBBBBB
// words for 16 bits, colours for 24 and 32 bits.
struct BmpSource {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitCount = 24;
    std::vector<uint32_t> values;   // top-down, one per pixel
    std::vector<Rgb> palette;       // written after the 40-byte header
    bool topDown = false;
    bool writeImageSize = true;     // false leaves the image size field 0
    uint32_t infoHeaderBytes = 40;  // longer headers are zero-filled
};

inline size_t bmpStrideOf(uint32_t bitCount, uint32_t width)
{
    return (size_t{bitCount} * width + 31) / 32 * 4;
}

inline std::vector<uint8_t> buildBmp(const BmpSource &s)
{
    const size_t stride = bmpStrideOf(s.bitCount, s.width);
    const size_t offBits = 14 + s.infoHeaderBytes + 4 * s.palette.size();
    std::vector<uint8_t> bytes(offBits + stride * s.height, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    put32(bytes, kOffBits, static_cast<uint32_t>(offBits));
    put32(bytes, kInfoSize, s.infoHeaderBytes);
    put32(bytes, kWidth, s.width);
    put32(bytes, kHeight, s.topDown ? static_cast<uint32_t>(-static_cast<int32_t>(s.height)) : s.height);
    put16(bytes, 26, 1);
    put16(bytes, kBitCount, s.bitCount);
    put32(bytes, kImageSize, s.writeImageSize ? static_cast<uint32_t>(stride * s.height) : 0);
    for (size_t i = 0; i < s.palette.size(); ++i) {
        const size_t at = 14 + s.infoHeaderBytes + 4 * i;
        bytes[at] = s.palette[i].b;
        bytes[at + 1] = s.palette[i].g;
        bytes[at + 2] = s.palette[i].r;
    }
    for (uint32_t y = 0; y < s.height; ++y) {
        const uint32_t stored = s.topDown ? y : s.height - 1 - y;
        uint8_t *row = bytes.data() + offBits + stored * stride;
        for (uint32_t x = 0; x < s.width; ++x) {
            const uint32_t v = s.values[size_t{y} * s.width + x];
            switch (s.bitCount) {
            case 1:
                row[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8));
                break;
            case 4:
                row[x / 2] |= static_cast<uint8_t>(x % 2 ? v & 15 : (v & 15) << 4);
                break;
            case 8:
                row[x] = static_cast<uint8_t>(v);
                break;
            case 16:
                row[2 * x] = static_cast<uint8_t>(v);
                row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                break;
            default: {  // 24 and 32 bits: B, G, R (, x)
                uint8_t *p = row + size_t{x} * (s.bitCount / 8);
                p[0] = static_cast<uint8_t>(v);
                p[1] = static_cast<uint8_t>(v >> 8);
                p[2] = static_cast<uint8_t>(v >> 16);
                if (s.bitCount == 32)
                    p[3] = 0xA5;  // the unused byte must be ignored
                break;
            }
            }
        }
    }
    return bytes;
}

// The colour a stored value stands for, as the readers must decode it.
inline Rgb colourOf(const BmpSource &s, uint32_t v)
{
    switch (s.bitCount) {
    case 1:
    case 4:
    case 8:
        return v < s.palette.size() ? s.palette[v] : Rgb{0, 0, 0};
    case 16: {
        const auto widen = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
        return {widen((v >> 10) & 31), widen((v >> 5) & 31), widen(v & 31)};
    }
    default:
        return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    }
}

inline Picture pictureOf(const BmpSource &s)
{
    Picture p{s.width, s.height, {}};
    for (uint32_t v : s.values)
        p.pixels.push_back(colourOf(s, v));
    return p;
}

// A varied source: every pixel differs from its neighbours, palettes are full.
inline BmpSource patternedBmp(uint16_t bitCount, uint32_t width, uint32_t height, bool topDown)
{
    BmpSource s;
    s.width = width;
    s.height = height;
    s.bitCount = bitCount;
    s.topDown = topDown;
    if (bitCount <= 8)
        for (uint32_t i = 0; i < (1u << bitCount); ++i)
            s.palette.push_back({static_cast<uint8_t>(37 * i + 11), static_cast<uint8_t>(255 - 13 * i),
                                 static_cast<uint8_t>(91 * i)});
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t n = 7 * x + 13 * y + x * y;
            switch (bitCount) {
            case 1:
                s.values.push_back((x + y * 3) % 3 == 0);
                break;
            case 4:
                s.values.push_back(n % 16);
                break;
            case 8:
                s.values.push_back(n % 256);
                break;
            case 16:
                s.values.push_back((n * 2654435761u >> 7) & 0x7FFF);
                break;
            default:
                s.values.push_back((n * 2654435761u) & 0xFFFFFF);
                break;
            }
        }
    return s;
}

inline Picture patternedPicture(uint32_t width, uint32_t height)
{
    Picture p{width, height, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            p.pixels.push_back({static_cast<uint8_t>(x * 29 + y * 7), static_cast<uint8_t>(255 - y * 17),
                                static_cast<uint8_t>(x * y * 5)});
    return p;
}

// Gentle gradients: JPEG's chroma subsampling keeps them within a few levels.
inline Picture smoothPicture(uint32_t width, uint32_t height)
{
    Picture p{width, height, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            p.pixels.push_back({static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 15), 128});
    return p;
}

// Scratch directory named after the running test, removed afterwards.
class ScratchDir {
public:
    ScratchDir()
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps concurrent runs from two build trees apart.
        std::string name = std::string("quorvex_") + info->test_suite_name() + "_" + info->name() + "_" +
                           std::to_string(::getpid());
        for (char &c : name)
            if (c == '/')
                c = '_';
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    std::string file(const std::string &name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void writeBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline std::vector<uint8_t> readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// PNG fixtures. Each pixel's samples are derived from the picture: grey types
// store the expected grey of the pixel, palette types index a palette made of
// the picture's distinct colours, 16-bit samples repeat the 8-bit value in
// both bytes so that stripping to 8 bits gives it back.
struct PngFormat {
    int colourType;  // PNG_COLOR_TYPE_*
    int bitDepth;
    bool interlaced = false;
};

// Writes `picture` in the given form and returns what a grey reader must see
// for it (for grey types and low bit depths the picture is first reduced).
inline Picture writePng(const std::string &path, const Picture &picture, const PngFormat &format)
{
    Picture seen = picture;
    const bool grey = (format.colourType & PNG_COLOR_MASK_COLOR) == 0;
    const bool palette = format.colourType == PNG_COLOR_TYPE_PALETTE;
    const bool alpha = (format.colourType & PNG_COLOR_MASK_ALPHA) != 0;
    const int channels = palette ? 1 : (grey ? 1 : 3) + (alpha ? 1 : 0);
    const int maxSample = (1 << format.bitDepth) - 1;

    std::vector<png_color> colours;
    std::vector<uint32_t> samples;  // per pixel per channel
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        Rgb c = picture.pixels[i];
        if (palette) {
            // Low depths: fold the picture onto as many colours as fit.
            size_t index = 0;
            for (; index < colours.size(); ++index)
                if (colours[index].red == c.r && colours[index].green == c.g && colours[index].blue == c.b)
                    break;
            if (index == colours.size()) {
                if (colours.size() < size_t(maxSample) + 1)
                    colours.push_back({c.r, c.g, c.b});
                else
                    index = i % colours.size();
            }
            seen.pixels[i] = {colours[index].red, colours[index].green, colours[index].blue};
            samples.push_back(static_cast<uint32_t>(index));
        } else if (grey) {
            // libpng widens low-depth grey by bit replication (v * 255 / max).
            const uint8_t g = expectedGrey(c);
            const uint32_t level = format.bitDepth == 16 ? g * 257u : g >> (8 - format.bitDepth);
            const uint8_t back = format.bitDepth == 16 ? g : static_cast<uint8_t>(level * 255 / maxSample);
            seen.pixels[i] = {back, back, back};
            samples.push_back(level);
            if (alpha)
                samples.push_back(format.bitDepth == 16 ? 0x1234 : 0x5A);
        } else {
            const uint32_t scale = format.bitDepth == 16 ? 257 : 1;
            samples.push_back(c.r * scale);
            samples.push_back(c.g * scale);
            samples.push_back(c.b * scale);
            if (alpha)
                samples.push_back(format.bitDepth == 16 ? 0x1234 : 0x5A);
        }
    }
    const size_t rowBytes = (size_t{picture.width} * channels * format.bitDepth + 7) / 8;
    std::vector<uint8_t> image(rowBytes * picture.height, 0);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t i = 0; i < picture.width * channels; ++i) {
            const uint32_t v = samples[size_t{y} * picture.width * channels + i];
            uint8_t *row = image.data() + y * rowBytes;
            if (format.bitDepth == 16) {
                row[2 * i] = static_cast<uint8_t>(v >> 8);
                row[2 * i + 1] = static_cast<uint8_t>(v);
            } else if (format.bitDepth == 8) {
                row[i] = static_cast<uint8_t>(v);
            } else {
                const uint32_t perByte = 8 / format.bitDepth;
                const uint32_t shift = 8 - format.bitDepth * (i % perByte + 1);
                row[i / perByte] |= static_cast<uint8_t>(v << shift);  // leftmost pixel in the high bits
            }
        }

    std::FILE *file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (!file)
        return seen;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(picture.height);
    for (uint32_t y = 0; y < picture.height; ++y)
        rows[y] = image.data() + y * rowBytes;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, picture.width, picture.height, format.bitDepth, format.colourType,
                     format.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        if (palette)
            png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
    } else {
        ADD_FAILURE() << "libpng could not write " << path;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return seen;
}

// JPEG of the picture, colour or (grey = true) single-component;
// `configure` adjusts libjpeg's defaults before compression starts.
inline void writeJpegWith(const std::string &path, const Picture &picture, bool grey,
                          const std::function<void(jpeg_compress_struct &)> &configure)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    c.image_width = picture.width;
    c.image_height = picture.height;
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    configure(c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t{picture.width} * 3);
    while (c.next_scanline < c.image_height) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const Rgb p = picture.at(x, c.next_scanline);
            if (grey) {
                row[x] = expectedGrey(p);
            } else {
                row[3 * x] = p.r;
                row[3 * x + 1] = p.g;
                row[3 * x + 2] = p.b;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(file);
}

// Baseline JPEG of the picture, colour or (grey = true) single-component.
inline void writeJpeg(const std::string &path, const Picture &picture, bool grey, int quality = 95)
{
    writeJpegWith(path, picture, grey, [quality](jpeg_compress_struct &c) { jpeg_set_quality(&c, quality, TRUE); });
}

// Progressive colour JPEG. With `manyScans` every AC coefficient of every
// component gets its own scan, refined twice: 568 scans in all, against
// libjpeg's simple progression of 10.
inline void writeProgressiveJpeg(const std::string &path, const Picture &picture, bool manyScans)
{
    std::vector<jpeg_scan_info> scans;
    writeJpegWith(path, picture, false, [&scans, manyScans](jpeg_compress_struct &c) {
        if (!manyScans) {
            jpeg_simple_progression(&c);
            return;
        }
        scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
        for (int component = 0; component < 3; ++component)
            for (int k = 1; k < 64; ++k) {
                scans.push_back({1, {component, 0, 0, 0}, k, k, 0, 2});
                scans.push_back({1, {component, 0, 0, 0}, k, k, 2, 1});
                scans.push_back({1, {component, 0, 0, 0}, k, k, 1, 0});
            }
        c.scan_info = scans.data();
        c.num_scans = static_cast<int>(scans.size());
    });
}

// Progressive colour JPEG of exactly `scans` scans, 66 to 129: the DC scan,
// every AC coefficient of the first component in a scan of its own (the
// first scans - 66 of them refined once more), one AC scan for each of the
// other two.
inline void writeProgressiveJpegOfScans(const std::string &path, const Picture &picture, int scans)
{
    ASSERT_GE(scans, 66);
    ASSERT_LE(scans, 129);
    std::vector<jpeg_scan_info> script;
    writeJpegWith(path, picture, false, [&script, scans](jpeg_compress_struct &c) {
        script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
        const int refined = scans - 66;
        for (int k = 1; k < 64; ++k) {
            if (k <= refined) {
                script.push_back({1, {0, 0, 0, 0}, k, k, 0, 1});
                script.push_back({1, {0, 0, 0, 0}, k, k, 1, 0});
            } else {
                script.push_back({1, {0, 0, 0, 0}, k, k, 0, 0});
            }
        }
        script.push_back({1, {1, 0, 0, 0}, 1, 63, 0, 0});
        script.push_back({1, {2, 0, 0, 0}, 1, 63, 0, 0});
        c.scan_info = script.data();
        c.num_scans = static_cast<int>(script.size());
    });
}

// Top half black, bottom half white: tells the row order apart at a glance.
inline Picture blackOverWhite(uint32_t width, uint32_t height)
{
    Picture p{width, height, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            p.pixels.push_back(y < height / 2 ? Rgb{0, 0, 0} : Rgb{255, 255, 255});
    return p;
}

}  // namespace fixtures
