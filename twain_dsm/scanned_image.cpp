/*
 * Builds ScannedImage buffers and converts them into the layouts TWAIN hands out: a packed DIB, a
 * BMP file, TW_IMAGEINFO and rows for memory transfers. Make is where sizes are checked and the
 * zero-filled pixels are allocated, RowBytes() per row. ScannedImageFromPicture fills one from a
 * QImage according to its format. Black and white stores 1 as white, and colour is R, G, B; DibOf
 * reverses the row order and swaps colour to B, G, R.
 */
#include "scanned_image.h"

#include <cmath>
#include <cstring>

#include "dib_records.h"
#include "global_memory.h"

namespace {

// Each side may be at most 65536 pixels.
constexpr std::int64_t kMaxSide = 1 << 16;

void putQuad(std::vector<std::uint8_t> &out, std::size_t at, QRgb colour)
{
    // RGBQUAD holds blue, green, red, then a reserved zero.
    const RGBQUAD quad{static_cast<std::uint8_t>(qBlue(colour)), static_cast<std::uint8_t>(qGreen(colour)),
                       static_cast<std::uint8_t>(qRed(colour)), 0};
    std::memcpy(out.data() + at, &quad, sizeof quad);
}

std::int32_t dotsPerMeter(double dpi)
{
    // dpi × 100 / 2.54 gives dots per metre, so 300 dpi becomes 11811. Zero, negative or absurd
    // dpi gives 0.
    return dpi > 0 && dpi < 1e6 ? static_cast<std::int32_t>(std::lround(dpi * 100 / 2.54)) : 0;
}

TW_FIX32 fix32(double value)
{
    // The whole part goes in the high word and 1/65536ths in the low word; non-positive, NaN or
    // over 32767 gives 0. Example: 118.11 → 7740472 → {118, 7224}.
    if (!(value > 0) || value > 32767)
        return {0, 0};
    const auto scaled = static_cast<std::int64_t>(std::lround(value * 65536));
    return {static_cast<TW_INT16>(scaled >> 16), static_cast<TW_UINT16>(scaled & 0xFFFF)};
}

bool nearerWhite(QRgb colour)
{
    // 383 is just over half of 765. Mid-grey 128,128,128 (384) counts as white and 127,127,127
    // (381) as black.
    return qRed(colour) + qGreen(colour) + qBlue(colour) >= 383;
}

}  // namespace

std::size_t ScannedImage::RowBytes() const
{
    return static_cast<std::size_t>(DibRowBytes(width, bitsPerPixel));
}

std::optional<ScannedImage> ScannedImage::Make(int width, int height, TW_INT16 pixelType)
{
    // Both sides must lie within 1..65536.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return std::nullopt;
    ScannedImage image;
    image.width = width;
    image.height = height;
    image.pixelType = pixelType;
    // Black and white uses 1 bit, RGB 24, and grey or palette 8.
    image.bitsPerPixel = pixelType == TWPT_BW ? 1 : pixelType == TWPT_RGB ? 24 : 8;
    const std::uint64_t bytes = static_cast<std::uint64_t>(image.RowBytes()) * static_cast<std::uint64_t>(height);
    // The pixel bytes plus 2048 must fit within kGlobalMemoryLimit.
    if (bytes + 2048 > kGlobalMemoryLimit)
        return std::nullopt;
    // The zero fill makes a black-and-white image start all black; later code only sets the white
    // bits.
    image.pixels.assign(static_cast<std::size_t>(bytes), 0);
    return image;
}

std::optional<ScannedImage> ScannedImageFromPicture(const QImage &picture, double dpi)
{
    if (picture.isNull())
        return std::nullopt;
    const int width = picture.width();
    const int height = picture.height();
    std::optional<ScannedImage> made;
    switch (picture.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: {
        made = ScannedImage::Make(width, height, TWPT_BW);
        if (!made)
            return std::nullopt;
        for (int y = 0; y < height; ++y) {
            std::uint8_t *row = made->Row(y);
            for (int x = 0; x < width; ++x)
                if (nearerWhite(picture.pixel(x, y)))
                    row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        break;
    }
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16: {
        made = ScannedImage::Make(width, height, TWPT_GRAY);
        if (!made)
            return std::nullopt;
        // Grayscale16 is reduced to 8 bits by the conversion, and Grayscale8 is copied as it is.
        const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < height; ++y)
            std::memcpy(made->Row(y), grey.constScanLine(y), static_cast<std::size_t>(width));
        break;
    }
    case QImage::Format_Indexed8: {
        const QList<QRgb> table = picture.colorTable();
        bool allGrey = true;
        // An empty colour table counts as grey.
        for (QRgb colour : table)
            allGrey = allGrey && qRed(colour) == qGreen(colour) && qGreen(colour) == qBlue(colour);
        made = ScannedImage::Make(width, height, allGrey ? TWPT_GRAY : TWPT_PALETTE);
        if (!made)
            return std::nullopt;
        if (!allGrey)
            made->palette.assign(table.begin(), table.end());
        for (int y = 0; y < height; ++y) {
            const uchar *in = picture.constScanLine(y);
            std::uint8_t *row = made->Row(y);
            for (int x = 0; x < width; ++x) {
                const int index = in[x];
                // With a grey table the entry's red value becomes the grey level, and indexes past
                // the table give 0. A colour table keeps the index and the table is stored in
                // palette.
                row[x] = allGrey ? static_cast<std::uint8_t>(index < table.size() ? qRed(table[index]) : 0)
                                 : static_cast<std::uint8_t>(index);
            }
        }
        break;
    }
    default: {
        made = ScannedImage::Make(width, height, TWPT_RGB);
        if (!made)
            return std::nullopt;
        // Every other format is converted to 24-bit RGB888 and copied as R, G, B.
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < height; ++y)
            std::memcpy(made->Row(y), rgb.constScanLine(y), static_cast<std::size_t>(width) * 3);
        break;
    }
    }
    made->xDpi = dpi;
    made->yDpi = dpi;
    return made;
}

