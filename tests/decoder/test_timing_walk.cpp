// The timing walk of large symbols: when it applies, how it counts the
// modules, and the grid it fits on rendered symbols.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decode_context.h"
#include "decode_context_fixture.h"
#include "decode_driver.h"
#include "size_selection.h"
#include "symbol_renderer.h"
#include "symbol_size_table.h"
#include "timing_walk.h"

using namespace quorvex;
using testing_support::encodeDataMatrix;
using testing_support::GreyPicture;
using testing_support::ModuleMatrix;
using testing_support::RenderOptions;
using testing_support::renderSymbol;

using decode_context_fixture::Context;
using decode_context_fixture::contextWith;

namespace {


GreyPicture flatPicture(int side, uint8_t grey)
{
    GreyPicture p;
    p.width = p.height = side;
    p.pixels.assign(static_cast<size_t>(side) * side, grey);
    return p;
}

// Vertical stripes, 4 px dark and 4 px light.
GreyPicture stripedPicture(int side)
{
    GreyPicture p = flatPicture(side, 225);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if ((x / 4) % 2 == 0)
                p.pixels[static_cast<size_t>(y) * side + x] = 30;
    return p;
}

// Ink is darker than mid-grey.
FinderStatistics darkInk()
{
    FinderStatistics f{};
    f.reference = 127.5f;
    f.sign = -1.0f;
    f.threshold = 0.0f;
    f.minimum = -97.5f;
    f.maximum = 97.5f;
    return f;
}

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A candidate whose legs run from origin to the two ends, framed as the
// symbol frame does it: the first axis maps onto x, the second onto y.
SymbolCandidate candidateOn(Point origin, Point firstEnd, Point secondEnd, const FinderStatistics &finder)
{
    SymbolCandidate c;
    createCandidate(c, finder);
    c.origin = origin;
    c.firstAxisEnd = firstEnd;
    c.secondAxisEnd = secondEnd;
    c.firstAxisLength = distance(origin, firstEnd);
    c.secondAxisLength = distance(origin, secondEnd);
    c.rotated = 1;
    c.rotationA = -(firstEnd.y - origin.y) / c.firstAxisLength;
    c.rotationC = (firstEnd.x - origin.x) / c.firstAxisLength;
    c.scaleX = 100.0f / c.firstAxisLength;
    c.scaleY = 100.0f / c.secondAxisLength;
    c.tx = -origin.x;
    c.ty = -origin.y;
    rebuildMatrices(c);
    return c;
}

// Where a point of the symbol (u right, v down from the top-left corner, in
// pixels) lands in the working image of a picture made by renderSymbol.
Point imagePoint(const ModuleMatrix &matrix, const RenderOptions &options, int extent, double u, double v)
{
    const double half = matrix.size * options.moduleSize / 2.0;
    const double a = options.angleDegrees * M_PI / 180.0;
    const double du = u - half, dv = v - half;
    const double screenX = extent / 2.0 + std::cos(a) * du + std::sin(a) * dv;
    const double screenY = extent / 2.0 - std::sin(a) * du + std::cos(a) * dv;
    return {static_cast<float>(screenX - 0.5), static_cast<float>(extent - 0.5 - screenY)};
}

// The candidate the finder of a rendered symbol gives, with exact legs.
SymbolCandidate candidateOfRendering(const ModuleMatrix &matrix, const RenderOptions &options, int extent)
{
    const double side = matrix.size * options.moduleSize;
    FinderStatistics finder = darkInk();
    if (options.lightOnDark)
        finder.sign = 1.0f;
    return candidateOn(imagePoint(matrix, options, extent, 0, side), imagePoint(matrix, options, extent, side, side),
                       imagePoint(matrix, options, extent, 0, 0), finder);
}

std::string textOfLength(int length)
{
    std::string text;
    for (int i = 0; i < length; ++i)
        text += static_cast<char>('A' + (i * 7) % 26);
    return text;
}

}  // namespace

TEST(TimingWalkCount, SnapsOntoTheSizesItCanTellApart)
{
    static const struct {
        int count, snapped;
    } data[] = {
        {20, 20},   {21, 20},   {27, 26},   {28, 26},   {29, 26},   {30, 32},   {33, 32},   {34, 36},
        {37, 36},   {38, 40},   {45, 44},   {49, 48},   {50, 52},   {53, 52},   {54, 52},   {57, 52},
        {58, 64},   {59, 64},   {60, 64},   {66, 64},   {67, 64},   {68, 72},   {75, 72},   {76, 80},
        {91, 88},   {99, 96},   {100, 104}, {107, 104}, {108, 104}, {111, 104}, {112, 120}, {113, 120},
        {114, 120}, {125, 120}, {126, 132}, {137, 132}, {138, 144}, {149, 144}, {150, 150}, {180, 180},
    };
    for (size_t row = 0; row < sizeof data / sizeof data[0]; ++row)
        EXPECT_EQ(snapModuleCount(data[row].count), data[row].snapped) << "row " << row << ": " << data[row].count;
}

