// The general picture loader, the half-size resampling and the in-memory reading of a picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "image_readers.h"
#include "picture_loader.h"

using namespace fixtures;
using quorvex::RgbPicture;

namespace {

// Owns a picture filled by the loader or the halver and releases it in its destructor, so an
// ASSERT that leaves a test early still frees it. The initial zero width, zero height and null
// pixels are the state that empty() recognises.
struct Loaded {
    RgbPicture picture{0, 0, nullptr};
    ~Loaded() { quorvex::releasePicture(picture); }

    // A refused load or halving must leave the picture exactly in this state, with nothing to
    // release.
    bool empty() const { return picture.rgb == nullptr && picture.width == 0 && picture.height == 0; }
    Rgb at(uint32_t x, uint32_t fromTop) const
    {
        // Pixels are read as packed 3-byte RGB, rows from the top with no padding; for width 13, x
        // 2 and fromTop 1 the offset is (13 + 2) * 3 = 45. The size_t widening keeps the row
        // product from wrapping in 32 bits.
        const uint8_t *p = picture.rgb + (size_t{fromTop} * picture.width + x) * 3;
        return {p[0], p[1], p[2]};
    }
};

// Largest channel difference between the loaded and the expected picture, or
// a message when the sizes differ.
std::string compare(const Loaded &loaded, const Picture &want, int tolerance)
{
    // Sizes are checked first so the pixel loop never reads past either picture.
    if (loaded.picture.width != want.width || loaded.picture.height != want.height)
        return "size " + std::to_string(loaded.picture.width) + " x " + std::to_string(loaded.picture.height);
    for (uint32_t y = 0; y < want.height; ++y)
        for (uint32_t x = 0; x < want.width; ++x) {
            const Rgb got = loaded.at(x, y), expected = want.at(x, y);
            // The uint8_t channels are promoted to int before subtracting, so std::abs sees signed
            // differences; the first pixel outside the tolerance, scanning from the top row, is
            // reported.
            if (std::abs(got.r - expected.r) > tolerance || std::abs(got.g - expected.g) > tolerance ||
                std::abs(got.b - expected.b) > tolerance)
                return "pixel " + std::to_string(x) + ", " + std::to_string(y) + " is " + std::to_string(got.r) +
                       "/" + std::to_string(got.g) + "/" + std::to_string(got.b);
        }
    // An empty string means a match, so callers compare against "" and gtest prints the message
    // otherwise.
    return "";
}

// Builds the expectation for a greyscale JPEG by putting expectedGrey of each colour into all
// three channels.
Picture greyPicture(const Picture &picture)
{
    Picture grey = picture;
    for (Rgb &c : grey.pixels) {
        const uint8_t g = expectedGrey(c);
        c = {g, g, g};
    }
    return grey;
}

TEST(PictureLoader, RecognisesTheFormatByContentWhateverTheName)
{
    static const struct item {
        char content;  // 'b' BMP, 'p' PNG, 'j' JPEG, 'g' greyscale JPEG
        const char *name;
    } data[] = {
        /* 0*/ {'b', "picture.bmp"},
        /* 1*/ {'b', "picture.png"},
        /* 2*/ {'b', "picture"},
        /* 3*/ {'p', "picture.jpg"},
        /* 4*/ {'p', "picture.dat"},
        /* 5*/ {'j', "picture.bmp"},
        /* 6*/ {'j', "picture.PNG"},
        /* 7*/ {'g', "picture.jpeg"},  // greyscale: the loader takes it, the grey reader does not
    };
    ScratchDir dir;
    // One picture is written in every format, so only the format decides the expected result.
    const Picture picture = smoothPicture(16, 8);
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        const std::string path = dir.file(data[i].name);
        // Each row starts from the source picture; the PNG row replaces it with the picture
        // writePng returns, and the greyscale row with its grey version.
        Picture want = picture;
        int tolerance = 0;
        switch (data[i].content) {
        case 'b': {
            BmpSource source;
            source.width = picture.width;
            source.height = picture.height;
            for (const Rgb &c : picture.pixels)
                source.values.push_back(uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b);
            writeBytes(path, buildBmp(source));
            break;
        }
        case 'p':
            want = writePng(path, picture, {PNG_COLOR_TYPE_RGB, 8});
            break;
        case 'j':
            writeJpeg(path, picture, false, 100);
            tolerance = 10;  // chroma is subsampled
            break;
        default:
            writeJpeg(path, picture, true, 100);
            // A greyscale JPEG decodes to equal channels, so the expectation is grey and the
            // tolerance tighter than for colour.
            want = greyPicture(picture);
            tolerance = 3;
            break;
        }
        Loaded loaded;
        // ASSERT stops at the first row the loader refuses; the row number and name show which
        // file.
        ASSERT_EQ(quorvex::loadPicture(path.c_str(), loaded.picture), 1) << "row " << i << ": " << data[i].name;
        EXPECT_EQ(compare(loaded, want, tolerance), "") << "row " << i << ": " << data[i].name;
        // Rows 0 and 5 share a name, so each file is deleted once checked.
        std::remove(path.c_str());
    }
}