std::vector<std::uint8_t> DibOf(const ScannedImage &image)
{
    std::vector<QRgb> table;
    switch (image.pixelType) {
    case TWPT_BW:
        // Index 0 is black and 1 is white, matching the stored bits.
        table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        break;
    case TWPT_GRAY:
        for (int i = 0; i < 256; ++i)
            table.push_back(qRgb(i, i, i));
        break;
    case TWPT_PALETTE:
        table = image.palette;
        break;
    default:
        break;
    }
    const std::size_t rowBytes = image.RowBytes();
    // RGB has no table, so tableBytes and biClrUsed are 0.
    const std::size_t tableBytes = table.size() * sizeof(RGBQUAD);
    const std::size_t pixelBytes = rowBytes * static_cast<std::size_t>(image.height);
    // Header, colour table and pixels are packed in one zero-filled buffer, so row padding stays
    // zero.
    std::vector<std::uint8_t> dib(sizeof(BITMAPINFOHEADER) + tableBytes + pixelBytes, 0);

    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = image.width;
    // A positive biHeight means rows are stored bottom-up, hence the reversal below.
    header.biHeight = image.height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<std::uint16_t>(image.bitsPerPixel);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<std::uint32_t>(pixelBytes);
    header.biXPelsPerMeter = dotsPerMeter(image.xDpi);
    header.biYPelsPerMeter = dotsPerMeter(image.yDpi);
    header.biClrUsed = static_cast<std::uint32_t>(table.size());
    std::memcpy(dib.data(), &header, sizeof header);
    for (std::size_t i = 0; i < table.size(); ++i)
        putQuad(dib, sizeof header + i * sizeof(RGBQUAD), table[i]);

    std::uint8_t *pixels = dib.data() + sizeof header + tableBytes;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t *in = image.Row(y);
        // Row y lands at line height-1-y; for height 3, row 0 is written last.
        std::uint8_t *out = pixels + static_cast<std::size_t>(image.height - 1 - y) * rowBytes;
        if (image.pixelType == TWPT_RGB) {
            for (int x = 0; x < image.width; ++x) {
                // Channels are swapped from R, G, B to B, G, R.
                out[3 * x] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x];
            }
        } else {
            std::memcpy(out, in, rowBytes);
        }
    }
    return dib;
}

std::vector<std::uint8_t> BmpFileOf(const ScannedImage &image)
{
    const std::vector<std::uint8_t> dib = DibOf(image);
    BITMAPINFOHEADER header{};
    std::memcpy(&header, dib.data(), sizeof header);
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = kBitmapFileType;
    fileHeader.bfSize = static_cast<std::uint32_t>(sizeof fileHeader + dib.size());
    // Pixels start after the file header, the info header and biClrUsed table entries.
    fileHeader.bfOffBits =
        static_cast<std::uint32_t>(sizeof fileHeader + sizeof header + header.biClrUsed * sizeof(RGBQUAD));
    std::vector<std::uint8_t> file(sizeof fileHeader + dib.size());
    std::memcpy(file.data(), &fileHeader, sizeof fileHeader);
    std::memcpy(file.data() + sizeof fileHeader, dib.data(), dib.size());
    return file;
}

TW_IMAGEINFO ImageInfoOf(const ScannedImage &image, TW_UINT16 units)
{
    TW_IMAGEINFO info{};
    // For centimetres the resolution is divided by 2.54; every other unit gets dots per inch.
    const double perUnit = units == TWUN_CENTIMETERS ? 1 / 2.54 : 1.0;
    info.XResolution = fix32(image.xDpi * perUnit);
    info.YResolution = fix32(image.yDpi * perUnit);
    info.ImageWidth = image.width;
    info.ImageLength = image.height;
    const bool colour = image.pixelType == TWPT_RGB;
    info.SamplesPerPixel = colour ? 3 : 1;
    // Black and white has one 1-bit sample, grey and palette one 8-bit sample, and RGB three 8-bit
    // samples.
    for (int i = 0; i < info.SamplesPerPixel; ++i)
        info.BitsPerSample[i] = static_cast<TW_INT16>(image.pixelType == TWPT_BW ? 1 : 8);
    info.BitsPerPixel = static_cast<TW_INT16>(image.bitsPerPixel);
    info.Planar = 0;
    info.PixelType = image.pixelType;
    info.Compression = TWCP_NONE;
    return info;
}

void CopyMemoryRows(const ScannedImage &image, int firstRow, int rows, TW_UINT16 pixelFlavor, std::uint8_t *out)
{
    // Rows firstRow..firstRow+rows-1 are copied top-down, each RowBytes() long including padding.
    // out must hold rows × RowBytes() bytes.
    const std::size_t rowBytes = image.RowBytes();
    for (int i = 0; i < rows; ++i) {
        const std::uint8_t *in = image.Row(firstRow + i);
        std::uint8_t *row = out + static_cast<std::size_t>(i) * rowBytes;
        std::memcpy(row, in, rowBytes);
        // Stored 1 means white, the chocolate reading (0 is the darkest).
        if (image.pixelType == TWPT_BW && pixelFlavor == TWPF_VANILLA)
            for (std::size_t b = 0; b < rowBytes; ++b)
                row[b] = static_cast<std::uint8_t>(~row[b]);
    }
}
