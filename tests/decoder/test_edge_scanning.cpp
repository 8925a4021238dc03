// Direction codes, the Prewitt edge test, the segment profile and the edge walker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "edge_scanning.h"

using namespace quorvex;

namespace {

// A GrayImage over a vector the test owns; y counts from plane row 0.
struct Plane {
    // Owns the grey values; image.pixels points into this buffer, so the view is only good while
    // the Plane lives.
    std::vector<uint8_t> bytes;
    GrayImage image{};
    // Each value is clamped to 0 … 255 and rounded to nearest, so 103.5 becomes floor(104.0) = 104
    // and -3 becomes 0; rows are stored one after another at y × width + x.
    Plane(int width, int height, const std::function<float(int, int)> &value)
        : bytes(static_cast<size_t>(width) * height)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bytes[static_cast<size_t>(y) * width + x] =
                    static_cast<uint8_t>(std::floor(std::clamp(value(x, y), 0.0f, 255.0f) + 0.5f));
        image.searchFactor = 2;
        image.width = static_cast<uint32_t>(width);
        image.height = static_cast<uint32_t>(height);
        image.pixels = bytes.data();  // borrowed: the test's plane is no view of its own
    }
};

// The two greys differ by 180, far above the gradient of ten the edge test needs, so borders
// between these stripes always give edges.
constexpr float kLight = 220.0f;
constexpr float kDark = 40.0f;

// Grey of the pixel centred at integer c (covering c - 0.5 … c + 0.5) on a
// line where the intervals between successive borders alternate between the
// ground and the ink, starting with the ground.
float stripeGrey(int c, const std::vector<float> &borders, float ground, float ink)
{
    // Sums how much of the pixel's unit interval the ink intervals cover. With a border at 20.3,
    // pixel 20 (19.5 … 20.5) is 0.2 ink and gets 220 + (40 - 220) × 0.2 = 184.
    float inkCover = 0.0f;
    // Borders pair up as (start, end) of ink, so even indices open an ink interval and odd ones
    // close it.
    for (size_t i = 0; i < borders.size(); i += 2) {
        const float from = borders[i];
        // An odd count leaves the last ink interval open; 1.0e9 lies past any scan line, so that
        // ink runs to the line's end.
        const float to = i + 1 < borders.size() ? borders[i + 1] : 1.0e9f;
        // This is the overlap of [from, to] with the pixel's interval, cut to zero when the two do
        // not meet.
        inkCover += std::max(0.0f, std::min(to, c + 0.5f) - std::max(from, c - 0.5f));
    }
    return ground + (ink - ground) * inkCover;
}

// Stripes across the scan: constant along the other axis.
Plane stripes(int32_t direction, int length, const std::vector<float> &borders, float ground,
              float ink)
{
    // Nine identical lines across, so whichever line a segment uses sees the same profile.
    const int across = 9;
    // kRight scans along x, so the profile runs along each row; any other direction runs it down
    // each column.
    if (direction == kRight)
        return Plane(length, across,
                     [&](int x, int) { return stripeGrey(x, borders, ground, ink); });
    return Plane(across, length, [&](int, int y) { return stripeGrey(y, borders, ground, ink); });
}

std::string row(size_t i) { return "row " + std::to_string(i); }

}  // namespace

// Four turns by nextDirection go round Up, Left, Down, Right and back to Up, and prevDirection
// steps the other way.
TEST(DirectionCodes, NextTurnsCounterClockwiseAndPrevUndoesIt)
{
    static const struct {
        int32_t d, next, prev;
    } rows[] = {{kUp, kLeft, kRight}, {kLeft, kDown, kUp}, {kDown, kRight, kLeft},
                {kRight, kUp, kDown}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(row(i));
        EXPECT_EQ(nextDirection(rows[i].d), rows[i].next);
        EXPECT_EQ(prevDirection(rows[i].d), rows[i].prev);
        // Checks, for each code, that prevDirection exactly undoes nextDirection.
        EXPECT_EQ(prevDirection(nextDirection(rows[i].d)), rows[i].d);
    }
}