TEST(PictureLoader, AcceptsEveryUncompressedBmpLayout)
{
    static const struct item {
        uint16_t bitCount;
        bool topDown;
        uint32_t infoHeaderBytes;
    } data[] = {
        /*  0*/ {1, false, 40},
        /*  1*/ {4, true, 40},
        /*  2*/ {8, false, 40},
        /*  3*/ {8, true, 124},  // V5 header: the palette follows the declared size
        /*  4*/ {4, false, 108},
        /*  5*/ {16, false, 40},
        /*  6*/ {16, true, 40},
        /*  7*/ {24, false, 40},
        /*  8*/ {24, true, 124},
        /*  9*/ {32, false, 40},
        /* 10*/ {32, true, 40},
    };
    ScratchDir dir;
    const std::string path = dir.file("layout.bmp");
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        // 13 columns leave the stored rows padded at every depth but 32 bits, e.g. 39 bytes of
        // 24-bit pixels padded to 40.
        BmpSource source = patternedBmp(data[i].bitCount, 13, 6, data[i].topDown);
        // Overriding the declared header size moves where the palette and pixels are expected to
        // start.
        source.infoHeaderBytes = data[i].infoHeaderBytes;
        writeBytes(path, buildBmp(source));
        Loaded loaded;
        ASSERT_EQ(quorvex::loadPicture(path.c_str(), loaded.picture), 1) << "row " << i;
        // Uncompressed data must decode exactly, so the tolerance is zero.
        EXPECT_EQ(compare(loaded, pictureOf(source), 0), "") << "row " << i;
    }
}

