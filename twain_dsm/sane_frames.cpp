/*
 * Validates SANE frame parameters and turns the raw bytes of one or three frames into a
 * ScannedImage. SaneParametersUsable bounds every size before any buffer is indexed.
 * AssembleSaneImage runs it on each frame, then either copies a single grey or RGB frame line by
 * line or interleaves three single-colour planes. The helpers read samples at depth 1, 8 or 16 and
 * reduce them to 8 bits, and only whole lines present in the data are used.
 */
#include "sane_frames.h"

#include <algorithm>
#include <cstring>

namespace {

// 65536 bounds both pixels per line and lines. Sixteen times it (1 MiB) bounds bytes_per_line.
constexpr SANE_Int kMaxPixelsPerLine = 1 << 16;

// The frame type as the backend wrote it: newer backends send values this
// header's enumeration does not list, so it is read as a plain integer.
int formatOf(const SANE_Parameters &p)
{
    int format = 0;
    // Copying the raw bytes into an int needs both to be the same size.
    static_assert(sizeof format == sizeof p.format);
    std::memcpy(&format, &p.format, sizeof format);
    return format;
}

int channelsOf(const SANE_Parameters &p)
{
    return formatOf(p) == SANE_FRAME_RGB ? 3 : 1;
}

std::int64_t lineBytesNeeded(const SANE_Parameters &p)
{
    // Bits per line rounded up to whole bytes, computed in 64 bits. Example: 1000 RGB pixels at 16
    // bits need (1000·3·16+7)/8 = 6000 bytes.
    return (std::int64_t{p.pixels_per_line} * channelsOf(p) * p.depth + 7) / 8;
}

std::int64_t wholeLines(const SaneFrame &frame)
{
    // Integer division drops a trailing partial line. When lines is known the count is capped at
    // it; -1 takes everything read. bytes_per_line is at least 1 once the parameters are usable.
    const std::int64_t available = static_cast<std::int64_t>(frame.data.size()) / frame.parameters.bytes_per_line;
    return frame.parameters.lines >= 0 ? std::min<std::int64_t>(available, frame.parameters.lines) : available;
}

// Sample c (0-based, of channels per pixel) of pixel x, scaled to 8 bits.
std::uint8_t sample(const std::uint8_t *line, const SANE_Parameters &p, int x, int c)
{
    const int channels = channelsOf(p);
    // Index counts samples along the line, so at depth 1 it is also the bit position.
    const std::int64_t index = std::int64_t{x} * channels + c;
    switch (p.depth) {
    case 1:
        // Bits run most significant first, and a set bit gives 255. Example: index 10 tests 0x20
        // in byte 1.
        return (line[index / 8] & (0x80 >> (index % 8))) ? 255 : 0;
    case 8:
        return line[index];
    default: {
        std::uint16_t value;
        // memcpy avoids an unaligned 16-bit load. Keeping the high byte turns 0xABCD into 0xAB.
        std::memcpy(&value, line + 2 * index, sizeof value);  // host order
        return static_cast<std::uint8_t>(value >> 8);
    }
    }
}

}  // namespace

bool SaneParametersUsable(const SANE_Parameters &p)
{
    const int format = formatOf(p);
    // Single-colour frames pass here; whether they combine is decided in AssembleSaneImage.
    if (format != SANE_FRAME_GRAY && format != SANE_FRAME_RGB && format != SANE_FRAME_RED &&
        format != SANE_FRAME_GREEN && format != SANE_FRAME_BLUE)
        return false;
    if (p.depth != 1 && p.depth != 8 && p.depth != 16)
        return false;
    // lines may be -1 for unknown but nothing lower, and a known count may not exceed 65536.
    if (p.pixels_per_line <= 0 || p.pixels_per_line > kMaxPixelsPerLine || p.lines < -1 || p.lines > kMaxPixelsPerLine)
        return false;
    // bytes_per_line must hold all the line's samples and stay within 1 MiB.
    if (p.bytes_per_line < lineBytesNeeded(p) || p.bytes_per_line > 16 * kMaxPixelsPerLine)
        return false;
    // With known lines, the whole frame must fit in 1 GiB. The 64-bit product cannot overflow:
    // 65536 lines of 1 MiB (64 GiB) is simply refused.
    return p.lines < 0 || std::uint64_t(p.bytes_per_line) * std::uint64_t(p.lines) <= kMaxSaneBytes;
}

