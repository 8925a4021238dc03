/*
 * Turns a packed DIB in memory into a QImage. parseLayout checks the header, colour table and
 * pixel size against the buffer and fills a DibLayout, and ImageFromDib walks the rows by that
 * layout. One-bit images become Format_Mono, with each table entry snapped to black or white.
 * Other depths become Format_RGB32. Any header, depth or size not accepted gives a null QImage.
 */
#include "dib_image.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "dib_records.h"

namespace {

// Past this a scan is not plausible and QImage would refuse it anyway.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;
constexpr std::int64_t kMaxSide = 1 << 16;

struct DibLayout {
    std::int64_t width = 0;
    std::int64_t height = 0;  // rows, always positive
    bool bottomUp = true;
    int bitCount = 0;
    std::size_t headerSize = 0;
    std::size_t tableEntries = 0;
    std::size_t entrySize = 0;  // 4 after a 40-byte header, 3 after a 12-byte one
};

template <typename T> T readRecord(const unsigned char *bytes)
{
    T record;
    std::memcpy(&record, bytes, sizeof record);
    return record;
}

bool parseLayout(const unsigned char *dib, std::size_t size, DibLayout &layout)
{
    if (!dib || size < 4)
        return false;
    const auto headerSize = readRecord<std::uint32_t>(dib);
    if (headerSize == sizeof(BITMAPCOREHEADER)) {
        if (size < sizeof(BITMAPCOREHEADER))
            return false;
        const auto core = readRecord<BITMAPCOREHEADER>(dib);
        if (core.bcPlanes != 1)
            return false;
        layout.width = core.bcWidth;
        layout.height = core.bcHeight;
        layout.bitCount = core.bcBitCount;
        layout.headerSize = sizeof(BITMAPCOREHEADER);
        layout.entrySize = 3;
        // A core header has no colour count, so palette depths take the full table: 2, 16 or 256
        // entries of three bytes each.
        layout.tableEntries = layout.bitCount <= 8 ? (std::size_t{1} << layout.bitCount) : 0;
        if (layout.bitCount != 1 && layout.bitCount != 4 && layout.bitCount != 8 && layout.bitCount != 24)
            return false;
    } else if (headerSize == 40 || headerSize == 108 || headerSize == 124) {
        // The later header versions only add fields after the first 40 bytes.
        if (size < headerSize)
            return false;
        const auto info = readRecord<BITMAPINFOHEADER>(dib);
        if (info.biPlanes != 1 || info.biCompression != BI_RGB)
            return false;
        layout.width = info.biWidth;
        layout.bottomUp = info.biHeight > 0;
        // A negative height means the rows are stored top-down, and the row count is its
        // magnitude. For example, -600 gives 600 rows read in order.
        layout.height = info.biHeight < 0 ? -std::int64_t{info.biHeight} : info.biHeight;
        layout.bitCount = info.biBitCount;
        layout.headerSize = headerSize;
        layout.entrySize = 4;
        switch (layout.bitCount) {
        case 1:
        case 4:
        case 8:
            if (info.biClrUsed > (std::uint32_t{1} << layout.bitCount))
                return false;
            layout.tableEntries = info.biClrUsed ? info.biClrUsed : (std::size_t{1} << layout.bitCount);
            break;
        case 16:
        case 24:
        case 32:
            // A table here only suggests colours for palette displays.
            if (info.biClrUsed > 256)
                return false;
            layout.tableEntries = info.biClrUsed;
            break;
        default:
            return false;
        }
    } else {
        return false;
    }
    // Checked after both header kinds, so zero, negative or oversized sizes are refused. For
    // example, 20000 by 20000 passes kMaxSide but exceeds kMaxPixels.
    if (layout.width <= 0 || layout.height <= 0 || layout.width > kMaxSide || layout.height > kMaxSide ||
        layout.width * layout.height > kMaxPixels)
        return false;
    const std::uint64_t pixelStart = layout.headerSize + layout.tableEntries * layout.entrySize;
    const std::uint64_t pixelBytes =
        static_cast<std::uint64_t>(DibRowBytes(layout.width, layout.bitCount)) * static_cast<std::uint64_t>(layout.height);
    // Written as a subtraction after pixelStart <= size, so the sum cannot overflow. The header,
    // the table and all padded rows must fit within size.
    return pixelStart <= size && pixelBytes <= size - pixelStart;
}

QRgb tableColour(const unsigned char *table, std::size_t entrySize, std::size_t entries, std::size_t index)
{
    // An index past the table, as at 8 bits with biClrUsed below 256, reads as black instead of
    // reading past the buffer.
    if (index >= entries)
        return qRgb(0, 0, 0);
    const unsigned char *entry = table + index * entrySize;
    return qRgb(entry[2], entry[1], entry[0]);
}

bool nearerWhite(QRgb colour)
{
    // The channel sum runs from 0 to 765, and 383 is the first value above its middle. So grey
    // 128,128,128 (sum 384) counts as white and 127,127,127 (sum 381) counts as black.
    return qRed(colour) + qGreen(colour) + qBlue(colour) >= 383;
}

}  // namespace

