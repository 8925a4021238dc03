/*
 * Picks the module count of a candidate symbol and fills its module matrix. selectSize takes a
 * count from the timing walk or from the far-edge run lengths. trialsAround then tests nearby even
 * sizes with trySize, which samples only the five-module band around the border and counts
 * mismatches against the solid legs and the alternating edges. fillModuleMatrix then samples the
 * interior into the same raw grid and reuses the band that the passing trial left there, so it
 * must follow a successful trial of that very size. Both grids live in the decode context and are
 * overwritten on every trial.
 */
#include "size_selection.h"

#include <cmath>
#include <cstdlib>

#include "symbol_size_table.h"

namespace quorvex {
namespace {

// Marks samples that fall outside the image; binarise passes them through and the mismatch counts
// skip them, so missing modules never count as errors.
constexpr int16_t kInvalid = -1;
constexpr int16_t kDark = 0;
// binarise gives only these two levels, so any value above 128 reads light.
constexpr int16_t kLight = 255;

// The sample grids cover module rows and columns -2 … S + 1.
struct Grid {
    int16_t *values;
    int side;
    // Row and column -2 land at index 0: for size 10 the side is 14 and module (0, 0) sits at
    // index 30.
    int16_t &at(int row, int column) { return values[(row + 2) * side + (column + 2)]; }
};

Point intersect(const GridLine &a, const GridLine &b)
{
    // This is the cross product of the directions; near zero the lines are parallel.
    const float c = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
    if (std::fabs(c) < kEpsilon)
        return a.point;
    const float dx = b.point.x - a.point.x;
    const float dy = b.point.y - a.point.y;
    // Solves for the t at which a.point + t · a.direction lies on line b.
    const float t = (dx * b.direction.y - dy * b.direction.x) / c;
    return {a.point.x + t * a.direction.x, a.point.y + t * a.direction.y};
}

int16_t sampleModule(const SymbolCandidate &c, const GrayImage &image, int size, int row, int column)
{
    Point p;
    // Fitted grid lines serve only the rows and columns they cover; the band's negative and far
    // indices fall back to the frame mapping.
    if (!c.rowLines.empty() && !c.columnLines.empty() && row >= 0 && column >= 0 && row < c.gridLineCount &&
        column < c.gridLineCount) {
        p = intersect(c.rowLines[row], c.columnLines[column]);
    } else {
        // The frame spans 0…100 per side, so size 10 gives pitch 10, with module 0 centred at 5
        // and module -2 at -15.
        const float pitch = 100.0f / static_cast<float>(size);
        p = mapPoint(c.symbolToImage, {(static_cast<float>(column) + 0.5f) * pitch,
                                       (static_cast<float>(row) + 0.5f) * pitch});
    }
    // The test is written as a negation so that a NaN point also yields kInvalid.
    if (!(p.x >= 0.0f && p.y >= 0.0f && p.x <= static_cast<float>(image.width) &&
          p.y <= static_cast<float>(image.height)))
        return kInvalid;
    return static_cast<int16_t>(std::floor(sampleBicubic(image, p.x, p.y) + 0.5f));
}

// Threshold halfway between the means of the dark and light halves of the
// 5 × 5 neighbourhood, so uneven light and blur shift it locally.
int16_t binarise(Grid &raw, int row, int column)
{
    // This reads raw entries two rows and columns either side, so those entries must already be
    // sampled.
    const int16_t value = raw.at(row, column);
    if (value < 0)
        return kInvalid;
    // Masks instead of branches: which neighbours count and on which side
    // they fall depends on the picture, so branches would mispredict.
    int v[25];
    int sum = 0, count = 0;
    for (int dr = -2, i = 0; dr <= 2; ++dr)
        for (int dc = -2; dc <= 2; ++dc, ++i) {
            v[i] = raw.at(row + dr, column + dc);
            const int valid = -static_cast<int>(v[i] >= 0);  // all ones or zero
            sum += v[i] & valid;
            count -= valid;
        }
    // The centre itself is valid here, so count is at least 1.
    const int mean = sum / count;
    int lowSum = 0, lowCount = 0, highSum = 0, highCount = 0;
    for (int i = 0; i < 25; ++i) {
        const int valid = -static_cast<int>(v[i] >= 0);
        // Values equal to the mean fall on the high side.
        const int low = valid & -static_cast<int>(v[i] < mean);
        const int high = valid & ~low;
        lowSum += v[i] & low;
        lowCount -= low;
        highSum += v[i] & high;
        highCount -= high;
    }
    // Example: 20 neighbours at 40 and 5 at 200 give mean 72, side means 40 and 200 and threshold
    // 120, so a centre of 40 reads dark. The guards keep a neighbourhood with one empty side from
    // dividing by zero.
    const int threshold = (lowSum / (lowCount > 0 ? lowCount : 1) + highSum / (highCount > 0 ? highCount : 1)) >> 1;
    return value < threshold ? kDark : kLight;
}

bool readsDark(int16_t value, int polarity)
{
    // Positive polarity means dark modules on light; negative reverses this, so an inverted
    // symbol's light finder counts as dark.
    return polarity > 0 ? value == kDark : value == kLight;
}

// One trial size: sample the five-module border band, binarise the finder
// and timing ring, and count how far it is from the expected pattern.
bool trySize(SymbolCandidate &c, DecodeContext &context, int size, int &polarity)
{
    Grid raw{context.rawGrid, size + 4};
    Grid binary{context.binaryGrid, size + 4};
    // Only modules within two of a border row or column are sampled, which is exactly the band
    // binarise needs for rows and columns 0 and size - 1.
    for (int row = -2; row <= size + 1; ++row)
        for (int column = -2; column <= size + 1; ++column)
            if (row <= 2 || row >= size - 3 || column <= 2 || column >= size - 3)
                raw.at(row, column) = sampleModule(c, context.image, size, row, column);
    // Column 0 and row 0 are the solid finder legs; column and row size - 1 are the alternating
    // edges.
    for (int i = 0; i < size; ++i) {
        binary.at(i, 0) = binarise(raw, i, 0);
        binary.at(i, size - 1) = binarise(raw, i, size - 1);
        binary.at(0, i) = binarise(raw, 0, i);
        binary.at(size - 1, i) = binarise(raw, size - 1, i);
    }

    polarity = 1;
    // The first valid left-column module from row 2 onwards sets the polarity; a light reading
    // there means an inverted symbol.
    for (int row = 2; row < size; ++row)
        if (binary.at(row, 0) >= 0) {
            polarity = binary.at(row, 0) > 128 ? -1 : 1;
            break;
        }
    auto mismatch = [&](int row, int column, bool dark) {
        const int16_t v = binary.at(row, column);
        return v >= 0 && readsDark(v, polarity) != dark;
    };
    int total = 0;
    for (int row = 0; row < size; ++row)
        total += mismatch(row, 0, true);
    // At most four mismatches are tolerated over all the checked lines together; the left leg
    // alone is checked first.
    if (total > 4)
        return false;
    for (int column = 0; column < size; ++column)
        if ((total += mismatch(0, column, true)) >= 5)
            return false;
    // With fitted grid lines, only the two solid legs are checked.
    if (!c.rowLines.empty() && !c.columnLines.empty())
        return true;
    // Even rows of column size - 1 and even columns of row size - 1 must be dark.
    for (int row = 0; row < size; ++row)
        if ((total += mismatch(row, size - 1, row % 2 == 0)) >= 5)
            return false;
    for (int column = 0; column < size; ++column)
        total += mismatch(size - 1, column, column % 2 == 0);
    return total < 5;
}

// Only the rule of the size's own band applies: demanding all three at once
// would turn 132 away although it is a square size.
bool admitted(int size)
{
    // Example: 40 is admitted and 42 is not; 96 is and 100 is not; 11 passes, since sizes under 32
    // carry no divisor rule.
    if (size < 10 || size > 144)
        return false;
    if (size >= 120)
        return size % 12 == 0;
    if (size >= 64)
        return size % 8 == 0;
    return size < 32 || size % 4 == 0;
}

// Trials at the estimate and up to three even steps either side of it.
int trialsAround(SymbolCandidate &c, DecodeContext &context, int estimate, bool checkAdmission,
                 int &polarity)
{
    // Offsets are tried nearest first, so the first passing size wins, and polarity keeps that
    // trial's value.
    static const int kOffsets[] = {0, -2, 2, -4, 4, -6, 6};
    for (int offset : kOffsets) {
        const int size = estimate + offset;
        // Without the admission check, only the 10…144 range bounds the neighbours.
        if (checkAdmission ? !admitted(size) : (size < 10 || size > 144))
            continue;
        if (trySize(c, context, size, polarity))
            return size;
    }
    return 0;
}

// Interior samples, binarised; then the data modules, without the
// alignment patterns, into the mapping matrix as flag bytes.
bool fillModuleMatrix(SymbolCandidate &c, DecodeContext &context, int size, int polarity)
{
    Grid raw{context.rawGrid, size + 4};
    Grid binary{context.binaryGrid, size + 4};
    for (int row = 3; row <= size - 4; ++row)
        for (int column = 3; column <= size - 4; ++column)
            raw.at(row, column) = sampleModule(c, context.image, size, row, column);
    for (int row = 1; row <= size - 2; ++row)
        for (int column = 1; column <= size - 2; ++column)
            binary.at(row, column) = binarise(raw, row, column);

    const int index = findSymbolSize(size);
    if (index < 0)
        return false;
    const SymbolSize &table = kSymbolSizes[index];
    // Regions per side are 1, 2 or 4, and 6 for any other region count.
    const int regionsPerSide = table.regions == 1 ? 1 : table.regions == 4 ? 2 : table.regions == 16 ? 4 : 6;
    // Drops the two border modules and the two alignment modules between neighbouring regions:
    // size 10 with one region gives n = 8, and size 32 with four regions gives 28.
    const int n = size - 2 - 2 * (regionsPerSide - 1);
    const int codewords = table.dataCodewords + table.checkCodewords;

    c.moduleMatrix.assign(static_cast<size_t>(n) * n, 0);
    c.codewords.assign(static_cast<size_t>(codewords), 0);
    c.erasures.assign(static_cast<size_t>(codewords), 0);
    c.message.assign(static_cast<size_t>(codewords) * 10, 0);
    c.sizeIndex = index;
    c.regionCount = table.regions;
    c.mappingRows = n;
    c.mappingColumns = n;
    c.moduleMatrixBytes = n * n;
    c.totalCodewords = codewords;
    c.messageCapacity = codewords * 10;
    c.messageLength = 0;
    c.erasureCount = 0;
    c.finder.polarity = polarity;

    const int period = table.regionSize + 2;
    // Within each period of regionSize + 2 interior positions, the last two are alignment modules:
    // with regionSize 14, positions 14 and 15 are skipped and 16 starts the next region.
    auto alignment = [&](int t) { return t % period >= table.regionSize; };
    int mappingRow = 0;
    for (int t = 0; t < size - 2; ++t) {
        if (alignment(t))
            continue;
        // Mapping row 0 is the interior row next to row size - 1, so rows are stored in reverse
        // module order; columns keep their order, offset by one.
        const int row = size - 2 - t;
        int mappingColumn = 0;
        for (int u = 0; u < size - 2; ++u) {
            if (alignment(u))
                continue;
            const int16_t v = binary.at(row, u + 1);
            // 0x02 is set on every entry; 0x08 marks an unreadable sample, and 0x01 marks a module
            // that reads light under the found polarity.
            uint8_t flags = 0x02;
            if (v < 0)
                flags |= 0x08;
            else if (!readsDark(v, polarity))
                flags |= 0x01;
            c.moduleMatrix[mappingRow * n + mappingColumn++] = flags;
        }
        ++mappingRow;
    }
    return true;
}

}  // namespace

int estimateModuleCount(const SymbolCandidate &c, EstimateAxis axis)
{
    float estimate;
    // A timing-walk count is taken as it is, then rounded to even below.
    if (c.timingModuleCount > 0) {
        estimate = static_cast<float>(c.timingModuleCount);
    } else {
        const bool horizontal = axis == EstimateAxis::kHorizontal;
        const Point a = mapPoint(c.imageToSymbol, horizontal ? c.topRunStart : c.rightRunStart);
        const Point b = mapPoint(c.imageToSymbol, horizontal ? c.topRunEnd : c.rightRunEnd);
        const float delta = std::fabs(horizontal ? b.x - a.x : b.y - a.y);
        // The run's end points, mapped into the 0…100 frame, span two module pitches: a span of 20
        // gives 10 modules.
        estimate = 200.0f / delta;
    }
    // Far beyond any symbol (or no period at all): keep it out of int range trouble.
    if (!(estimate < 100000.0f))
        return 100000;
    // Rounds to the nearest even count: 11.2 and 12.9 both become 12, and 13.1 becomes 14.
    return 2 * static_cast<int>(std::floor(estimate / 2.0f + 0.5f));
}

int selectSize(SymbolCandidate &c, DecodeContext &context)
{
    int polarity = 1;
    int size = 0;
    if (c.timingModuleCount > 0) {
        const int n = c.timingModuleCount;
        // The timing count itself must be an admitted size; its neighbours are then checked only
        // for range.
        if (!admitted(n))
            return 0;
        size = trialsAround(c, context, n, false, polarity);
    } else {
        const int horizontal = estimateModuleCount(c, EstimateAxis::kHorizontal);
        if (horizontal > 38)
            return 0;
        size = trialsAround(c, context, horizontal, true, polarity);
        if (size == 0) {
            int vertical = estimateModuleCount(c, EstimateAxis::kVertical);
            // A vertical estimate at most six above the horizontal one is replaced by twice the
            // horizontal: a horizontal 12 with a vertical 16 leads to trials around 24.
            if (vertical <= horizontal + 6)
                vertical = 2 * horizontal;
            if (vertical > 150)
                return 0;
            size = trialsAround(c, context, vertical, true, polarity);
        }
    }
    if (size == 0)
        return 0;
    // The polarity passed here is the one from the trial that passed.
    return fillModuleMatrix(c, context, size, polarity) ? 1 : 0;
}

}  // namespace quorvex
