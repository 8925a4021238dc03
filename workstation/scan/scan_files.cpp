/*
 * Names a scan's scratch bitmaps from the current time and writes images as 24-bit uncompressed
 * Windows bitmaps. BitmapFileBytes builds the whole file in memory: the 54 header bytes first,
 * then the pixel rows from the bottom up. WriteBitmapFile gets that buffer and writes it in one
 * unbuffered write, and it reports success only when every byte was written and closing raised no
 * error.
 */
#include "scan_files.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>

QString PositionFileName(const QDateTime &time)
{
    // Two calls in the same millisecond give the same name.
    return time.toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QStringLiteral(".bmp");
}

QString BoxImageFileName(const QString &prefix, const QDateTime &time)
{
    return prefix + time.toString(QStringLiteral("yyMMddHHmmsszzz")) + QStringLiteral(".bmp");
}

namespace {

// Little-endian, as the bitmap header fields are stored: 0x1234 becomes the bytes 0x34 then 0x12.
void put16(char *at, std::uint16_t value)
{
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>(value >> 8);
}

void put32(char *at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

QByteArray BitmapFileBytes(const QImage &image)
{
    if (image.isNull())
        return {};
    // Both 32-bit formats hold one QRgb per pixel, which the row loop reads directly; their alpha
    // is never written out.
    const QImage pixels = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                              ? image
                              : image.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull())
        return {};
    constexpr std::uint32_t kHeaders = 14 + 40;
    const std::uint64_t width = static_cast<std::uint64_t>(pixels.width());
    const std::uint64_t height = static_cast<std::uint64_t>(pixels.height());
    // Three bytes per pixel rounded up to a multiple of 4: width 5 gives 15 bytes, padded to 16.
    const std::uint64_t rowBytes = (width * 3 + 3) & ~std::uint64_t{3};
    // Worked out in 64 bits so that a huge image cannot wrap around; the limit keeps the total
    // within the signed 32-bit range of the header's size fields.
    const std::uint64_t total = kHeaders + rowBytes * height;
    if (total > 0x7FFFFFFFu)
        return {};

    // The zero fill leaves the padding bytes and the header fields that are never set (reserved,
    // resolution, palette counts) at 0.
    QByteArray bytes(static_cast<qsizetype>(total), '\0');
    char *out = bytes.data();
    out[0] = 'B';
    out[1] = 'M';
    put32(out + 2, static_cast<std::uint32_t>(total));
    put32(out + 10, kHeaders);
    put32(out + 14, 40);
    put32(out + 18, static_cast<std::uint32_t>(width));
    // A positive height tells readers that the rows are stored bottom-up.
    put32(out + 22, static_cast<std::uint32_t>(height));
    put16(out + 26, 1);
    put16(out + 28, 24);
    put32(out + 30, 0);  // BI_RGB
    // The size of the pixel data alone, with row padding included.
    put32(out + 34, static_cast<std::uint32_t>(rowBytes * height));
    for (std::uint64_t y = 0; y < height; ++y) {
        // Bottom-up: the file's first row is the picture's last.
        char *row = out + kHeaders + rowBytes * (height - 1 - y);
        const auto *in = reinterpret_cast<const QRgb *>(pixels.constScanLine(static_cast<int>(y)));
        for (std::uint64_t x = 0; x < width; ++x) {
            row[3 * x] = static_cast<char>(qBlue(in[x]));
            row[3 * x + 1] = static_cast<char>(qGreen(in[x]));
            row[3 * x + 2] = static_cast<char>(qRed(in[x]));
        }
    }

    return bytes;
}

bool WriteBitmapFile(const QString &path, const QImage &image)
{
    const QByteArray bytes = BitmapFileBytes(image);
    if (bytes.isEmpty())
        return false;
    // Unbuffered, so that a full disk fails the write itself rather than a
    // flush whose failure close() may not report.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    // A short write counts as a failure, even when the file was opened.
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    // The error is checked after close() as well, because closing can still set one.
    return written && file.error() == QFile::NoError;
}
