#include "edge_scanning.h"

#include <cmath>
#include <cstdlib>

#include "geometry.h"

namespace quorvex {
namespace {

constexpr float kStepContrast = 5.0f;   // grey change worth an edge test
constexpr float kHalfContrast = 5.0f;   // half the contrast band before transitions count
constexpr int kPrewittThreshold = 10;
constexpr int32_t kLookAhead = 6;       // positions past a crossing that refine the local band

// One scan line of the plane, read without going through the image per pixel:
// the same values as pixelAt (0 outside the plane).
struct LineView {
    const uint8_t *start;  // the pixel at position 0, or null when the line lies outside
    size_t stride;
    uint32_t length;

    LineView(const GrayImage &image, int32_t direction, int32_t fixed)
    {
        const bool row = direction == kRight;
        const uint32_t across = row ? image.height : image.width;
        length = row ? image.width : image.height;
        stride = row ? 1 : image.width;
        start = fixed >= 0 && static_cast<uint32_t>(fixed) < across
                    ? image.pixels + (row ? static_cast<size_t>(fixed) * image.width : static_cast<size_t>(fixed))
                    : nullptr;
    }

    float operator()(int32_t position) const
    {
        if (!start || position < 0 || static_cast<uint32_t>(position) >= length)
            return 0.0f;
        return start[static_cast<size_t>(position) * stride];
    }
};

// Local contrast band of the walker; mid follows whichever end moved last.
struct Band {
    float minimum;
    float maximum;
    float mid;

