/*
 * Moves images from an enabled source into memory blocks and on to the owner by native, file or
 * memory transfer. Each transfer loop fetches one image and ends it with MSG_ENDXFER to learn how
 * many remain. When none remain it closes the connection through the link, and only then does it
 * pass the block to DeliverImage, which turns the DIB into a QImage, delivers it and frees the
 * block. The link carries every call back into the component. Failures that leave images pending
 * go through AbandonTransfers, which resets the pending list and closes everything.
 */
#include "twain_transfers.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "dib_image.h"
#include "dib_records.h"
#include "twain_records.h"

namespace {

constexpr qint64 kFileReadChunk = 32768;
// Room for a 40-byte BITMAPINFOHEADER plus a 256-entry RGBQUAD table, 1064 bytes, added to every
// memory-transfer block ahead of the pixels.
constexpr TW_UINT32 kMemHeaderAndTable = 40 + 256 * 4;

// A file name as the 256-byte record holds it: at most 255 bytes, never cut
// inside a character.
QByteArray recordFileName(const QString &name)
{
    QByteArray encoded = QFile::encodeName(name);
    if (encoded.size() <= 255)
        return encoded;
    // Bytes of the form 10xxxxxx continue a character; backing up over them puts the cut on a lead
    // byte, which left() drops. Example: a three-byte character at bytes 254–256 moves the cut
    // from 255 to 254, keeping 254 bytes.
    qsizetype cut = 255;
    while (cut > 0 && (static_cast<unsigned char>(encoded[cut]) & 0xC0) == 0x80)
        --cut;
    return encoded.left(cut);
}

std::int32_t pelsPerMeter(const TW_FIX32 &resolution, TW_UINT16 units)
{
    // Frac counts 1/65536ths. Example: 300 dots per inch gives 300 × 100 / 2.54 ≈ 11811.02,
    // rounded to 11811; units other than inches and centimetres give 0.
    const double dotsPerUnit = resolution.Whole + resolution.Frac / 65536.0;
    double perMeter = 0;
    if (units == TWUN_INCHES)
        perMeter = dotsPerUnit * 100 / 2.54;
    else if (units == TWUN_CENTIMETERS)
        perMeter = dotsPerUnit * 100;
    // Clamping keeps negative or huge resolutions inside the header's signed 32-bit field.
    perMeter = std::clamp(perMeter, 0.0, static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(std::llround(perMeter));
}

void putQuad(unsigned char *table, std::size_t index, int red, int green, int blue)
{
    // RGBQUAD stores blue first, so the arguments are reordered and the reserved byte set to 0.
    const RGBQUAD quad{static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green),
                       static_cast<std::uint8_t>(red), 0};
    std::memcpy(table + index * sizeof quad, &quad, sizeof quad);
}

bool validPixelDepth(TW_INT16 bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

// Reverses the row order of the block's DIB in place and, for RGB pixels, swaps the first and
// third byte of each 3-byte pixel. The memory transfer stores rows in the order the source sends
// them, and this turns them into the DIB's bottom-up order.
void ReverseRows(HGLOBAL block, TW_INT16 pixelType)
{
    auto *base = static_cast<unsigned char *>(GlobalLock(block));
    if (!base)
        return;
    const SIZE_T size = GlobalSize(block);
    BITMAPINFOHEADER header{};
    if (size >= sizeof header)
        std::memcpy(&header, base, sizeof header);
    const std::int64_t rowBytes = DibRowBytes(header.biWidth, header.biBitCount);
    const std::int64_t rows = header.biHeight;
    const std::uint64_t pixelStart = sizeof header + std::uint64_t{header.biClrUsed} * sizeof(RGBQUAD);
    // Every bound the copies below rely on is checked first: a 40-byte header, positive width and
    // height, at most 256 table entries, the pixel area inside the block and all rows inside
    // biSizeImage. Any failure leaves the block untouched.
    const bool consistent = size >= sizeof header && header.biSize == sizeof header && header.biWidth > 0 &&
                            rows > 0 && rowBytes > 0 && header.biClrUsed <= 256 &&
                            pixelStart + header.biSizeImage <= size &&
                            static_cast<std::uint64_t>(rows * rowBytes) <= header.biSizeImage;
    // GHND zero-fills the scratch block, so the bytes of biSizeImage past the last row become zero
    // when copied back.
    HGLOBAL temp = consistent ? GlobalAlloc(GHND, header.biSizeImage) : nullptr;
    auto *scratch = static_cast<unsigned char *>(GlobalLock(temp));
    // Covers both an inconsistent header (temp is null) and a failed allocation or lock.
    if (!scratch) {
        GlobalFree(temp);
        GlobalUnlock(block);
        return;
    }
    unsigned char *pixels = base + pixelStart;
    for (std::int64_t i = 0; i < rows; ++i)
        std::memcpy(scratch + i * rowBytes, pixels + (rows - 1 - i) * rowBytes, static_cast<std::size_t>(rowBytes));
    std::memcpy(pixels, scratch, header.biSizeImage);
    GlobalUnlock(temp);
    GlobalFree(temp);
    // The swap runs only when a row holds at least 3 bytes per pixel; a width of 100 needs
    // rowBytes of 300 or more.
    if (pixelType == TWPT_RGB && std::int64_t{header.biWidth} * 3 <= rowBytes) {
        for (std::int64_t y = 0; y < rows; ++y) {
            unsigned char *row = pixels + y * rowBytes;
            for (std::int32_t x = 0; x < header.biWidth; ++x)
                std::swap(row[3 * x], row[3 * x + 2]);
        }
    }
    GlobalUnlock(block);
}

void AbandonTransfers(const TransferLink &link)
{
    // Pending images are reset only while the source is enabled; closing follows either way.
    if (link.sourceEnabled()) {
        TW_PENDINGXFERS pending{};
        link.callSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    }
    link.closeAll();
}

void DeliverImage(const TransferLink &link, HGLOBAL block)
{
    // With no capture handler connected, the block is freed undelivered.
    if (!link.imagesWanted()) {
        GlobalFree(block);
        return;
    }
    if (!block) {
        // A null block stands for a cancelled or failed transfer and still counts as one delivery.
        link.deliver(nullptr);
        return;
    }
    const auto *bytes = static_cast<const unsigned char *>(GlobalLock(block));
    if (!bytes) {
        link.report(QStringLiteral("Could Not Lock Bitmap Memory."));
        GlobalFree(block);
        return;
    }
    // Device palettes do not exist here: every image is true colour or
    // monochrome, so no logical palette is realised.
    const QImage bitmap = ImageFromDib(bytes, GlobalSize(block));
    GlobalUnlock(block);
    if (bitmap.isNull()) {
        // A DIB we cannot read counts as a failed transfer.
        GlobalFree(block);
        link.deliver(nullptr);
        return;
    }
    // The QImage lives in this frame, so the pointer handed out is valid only during the delivery
    // call.
    link.deliver(&bitmap);
    GlobalFree(block);
}

void DoNativeTransfer(const TransferLink &link)
{
    TW_PENDINGXFERS pending{};
    TW_HANDLE image = nullptr;
    do {
        const TW_UINT16 rc = link.callSource(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image);
        // The transfer is ended whatever MSG_GET returned, because pending.Count comes only from
        // this call.
        if (link.callSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS) {
            // No count can be trusted after a refused end: take nothing as pending.
            pending.Count = 0;
            link.report(QStringLiteral("DG_CONTROL/DAT_PENDINGXFERS/MSG_ENDXFER"));
        }
        HGLOBAL delivered = nullptr;
        // The handle counts only after TWRC_XFERDONE and with a value above 32; anything else is
        // delivered as null.
        if (rc == TWRC_XFERDONE && reinterpret_cast<std::uintptr_t>(image) > 32)
            delivered = image;
        // The last image is delivered with the connection already closed, so
        // the capture handler may start the next acquisition.
        if (pending.Count == 0)
            link.closeAll();
        DeliverImage(link, delivered);
    } while (pending.Count != 0);
}

// Returns the file's contents after its file header, the DIB, in a new block. Returns null when
// the file cannot be opened, is shorter than the header, has nothing after it, exceeds
// kGlobalMemoryLimit or ends early.
HGLOBAL ReadBitmapFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const qint64 length = file.size();
    BITMAPFILEHEADER fileHeader{};
    if (length < static_cast<qint64>(sizeof fileHeader) ||
        file.read(reinterpret_cast<char *>(&fileHeader), sizeof fileHeader) != sizeof fileHeader)
        return nullptr;
    // A stated size beyond the file's end cannot be read: take the file's own.
    qint64 total = fileHeader.bfSize;
    if (total == 0 || total > length)
        total = length;
    // The block is sized to total, but only wanted bytes are read into it from its first byte on,
    // so the file header is not part of the block.
    const qint64 wanted = total - static_cast<qint64>(sizeof fileHeader);
    if (wanted <= 0 || static_cast<std::uint64_t>(total) > kGlobalMemoryLimit)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GHND, static_cast<SIZE_T>(total));
    auto *bytes = static_cast<char *>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        return nullptr;
    }
    qint64 done = 0;
    while (done < wanted) {
        // A read error or early end stops the loop, and the length check below rejects the block.
        const qint64 got = file.read(bytes + done, std::min(kFileReadChunk, wanted - done));
        if (got <= 0)
            break;
        done += got;
    }
    GlobalUnlock(block);
    if (done != wanted) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

