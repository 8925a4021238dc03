// The decode driver's two variants: the search, the rescue of the places
// that failed, and the first reading handed over.
#include "decode_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "decode_steps.h"
#include "edge_scanning.h"
#include "symbol_size_table.h"

namespace quorvex {
namespace {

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
    // Example: reference 0, sign 1, minimum 40, maximum 60 give levels 35 and 65, and low contrast
    // because the spread of 20 is under 30.
    const FinderStatistics &f = context.contrastList[i].finder;
    return {true, f.reference + f.sign * (f.minimum - 5.0f),
            f.reference + f.sign * (f.maximum + 5.0f), f.maximum - f.minimum < 30.0f};
}

Point regionCentre(const RescueRegion &region)
{
    // The midpoint of the two axis ends. Ends (100,0) and (0,100) give (50,50).
    return {(region.secondAxisEnd.x + region.firstAxisEnd.x) / 2.0f,
            (region.secondAxisEnd.y + region.firstAxisEnd.y) / 2.0f};
}

float regionLegMax(const RescueRegion &region)
{
    // The longer leg from the origin. Ends (30,40) and (0,20) from (0,0) give 50.
    const float a = std::hypot(region.secondAxisEnd.x - region.origin.x,
                               region.secondAxisEnd.y - region.origin.y);
    const float b = std::hypot(region.firstAxisEnd.x - region.origin.x,
                               region.firstAxisEnd.y - region.origin.y);
    return std::max(a, b);
}

int32_t encodationOf(const SymbolCandidate &candidate)
{
    // With no codewords, first is 0 and the default of 224 is reported. Only the six listed values
    // are passed through as they are.
    const int32_t first = candidate.codewords.empty() ? 0 : candidate.codewords[0];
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

// Enlarges (and, for a faint finder, stretches) the place of region i.
struct RescuePlace {
    // Centre of region i and its longer leg length, as read from context.regions.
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
    // Regions are tried in order only when the search decoded nothing. The loop ends at the first
    // region whose magnify succeeded, or earlier when a stretched rescan finds something.
    search(context, 20, 20);
    if (context.candidateCount == 0) {
        for (int i = 0; i < context.regionCount; ++i) {
            const RescuePlace place = rescuePlace(context, i);
            const int32_t cx = roundToInt(place.centre.x);
            const int32_t cy = roundToInt(place.centre.y);
            // Magnifies by 2.5 with legMax as the extent; decodeFile uses 1.5 × legMax.
            const int ok = magnify(context.image, 2.5f, cx, cy, roundToInt(place.legMax));
            const RescueLevels levels = rescueLevels(context, i);
            // For a faint finder, the stretched image is scanned before the magnify result is
            // looked at. The horizontal line is tried only if the vertical one found nothing.
            if (levels.known && levels.lowContrast) {
                stretchContrast(context.image, place.centre.x, place.centre.y,
                                toInt(3.0f * place.legMax), levels.level1, levels.level2, 2.0f);
                if (rescanLine(context, kUp, cx) > 0)
                    break;
                rescanLine(context, kRight, cy);
            }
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
        // A decoded message of length zero allocates nothing and still counts as a decode with a
        // null message.
        if (length > 0) {
            message = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(length)));
            if (message)
                std::memcpy(message, first.message.data(), static_cast<size_t>(length));
        }
        // If malloc fails the call reports context.status and returns 0.
        if (length <= 0 || message) {
            result.encodation = encodationOf(first);
            result.message = message;
            result.length = length > 0 ? length : 0;
            result.correctedErrors = first.correctedCount;
            // Index guarded, so an out-of-range size reports 0 modules.
            result.symbolSize = first.sizeIndex >= 0 && first.sizeIndex < kSymbolSizeCount
                                    ? kSymbolSizes[first.sizeIndex].modules
                                    : 0;
            result.status = static_cast<int32_t>(CallStatus::kDecoded);
            context.decodedErrataLoad = first.errataLoad;
            decoded = true;
        } else {
            result.status = static_cast<int32_t>(context.status);
        }
    } else {
        result.status = static_cast<int32_t>(context.status);
    }
    // Corners are written whether or not anything decoded.
    for (int k = 0; k < 4; ++k) {
        result.cornerX[k] = toInt(context.corners[k].x + 0.5f);
        result.cornerY[k] = toInt(context.corners[k].y + 0.5f);
    }
    return decoded ? 1 : 0;
}

// The same search, but both vertical and horizontal rescans follow whichever of magnify and
// stretch last succeeded.
int decodeFile(DecodeContext &context, uint8_t **message)
{
    *message = nullptr;
    const int found = search(context, 20, 20);
    if (found == 0) {
        for (int i = 0; i < context.regionCount; ++i) {
            const RescuePlace place = rescuePlace(context, i);
            const int32_t cx = roundToInt(place.centre.x);
            const int32_t cy = roundToInt(place.centre.y);
            const int32_t half = toInt(1.5f * place.legMax);
            int ok = magnify(context.image, 2.5f, cx, cy, half);
            if (!ok)
                ok = magnify(context.image, 1.5f, cx, cy, half);
            const RescueLevels levels = rescueLevels(context, i);
            // The stretch's result replaces ok: a successful stretch allows a rescan after both
            // magnifies failed, and a failed one cancels a successful magnify.
            if (levels.known && levels.lowContrast)
                ok = stretchContrast(context.image, place.centre.x, place.centre.y,
                                     toInt(3.0f * place.legMax), levels.level1, levels.level2,
                                     2.0f);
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
    // The length + 1 bytes are zeroed, giving a terminated block even for an empty message.
    // decodeByContent then sees a non-null message with length 0 and stops there.
    uint8_t *block = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(length) + 1, 1));
    if (!block)
        return 0;
    if (length > 0)
        std::memcpy(block, first.message.data(), static_cast<size_t>(length));
    *message = block;
    return length;
}

}  // namespace quorvex