// Prewitt sums three pixel differences. A step of 4 between the rows either side of (3, 3) gives 3
// × 4 = 12 > 10, while a step of 3 gives 9, which is not above ten. Every row expects the same
// answer for kRight and kUp, whatever the sign or axis of the step.
TEST(EdgeTest, PrewittAcrossOrAlongTheLineAboveTen)
{
    // 7 × 7 pictures; the test point is (3, 3) for both scan directions.
    static const struct {
        const char *what;
        std::function<float(int, int)> grey;
        bool edge;
    } rows[] = {
        {"flat", [](int, int) { return 120.0f; }, false},
        {"step of 4 above: Gy = 12", [](int, int y) { return y > 3 ? 104.0f : 100.0f; }, true},
        {"step of 3 above: Gy = 9", [](int, int y) { return y > 3 ? 103.0f : 100.0f; }, false},
        {"step of 4 below: Gy = -12", [](int, int y) { return y < 3 ? 104.0f : 100.0f; }, true},
        {"step of 4 right: Gx = -12", [](int x, int) { return x > 3 ? 104.0f : 100.0f; }, true},
        {"step of 3 right: Gx = -9", [](int x, int) { return x > 3 ? 103.0f : 100.0f; }, false},
        {"step of 4 left: Gx = 12", [](int x, int) { return x < 3 ? 104.0f : 100.0f; }, true},
        {"lone bright centre pixel", [](int x, int y) { return x == 3 && y == 3 ? 255.0f : 0.0f; },
         false},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(row(i) + ": " + rows[i].what);
        Plane p(7, 7, rows[i].grey);
        // The lone bright pixel gives no edge: the centre tap has weight zero in both Prewitt
        // kernels, and its eight neighbours are all 0.
        EXPECT_EQ(edgeAt(p.image, kRight, 3, 3), rows[i].edge);
        EXPECT_EQ(edgeAt(p.image, kUp, 3, 3), rows[i].edge);
    }
}

// Inside, the plane is flat. At its border, the neighbours outside read 0, so each of the three
// taps differs by 100 and the gradient of 300 is far above ten.
TEST(EdgeTest, PixelsOutsideThePlaneCountAsBlack)
{
    Plane p(7, 7, [](int, int) { return 100.0f; });
    EXPECT_TRUE(edgeAt(p.image, kRight, 3, 0));  // column -1 reads 0
    EXPECT_TRUE(edgeAt(p.image, kUp, 3, 6));     // row 7 reads 0
    EXPECT_FALSE(edgeAt(p.image, kRight, 3, 3));
}

