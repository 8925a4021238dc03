/*
 * Puts each decoder under test behind a Decoder whose read function takes a CorpusImage and
 * returns a Reading. The two Quorvex routes decode the image's BMP file image, one from memory and
 * one through the file at bmpPath, so writeBmpFiles must have run before the file route is used.
 * Both routes share the 4096-byte output buffer size and fromBuffer's handling of the return
 * value. The zxing and libdmtx peers are compiled in only when their macros are defined, and they
 * read the grey buffer instead.
 */
#include "bench_decoders.h"

#include <cstdint>
#include <string>
#include <vector>

#include "quorvex.h"

#ifdef QUORVEX_BENCH_ZXING
// Defined before the ZXing headers are included so that they see it.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <ZXing/ZXVersion.h>
#endif
#ifdef QUORVEX_BENCH_DMTX
#include <dmtx.h>
#endif

namespace bench {
namespace {

constexpr int kBufferSize = 4096;

Reading fromBuffer(int returned, const std::vector<char> &buffer)
{
    Reading reading;
    // Only a positive return counts as found; zero or negative leaves found false and text empty.
    // A return of 12 keeps 12 bytes, and a return of 4096 keeps 4095.
    if (returned > 0) {
        reading.found = true;
        // A return of size means the message was cut to size - 1 bytes.
        reading.text.assign(buffer.data(), static_cast<size_t>(returned < kBufferSize ? returned : kBufferSize - 1));
    }
    return reading;
}

Reading readFileRoute(CorpusImage &image)
{
    // The buffer is zero-filled, and its size is passed with it so the decoder knows the limit.
    std::vector<char> buffer(kBufferSize, 0);
    return fromBuffer(QuorvexImage1(image.bmpPath.c_str(), kBufferSize, buffer.data()), buffer);
}

Reading readMemoryRoute(CorpusImage &image)
{
    std::vector<char> buffer(kBufferSize, 0);
    // bmp.size() is narrowed to int for the call.
    return fromBuffer(QuorvexImage2(image.bmp.data(), static_cast<int>(image.bmp.size()), kBufferSize,
                                    buffer.data()),
                      buffer);
}

#ifdef QUORVEX_BENCH_ZXING
// DataMatrix only, try harder; this version has no inverted mode, so a miss is
// retried on the negative image, as its users do.
Reading readZxing(CorpusImage &image)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::DataMatrix);
    hints.setTryHarder(true);
    // Each attempt views width×height bytes, one grey byte per pixel, rows top-down.
    auto attempt = [&](const uint8_t *pixels) {
        return ZXing::ReadBarcode(ZXing::ImageView(pixels, image.width, image.height, ZXing::ImageFormat::Lum),
                                  hints);
    };
    ZXing::Result result = attempt(image.grey.data());
    if (!result.isValid()) {
        // The negative is built only after a miss, as 255 - v, so 30 becomes 225.
        std::vector<uint8_t> negative(image.grey.size());
        for (size_t i = 0; i < negative.size(); ++i)
            negative[i] = static_cast<uint8_t>(255 - image.grey[i]);
        result = attempt(negative.data());
    }
    Reading reading;
    if (result.isValid()) {
        reading.found = true;
        reading.text = result.text();
        // bytes keeps zxing's byte form of the message beside text.
        reading.bytes.assign(result.bytes().begin(), result.bytes().end());
    }
    return reading;
}
#endif

#ifdef QUORVEX_BENCH_DMTX
// One symbol: regions are tried until one decodes or the time limit passes.
Reading readDmtx(CorpusImage &image, int timeoutMs)
{
    Reading reading;
    // Hands over one grey byte per pixel, in top-down rows.
    DmtxImage *picture = dmtxImageCreate(image.grey.data(), image.width, image.height, DmtxPack8bppK);
    if (!picture)
        return reading;
    // Rows are top-down here.
    dmtxImageSetProp(picture, DmtxPropImageFlip, DmtxFlipNone);
    DmtxDecode *decode = dmtxDecodeCreate(picture, 1);
    if (decode) {
        // The deadline is now plus timeoutMs, shared by every region search in the loop below.
        DmtxTime timeout = dmtxTimeAdd(dmtxTimeNow(), timeoutMs);
        // Stops at the first decoded region, or when dmtxRegionFindNext returns null because
        // regions ran out or the deadline passed.
        while (!reading.found) {
            DmtxRegion *region = dmtxRegionFindNext(decode, &timeout);
            if (!region)
                break;
            // Message and region are destroyed on each pass, so nothing is held across attempts.
            DmtxMessage *message = dmtxDecodeMatrixRegion(decode, region, DmtxUndefined);
            if (message) {
                reading.found = true;
                reading.text.assign(reinterpret_cast<const char *>(message->output),
                                    static_cast<size_t>(message->outputIdx));
                dmtxMessageDestroy(&message);
            }
            dmtxRegionDestroy(&region);
        }
        dmtxDecodeDestroy(&decode);
    }
    dmtxImageDestroy(&picture);
    return reading;
}
#endif

}  // namespace

// The two Quorvex routes come first, memory before file; the parameter is used only when libdmtx
// is built in.
std::vector<Decoder> allDecoders([[maybe_unused]] int dmtxTimeoutMs)
{
    std::vector<Decoder> decoders;
    decoders.push_back({"image2", "Quorvex, QuorvexImage2 (memory)", readMemoryRoute});
    decoders.push_back({"image1", "Quorvex, QuorvexImage1 (file)", readFileRoute});
#ifdef QUORVEX_BENCH_ZXING
    decoders.push_back({"zxing",
                        "zxing-cpp " + std::to_string(ZXING_VERSION_MAJOR) + "." +
                            std::to_string(ZXING_VERSION_MINOR) + "." + std::to_string(ZXING_VERSION_PATCH) +
                            " (try harder, negative retry)",
                        readZxing});
#endif
#ifdef QUORVEX_BENCH_DMTX
    decoders.push_back({"dmtx",
                        std::string("libdmtx ") + dmtxVersion() + " (1 symbol, " + std::to_string(dmtxTimeoutMs) +
                            " ms limit)",
                        [dmtxTimeoutMs](CorpusImage &image) { return readDmtx(image, dmtxTimeoutMs); }});
#endif
    return decoders;
}

}  // namespace bench
