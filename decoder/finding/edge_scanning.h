// Scan segments: the profile that decides whether a segment crosses enough
// borders to follow, and the walker that reports its edges one by one.
#pragma once

#include <cstdint>

#include "finder_statistics.h"
#include "gray_image.h"

namespace quorvex {

// Direction codes; scans use kUp (along a column) and kRight (along a row).
// y grows upwards because plane row 0 is the picture's bottom row.
enum Direction : int32_t { kUp = 1, kLeft = 2, kDown = 4, kRight = 8 };

// next turns a quarter counter-clockwise (up → left → down → right), prev clockwise.
inline int32_t nextDirection(int32_t d) { return d == kRight ? kUp : d << 1; }
inline int32_t prevDirection(int32_t d) { return d == kUp ? kRight : d >> 1; }
inline bool movesVertically(int32_t d) { return d == kUp || d == kDown; }
inline bool movesForward(int32_t d) { return d == kUp || d == kRight; }

struct ScanSegment {
    int32_t direction;  // kUp or kRight
    int32_t fixed;      // column for kUp, row for kRight
    int32_t first;
    int32_t last;       // inclusive
    FinderStatistics statistics;
    int32_t transitions;
    int32_t start;           // where the profile started
    int32_t position;        // last profiled position
    int32_t lastTransition;  // or the first edge
};

struct EdgeWalker {
    int32_t direction;
    int32_t fixed;
    int32_t first;
    int32_t end;  // the profile's last position minus 1
    int32_t current;
    float currentSigned;
    float currentGrey;
    int32_t next;
    float nextSigned;
    float nextGrey;
    float fraction;
    FinderStatistics statistics;  // with local minimum, maximum and threshold
    FinderStatistics profile;     // the segment's own statistics
    uint8_t started;
};

enum class ProfileResult { kDone, kProfiled };

ScanSegment makeSegment(int32_t direction, int32_t fixed, int32_t first, int32_t length);

// Prewitt test at the segment's point; pixels outside the plane count as 0.
bool edgeAt(const GrayImage &image, int32_t direction, int32_t fixed, int32_t position);
ProfileResult profileSegment(const GrayImage &image, ScanSegment &segment);
bool qualifies(const ScanSegment &segment);

EdgeWalker startWalker(const ScanSegment &segment);
// Advances to the next threshold crossing; false when the walker reaches its
// end without one.
bool nextEdge(EdgeWalker &walker, const GrayImage &image);

}  // namespace quorvex