TEST(PictureLoader, AcceptsEveryPngColourType)
{
    static const PngFormat data[] = {
        /* 0*/ {PNG_COLOR_TYPE_PALETTE, 8},
        /* 1*/ {PNG_COLOR_TYPE_PALETTE, 1},
        /* 2*/ {PNG_COLOR_TYPE_GRAY, 2},
        /* 3*/ {PNG_COLOR_TYPE_GRAY, 16},
        /* 4*/ {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        /* 5*/ {PNG_COLOR_TYPE_RGB, 16},
        /* 6*/ {PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
    };
    ScratchDir dir;
    const std::string path = dir.file("colour.png");
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        // The expectation is the picture writePng returns rather than the pattern, checked at
        // tolerance zero.
        const Picture seen = writePng(path, patternedPicture(9, 5), data[i]);
        Loaded loaded;
        ASSERT_EQ(quorvex::loadPicture(path.c_str(), loaded.picture), 1) << "row " << i;
        EXPECT_EQ(compare(loaded, seen, 0), "") << "row " << i;
    }
}

TEST(PictureLoader, RefusesWhatItCannotDecode)
{
    using Bytes = std::vector<uint8_t>;
    ScratchDir dir;
    // Each case below is a valid 4 by 4 BMP with one header field overwritten or a byte removed,
    // so the refusal comes from that change alone.
    Bytes bitFields = buildBmp(patternedBmp(32, 4, 4, false));
    put32(bitFields, kCompression, 3);
    Bytes coreHeader = buildBmp(patternedBmp(24, 4, 4, false));
    put32(coreHeader, kInfoSize, 12);
    Bytes declaredPastBlock = buildBmp(patternedBmp(24, 4, 4, false));
    put32(declaredPastBlock, kInfoSize, 41);
    Bytes rle = buildBmp(patternedBmp(8, 4, 4, false));
    put32(rle, kCompression, 1);
    Bytes cut = buildBmp(patternedBmp(24, 4, 4, false));
    // Dropping the last byte leaves the final pixel row one byte short.
    cut.pop_back();
    Bytes hugeOffset = buildBmp(patternedBmp(24, 4, 4, false));
    // The pixel-data offset is set to the largest 32-bit value, pointing far past the end of the
    // file.
    put32(hugeOffset, kOffBits, 0xFFFFFFFFu);
    const std::string jpegPath = dir.file("whole.jpg");
    writeJpeg(jpegPath, patternedPicture(16, 16), false);
    Bytes jpegHead = readBytes(jpegPath);
    // Keeping only the first 120 bytes leaves a JPEG that starts correctly but whose data stops
    // early.
    jpegHead.resize(120);
    const struct item {
        const char *what;
        Bytes bytes;
    } data[] = {
        /* 0*/ {"empty", {}},
        /* 1*/ {"text", {'h', 'e', 'l', 'l', 'o', '\n'}},
        /* 2*/ {"GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}},
        /* 3*/ {"BM only", {'B', 'M'}},
        /* 4*/ {"bit fields", bitFields},
        /* 5*/ {"core header", coreHeader},
        /* 6*/ {"declared header past the palette block", declaredPastBlock},
        /* 7*/ {"RLE8", rle},
        /* 8*/ {"BMP cut by a byte", cut},
        /* 9*/ {"bfOffBits past the file", hugeOffset},
        /*10*/ {"PNG signature only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
        /*11*/ {"JPEG header cut", jpegHead},
    };
    // Every case is written under a .bmp name; content, not name, decides the reader, so non-BMP
    // bytes are still refused.
    const std::string path = dir.file("refused.bmp");
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        writeBytes(path, data[i].bytes);
        Loaded loaded;
        // EXPECT rather than ASSERT lets every case be reported in one run.
        EXPECT_EQ(quorvex::loadPicture(path.c_str(), loaded.picture), 0) << "row " << i << ": " << data[i].what;
        EXPECT_TRUE(loaded.empty()) << "row " << i;
    }
    Loaded missing;
    // A missing file and a null path are refused the same way as bad content.
    EXPECT_EQ(quorvex::loadPicture(dir.file("missing.bmp").c_str(), missing.picture), 0);
    EXPECT_EQ(quorvex::loadPicture(nullptr, missing.picture), 0);
    EXPECT_TRUE(missing.empty());
}

// --- Halving ---------------------------------------------------------------

TEST(HalvePicture, NearestNeighbourTakesFlooredSourceCoordinates)
{
    // Source pixels carry their own coordinates in R (column) and G (row).
    static const struct item {
        uint32_t width, height;
        std::vector<uint32_t> columns;  // source column of each output column
        std::vector<uint32_t> rows;     // source row of each output row
    } data[] = {
        /* 0*/ {4, 4, {0, 2}, {0, 2}},
        /* 1*/ {2, 2, {0}, {0}},
        /* 2*/ {5, 3, {0, 2}, {0}},
        /* 3*/ {7, 9, {0, 2, 4}, {0, 2, 4, 6}},
        /* 4*/ {3, 11, {0}, {0, 2, 4, 6, 8}},
    };
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        const item &d = data[i];
        // Each source pixel holds its column in R, its row in G and 77 in B, so every output pixel
        // shows which source pixel it was taken from.
        Picture source{d.width, d.height, {}};
        for (uint32_t y = 0; y < d.height; ++y)
            for (uint32_t x = 0; x < d.width; ++x)
                source.pixels.push_back({static_cast<uint8_t>(x), static_cast<uint8_t>(y), 77});
        // The vector of Rgb is handed over as packed bytes; the static_assert guarantees Rgb has
        // no padding that would shift the channels.
        RgbPicture input{d.width, d.height, reinterpret_cast<uint8_t *>(source.pixels.data())};
        static_assert(sizeof(Rgb) == 3);

        Loaded half;
        // Output sizes are the halves rounded down and output pixel (x, y) comes from source (2x,
        // 2y); 7 by 9 gives 3 by 4 with columns 0, 2, 4 and rows 0, 2, 4, 6.
        ASSERT_EQ(quorvex::halvePicture(input, half.picture), 1) << "row " << i;
        ASSERT_EQ(half.picture.width, d.columns.size()) << "row " << i;
        ASSERT_EQ(half.picture.height, d.rows.size()) << "row " << i;
        for (uint32_t y = 0; y < half.picture.height; ++y)
            for (uint32_t x = 0; x < half.picture.width; ++x) {
                const Rgb got = half.at(x, y);
                EXPECT_EQ(got.r, d.columns[x]) << "row " << i << " x " << x << " y " << y;
                EXPECT_EQ(got.g, d.rows[y]) << "row " << i << " x " << x << " y " << y;
                EXPECT_EQ(got.b, 77) << "row " << i;
            }
    }
}

// Halving fails whenever either dimension halves to zero, e.g. 1 by 8 gives 0 by 4; the output
// must then stay empty.
TEST(HalvePicture, AnEmptyHalfFails)
{
    static const struct item {
        uint32_t width, height;
    } data[] = {
        /* 0*/ {1, 1},
        /* 1*/ {1, 8},
        /* 2*/ {8, 1},
        /* 3*/ {0, 0},
    };
    // 8 pixels of 3 bytes cover the largest case, 8 by 1 or 1 by 8.
    std::vector<uint8_t> pixels(8 * 3, 9);
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        const RgbPicture input{data[i].width, data[i].height, pixels.data()};
        Loaded half;
        EXPECT_EQ(quorvex::halvePicture(input, half.picture), 0) << "row " << i;
        EXPECT_TRUE(half.empty()) << "row " << i;
    }
}

