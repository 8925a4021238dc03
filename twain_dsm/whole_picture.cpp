/*
 * Decodes picture file bytes into a QImage only when the file is whole and within a pixel limit.
 * The leading bytes choose the path: JPEG goes to the strict libjpeg decoder, while PNG and BMP
 * first pass their own structural check and then go through Qt's reader, as everything else does.
 * The pixel count is checked from the header before decoding and again on the result. Each failure
 * is reported as not a picture, damaged or too many pixels.
 */
#include "whole_picture.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <zlib.h>

#include "strict_jpeg.h"

namespace {

enum class Format { Jpeg, Png, Bmp, Other };

std::uint32_t bigEndian32(const unsigned char *p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint32_t littleEndian32(const unsigned char *p)
{
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

std::uint16_t littleEndian16(const unsigned char *p)
{
    return static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

Format formatOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return Format::Jpeg;
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return Format::Png;
    if (bytes.startsWith("BM"))
        return Format::Bmp;
    return Format::Other;
}

// Every chunk whole with its CRC, IHDR first, IEND reached.
bool pngWhole(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    // Parsing starts after the signature, which formatOf has already matched, so the file holds at
    // least those bytes.
    std::size_t at = 8;
    bool first = true;
    for (;;) {
        // Each chunk takes 12 bytes beyond its data, for its length, type and CRC; a zero-length
        // IEND takes exactly 12.
        if (size - at < 12)
            return false;
        const std::uint32_t length = bigEndian32(data + at);
        // Comparing with the room left, rather than adding to the offset, keeps a huge length from
        // wrapping.
        if (length > size - at - 12)
            return false;
        const unsigned char *type = data + at + 4;
        // The CRC covers the type and data, not the length.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, static_cast<uInt>(length + 4));
        if (crc != bigEndian32(type + 4 + length))
            return false;
        const QByteArray name(reinterpret_cast<const char *>(type), 4);
        if (first && name != "IHDR")
            return false;
        if (name == "IEND")
            return true;
        first = false;
        at += 12 + std::size_t(length);
    }
}

// The pixel rows the headers announce are all in the file. Run-length coded
// pictures have no fixed size; their announced image size must be there.
bool bmpWhole(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const std::uint64_t size = static_cast<std::uint64_t>(bytes.size());
    // The file header is 14 bytes and the smallest info header 12.
    if (size < 14 + 12)
        return false;
    const std::uint64_t pixelsAt = littleEndian32(data + 10);
    const std::uint32_t headerSize = littleEndian32(data + 14);
    std::int64_t width = 0;
    std::int64_t height = 0;
    unsigned bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    // A 12-byte header holds unsigned 16-bit sizes. A larger one holds signed 32-bit sizes, where
    // a negative height means rows are stored top first.
    if (headerSize == 12) {
        width = littleEndian16(data + 18);
        height = littleEndian16(data + 20);
        bitCount = littleEndian16(data + 24);
    } else if (headerSize >= 40 && size >= 14 + 40) {
        width = static_cast<std::int32_t>(littleEndian32(data + 18));
        height = static_cast<std::int32_t>(littleEndian32(data + 22));
        bitCount = littleEndian16(data + 28);
        compression = littleEndian32(data + 30);
        imageSize = littleEndian32(data + 34);
    } else {
        return false;
    }
    if (width <= 0 || height == 0 || bitCount == 0 || bitCount > 32)
        return false;
    const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
    const bool plain = compression == 0 || compression == 3 || compression == 6;  // RGB, bit fields, alpha bit fields
    if (pixelsAt > size)
        return false;
    const std::uint64_t room = size - pixelsAt;
    // Compressed rows have no fixed length, so only the announced image size is checked.
    if (!plain)
        return imageSize <= room;
    // Rows are padded to four bytes: 101 pixels at 24 bits give 303 bytes, padded to 304.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
    // Dividing the room by the rows avoids a product that could overflow.
    return stride <= room / rows;
}

WholePicture failed(PictureFault fault)
{
    WholePicture result;
    result.fault = fault;
    return result;
}

}  // namespace

WholePicture DecodeWholePicture(const QByteArray &bytes, qint64 maxPixels)
{
    const Format format = formatOf(bytes);
    if (format == Format::Jpeg) {
        StrictJpeg jpeg = DecodeStrictJpeg(bytes, maxPixels);
        if (jpeg.fault == JpegFault::TooManyPixels)
            return failed(PictureFault::TooManyPixels);
        if (jpeg.fault != JpegFault::None)
            return failed(PictureFault::Damaged);
        WholePicture result;
        result.image = std::move(jpeg.image);
        return result;
    }
    if ((format == Format::Png && !pngWhole(bytes)) || (format == Format::Bmp && !bmpWhole(bytes)))
        return failed(PictureFault::Damaged);

    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return failed(PictureFault::NotAPicture);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    reader.setDecideFormatFromContent(true);
    if (reader.format().isEmpty())
        return failed(format == Format::Other ? PictureFault::NotAPicture : PictureFault::Damaged);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > maxPixels)
        return failed(PictureFault::TooManyPixels);
    // A reader that cannot tell its size before decoding is still bounded:
    // four bytes per pixel of the largest picture allowed.
    reader.setAllocationLimit(static_cast<int>(std::min<qint64>(maxPixels * 4 / (1024 * 1024) + 1, INT_MAX)));
    WholePicture result;
    result.image = reader.read();
    if (result.image.isNull())
        return failed(format == Format::Other && reader.error() == QImageReader::UnsupportedFormatError
                          ? PictureFault::NotAPicture
                          : PictureFault::Damaged);
    // The size is checked again because a reader may not report it before decoding.
    if (qint64(result.image.width()) * result.image.height() > maxPixels)
        return failed(PictureFault::TooManyPixels);
    return result;
}
