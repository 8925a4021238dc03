/*
 * Builds test pictures of Data Matrix symbols. encodeDataMatrix asks zint for a square ECC200
 * symbol and unpacks its packed rows into a ModuleMatrix. renderSymbol samples that matrix through
 * a rotation with 4×4 supersampling, then applies optional separable Gaussian blur and noise from
 * a generator seeded by options.seed, rounding into an 8-bit GreyPicture. The writers save such a
 * picture as a BMP file image, PNG or JPEG. An empty matrix (size 0, the failure result of the
 * encoder) renders as an empty picture.
 */
#include "symbol_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include <jpeglib.h>
#include <png.h>
#include <zint.h>

#include "test_files.h"

namespace testing_support {

ModuleMatrix encodeDataMatrix(const std::string &text, int size)
{
    // Square ECC200 sizes in ascending order; a size's 1-based position here is the value zint
    // takes in option_2, e.g. 14 is third, so option_2 = 3.
    static const int kSquareSizes[] = {10, 12, 14, 16, 18, 20, 22, 24, 26, 32, 36, 40,
                                       44, 48, 52, 64, 72, 80, 88, 96, 104, 120, 132, 144};
    ModuleMatrix matrix;
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(),
                                                                     &ZBarcode_Delete);
    // Every failure path returns the matrix with size 0, which renderSymbol turns into an empty
    // picture.
    if (!symbol)
        return matrix;
    symbol->symbology = BARCODE_DATAMATRIX;
    symbol->option_3 = DM_SQUARE;
    // With size 0, option_2 stays unset and zint picks the smallest square that fits the text; a
    // size not in the table fails rather than being rounded up.
    if (size > 0) {
        int version = 0;
        for (int i = 0; i < 24; ++i)
            if (kSquareSizes[i] == size)
                version = i + 1;
        if (version == 0)
            return matrix;
        symbol->option_2 = version;
    }
    const int error = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(text.data()),
                                      static_cast<int>(text.size()));
    // Codes below ZINT_ERROR are warnings and are accepted; a non-square result is rejected
    // because ModuleMatrix has a single size.
    if (error >= ZINT_ERROR || symbol->rows != symbol->width)
        return matrix;
    matrix.size = symbol->rows;
    matrix.dark.resize(static_cast<size_t>(matrix.size) * matrix.size);
    for (int r = 0; r < matrix.size; ++r)
        for (int c = 0; c < matrix.size; ++c)
            matrix.dark[static_cast<size_t>(r) * matrix.size + c] =
                (symbol->encoded_data[r][c >> 3] >> (c & 7)) & 1;
    return matrix;
}

namespace {

// Radius is ceil(3σ), so σ = 1 gives 7 taps; weights are divided by their sum so blurring keeps
// overall brightness. σ must be positive, which the caller checks.
std::vector<double> gaussianKernel(double sigma)
{
    const int radius = static_cast<int>(std::ceil(3.0 * sigma));
    std::vector<double> k(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += k[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    for (double &v : k)
        v /= sum;
    return k;
}

// Separable blur: a horizontal pass into temp, then a vertical pass back into plane. Coordinates
// past the edge are clamped, so border pixels are repeated rather than darkened by zeros.
void blur(std::vector<double> &plane, int w, int h, double sigma)
{
    const std::vector<double> k = gaussianKernel(sigma);
    const int radius = static_cast<int>(k.size() / 2);
    std::vector<double> temp(plane.size());
    auto clampi = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = -radius; i <= radius; ++i)
                s += k[i + radius] * plane[static_cast<size_t>(y) * w + clampi(x + i, 0, w - 1)];
            temp[static_cast<size_t>(y) * w + x] = s;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = -radius; i <= radius; ++i)
                s += k[i + radius] * temp[static_cast<size_t>(clampi(y + i, 0, h - 1)) * w + x];
            plane[static_cast<size_t>(y) * w + x] = s;
        }
}

}  // namespace