// Eight borders make a 12-pixel bar (20.5 … 32.5) followed by 6-pixel modules. A single bar gives
// only two transitions and does not qualify, and a ripple of 4 grey levels finds no edge at all.
// Transition counts are checked within a range rather than exactly.
TEST(SegmentProfile, QualifiesOnlyAcrossABarFollowedByAlternatingModules)
{
    // Borders (pixel-centre coordinates) along a 120-pixel scan line.
    static const struct {
        const char *what;
        std::vector<float> borders;
        float ground, ink;
        bool edge;
        int32_t maxTransitions;  // inclusive upper bound
        int32_t minTransitions;
        bool qualifies;
    } rows[] = {
        {"flat grey area", {}, 128, 128, false, 0, 0, false},
        {"grey ripple below the step contrast", {10, 15, 20, 25, 30, 35, 40, 45}, 128, 124, false,
         0, 0, false},
        {"one dark bar", {30.5f, 42.5f}, kLight, kDark, true, 2, 0, false},
        {"one light bar on dark", {30.5f, 42.5f}, kDark, kLight, true, 2, 0, false},
        {"finder bar then modules", {20.5f, 32.5f, 38.5f, 44.5f, 50.5f, 56.5f, 62.5f, 68.5f},
         kLight, kDark, true, 7, 3, true},
        {"light finder then modules on dark",
         {20.5f, 32.5f, 38.5f, 44.5f, 50.5f, 56.5f, 62.5f, 68.5f}, kDark, kLight, true, 7, 3,
         true},
        {"blurred borders, finder then modules", {20.3f, 32.7f, 38.2f, 44.9f, 50.1f, 56.6f},
         kLight, kDark, true, 5, 3, true},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        for (int32_t direction : {kUp, kRight}) {
            SCOPED_TRACE(row(i) + ": " + rows[i].what + (direction == kUp ? ", column" : ", row"));
            const auto &r = rows[i];
            Plane p = stripes(direction, 120, r.borders, r.ground, r.ink);
            // Start 0 and length 120, so the segment covers the whole scan line.
            ScanSegment segment = makeSegment(direction, 4, 0, 120);
            // ASSERT, because the statistics read below only hold after a profiled result.
            ASSERT_EQ(profileSegment(p.image, segment), ProfileResult::kProfiled);
            EXPECT_EQ(segment.statistics.edgeFound, r.edge ? 1 : 0);
            EXPECT_LE(segment.transitions, r.maxTransitions);
            EXPECT_GE(segment.transitions, r.minTransitions);
            EXPECT_EQ(qualifies(segment), r.qualifies);
            // The profile ends on the segment's last position, 0 + 120 - 1 = 119.
            EXPECT_EQ(segment.position, 119);
            if (r.edge) {
                // The first edge leaves the ground: the reference is the ground
                // and the contrast counts towards the ink.
                EXPECT_FLOAT_EQ(segment.statistics.reference, r.ground);
                // The sign is +1 when the ink is lighter than the ground, as in the light-on-dark
                // rows.
                EXPECT_FLOAT_EQ(segment.statistics.sign, r.ink > r.ground ? 1.0f : -1.0f);
                // The measured contrast must lie within one grey level of the 180 between kLight
                // and kDark.
                EXPECT_NEAR(segment.statistics.maximum, std::fabs(r.ink - r.ground), 1.0f);
            }
        }
    }
}

// Borders every 2 pixels from 2.5 to 14.5 put the transitions within the first ten positions;
// after 14.5 the ink runs to the line's end.
TEST(SegmentProfile, ShortSegmentDoesNotQualifyAndAProfiledSegmentIsDone)
{
    // Alternating 2-pixel modules give transitions within ten positions.
    Plane p = stripes(kRight, 40, {2.5f, 4.5f, 6.5f, 8.5f, 10.5f, 12.5f, 14.5f}, kLight, kDark);
    // Start 0 and length 11 cover positions 0 … 10.
    ScanSegment shortOne = makeSegment(kRight, 4, 0, 11);
    ASSERT_EQ(profileSegment(p.image, shortOne), ProfileResult::kProfiled);
    EXPECT_GT(shortOne.transitions, 2);
    EXPECT_FALSE(qualifies(shortOne));  // positions 1 … 10 only

    // With this pattern, one position more (length 12) is enough to qualify.
    ScanSegment longer = makeSegment(kRight, 4, 0, 12);
    ASSERT_EQ(profileSegment(p.image, longer), ProfileResult::kProfiled);
    EXPECT_TRUE(qualifies(longer));
    // A second profile of the same segment returns kDone instead of profiling it again.
    EXPECT_EQ(profileSegment(p.image, longer), ProfileResult::kDone);
}

