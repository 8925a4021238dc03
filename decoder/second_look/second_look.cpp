#include "second_look.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "decode_driver.h"
#include "far_edge_search.h"
#include "view_planes.h"

namespace quorvex {
namespace {

enum class ViewKind { kNormalise, kSmooth, kUpsample };

struct ViewStep {
    ViewKind kind;
    int parameter;  // radius in pixels, or the enlargement factor
};

struct View {
    ViewStep steps[3];
    int stepCount;
};

// In this order, measured on vial positions at 10 px/mm, 150 and 300 dpi
// (standard and hard cases): stretching the local contrast reads most faint
// and dotted codes (alone it took the first pass's 83 % to 97 %); twice the
// size, smoothed and stretched, reads modules of 1.3 to 2 pixels; smoothing
// first, faint codes under strong noise; a narrow stretch flattens the dark
// rim of a tube wall over a code's corner; twice the size with a narrow
// stretch, the same for small modules. Closing the dots (alone or before
// the stretch) and the other polarity added at most one position per
// corpus, and each view costs a reading on every position without a code.
constexpr View kViews[] = {
    {{{ViewKind::kNormalise, 6}}, 1},
    {{{ViewKind::kUpsample, 2}, {ViewKind::kSmooth, 1}, {ViewKind::kNormalise, 12}}, 3},
    {{{ViewKind::kSmooth, 1}, {ViewKind::kNormalise, 6}}, 2},
    {{{ViewKind::kNormalise, 3}}, 1},
    {{{ViewKind::kUpsample, 2}, {ViewKind::kNormalise, 6}}, 2},
};

int makeStep(const GrayImage &source, const ViewStep &step, GrayImage &view)
{
    switch (step.kind) {
    case ViewKind::kNormalise:
        return normaliseLocalContrast(source, step.parameter, view);
    case ViewKind::kSmooth:
        return smoothNoise(source, step.parameter, view);
    case ViewKind::kUpsample:
        return upsample(source, step.parameter, view);
    }
    return 0;
}

// Builds the view's plane step by step into `out`; `scale` is how many of
// its pixels span one of the source's.
int makeView(const GrayImage &source, const View &view, GrayImage &out, float &scale)
{
    scale = 1.0f;
    GrayImage between;
    const GrayImage *from = &source;
    for (int i = 0; i < view.stepCount; ++i) {
        GrayImage made;
        if (!makeStep(*from, view.steps[i], made))
            return 0;
        GrayImage &to = i + 1 == view.stepCount ? out : between;
        adoptPlane(to, made.original.release(), made.width, made.height);
        from = &to;
        if (view.steps[i].kind == ViewKind::kUpsample)
            scale *= static_cast<float>(view.steps[i].parameter);
    }
    return 1;
}

// Reads one view (taking its plane) with a tracing budget of its own.
int readView(GrayImage &plane, float scale, DecodeResult &result)
{
    ContextPtr context = newContext();
    if (!context)
        return 0;
    context->traceStepBudget = kSecondLookTraceSteps + int64_t{plane.width} * plane.height / 4;
    adoptPlane(context->image, plane.original.release(), plane.width, plane.height);
    resetImage(plane);
    DecodeResult read{};
    if (!decodeMemory(*context, read))
        return 0;
    if (context->decodedErrataLoad > kSecondLookMaxErrataLoad) {
        std::free(read.message);
        return 0;
    }
    for (int k = 0; k < 4; ++k) {
        read.cornerX[k] = static_cast<int32_t>(std::lround((read.cornerX[k] + 0.5f) / scale - 0.5f));
        read.cornerY[k] = static_cast<int32_t>(std::lround((read.cornerY[k] + 0.5f) / scale - 0.5f));
    }
    result = read;
    return 1;
}

}  // namespace

int secondLook(const GrayImage &source, DecodeResult &result)
{
    if (!source.original || uint64_t{source.width} * source.height > kSecondLookMaxPixels)
        return 0;
    const TopEdgeContrast kept = lastTopEdgeContrast();
    int decoded = 0;
    for (const View &view : kViews) {
        GrayImage plane;
        float scale = 1.0f;
        if (makeView(source, view, plane, scale) && readView(plane, scale, result)) {
            decoded = 1;
            break;
        }
    }
    restoreTopEdgeContrast(kept);
    return decoded;
}

}  // namespace quorvex