TEST(TimingWalkCount, BarPairsOverruleCountsTooSmallForThem)
{
    static const struct {
        int count, pairs, corrected;
    } data[] = {
        {104, 6, 120}, {119, 6, 120}, {120, 6, 120}, {132, 6, 132}, {52, 4, 64},  {52, 5, 64},
        {52, 3, 52},   {64, 4, 64},   {26, 2, 32},   {26, 4, 64},   {26, 1, 26},  {30, 2, 32},
    };
    for (size_t row = 0; row < sizeof data / sizeof data[0]; ++row)
        EXPECT_EQ(correctForBarPairs(data[row].count, data[row].pairs), data[row].corrected) << "row " << row;
}

TEST(TimingWalkCount, LegsThatDisagreeGiveTheSmallerCountRoundedDown)
{
    static const struct {
        int count, first, second, expected;
    } data[] = {
        {80, 70, 90, 64},    // the smaller, to a multiple of 8
        {80, 90, 70, 64},    // whichever leg it comes from
        {80, 70, 80, 80},    // 10 apart: the count stands
        {40, 37, 55, 36},    // 37 loses one, then a multiple of 4
        {40, 45, 33, 32},
        {120, 121, 135, 120},
        {30, 27, 40, 26},    // below 32 only made even
    };
    for (size_t row = 0; row < sizeof data / sizeof data[0]; ++row)
        EXPECT_EQ(reconcileLegCounts(data[row].count, data[row].first, data[row].second), data[row].expected)
            << "row " << row;
}

TEST(TimingWalkCount, ProfileTransitionsFollowTheLocalContrast)
{
    auto runs = [](std::initializer_list<std::pair<int, int>> list) {
        std::vector<uint8_t> p;
        for (auto [value, length] : list)
            p.insert(p.end(), static_cast<size_t>(length), static_cast<uint8_t>(value));
        return p;
    };
    const struct {
        const char *name;
        std::vector<uint8_t> profile;
        int expected;
    } data[] = {
        {"flat", runs({{200, 30}}), 0},
        {"two steps", runs({{200, 10}, {40, 10}, {200, 10}}), 2},
        {"one dark pixel at the end", runs({{200, 12}, {40, 1}}), 1},
        // A faint dark pixel between light ones: above the profile's Otsu
        // threshold (pulled down by the grey stretch), below the window's.
        {"faint dot", runs({{40, 8}, {250, 3}, {125, 1}, {250, 3}, {40, 8}, {170, 20}}), 5},
    };
    for (size_t row = 0; row < sizeof data / sizeof data[0]; ++row)
        EXPECT_EQ(profileTransitions(data[row].profile.data(), static_cast<int>(data[row].profile.size())),
                  data[row].expected)
            << "row " << row << " (" << data[row].name << ")";
}

// Legs shorter than about 58 pixels are not walked at all: on a blank area
// they would otherwise be marked as structureless.
TEST(TimingWalk, AppliesFromLegsOf58PixelsAndMarksStructurelessAreas)
{
    static const struct {
        float leg;
        bool striped;
        TimingWalkResult result;
        CandidateMark mark;
    } data[] = {
        {50.0f, false, TimingWalkResult::kNoGrid, CandidateMark::kNone},
        {57.9f, false, TimingWalkResult::kNoGrid, CandidateMark::kNone},
        {58.0f, false, TimingWalkResult::kNoStructure, CandidateMark::kNoStructure},
        {120.0f, false, TimingWalkResult::kNoStructure, CandidateMark::kNoStructure},
        // transitions at 15 px: walked, but no symbol
        {120.0f, true, TimingWalkResult::kNoGrid, CandidateMark::kNone},
    };
    for (size_t row = 0; row < sizeof data / sizeof data[0]; ++row) {
        Context context = contextWith(data[row].striped ? stripedPicture(200) : flatPicture(200, 225));
        const Point o{20.5f, 20.5f};
        SymbolCandidate c = candidateOn(o, {o.x + data[row].leg, o.y}, {o.x, o.y + data[row].leg}, darkInk());
        EXPECT_EQ(walkTiming(c, *context), data[row].result) << "row " << row;
        EXPECT_EQ(c.mark, data[row].mark) << "row " << row;
        EXPECT_EQ(c.timingModuleCount, 0) << "row " << row;
        EXPECT_TRUE(c.rowLines.empty()) << "row " << row;
        EXPECT_TRUE(c.columnLines.empty()) << "row " << row;
    }
}