void DoFileTransfer(const TransferLink &link)
{
    TW_PENDINGXFERS pending{};
    TW_SETUPFILEXFER query{};
    TW_SETUPFILEXFER setup{};
    TW_UINT16 rc = TWRC_SUCCESS;
    do {
        // A name is asked for before every image, so each page can go to its own file.
        const QString fileName = link.fileName();
        QByteArray recordName;
        if (!fileName.isEmpty()) {
            recordName = recordFileName(fileName);
        } else {
            // With no name given, the source's current setting is read and its default name
            // reused, up to 255 bytes.
            link.callSource(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &query);
            recordName = QByteArray(query.FileName, static_cast<qsizetype>(strnlen(query.FileName, 255)));
        }
        CopyText(setup.FileName, std::string_view(recordName.constData(), static_cast<std::size_t>(recordName.size())));
        setup.Format = TWFF_BMP;
        setup.VRefNum = 0;
        // The file is read back under the very name the source was given.
        const QString path = QFile::decodeName(recordName);

        QFile probe(path);
        // The file is created or emptied before the source is told its name, so an unusable path
        // is refused up front and the remaining images are abandoned.
        if (recordName.isEmpty() || !probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            link.report(QStringLiteral("Unable to create file for file transfer"));
            AbandonTransfers(link);
            return;
        }
        probe.close();

        // A refused setup skips the transfer; rc then carries the failure that ends the loop
        // below.
        rc = link.callSource(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup);
        if (rc != TWRC_SUCCESS)
            link.report(QStringLiteral("DG_CONTROL/DAT_SETUPFILEXFER/MSG_SET"));
        else
            rc = link.callSource(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);

        HGLOBAL block = nullptr;
        QString endFailure;
        if (rc == TWRC_XFERDONE) {
            // The file the source wrote is read back; one that cannot be read gives a null block,
            // delivered as a failed transfer.
            block = ReadBitmapFile(path);
            endFailure = QStringLiteral("DG_CONTROL / DAT_PENDINGXFERS / MSG_ENDXFER");
        } else {
            endFailure = QStringLiteral("DG_CONTROL/DAT_PENDINGXFERS/MSG_ENDXFER");
        }
        if (link.callSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS) {
            pending.Count = 0;
            link.report(endFailure);
        }
        if (pending.Count == 0)
            link.closeAll();
        DeliverImage(link, block);
    } while (pending.Count != 0 && rc != TWRC_FAILURE);
    // Images still pending after a refused transfer would keep the source
    // waiting for good: let them go.
    if (pending.Count != 0)
        AbandonTransfers(link);
}