// --- Reading in memory -----------------------------------------------------

// The retry decodes the halved picture in memory; it must see the very plane
// the BMP reader makes of a 24-bit BMP file of that picture.
TEST(ReadPicture, GivesTheBmpReadersPlaneOfA24BitFile)
{
    static const struct item {
        uint32_t width, height;
    } data[] = {
        /* 0*/ {1, 1},
        /* 1*/ {3, 2},   // 3 padding bytes per stored row
        /* 2*/ {10, 6},
        /* 3*/ {7, 9},
    };
    ScratchDir dir;
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        // The picture is written through the default BmpSource as packed 0xRRGGBB values, the same
        // file the BMP reader is given.
        Picture picture = patternedPicture(data[i].width, data[i].height);
        BmpSource source;
        source.width = data[i].width;
        source.height = data[i].height;
        for (const Rgb &c : picture.pixels)
            source.values.push_back(uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b);
        const std::string path = dir.file("picture" + std::to_string(i) + ".bmp");
        writeBytes(path, buildBmp(source));

        // Both images are reset before reading and released at the end of their row.
        quorvex::GrayImage fromFile, fromMemory;
        quorvex::resetImage(fromFile);
        quorvex::resetImage(fromMemory);
        ASSERT_EQ(quorvex::readBmpFile(fromFile, path.c_str()), 1) << "row " << i;
        const RgbPicture rgb{data[i].width, data[i].height, reinterpret_cast<uint8_t *>(picture.pixels.data())};
        ASSERT_EQ(quorvex::readPicture(fromMemory, rgb), 1) << "row " << i;
        ASSERT_EQ(fromMemory.width, fromFile.width) << "row " << i;
        ASSERT_EQ(fromMemory.height, fromFile.height) << "row " << i;
        // Widened to size_t so the pixel count cannot wrap.
        const size_t pixels = size_t{fromFile.width} * fromFile.height;
        // The in-memory plane must equal the file reader's byte for byte, and both must equal the
        // plane expected from the picture.
        EXPECT_EQ(std::vector<uint8_t>(fromMemory.pixels, fromMemory.pixels + pixels),
                  std::vector<uint8_t>(fromFile.pixels, fromFile.pixels + pixels))
            << "row " << i;
        EXPECT_EQ(std::vector<uint8_t>(fromMemory.pixels, fromMemory.pixels + pixels), expectedPlane(picture))
            << "row " << i;
        quorvex::releaseImage(fromFile);
        quorvex::releaseImage(fromMemory);
    }
}

// Zero width, zero height and null pixels are each refused, with the image left without pixels.
TEST(ReadPicture, RefusesAnEmptyPicture)
{
    // 4 pixels of 3 bytes cover the 2 by 2 case.
    std::vector<uint8_t> pixels(4 * 3, 128);
    static const struct item {
        uint32_t width, height;
        bool withPixels;
    } data[] = {
        /* 0*/ {0, 2, true},
        /* 1*/ {2, 0, true},
        /* 2*/ {2, 2, false},
    };
    for (size_t i = 0; i < sizeof data / sizeof data[0]; ++i) {
        quorvex::GrayImage image;
        quorvex::resetImage(image);
        const RgbPicture picture{data[i].width, data[i].height, data[i].withPixels ? pixels.data() : nullptr};
        EXPECT_EQ(quorvex::readPicture(image, picture), 0) << "row " << i;
        EXPECT_EQ(image.pixels, nullptr) << "row " << i;
    }
}

TEST(PictureLoader, LoadHalveAndReadInMemory)
{
    // The half-size retry path: any format in, the grey plane of the halved picture out.
    ScratchDir dir;
    const Picture picture = patternedPicture(10, 6);
    const std::string source = dir.file("source.png");
    // An RGBA PNG exercises the alpha path; seen is the picture the file holds and the basis of
    // the expectation.
    const Picture seen = writePng(source, picture, {PNG_COLOR_TYPE_RGB_ALPHA, 8});
    Loaded loaded, half;
    ASSERT_EQ(quorvex::loadPicture(source.c_str(), loaded.picture), 1);
    // 10 by 6 halves to 5 by 3.
    ASSERT_EQ(quorvex::halvePicture(loaded.picture, half.picture), 1);

    // The halved expectation is built by hand: output pixel (x, y) takes seen at (2x, 2y), as the
    // nearest-neighbour test above requires.
    Picture halved{5, 3, {}};
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            halved.pixels.push_back(seen.at(2 * x, 2 * y));
    quorvex::GrayImage image;
    quorvex::resetImage(image);
    ASSERT_EQ(quorvex::readPicture(image, half.picture), 1);
    // 15 is the 5 by 3 grey plane, one byte per pixel.
    EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + 15), expectedPlane(halved));
    quorvex::releaseImage(image);
}

}  // namespace