QImage ImageFromDib(const unsigned char *dib, std::size_t size)
{
    DibLayout layout;
    if (!parseLayout(dib, size, layout))
        return {};
    const unsigned char *table = dib + layout.headerSize;
    const unsigned char *pixels = table + layout.tableEntries * layout.entrySize;
    const auto rowBytes = static_cast<std::size_t>(DibRowBytes(layout.width, layout.bitCount));
    const int width = static_cast<int>(layout.width);
    const int height = static_cast<int>(layout.height);
    auto sourceRow = [&](int y) {
        // When the image is bottom-up, output row y comes from stored row height-1-y. For example,
        // row 0 of a 100-row image comes from stored row 99.
        const int stored = layout.bottomUp ? height - 1 - y : y;
        return pixels + static_cast<std::size_t>(stored) * rowBytes;
    };

    if (layout.bitCount == 1) {
        QImage image(width, height, QImage::Format_Mono);
        if (image.isNull())
            return {};
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        const bool zeroWhite = nearerWhite(tableColour(table, layout.entrySize, layout.tableEntries, 0));
        const bool oneWhite = nearerWhite(tableColour(table, layout.entrySize, layout.tableEntries, 1));
        const auto outBytes = static_cast<std::size_t>((width + 7) / 8);
        for (int y = 0; y < height; ++y) {
            const unsigned char *in = sourceRow(y);
            unsigned char *out = image.scanLine(y);
            for (std::size_t i = 0; i < outBytes; ++i) {
                const unsigned char bits = in[i];
                // An output bit is 1 (white) when the source bit's colour is nearer white. With
                // entry 0 black and entry 1 white, the bits pass unchanged; with the table
                // inverted, every bit flips.
                out[i] = static_cast<unsigned char>((bits & (oneWhite ? 0xFF : 0x00)) |
                                                    (~bits & (zeroWhite ? 0xFF : 0x00)));
            }
        }
        return image;
    }

    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    std::vector<QRgb> palette;
    if (layout.bitCount <= 8) {
        // The palette has the full size for its depth, so every pixel index is in range; entries
        // past the stored table are black.
        palette.resize(std::size_t{1} << layout.bitCount);
        for (std::size_t i = 0; i < palette.size(); ++i)
            palette[i] = tableColour(table, layout.entrySize, layout.tableEntries, i);
    }
    for (int y = 0; y < height; ++y) {
        const unsigned char *in = sourceRow(y);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            switch (layout.bitCount) {
            case 4:
                // Two pixels per byte, with the even x in the high nibble.
                out[x] = palette[(in[x / 2] >> ((x % 2) ? 0 : 4)) & 0x0F];
                break;
            case 8:
                out[x] = palette[in[x]];
                break;
            case 16: {
                // Read as 5-5-5 little-endian. Each 5-bit channel is widened to 8 bits by
                // repeating its top bits, so 31 becomes 255 and 0 stays 0.
                const unsigned value = in[2 * x] | (in[2 * x + 1] << 8);
                const auto expand = [](unsigned five) { return static_cast<int>((five << 3) | (five >> 2)); };
                out[x] = qRgb(expand((value >> 10) & 0x1F), expand((value >> 5) & 0x1F), expand(value & 0x1F));
                break;
            }
            case 24:
                // Bytes are stored as blue, green, red. 32-bit pixels take the same three bytes
                // and ignore the fourth.
                out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
                break;
            case 32:
                out[x] = qRgb(in[4 * x + 2], in[4 * x + 1], in[4 * x]);
                break;
            default:
                break;
            }
        }
    }
    return image;
}