// Ten borders at fractional positions, with each pixel's grey area-weighted. The walker must
// recover each border within 0.12 of a pixel, on both axes and in both polarities.
TEST(EdgeWalker, ReportsEveryBorderAtItsSubPixelPosition)
{
    // Borders at known fractional positions; pixels carry the area-weighted grey.
    const std::vector<float> borders = {20.3f, 26.75f, 33.5f, 39.1f, 45.9f,
                                        52.4f, 58.1f,  64.65f, 71.2f, 77.85f};
    static const struct {
        int32_t direction;
        float ground, ink;
    } rows[] = {{kRight, kLight, kDark}, {kUp, kLight, kDark}, {kRight, kDark, kLight},
                {kUp, kDark, kLight}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(row(i));
        const auto &r = rows[i];
        Plane p = stripes(r.direction, 100, borders, r.ground, r.ink);
        ScanSegment segment = makeSegment(r.direction, 4, 0, 100);
        ASSERT_EQ(profileSegment(p.image, segment), ProfileResult::kProfiled);
        ASSERT_TRUE(qualifies(segment));

        EdgeWalker walker = startWalker(segment);
        std::vector<float> found;
        // Caps the loop at one entry past the border count, so a walker that never stops still
        // ends the loop and then fails the size check.
        while (nextEdge(walker, p.image) && found.size() <= borders.size()) {
            // The reported position is the integer start of the step plus the fraction across it.
            found.push_back(static_cast<float>(walker.current) + walker.fraction);
            // The local band spans ground to ink, its middle is the threshold.
            EXPECT_NEAR(walker.statistics.maximum - walker.statistics.minimum,
                        std::fabs(r.ink - r.ground), 1.0f);
            EXPECT_NEAR(walker.statistics.threshold,
                        (walker.statistics.maximum + walker.statistics.minimum) / 2, 0.01f);
        }
        ASSERT_EQ(found.size(), borders.size());
        for (size_t k = 0; k < borders.size(); ++k)
            EXPECT_NEAR(found[k], borders[k], 0.12f) << "border " << k;
        // After the last border, the walker keeps returning false.
        EXPECT_FALSE(nextEdge(walker, p.image));
    }
}

// Seven borders, of which six (20.5 … 56.5) lie inside positions 10 … 59.
TEST(EdgeWalker, RunsFromTheProfileStartToItsLastPositionMinusOne)
{
    // A segment inside the picture: the walker stays within it.
    Plane p = stripes(kRight, 100, {20.5f, 32.5f, 38.5f, 44.5f, 50.5f, 56.5f, 84.5f}, kLight,
                      kDark);
    ScanSegment segment = makeSegment(kRight, 4, 10, 50);  // positions 10 … 59
    ASSERT_EQ(profileSegment(p.image, segment), ProfileResult::kProfiled);
    ASSERT_TRUE(qualifies(segment));
    EdgeWalker walker = startWalker(segment);
    EXPECT_EQ(walker.first, 10);
    // end is the last position minus one, 59 - 1 = 58, so each step from current to next stays
    // inside the segment.
    EXPECT_EQ(walker.end, 58);
    int edges = 0;
    while (nextEdge(walker, p.image)) {
        ++edges;
        EXPECT_GE(walker.current, 10);
        EXPECT_LE(walker.next, 59);
    }
    EXPECT_EQ(edges, 6);  // the border at 84.5 lies beyond the segment
    // When the walker stops, current rests on end.
    EXPECT_EQ(walker.current, 58);
}

// Pixel 40 covers 39.5 … 40.5 and is half ink, so its grey is (220 + 40) / 2 = 130. That equals
// the threshold halfway between 220 and 40, so the steps 39 → 40 and 40 → 41 both count it.
TEST(EdgeWalker, APixelExactlyAtTheThresholdEndsOneStepAndStartsTheNext)
{
    // The border at 40.0 gives pixel 40 the mid grey: the crossing test accepts
    // a zero on either side, so the same position is reported twice.
    Plane p = stripes(kRight, 100, {20.5f, 30.5f, 40.0f, 50.5f, 60.5f}, kLight, kDark);
    ScanSegment segment = makeSegment(kRight, 4, 0, 100);
    ASSERT_EQ(profileSegment(p.image, segment), ProfileResult::kProfiled);
    ASSERT_TRUE(qualifies(segment));
    EdgeWalker walker = startWalker(segment);
    std::vector<float> found;
    while (nextEdge(walker, p.image))
        found.push_back(static_cast<float>(walker.current) + walker.fraction);
    // Six entries for five borders, because 40.0 appears twice.
    const std::vector<float> expected = {20.5f, 30.5f, 40.0f, 40.0f, 50.5f, 60.5f};
    ASSERT_EQ(found.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(found[k], expected[k], 0.001f) << "edge " << k;
}