void DoMemTransfer(const TransferLink &link)
{
    TW_PENDINGXFERS pending{};
    TW_IMAGEINFO info{};
    TW_SETUPMEMXFER setup{};
    TW_PALETTE8 palette{};
    TW_IMAGEMEMXFER strip{};
    do {
        if (link.callSource(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) {
            link.report(QStringLiteral("DG_IMAGE/DAT_IMAGEINFO/MSG_GET"));
            AbandonTransfers(link);
            return;
        }
        const std::int64_t width = info.ImageWidth;
        const std::int64_t length = info.ImageLength;
        // Sizes the protocol's 32-bit arithmetic cannot hold are refused like
        // an exhausted heap.
        const std::int64_t rawRow = validPixelDepth(info.BitsPerPixel) && width > 0 ? (info.BitsPerPixel * width + 31) / 8 : 0;
        // Comparing against max / length keeps rawRow × length within the signed 32-bit range
        // without computing an overflowing product.
        const bool plausible = rawRow > 0 && length > 0 && rawRow <= std::numeric_limits<std::int32_t>::max() / length;
        const std::int64_t rawSize = plausible ? rawRow * length : 0;
        link.callSource(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup);
        // Preferred must be non-zero because the buffer size below divides by it.
        if (setup.Preferred == 0) {
            // No buffer size to work with.
            link.report(QStringLiteral("DG_CONTROL/DAT_SETUPMEMXFER/MSG_GET"));
            AbandonTransfers(link);
            return;
        }
        // The pixel area is a whole number of preferred strips with one strip to spare: a raw size
        // of 1000 with Preferred 256 gives (3 + 1) × 256 = 1024, and 1024 gives 1280.
        const std::uint64_t bufferSize =
            plausible ? (static_cast<std::uint64_t>(rawSize) / setup.Preferred + 1) * setup.Preferred : 0;
        HGLOBAL block = plausible && bufferSize + kMemHeaderAndTable <= kGlobalMemoryLimit
                            ? GlobalAlloc(GHND, static_cast<SIZE_T>(bufferSize + kMemHeaderAndTable))
                            : nullptr;
        if (!block) {
            link.report(QStringLiteral("GlobalAlloc Failed in DoMemTransfer"));
            AbandonTransfers(link);
            return;
        }
        auto *base = static_cast<unsigned char *>(GlobalLock(block));
        // end bounds every strip the source may write into this block.
        unsigned char *const end = base + bufferSize + kMemHeaderAndTable;

        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = info.ImageWidth;
        header.biHeight = info.ImageLength;
        header.biPlanes = 1;
        header.biBitCount = static_cast<std::uint16_t>(info.BitsPerPixel);
        header.biCompression = BI_RGB;
        // biSizeImage is the rounded buffer rather than the raw size, and ReverseRows uses it as
        // the pixel area's size.
        header.biSizeImage = static_cast<std::uint32_t>(bufferSize);

        // A source that will not tell its units still delivers its image,
        // only without a resolution.
        TW_UINT32 unitItem = 0;
        if (GetOneValue(link.callSource, ICAP_UNITS, MSG_GETCURRENT, TWON_DONTCARE16, unitItem, nullptr) == TWRC_SUCCESS) {
            const auto units = static_cast<TW_UINT16>(unitItem & 0xFFFF);
            header.biXPelsPerMeter = pelsPerMeter(info.XResolution, units);
            header.biYPelsPerMeter = pelsPerMeter(info.YResolution, units);
        }

        unsigned char *table = base + sizeof header;
        switch (info.PixelType) {
        case TWPT_BW: {
            header.biClrUsed = 2;
            header.biClrImportant = 0;
            TW_UINT32 flavour = 0;
            TW_UINT16 conType = 0;
            // Chocolate is assumed when the current pixel flavour cannot be read or is not a
            // single value.
            if (GetOneValue(link.callSource, ICAP_PIXELFLAVOR, MSG_GETCURRENT, TWON_DONTCARE16, flavour, &conType) != TWRC_SUCCESS ||
                conType != TWON_ONEVALUE)
                flavour = TWPF_CHOCOLATE;
            // Chocolate maps index 0 to black and index 1 to white; any other flavour swaps them.
            const int zero = flavour == TWPF_CHOCOLATE ? 0 : 255;
            putQuad(table, 0, zero, zero, zero);
            putQuad(table, 1, 255 - zero, 255 - zero, 255 - zero);
            break;
        }
        case TWPT_GRAY:
            header.biClrUsed = 256;
            for (int i = 0; i < 256; ++i)
                putQuad(table, static_cast<std::size_t>(i), i, i, i);
            break;
        case TWPT_RGB:
            header.biClrUsed = 0;
            break;
        default:
            if (link.callSource(DG_IMAGE, DAT_PALETTE8, MSG_GET, &palette) == TWRC_SUCCESS) {
                header.biClrImportant = 0;
                header.biClrUsed = std::min<TW_UINT32>(palette.NumColors, 256);
                // At most 256 source colours are taken, matching the table room in
                // kMemHeaderAndTable; channels 1 to 3 become red, green and blue.
                for (std::size_t i = 0; i < header.biClrUsed; ++i)
                    putQuad(table, i, palette.Colors[i].Channel1, palette.Colors[i].Channel2,
                            palette.Colors[i].Channel3);
            } else {
                // Without the source's palette a grey ramp at least shows the image.
                header.biClrUsed = 256;
                for (int i = 0; i < 256; ++i)
                    putQuad(table, static_cast<std::size_t>(i), i, i, i);
            }
            break;
        }
        std::memcpy(base, &header, sizeof header);
        // Pixels start right after the table entries actually used, so an RGB image starts at byte
        // 40.
        unsigned char *write = base + sizeof header + 4 * std::size_t{header.biClrUsed};

        // Preferred is read again just before the strips, and each strip is sized by it.
        if (link.callSource(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) != TWRC_SUCCESS) {
            link.report(QStringLiteral("DG_CONTROL/DAT_SETUPMEMXFER/MSG_GET"));
            GlobalUnlock(block);
            GlobalFree(block);
            AbandonTransfers(link);
            return;
        }
        // The application owns the buffer and hands it over as a plain pointer that moves through
        // the block one strip at a time.
        strip.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        for (;;) {
            // Never offer the source more room than the block has left.
            const auto room = static_cast<std::uint64_t>(end - write);
            strip.Memory.Length = static_cast<TW_UINT32>(std::min<std::uint64_t>(setup.Preferred, room));
            strip.Memory.TheMem = write;
            // When the block has no room left, the image ends as a failure without asking the
            // source.
            TW_UINT16 rc = strip.Memory.Length ? link.callSource(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip)
                                               : TWRC_FAILURE;
            if (rc == TWRC_SUCCESS) {
                if (strip.BytesWritten > 0 && strip.BytesWritten <= strip.Memory.Length) {
                    write += strip.BytesWritten;
                    continue;
                }
                // A strip that claims nothing or more than its room ends the image.
                rc = TWRC_FAILURE;
            }
            HGLOBAL delivered = nullptr;
            // Only a finished image is flipped and kept; ReverseRows locks the block itself, so it
            // is unlocked first.
            if (rc == TWRC_XFERDONE) {
                GlobalUnlock(block);
                ReverseRows(block, info.PixelType);
                delivered = block;
            }
            if (link.callSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS) {
                pending.Count = 0;
                link.report(QStringLiteral("DG_CONTROL / DAT_PENDINGXFERS / MSG_ENDXFER"));
            }
            // The block of a failed image is unlocked and freed here, after MSG_ENDXFER.
            if (!delivered) {
                GlobalUnlock(block);
                GlobalFree(block);
            }
            // As in the other transfers, the connection closes before the last image is delivered.
            if (pending.Count == 0)
                link.closeAll();
            DeliverImage(link, delivered);
            // Each pass of the outer loop handles one image; it repeats while the source reports
            // more pending.
            break;
        }
    } while (pending.Count != 0);
}
