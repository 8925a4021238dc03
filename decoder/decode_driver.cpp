/*
 * Finds and reads one symbol in the context's image. search scans grid lines for edges, traces two
 * legs from each edge into L-shaped candidates, then validates them: first on the filtered plane
 * (validatePass1), then, if nothing decoded, on the original plane (validatePass2). Each pass goes
 * through timing walk or far-edge search, size selection, correction and data decoding. Both
 * passes share the candidates array: scanning appends to it, and each pass writes processed
 * entries back to its front, so candidates[0] is the one reported. When search finds nothing,
 * decodeMemory and decodeFile magnify or stretch the picture around a rescue region and rescan
 * lines through it.
 */
#include "decode_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "edge_scanning.h"
#include "far_edge_search.h"
#include "leg_tracing.h"
#include "codeword_placement.h"
#include "data_decoding.h"
#include "reed_solomon.h"
#include "size_selection.h"
#include "symbol_frame.h"
#include "symbol_size_table.h"
#include "timing_walk.h"

namespace quorvex {
namespace {

// A module-count estimate above this on an axis rejects a candidate after a far-edge search.
constexpr int kEstimateLimit = 150;
// Candidate status for a place where the timing walk found no structure. resetCandidateTable also
// sets it as the call's status, which the result reports when nothing decodes.
constexpr int32_t kNoStructure = 2;

bool stopRequested(const DecodeContext &context)
{
    return (context.flags & kStopAtFirstSymbol) != 0;
}

// Float to int without undefined behaviour for values far outside the picture.
int32_t toInt(float v)
{
    // NaN fails every comparison and lands here, where v != v tells it (0) apart from large
    // negatives (INT32_MIN). 2147483520 is the largest float below 2^31, so a value passing both
    // tests fits in int32; 3e9f gives INT32_MAX.
    if (!(v > -2147483520.0f))  // also catches NaN
        return v != v ? 0 : INT32_MIN;
    if (v > 2147483520.0f)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

int32_t roundToInt(float v)
{
    // Rounds half up: 2.5 gives 3, and -2.5 gives -2 because floor(-2.0) is -2.
    return toInt(std::floor(v + 0.5f));
}

bool near(Point a, Point b, float limit)
{
    // A square box test: both coordinate differences must be strictly under limit, so points
    // exactly 2 apart on one axis are not near at limit 2.
    return std::fabs(a.x - b.x) < limit && std::fabs(a.y - b.y) < limit;
}

// Index of the first processed entry at the candidate's place, or -1.
int focusEntry(const DecodeContext &context, const SymbolCandidate &candidate)
{
    // Only the first processedCount entries hold candidates this pass has processed; an origin
    // within 2 px of one counts as the same place.
    for (int i = 0; i < context.processedCount; ++i)
        if (near(context.candidates[i].origin, candidate.origin, 2.0f))
            return i;
    return -1;
}

// Once a candidate has reached error correction only its place is examined further.
bool focusAllows(const DecodeContext &context, const SymbolCandidate &candidate)
{
    return context.processedCount == 0 || focusEntry(context, candidate) >= 0;
}

void sortCandidates(DecodeContext &context)
{
    // Puts the most nearly equal-legged candidates first, and stable_sort keeps scan order among
    // ties: legs 40 and 41 (difference 1) go before legs 30 and 40 (difference 10).
    std::stable_sort(context.candidates, context.candidates + context.candidateCount,
                     [](const SymbolCandidate &a, const SymbolCandidate &b) {
                         return std::fabs(a.secondAxisLength - a.firstAxisLength) <
                                std::fabs(b.secondAxisLength - b.firstAxisLength);
                     });
    // Zeroing these counts lets the pass reuse the front of the array. Entries are written back at
    // processedCount or decodedCount, which never exceed the loop index, so only slots already
    // copied out are overwritten.
    context.processedCount = 0;
    context.decodedCount = 0;
}

void rejectCandidate(DecodeContext &context, SymbolCandidate &candidate)
{
    // The region and contrast copies are taken before the release; they let the rescue in
    // decodeMemory and decodeFile come back to this place.
    addRegion(context, candidate);
    addContrast(context, candidate);
    releaseCandidate(candidate);
}

enum class Outcome { kDecoded, kCorrectionFailed };

// Placement, corner points, correction and, on success, the message.
Outcome readCandidate(DecodeContext &context, SymbolCandidate &candidate)
{
    placeCodewords(candidate);
    storeCornerPoints(candidate, context);
    // Corners are stored before correction whatever its outcome, and data decoding runs only on
    // codewords whose correction succeeded.
    if (!correctCodewords(candidate))
        return Outcome::kCorrectionFailed;
    decodeDataCodewords(candidate);
    return Outcome::kDecoded;
}

// Size trial onwards, shared by both validation passes. Returns true when the
// pass should stop.
bool finishValidation(DecodeContext &context, SymbolCandidate &candidate)
{
    // A failed size trial turns the place into a rescue region.
    if (selectSize(candidate, context) != 1) {
        rejectCandidate(context, candidate);
        return false;
    }
    if (readCandidate(context, candidate) == Outcome::kCorrectionFailed) {
        // A place that reached correction but failed is kept as a processed entry with its buffers
        // released, so focusAllows and focusEntry narrow the rest of the pass to it.
        releaseCandidate(candidate);
        context.candidates[context.processedCount++] = candidate;
        return false;
    }
    // Decoded entries fill the front from index 0, so the first decoded candidate is
    // candidates[0]; when kStopAtFirstSymbol is in flags, the pass ends there.
    context.candidates[context.decodedCount++] = candidate;
    ++context.processedCount;
    return stopRequested(context);
}

// The edges of one profiled segment and the legs traced from the current one.
struct EdgeLegs {
    int32_t direction;
    EdgeWalker walker;
    LegTracer legA;  // traced towards next(direction)
    LegTracer legB;  // traced towards prev(direction)
};

bool startEdges(const GrayImage &image, int32_t direction, int32_t fixed, int32_t start,
                int32_t length, EdgeLegs &edges)
{
    ScanSegment segment = makeSegment(direction, fixed, start, length);
    // A segment whose profile reports kDone, or that does not qualify, yields no edges; direction
    // is kept so the legs can be turned from it.
    if (profileSegment(image, segment) == ProfileResult::kDone || !qualifies(segment))
        return false;
    edges.direction = direction;
    edges.walker = startWalker(segment);
    return true;
}

// Advances to the next edge whose two legs frame a candidate. Once the call
// has spent its tracing steps, edges are passed over untraced.
bool nextFramedEdge(DecodeContext &context, EdgeLegs &edges, SymbolCandidate &candidate)
{
    const GrayImage &image = context.image;
    const int64_t limit = traceStepLimit(context);
    while (nextEdge(edges.walker, image)) {
        // Both tracers are made for every edge, even untraced ones, so legA and legB always belong
        // to the walker's current edge; rescanLine rebuilds a frame from them.
        edges.legA = makeTracer(edges.walker, nextDirection(edges.direction));
        edges.legB = makeTracer(edges.walker, prevDirection(edges.direction));
        if (context.traceSteps >= limit)
            continue;
        // Each leg gets only what is left of the limit, so legB may get fewer steps than legA.
        context.traceSteps += traceLeg(edges.legA, image, limit - context.traceSteps);
        context.traceSteps += traceLeg(edges.legB, image, limit - context.traceSteps);
        // Most legs frame nothing: they stop here, before the record is
        // prepared (a failed frame's record is never read).
        FrameGeometry geometry;
        if (!frameGeometry(edges.legA, edges.legB, geometry))
            continue;
        // When applyFrame rejects the frame, the same record is reused for the next edge.
        createCandidate(candidate, edges.walker.statistics);
        if (applyFrame(candidate, geometry))
            return true;
    }
    return false;
}

// Only the origin and the second-axis end are compared, so two L's that share these but differ at
// the first-axis end still count as one.
bool sameLeg(const SymbolCandidate &a, const SymbolCandidate &b, float limit)
{
    return near(a.origin, b.origin, limit) && near(a.secondAxisEnd, b.secondAxisEnd, limit);
}

// Lines every 1/intervals of the width and the height, each cut into two halves.
int scanGrid(DecodeContext &context, int intervalsX, int intervalsY,
             int (*usePlane)(GrayImage &))
{
    auto scan = [&context](int32_t direction, int32_t fixed, int32_t start, int32_t length) {
        return scanSegment(context, direction, fixed, start, length);
    };
    const int32_t width = static_cast<int32_t>(context.image.width);
    const int32_t height = static_cast<int32_t>(context.image.height);
    // Steps round to the nearest pixel and are at least 1: width 640 with 20 intervals gives lines
    // at x = 32, 64, ..., 608, nineteen in all.
    const int32_t stepX =
        std::max(1, roundToInt(static_cast<float>(width) / static_cast<float>(intervalsX)));
    const int32_t stepY =
        std::max(1, roundToInt(static_cast<float>(height) / static_cast<float>(intervalsY)));
    int total = 0;
    for (int32_t x = stepX; x < width; x += stepX) {
        // The plane is selected again before every half-line, and a failed switch ends the scan
        // with what has been found so far.
        if (total >= kCandidateCapacity || !usePlane(context.image))
            break;
        // Columns are cut at height / 2: height 481 gives halves of 240 and 241 rows, starting at
        // 0 and at 240.
        total += scan(kUp, x, 0, height / 2);
        if (total >= kCandidateCapacity || !usePlane(context.image))
            break;
        total += scan(kUp, x, height / 2, height - height / 2);
    }
    // Rows are scanned only while the columns left room below kCandidateCapacity.
    for (int32_t y = stepY; y < height && total < kCandidateCapacity; y += stepY) {
        if (!usePlane(context.image))
            break;
        total += scan(kRight, y, 0, width / 2);
        if (total >= kCandidateCapacity || !usePlane(context.image))
            break;
        total += scan(kRight, y, width / 2, width - width / 2);
    }
    return total;
}

// known is false when region i has no matching contrast entry; the two levels are then unused.
struct RescueLevels {
    bool known;
    float level1;
    float level2;
    bool lowContrast;
};

RescueLevels rescueLevels(const DecodeContext &context, int i)
{
    // Only five contrast entries pair with up to ten regions: beyond them the
    // contrast stretch is skipped.
    if (i >= context.contrastCount)
        return {false, 0.0f, 0.0f, false};
    const FinderStatistics &f = context.contrastList[i].finder;
    // Region i pairs with contrast entry i by index. The finder's grey band is widened by 5 on
    // each side and mapped through reference and sign: reference 0, sign 1, minimum 100 and
    // maximum 120 give 95 and 125, and the spread of 20, being below 30, marks low contrast.
    return {true, f.reference + f.sign * (f.minimum - 5.0f),
            f.reference + f.sign * (f.maximum + 5.0f), f.maximum - f.minimum < 30.0f};
}

Point regionCentre(const RescueRegion &region)
{
    // The midpoint of the two axis ends is the centre of the square the L spans: origin (0,0) with
    // ends (0,40) and (40,0) gives (20,20).
    return {(region.secondAxisEnd.x + region.firstAxisEnd.x) / 2.0f,
            (region.secondAxisEnd.y + region.firstAxisEnd.y) / 2.0f};
}

float regionLegMax(const RescueRegion &region)
{
    // The longer leg sets the rescue size; in the example above both legs are 40.
    const float a = std::hypot(region.secondAxisEnd.x - region.origin.x,
                               region.secondAxisEnd.y - region.origin.y);
    const float b = std::hypot(region.firstAxisEnd.x - region.origin.x,
                               region.firstAxisEnd.y - region.origin.y);
    return std::max(a, b);
}

// The far-edge fallback when the timing walk gives nothing.
bool searchFarEdges(DecodeContext &context, SymbolCandidate &candidate)
{
    // The right edge is searched only once the top edge has been found.
    return searchTopEdge(candidate, context) && searchRightEdge(candidate, context);
}

int32_t encodationOf(const SymbolCandidate &candidate)
{
    // A null codeword buffer reads as 0 and falls through to the default.
    const int32_t first = candidate.codewords ? candidate.codewords[0] : 0;
    // The first codeword is reported when it is one of the latch or shift values that data
    // decoding recognises at the start; otherwise 224 is reported.
    switch (first) {
    case 230:
    case 231:
    case 235:
    case 238:
    case 239:
    case 240:
        return first;
    default:
        return 224;
    }
}

}  // namespace

// Resets all kCandidateCapacity slots, not just candidateCount of them, and leaves the regions and
// contrast copies untouched.
void resetCandidateTable(DecodeContext &context)
{
    for (SymbolCandidate &candidate : context.candidates)
        resetCandidate(candidate);
    context.candidateCount = 0;
    context.status = kNoStructure;
}

void addRegion(DecodeContext &context, const SymbolCandidate &candidate)
{
    // At capacity new places are dropped, and an origin within 5 px of a stored region is treated
    // as a repeat.
    if (context.regionCount >= kRegionCapacity)
        return;
    for (int i = 0; i < context.regionCount; ++i)
        if (near(context.regions[i].origin, candidate.origin, 5.0f))
            return;
    context.regions[context.regionCount++] = {candidate.origin, candidate.secondAxisEnd,
                                              candidate.firstAxisEnd};
}

void addContrast(DecodeContext &context, const SymbolCandidate &candidate)
{
    // Uses the same 5 px repeat test as addRegion but keeps only five entries, so later regions
    // have no contrast entry.
    if (context.contrastCount >= kContrastCapacity)
        return;
    for (int i = 0; i < context.contrastCount; ++i)
        if (near(context.contrastList[i].origin, candidate.origin, 5.0f))
            return;
    // A copy for its statistics only: no buffers may be shared with the original.
    SymbolCandidate &copy = context.contrastList[context.contrastCount++];
    copy = candidate;
    copy.moduleMatrix = nullptr;
    copy.codewords = nullptr;
    copy.message = nullptr;
    copy.erasures = nullptr;
    copy.rowLines = nullptr;
    copy.columnLines = nullptr;
}

int scanSegment(DecodeContext &context, int32_t direction, int32_t fixed, int32_t start,
                int32_t length)
{
    const int32_t before = context.candidateCount;
    // When stop-at-first is set, nothing more is scanned once a symbol has been decoded.
    if (stopRequested(context) && context.decodedCount > 0)
        return 0;
    EdgeLegs edges;
    if (!startEdges(context.image, direction, fixed, start, length, edges))
        return 0;
    SymbolCandidate candidate;
    while (nextFramedEdge(context, edges, candidate)) {
        if (context.candidateCount >= kCandidateCapacity)
            break;
        // After a pass has processed something, only candidates within 2 px of candidates[0] are
        // kept; in the rescan after a failed first pass, that is the first place pass 1 took to
        // correction.
        if (context.processedCount > 0 &&
            (std::fabs(candidate.origin.x - context.candidates[0].origin.x) > 2.0f ||
             std::fabs(candidate.origin.y - context.candidates[0].origin.y) > 2.0f))
            continue;
        bool duplicate = false;
        // Near-repeats found from other edges or lines are dropped by sameLeg at kEpsilon.
        for (int i = 0; i < context.candidateCount && !duplicate; ++i)
            duplicate = sameLeg(context.candidates[i], candidate, kEpsilon);
        if (duplicate)
            continue;
        context.candidates[context.candidateCount++] = candidate;
        if (context.candidateCount == kCandidateCapacity)
            break;
    }
    return context.candidateCount - before;
}

int validatePass1(DecodeContext &context)
{
    sortCandidates(context);
    for (int i = 0; i < context.candidateCount; ++i) {
        // The work is done on a copy, so the table entry stays as scanned unless finishValidation
        // writes a processed entry back.
        SymbolCandidate candidate = context.candidates[i];
        if (!focusAllows(context, candidate))
            continue;
        // The timing walk runs on the filtered plane and everything after it on the original
        // plane; a failed switch ends the pass with 0.
        if (!useFiltered(context.image))
            return 0;
        if (walkTiming(candidate, context)) {
            if (!useOriginal(context.image)) {
                releaseCandidate(candidate);  // its grid lines
                return 0;
            }
        } else {
            // A walk that found no structure drops the candidate without a far-edge search.
            if (candidate.status == kNoStructure)
                continue;
            if (!useOriginal(context.image))
                return 0;
            // The fallback runs top edge, horizontal estimate, right edge and vertical estimate,
            // each only if the one before passed; any failure frees the candidate's buffers.
            if (!searchTopEdge(candidate, context) ||
                estimateModuleCount(candidate, EstimateAxis::kHorizontal) > kEstimateLimit ||
                !searchRightEdge(candidate, context) ||
                estimateModuleCount(candidate, EstimateAxis::kVertical) > kEstimateLimit) {
                releaseCandidate(candidate);
                continue;
            }
        }
        if (finishValidation(context, candidate))
            break;
    }
    return context.decodedCount;
}

int validatePass2(DecodeContext &context)
{
    sortCandidates(context);
    for (int i = 0; i < context.candidateCount; ++i) {
        SymbolCandidate candidate = context.candidates[i];
        // This also skips candidates already marked structureless by an earlier near twin.
        if (candidate.status == kNoStructure)
            continue;
        if (context.processedCount > 0) {
            const int entry = focusEntry(context, candidate);
            if (entry < 0)
                continue;
            // Before its walk, the candidate takes the timing module count of the processed entry
            // at its place.
            candidate.timingModuleCount = context.candidates[entry].timingModuleCount;
        }
        if (!walkTiming(candidate, context)) {
            if (candidate.status == kNoStructure) {
                // A structureless place: its near twins need not be walked again.
                for (int k = i + 1; k < context.candidateCount; ++k)
                    if (sameLeg(context.candidates[k], candidate, 6.0f))
                        context.candidates[k].status = kNoStructure;
                continue;
            }
            // Unlike pass 1, only the vertical estimate is checked after the far-edge search.
            if (!searchFarEdges(context, candidate) ||
                estimateModuleCount(candidate, EstimateAxis::kVertical) > kEstimateLimit) {
                releaseCandidate(candidate);
                continue;
            }
        }
        if (finishValidation(context, candidate))
            break;
    }
    return context.decodedCount;
}

int search(DecodeContext &context, int intervalsX, int intervalsY)
{
    context.image.searchFactor = 2;
    // Pass 1 runs only if the filtered-plane scan found anything; an empty scan goes straight to
    // the original-plane rescan.
    if (scanGrid(context, intervalsX, intervalsY, useFiltered) > 0) {
        const int decoded = validatePass1(context);
        if (decoded > 0)
            return decoded;
    }

    // Pass 1's rescue regions are dropped and the table is emptied before the rescan.
    // processedCount is kept, so scanSegment focuses the rescan on pass 1's first processed place.
    context.regionCount = 0;
    for (int i = 0; i < context.candidateCount; ++i)
        releaseCandidate(context.candidates[i]);
    context.candidateCount = 0;
    const int total = scanGrid(context, intervalsX, intervalsY, useOriginal);
    // After pass 2, candidateCount counts only decoded entries, which sit at the front; the entry
    // points test this count.
    context.candidateCount = total > 0 ? validatePass2(context) : 0;
    return context.candidateCount;
}

int rescanLine(DecodeContext &context, int32_t direction, int32_t position)
{
    // Stops adding once something has been read and stop-at-first is set.
    if (stopRequested(context) && context.candidateCount > 0)
        return context.candidateCount;
    // kRight scans a row across the width at y = position, and other directions scan a column down
    // the height at x = position; a position outside the picture adds nothing.
    const int32_t length = static_cast<int32_t>(direction == kRight ? context.image.width
                                                                    : context.image.height);
    const int32_t across = static_cast<int32_t>(direction == kRight ? context.image.height
                                                                    : context.image.width);
    if (position < 0 || position >= across)
        return context.candidateCount;
    EdgeLegs edges;
    if (!startEdges(context.image, direction, position, 0, length, edges))
        return context.candidateCount;
    SymbolCandidate candidate;
    // Unlike the grid scan, no focus or duplicate check is made here: each framed edge is read at
    // once, and only decoded candidates are stored.
    while (nextFramedEdge(context, edges, candidate)) {
        if (!walkTiming(candidate, context) &&
            !(searchFarEdges(context, candidate) &&
              estimateModuleCount(candidate, EstimateAxis::kVertical) <= kEstimateLimit)) {
            releaseCandidate(candidate);
            continue;
        }
        if (selectSize(candidate, context) != 1) {
            // Second try with the grey band of the last top-edge walk.
            releaseCandidate(candidate);
            createCandidate(candidate, edges.walker.statistics);
            // The retry rebuilds the candidate from the same legs, with the finder minimum,
            // maximum and threshold taken from whichever top-edge search ran last in the call.
            const TopEdgeContrast band = lastTopEdgeContrast();
            candidate.finder.minimum = band.minimum;
            candidate.finder.maximum = band.maximum;
            candidate.finder.threshold = band.mid;
            if (!buildFrameFromLegs(candidate, edges.legA, edges.legB))
                continue;
            if (!walkTiming(candidate, context) && !searchFarEdges(context, candidate)) {
                releaseCandidate(candidate);
                continue;
            }
            if (selectSize(candidate, context) != 1) {
                rejectCandidate(context, candidate);
                continue;
            }
        }
        if (readCandidate(context, candidate) == Outcome::kCorrectionFailed) {
            rejectCandidate(context, candidate);
            continue;
        }
        // A decoded candidate beyond capacity is released and the line ends.
        if (context.candidateCount >= kCandidateCapacity) {
            releaseCandidate(candidate);
            break;
        }
        context.candidates[context.candidateCount++] = candidate;
        if (stopRequested(context))
            break;
    }
    return context.candidateCount;
}

namespace {

// Enlarges (and, for a faint finder, stretches) the place of region i.
struct RescuePlace {
    Point centre;
    float legMax;
};

RescuePlace rescuePlace(const DecodeContext &context, int i)
{
    return {regionCentre(context.regions[i]), regionLegMax(context.regions[i])};
}

}  // namespace

int decodeMemory(DecodeContext &context, DecodeResult &result)
{
    search(context, 20, 20);
    if (context.candidateCount == 0) {
        // Rescue runs only when search decoded nothing. Regions are tried in order, and the loop
        // ends at the first whose magnification succeeded, or earlier when the column read of a
        // faint region finds a symbol.
        for (int i = 0; i < context.regionCount; ++i) {
            const RescuePlace place = rescuePlace(context, i);
            const int32_t cx = roundToInt(place.centre.x);
            const int32_t cy = roundToInt(place.centre.y);
            // Magnifies 2.5 times around the centre, with legMax as the size: the square above
            // gives centre (20,20) and size 40.
            const int ok = magnify(context.image, 2.5f, cx, cy, roundToInt(place.legMax));
            const RescueLevels levels = rescueLevels(context, i);
            // A faint finder (band spread under 30) also gets its contrast stretched over three
            // leg lengths. A column and a row through the centre are then read at once, before the
            // magnification result is looked at.
            if (levels.known && levels.lowContrast) {
                stretchContrast(context.image, place.centre.x, place.centre.y,
                                toInt(3.0f * place.legMax), levels.level1, levels.level2, 2.0f);
                if (rescanLine(context, kUp, cx) > 0)
                    break;
                rescanLine(context, kRight, cy);
            }
            // A successful magnification ends the rescue after one column and, if needed, one row,
            // whether or not they decode.
            if (ok) {
                if (rescanLine(context, kUp, cx) == 0)
                    rescanLine(context, kRight, cy);
                break;
            }
        }
    }

    result.reserved = 0;
    bool decoded = false;
    if (context.candidateCount >= 1) {
        SymbolCandidate &first = context.candidates[0];
        uint8_t *message = nullptr;
        const int32_t length = first.messageLength;
        if (length > 0) {
            message = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(length)));
            if (message)
                std::memcpy(message, first.message, static_cast<size_t>(length));
        }
        // An empty message still counts as success, with a null message; only a failed allocation
        // for a non-empty message reports the context's status instead.
        if (length <= 0 || message) {
            result.encodation = encodationOf(first);
            // result.message is a fresh malloc block handed to the caller.
            result.message = message;
            result.length = length > 0 ? length : 0;
            result.correctedErrors = first.correctedCount;
            // A sizeIndex outside the size table gives symbol size 0.
            result.symbolSize = first.sizeIndex >= 0 && first.sizeIndex < kSymbolSizeCount
                                    ? kSymbolSizes[first.sizeIndex].modules
                                    : 0;
            result.status = 0;
            context.decodedErrataLoad = first.errataLoad;
            decoded = true;
        } else {
            result.status = context.status;
        }
        // The reported candidate's buffers are released whether or not its message was copied.
        releaseCandidate(first);
    } else {
        result.status = context.status;
    }
    // Corners are reported even when nothing decoded. Adding 0.5 and truncating rounds positive
    // values to the nearest integer, so 12.6 gives 13.
    for (int k = 0; k < 4; ++k) {
        result.cornerX[k] = toInt(context.corners[k].x + 0.5f);
        result.cornerY[k] = toInt(context.corners[k].y + 0.5f);
    }
    return decoded ? 1 : 0;
}