// On rendered symbols the walk finds the size and fits one line per module
// row and column through the module centres; size selection then admits
// the count (132 included) and verifies it on the grid.
TEST(TimingWalk, FitsAGridThroughTheModuleCentres)
{
    static const struct {
        int size;
        double pixels, angle;
        bool reversed;
    } data[] = {
        // Axis-aligned with whole-pixel modules and the corner on a pixel
        // border: every module border falls on a whole walk position.
        {32, 4, 0, false},  {52, 3, 90, true},  {132, 5, 0, false}, {144, 6, 180, false},
        {36, 3, 30, false}, {64, 4.5, 20, true}, {88, 5, 135, false}, {104, 6, 300, true},
        {120, 5, 60, false}, {132, 6, 30, true}, {144, 3.5, 250, false},
    };
    for (size_t row = 0; row < sizeof data / sizeof data[0]; ++row) {
        const int size = data[row].size;
        const ModuleMatrix matrix = encodeDataMatrix(textOfLength(size), size);
        ASSERT_EQ(matrix.size, size) << "row " << row;
        RenderOptions options;
        options.moduleSize = data[row].pixels;
        options.angleDegrees = data[row].angle;
        options.lightOnDark = data[row].reversed;
        const GreyPicture picture = renderSymbol(matrix, options);
        Context context = contextWith(picture);
        SymbolCandidate c = candidateOfRendering(matrix, options, picture.width);

        ASSERT_EQ(walkTiming(c, *context), TimingWalkResult::kGridded) << "row " << row;
        EXPECT_EQ(c.timingModuleCount, size) << "row " << row;
        ASSERT_EQ(c.gridLineCount, size) << "row " << row;
        double worst = 0;
        for (int i = 0; i < size; ++i)
            for (int j = 0; j < size; ++j) {
                // Row i counts up from the finder's bar, column j right from its other bar.
                const Point expected = imagePoint(matrix, options, picture.width, (j + 0.5) * options.moduleSize,
                                                  (size - i - 0.5) * options.moduleSize);
                const GridLine &r = c.rowLines[i], &k = c.columnLines[j];
                const float cross = r.direction.x * k.direction.y - r.direction.y * k.direction.x;
                const float t = ((k.point.x - r.point.x) * k.direction.y - (k.point.y - r.point.y) * k.direction.x) / cross;
                const Point at{r.point.x + t * r.direction.x, r.point.y + t * r.direction.y};
                worst = std::max(worst, static_cast<double>(distance(at, expected)));
            }
        EXPECT_LT(worst, 0.4 * options.moduleSize) << "row " << row << ": grid off the module centres";
        // The far bars became the far edges of the frame.
        const Point far = mapPoint(c.symbolToImage, {100.0f, 100.0f});
        const Point expectedFar = imagePoint(matrix, options, picture.width, size * options.moduleSize, 0);
        EXPECT_LT(distance(far, expectedFar), 0.6 * options.moduleSize) << "row " << row;

        useOriginal(context->image);
        ASSERT_EQ(selectSize(c, *context), 1) << "row " << row;
        EXPECT_EQ(kSymbolSizes[c.sizeIndex].modules, size) << "row " << row;
        EXPECT_EQ(c.finder.polarity, data[row].reversed ? -1 : 1) << "row " << row;
    }
}

// A count taken over from a candidate at the same place is used as it is.
TEST(TimingWalk, KeepsACountItWasGiven)
{
    const ModuleMatrix matrix = encodeDataMatrix(textOfLength(64), 64);
    RenderOptions options;
    options.moduleSize = 4;
    options.angleDegrees = 10;
    const GreyPicture picture = renderSymbol(matrix, options);
    Context context = contextWith(picture);
    static const struct {
        int given, expected;
    } data[] = {{0, 64}, {64, 64}, {72, 72}};
    for (size_t row = 0; row < sizeof data / sizeof data[0]; ++row) {
        SymbolCandidate c = candidateOfRendering(matrix, options, picture.width);
        c.timingModuleCount = data[row].given;
        ASSERT_EQ(walkTiming(c, *context), TimingWalkResult::kGridded) << "row " << row;
        EXPECT_EQ(c.timingModuleCount, data[row].expected) << "row " << row;
        EXPECT_EQ(c.gridLineCount, data[row].expected) << "row " << row;
    }
}

// The second pass skips the near twins of a structureless candidate without
// walking them again; candidates elsewhere keep their chance.
TEST(TimingWalk, SecondPassMarksTheTwinsOfAStructurelessCandidate)
{
    Context context = contextWith(flatPicture(300, 225));
    static const struct {
        float x, y;
        CandidateMark mark;  // in the table after the pass
    } data[] = {
        {20, 20, CandidateMark::kNone},         // walked: structureless
        {25, 24, CandidateMark::kNoStructure},  // within 6 px of it
        {20, 26, CandidateMark::kNone},         // 6 px away in y: walked itself
        {120, 120, CandidateMark::kNone},       // elsewhere
    };
    const int count = sizeof data / sizeof data[0];
    for (int i = 0; i < count; ++i) {
        const Point o{data[i].x, data[i].y};
        context->candidates[i] = candidateOn(o, {o.x + 100, o.y}, {o.x, o.y + 100}, darkInk());
    }
    context->candidateCount = count;
    EXPECT_EQ(validatePass2(*context), 0);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(context->candidates[i].mark, data[i].mark) << "row " << i;
}