    void widen(float g)
    {
        if (g < minimum) {
            minimum = g;
            mid = (g + maximum) / 2.0f;
        } else if (g > maximum) {
            maximum = g;
            mid = (minimum + g) / 2.0f;
        }
    }
};

void readNext(EdgeWalker &walker, const LineView &grey)
{
    walker.nextGrey = grey(walker.next);
    walker.nextSigned =
        contrastSigned(walker.nextGrey, walker.profile.reference, walker.profile.sign);
}

}  // namespace

ScanSegment makeSegment(int32_t direction, int32_t fixed, int32_t first, int32_t length)
{
    ScanSegment segment{};
    segment.direction = direction;
    segment.fixed = fixed;
    segment.first = first;
    segment.last = first + length - 1;
    segment.start = first;
    segment.position = first;
    segment.lastTransition = first;
    return segment;
}

bool edgeAt(const GrayImage &image, int32_t direction, int32_t fixed, int32_t position)
{
    const int x = direction == kRight ? position : fixed;
    const int y = direction == kRight ? fixed : position;
    if (x >= 1 && y >= 1 && static_cast<uint32_t>(x) + 1 < image.width &&
        static_cast<uint32_t>(y) + 1 < image.height) {
        // The whole 3 × 3 neighbourhood lies in the plane: read it directly.
        const size_t w = image.width;
        const uint8_t *below = image.pixels + (static_cast<size_t>(y) - 1) * w + x;
        const uint8_t *row = below + w;
        const uint8_t *above = row + w;
        const int gy = above[-1] + above[0] + above[1] - below[-1] - below[0] - below[1];
        if (std::abs(gy) > kPrewittThreshold)
            return true;
        const int gx = below[-1] + row[-1] + above[-1] - below[1] - row[1] - above[1];
        return std::abs(gx) > kPrewittThreshold;
    }
    auto p = [&image](int px, int py) { return static_cast<int>(pixelAt(image, px, py)); };
    const int gy = p(x - 1, y + 1) + p(x, y + 1) + p(x + 1, y + 1) - p(x - 1, y - 1) -
                   p(x, y - 1) - p(x + 1, y - 1);
    if (std::abs(gy) > kPrewittThreshold)
        return true;
    const int gx = p(x - 1, y - 1) + p(x - 1, y) + p(x - 1, y + 1) - p(x + 1, y - 1) -
                   p(x + 1, y) - p(x + 1, y + 1);
    return std::abs(gx) > kPrewittThreshold;
}

ProfileResult profileSegment(const GrayImage &image, ScanSegment &segment)
{
    if (segment.position == segment.last)
        return ProfileResult::kDone;
    // A later run resumes from the last transition the earlier one counted.
    const int32_t start = segment.statistics.edgeFound ? segment.lastTransition : segment.position;
    segment.start = start;

    // The loop works on locals, written back once at the end.
    FinderStatistics f{};
    int32_t transitions = 0;
    int32_t lastTransition = segment.lastTransition;
    const int32_t direction = segment.direction;
    const int32_t fixed = segment.fixed;
    const int32_t last = segment.last;
    const LineView grey(image, direction, fixed);
    f.current = grey(start);
    int32_t position = start + 1;
    int state = 0;  // +1 on the finder's side of the threshold, -1 on the other
    // A segment inside the plane is searched for its next grey step on the
    // bytes themselves; the values are whole numbers, so |a - b| > 5 is the
    // float test below.
    const bool direct = grey.start && start >= 0 && last < static_cast<int64_t>(grey.length);
    for (int32_t p = start + 1; p <= last; ++p) {
        if (direct) {
            const uint8_t *pixels = grey.start;
            const size_t stride = grey.stride;
            auto at = [pixels, stride](int32_t q) { return static_cast<int>(pixels[static_cast<size_t>(q) * stride]); };
            while (p <= last && std::abs(at(p) - at(p - 1)) <= static_cast<int>(kStepContrast))
                ++p;
            if (p > last) {
                position = last;
                f.previous = static_cast<float>(at(last - 1));
                f.current = static_cast<float>(at(last));
                break;
            }
            position = p;
            f.previous = static_cast<float>(at(p - 1));
            f.current = static_cast<float>(at(p));
        } else {
            position = p;
            f.previous = f.current;
            f.current = grey(p);
        }
        const float step = std::fabs(f.current - f.previous);
        if (!(step > kStepContrast) || !edgeAt(image, direction, fixed, p))
            continue;
        if (!f.edgeFound) {
            // The first edge fixes the reference and which way counts as contrast.
            f.reference = f.previous;
            f.sign = f.current > f.previous ? 1.0f : -1.0f;
            f.edgeFound = 1;
            f.minimum = 0.0f;
            f.maximum = contrastSigned(f.current, f.reference, f.sign);
            f.threshold = f.maximum / 2.0f;
            lastTransition = p;
            state = 1;
            continue;
        }
        const float o = contrastSigned(f.current, f.reference, f.sign);
        if (o < f.minimum)
            f.minimum = o;
        else if (o > f.maximum)
            f.maximum = o;
        f.threshold = (f.maximum + f.minimum) / 2.0f;
        const float half = (f.maximum - f.minimum) / 2.0f;
        if (half > kHalfContrast &&
            ((state > 0 && o < f.threshold) || (state < 0 && o > f.threshold))) {
            ++transitions;
            lastTransition = p;
            state = -state;
        }
    }
    segment.statistics = f;
    segment.transitions = transitions;
    segment.lastTransition = lastTransition;
    segment.position = position;
    return ProfileResult::kProfiled;
}

bool qualifies(const ScanSegment &segment)
{
    return segment.transitions > 2 && std::abs(segment.position - segment.start) > 10;
}

EdgeWalker startWalker(const ScanSegment &segment)
{
    EdgeWalker walker{};
    walker.direction = segment.direction;
    walker.fixed = segment.fixed;
    walker.first = segment.start;
    walker.end = segment.position - 1;
    walker.current = segment.start;
    walker.next = segment.start;
    walker.statistics = segment.statistics;
    walker.profile = segment.statistics;
    return walker;
}

bool nextEdge(EdgeWalker &walker, const GrayImage &image)
{
    if (walker.current >= walker.end)
        return false;
    const float threshold = walker.profile.threshold;
    const LineView grey(image, walker.direction, walker.fixed);
    Band band{};
    band.mid = threshold;
    if (!walker.started) {
        band.minimum = 256.0f;
        band.maximum = -256.0f;
        walker.next = walker.first;
        readNext(walker, grey);
        walker.started = 1;
    } else {
        // The band restarts at the last reported edge.
        band.minimum = band.maximum = walker.currentSigned;
    }

    bool crossed = false;
    for (;;) {
        walker.current = walker.next;
        walker.currentSigned = walker.nextSigned;
        walker.currentGrey = walker.nextGrey;
        ++walker.next;
        readNext(walker, grey);
        band.widen(walker.nextSigned);
        const float a = threshold - walker.currentSigned;
        const float b = threshold - walker.nextSigned;
        if (std::fabs(a - b) >= kEpsilon && a * b <= 0.0f) {
            walker.fraction = a / (a - b);
            // A few positions beyond the crossing show the contrast on its far side.
            const int32_t last = walker.next + kLookAhead;
            for (int32_t p = walker.next + 1; p <= last && p <= walker.end; ++p)
                band.widen(contrastSigned(grey(p),
                                          walker.profile.reference, walker.profile.sign));
            crossed = true;
            break;
        }
        if (walker.current >= walker.end)
            break;
    }

    walker.statistics = walker.profile;
    if (band.minimum != band.maximum) {
        walker.statistics.minimum = band.minimum;
        walker.statistics.maximum = band.maximum;
        walker.statistics.threshold = band.mid;
    }
    // Reaching the end without a crossing is not an edge: tracing from there
    // would only follow noise.
    return crossed;
}

}  // namespace quorvex