std::optional<ScannedImage> AssembleSaneImage(const std::vector<SaneFrame> &frames, double dpi)
{
    if (frames.empty())
        return std::nullopt;
    for (const SaneFrame &frame : frames)
        if (!SaneParametersUsable(frame.parameters))
            return std::nullopt;
    const SANE_Parameters &first = frames.front().parameters;
    const int width = first.pixels_per_line;
    std::optional<ScannedImage> image;

    if (frames.size() == 1 && (formatOf(first) == SANE_FRAME_GRAY || formatOf(first) == SANE_FRAME_RGB)) {
        const SaneFrame &frame = frames.front();
        // Make refuses a height of 0, so a frame holding no whole line gives nullopt.
        const auto height = static_cast<int>(wholeLines(frame));
        // An RGB frame becomes TWPT_RGB, grey at depth 1 becomes TWPT_BW, and grey at 8 or 16
        // becomes TWPT_GRAY.
        const TW_INT16 type = formatOf(first) == SANE_FRAME_RGB ? TWPT_RGB : first.depth == 1 ? TWPT_BW : TWPT_GRAY;
        image = ScannedImage::Make(width, height, type);
        if (!image)
            return std::nullopt;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t *line = frame.data.data() + static_cast<std::size_t>(y) * first.bytes_per_line;
            std::uint8_t *row = image->Row(y);
            if (type == TWPT_BW) {
                // SANE stores 1 as black and the image stores 1 as white, so whole bytes are
                // inverted. The usability check guarantees the line holds at least (width+7)/8
                // bytes.
                const std::size_t bytes = static_cast<std::size_t>((width + 7) / 8);
                for (std::size_t i = 0; i < bytes; ++i)
                    row[i] = static_cast<std::uint8_t>(~line[i]);
                // Padding bits past the width turned to 1 by the inversion are cleared. Example:
                // width 10 leaves 2 bits in use, mask 0xFF << 6 = 0xC0.
                if (width % 8)
                    row[bytes - 1] &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
            } else {
                const int channels = channelsOf(first);
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < channels; ++c)
                        row[x * channels + c] = sample(line, first, x, c);
            }
        }
    } else if (frames.size() == 3) {
        // Three passes, one colour each, in any order.
        const SaneFrame *planes[3] = {nullptr, nullptr, nullptr};
        for (const SaneFrame &frame : frames) {
            const SANE_Parameters &p = frame.parameters;
            // All three planes must match the first frame's width and depth.
            if (p.pixels_per_line != width || p.depth != first.depth)
                return std::nullopt;
            const int format = formatOf(p);
            const int slot = format == SANE_FRAME_RED ? 0 : format == SANE_FRAME_GREEN ? 1 : format == SANE_FRAME_BLUE ? 2 : -1;
            // A colour outside red, green or blue, or one seen twice, rejects the set. With
            // exactly three frames and no repeats, all three slots are filled below.
            if (slot < 0 || planes[slot])
                return std::nullopt;
            planes[slot] = &frame;
        }
        // Height is the fewest whole lines among the three planes.
        std::int64_t height = wholeLines(*planes[0]);
        height = std::min({height, wholeLines(*planes[1]), wholeLines(*planes[2])});
        image = ScannedImage::Make(width, static_cast<int>(height), TWPT_RGB);
        if (!image)
            return std::nullopt;
        for (int y = 0; y < image->height; ++y) {
            std::uint8_t *row = image->Row(y);
            for (int c = 0; c < 3; ++c) {
                const SANE_Parameters &p = planes[c]->parameters;
                const std::uint8_t *line = planes[c]->data.data() + static_cast<std::size_t>(y) * p.bytes_per_line;
                for (int x = 0; x < width; ++x)
                    row[x * 3 + c] = sample(line, p, x, 0);
            }
        }
    } else {
        // Two frames, more than three, or a lone single-colour frame do not make an image.
        return std::nullopt;
    }
    // The same dpi is recorded for both axes.
    image->xDpi = dpi;
    image->yDpi = dpi;
    return image;
}
