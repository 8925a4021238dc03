#include "edge_scanning.h"

#include <cstdlib>

namespace quorvex {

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
    auto p = [&image](int px, int py) { return static_cast<int>(pixelAt(image, px, py)); };
    const int gy = p(x - 1, y + 1) + p(x, y + 1) + p(x + 1, y + 1) - p(x - 1, y - 1) -
                   p(x, y - 1) - p(x + 1, y - 1);
    if (std::abs(gy) > 10)
        return true;
    const int gx = p(x - 1, y - 1) + p(x - 1, y) + p(x - 1, y + 1) - p(x + 1, y - 1) -
                   p(x + 1, y) - p(x + 1, y + 1);
    return std::abs(gx) > 10;
}

ProfileResult profileSegment(const GrayImage &, ScanSegment &segment)
{
    // Finder profiling arrives with the reading stages; until then no segment qualifies.
    segment.transitions = 0;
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
    walker.statistics = segment.statistics;
    return walker;
}

bool nextEdge(EdgeWalker &, const GrayImage &)
{
    return false;
}

}  // namespace quorvex