GreyPicture renderSymbol(const ModuleMatrix &matrix, const RenderOptions &options)
{
    GreyPicture picture;
    if (matrix.size == 0)
        return picture;
    // Side length in pixels including the quiet zone, e.g. 10 modules, 3 quiet modules and 6 px
    // per module give (10 + 6) × 6 = 96.
    const double side = (matrix.size + 2 * options.quietModules) * options.moduleSize;
    const double angle = options.angleDegrees * M_PI / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    // The rotated square's bounding box.
    const int extent = static_cast<int>(std::ceil(side * (std::fabs(c) + std::fabs(s))));
    picture.width = picture.height = extent;
    const double centre = extent / 2.0;
    // Half the symbol without its quiet zone, so u and v below are measured from the symbol's
    // top-left module and anything outside 0..size counts as ground.
    const double half = matrix.size * options.moduleSize / 2.0;
    const double ink = options.lightOnDark ? options.ground : options.ink;
    // Polarity is handled only by swapping the two grey levels; the sampling is the same.
    const double ground = options.lightOnDark ? options.ink : options.ground;

    std::vector<double> plane(static_cast<size_t>(extent) * extent);
    constexpr int kSuper = 4;
    for (int y = 0; y < extent; ++y)
        for (int x = 0; x < extent; ++x) {
            int darkHits = 0;
            for (int sy = 0; sy < kSuper; ++sy)
                for (int sx = 0; sx < kSuper; ++sx) {
                    // Screen coordinates, y down; rotate back into the symbol's frame.
                    const double px = x + (sx + 0.5) / kSuper - centre;
                    const double py = y + (sy + 0.5) / kSuper - centre;
                    // Inverse rotation maps each screen sample into the unrotated symbol, so every
                    // pixel gets a value and no holes appear.
                    const double u = c * px - s * py + half;
                    const double v = s * px + c * py + half;
                    const int column = static_cast<int>(std::floor(u / options.moduleSize));
                    const int row = static_cast<int>(std::floor(v / options.moduleSize));
                    if (row >= 0 && row < matrix.size && column >= 0 && column < matrix.size &&
                        matrix.at(row, column))
                        ++darkHits;
                }
            // Coverage in sixteenths gives antialiased edges: 4 of 16 dark samples gives a quarter
            // ink, three quarters ground.
            const double f = static_cast<double>(darkHits) / (kSuper * kSuper);
            plane[static_cast<size_t>(y) * extent + x] = f * ink + (1 - f) * ground;
        }
    if (options.blurSigma > 0)
        blur(plane, extent, extent, options.blurSigma);
    std::mt19937 random(options.seed);
    // std::normal_distribution needs a positive sigma, hence 1.0 when noise is off; no sample is
    // drawn in that case.
    std::normal_distribution<double> noise(0.0, options.noiseSigma > 0 ? options.noiseSigma : 1.0);
    picture.pixels.resize(plane.size());
    for (size_t i = 0; i < plane.size(); ++i) {
        double v = plane[i] + (options.noiseSigma > 0 ? noise(random) : 0.0);
        // Rounds half up, then clamps into 0..255 before narrowing.
        v = std::floor(v + 0.5);
        picture.pixels[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    return picture;
}

std::vector<uint8_t> bmp24Of(const GreyPicture &picture)
{
    // Rows go through greyBmp24's default bottom-up layout, with each grey copied into all three
    // channels.
    return greyBmp24(picture.width, picture.height,
                     [&picture](int x, int y) { return picture.at(x, y); });
}

bool writeBmp24File(const std::string &path, const GreyPicture &picture)
{
    // The whole file image is built in memory before it is written.
    writeFile(path, bmp24Of(picture));
    return true;
}

bool writePngFile(const std::string &path, const GreyPicture &picture)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // The short-circuit keeps setjmp from running when either libpng struct is missing; libpng
    // longjmps back here on later errors, where both structs and the file are released.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, picture.pixels.data() + static_cast<size_t>(y) * picture.width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

bool writeJpegFile(const std::string &path, const GreyPicture &picture, int quality, bool greyscale)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = greyscale ? 1 : 3;
    // in_color_space has to be set before jpeg_set_defaults, which derives its defaults from it.
    cinfo.in_color_space = greyscale ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // Sized for three channels, so the same buffer serves both greyscale and RGB rows.
    std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t *grey = picture.pixels.data() + static_cast<size_t>(cinfo.next_scanline) * picture.width;
        if (greyscale)
            std::copy(grey, grey + picture.width, row.begin());
        else
            for (int x = 0; x < picture.width; ++x)
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = grey[x];
        JSAMPROW rows[1] = {row.data()};
        // Each call advances cinfo.next_scanline, which ends the loop.
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

}  // namespace testing_support