int decodeFile(DecodeContext &context, uint8_t **message)
{
    *message = nullptr;
    const int found = search(context, 20, 20);
    if (found == 0) {
        for (int i = 0; i < context.regionCount; ++i) {
            const RescuePlace place = rescuePlace(context, i);
            const int32_t cx = roundToInt(place.centre.x);
            const int32_t cy = roundToInt(place.centre.y);
            // The region's half size is 1.5 leg lengths, and magnification falls back from 2.5 to
            // 1.5 when the larger one fails.
            const int32_t half = toInt(1.5f * place.legMax);
            int ok = magnify(context.image, 2.5f, cx, cy, half);
            if (!ok)
                ok = magnify(context.image, 1.5f, cx, cy, half);
            const RescueLevels levels = rescueLevels(context, i);
            // For a faint finder the stretch result replaces the magnification result, so the
            // rescan below depends on the stretch alone.
            if (levels.known && levels.lowContrast)
                ok = stretchContrast(context.image, place.centre.x, place.centre.y,
                                     toInt(3.0f * place.legMax), levels.level1, levels.level2,
                                     2.0f);
            // The first region that passes ends the rescue after one column and, if needed, one
            // row.
            if (ok) {
                if (rescanLine(context, kUp, cx) == 0)
                    rescanLine(context, kRight, cy);
                break;
            }
        }
    }
    if (context.candidateCount <= 0)
        return 0;
    SymbolCandidate &first = context.candidates[0];
    const int32_t length = first.messageLength > 0 ? first.messageLength : 0;
    // length + 1 zeroed bytes keep the block zero-terminated, so an empty message still gets a
    // one-byte block and returns 0.
    uint8_t *block = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(length) + 1, 1));
    if (!block) {
        releaseCandidate(first);
        return 0;
    }
    if (length > 0)
        std::memcpy(block, first.message, static_cast<size_t>(length));
    releaseCandidate(first);
    *message = block;
    // The returned length does not count the terminator.
    return length;
}

}  // namespace quorvex
