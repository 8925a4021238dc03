/*
 * Draws random tube-bottom scenes from a seed and a position index and renders them to grey
 * pictures. drawScene sets the position kind, then placeTube fixes the rack, hole and tube, then
 * the colours, symbol size, text, pitch and code position are drawn, and finishScene adds
 * lighting, blur, noise and the encoded matrix. renderScene supersamples sceneGrey over a square
 * cell, blurs it and adds sensor noise. Every value comes from one Random seeded by mix, so a seed
 * and index always give the same scene, and adding, removing or reordering any draw changes every
 * later value of every scene.
 */
#include "vial_scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vial_scene_parts.h"

namespace vial_corpus {

using testing_support::GreyPicture;
using testing_support::ModuleMatrix;

namespace parts {

// Seeds a fresh Random from both inputs and returns its first draw. Equal pairs give equal
// results, which is how per-position, per-resolution and per-lattice-corner seeds are derived.
uint64_t mix(uint64_t a, uint64_t b)
{
    Random r(a * 0x100000001B3ull ^ (b + 0x632BE59BD9B4E019ull));
    return r.next();
}

namespace {

struct SizeWeight {
    int modules;
    int weight;
};

// Tube codes are mostly 12×12 to 16×16; the larger ones carry longer sample ids.
constexpr SizeWeight kSizeWeights[] = {{10, 4}, {12, 28}, {14, 28}, {16, 22}, {18, 6},
                                       {20, 4}, {22, 3},  {24, 3},  {26, 2}};

}  // namespace

// The weights sum to 100, and the pick walks down them: a pick of 35 drops to 31 after the 4 of
// size 10 and to 3 after the 28 of size 12, which is below 28, so it returns 14.
int drawSymbolSize(Random &random)
{
    int total = 0;
    for (const SizeWeight &s : kSizeWeights)
        total += s.weight;
    int pick = static_cast<int>(random.uniform() * total);
    for (const SizeWeight &s : kSizeWeights) {
        if (pick < s.weight)
            return s.modules;
        pick -= s.weight;
    }
    // Reached only if the pick is not below the total.
    return 12;
}

// For 16 modules or fewer the text is digits only. Larger symbols get three capital letters
// followed by digits.
std::string drawText(Random &random, int modules)
{
    std::string text;
    if (modules <= 16) {
        // A 10×10 symbol holds six digits; the rest carry the usual ten.
        const int digits = modules == 10 ? 6 : 10;
        for (int i = 0; i < digits; ++i)
            text += static_cast<char>('0' + random.next() % 10);
        return text;
    }
    // Longer sample ids: a letter prefix and digits, which encoders keep out
    // of EDIFACT (the decoder reports EDIFACT data as hexadecimal codewords).
    const int length = 18 + (modules - 18) * 3;
    for (int i = 0; i < 3; ++i)
        text += static_cast<char>('A' + random.next() % 26);
    while (static_cast<int>(text.size()) < length)
        text += static_cast<char>('0' + random.next() % 10);
    return text;
}

double clampGrey(double v) { return std::clamp(v, 8.0, 248.0); }

// Value noise in [0, 1). Each integer lattice corner gets a fixed value from the top 53 bits of
// mix, and the point blends its four corners bilinearly. At (2.25, 3.5) the top row weights
// corners 2 and 3 by 0.75 and 0.25, and the two rows are then averaged equally.
double latticeNoise(uint64_t seed, double x, double y)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
    auto corner = [seed](int64_t cx, int64_t cy) {
        return static_cast<double>(mix(seed, static_cast<uint64_t>(cx) * 73856093u ^
                                                 static_cast<uint64_t>(cy) * 19349663u) >> 11) *
               0x1.0p-53;
    };
    const double tx = x - fx, ty = y - fy;
    const double top = corner(ix, iy) * (1 - tx) + corner(ix + 1, iy) * tx;
    const double bottom = corner(ix, iy + 1) * (1 - tx) + corner(ix + 1, iy + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

// Rotates the point into the frame of the frost ellipse and measures its normalised radius e. The
// cover is 1 for e ≤ 0.9 and 0 for e ≥ 1.1, and it falls linearly in between, so e = 1.0 gives
// 0.5. A zero X radius means no frost at all.
double frostCover(const TubeScene &s, double x, double y)
{
    if (s.frostRadiusXMm <= 0)
        return 0;
    const double cx = s.codeXMm + s.frostOffsetXMm, cy = s.codeYMm + s.frostOffsetYMm;
    const double fc = std::cos(s.frostAngle), fs = std::sin(s.frostAngle);
    const double fu = ((x - cx) * fc + (y - cy) * fs) / s.frostRadiusXMm;
    const double fv = (-(x - cx) * fs + (y - cy) * fc) / s.frostRadiusYMm;
    const double e = std::sqrt(fu * fu + fv * fv);
    return std::clamp((1.1 - e) / 0.2, 0.0, 1.0);
}

// Exactly at the radius the cover is 0.5. It reaches 1 at 0.02 mm inside and 0 at 0.02 mm outside.
double dropletCover(const TubeScene::Droplet &d, double x, double y)
{
    // A drop's edge is sharp but not a step: 0.04 mm of fall-off.
    return std::clamp((d.radiusMm - std::hypot(x - d.xMm, y - d.yMm)) / 0.04 + 0.5, 0.0, 1.0);
}

}  // namespace parts

using namespace parts;

namespace {

bool markedAt(const TubeScene &s, double x, double y)
{
    return testing_support::markedAt(
        {&s.matrix, s.codeXMm, s.codeYMm, s.angleDegrees * M_PI / 180.0, s.pitchMm, s.markScale, s.roundDots}, x, y);
}

// Coordinates are in mm from the cell corner, and the hole is centred in the cell. Layers are
// painted in order: rack, shaded lid, marks on ground, brushing, frost, drops, then the rim
// shadow, which therefore darkens frost and drops too. Lighting multiplies the whole result.
double sceneGrey(const TubeScene &s, double x, double y)
{
    const double halfCell = s.cellMm / 2.0;
    const double dx = x - halfCell, dy = y - halfCell;
    const double fromHole = std::hypot(dx, dy);
    double v = s.rackGrey;
    if (fromHole < s.holeRadiusMm) {
        // The hole's wall shades the lid near its edge.
        const double wall = (s.holeRadiusMm - fromHole) / 0.35;
        // At the hole's edge the lid is darkened by 35 %. At 0.35 mm inside, the factor is 1 −
        // 0.35/e ≈ 0.87.
        v = s.lidGrey * (1.0 - 0.35 * std::exp(-wall * wall));
        if (s.tube) {
            const double fromTube = std::hypot(x - s.tubeXMm, y - s.tubeYMm);
            if (fromTube < s.tubeRadiusMm) {
                v = markedAt(s, x, y) ? s.inkGrey : s.groundGrey;
                if (s.brushGrey > 0) {
                    // Fine streaks along the brushing and a few broader ones
                    // that still show at 150 dpi; the marks sit on the metal.
                    const double bc = std::cos(s.brushAngle), bs = std::sin(s.brushAngle);
                    const double along = x * bc + y * bs, across = -x * bs + y * bc;
                    const uint64_t seed = s.noiseSeed ^ 0xB5C0FBCFEC4D3B2Full;
                    const double streaks = 0.6 * latticeNoise(seed, along / 2.0, across / 0.04) +
                                           0.4 * latticeNoise(seed + 1, along / 3.0, across / 0.3);
                    v += s.brushGrey * 2.0 * (streaks - 0.5);
                }
                if (s.frostRadiusXMm > 0) {
                    const double cover = frostCover(s, x, y);
                    const double frost =
                        s.frostGrey + 40.0 * (latticeNoise(s.noiseSeed, x / 0.12, y / 0.12) - 0.5);
                    v = v * (1 - cover) + frost * cover;
                }
                for (const TubeScene::Droplet &d : s.droplets) {
                    const double cover = dropletCover(d, x, y);
                    v = v * (1 - cover) + d.grey * cover;
                }
                // The tube wall throws a ring of shadow onto the bottom's rim.
                const double rim = (s.tubeRadiusMm - fromTube) / s.rimWidthMm;
                v *= 1.0 - s.rimShadow * std::exp(-rim * rim);
            } else {
                v *= 0.45;  // the gap between tube and hole lies in shadow
            }
        }
    }
    // along runs from −1 to 1 across the half cell in the light's direction, so lightTilt
    // brightens one side and darkens the other.
    const double along = (dx * std::cos(s.lightAngle) + dy * std::sin(s.lightAngle)) / halfCell;
    // The vignette takes off its full value at the edge midpoints and twice that at the cell
    // corners.
    const double light = 1.0 + s.lightTilt * along - s.vignette * (dx * dx + dy * dy) / (halfCell * halfCell);
    return v * light;
}

// A separable Gaussian with radius ceil(3σ) and weights normalised to sum 1; σ = 0.5 gives 5 taps.
// Pass 0 blurs rows from plane into temp, and pass 1 blurs columns back into plane. Edge pixels
// are repeated beyond the border.
void gaussianBlur(std::vector<double> &plane, int n, double sigma)
{
    const int radius = static_cast<int>(std::ceil(3.0 * sigma));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    for (double &k : kernel)
        k /= sum;
    std::vector<double> temp(plane.size());
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<double> &in = pass == 0 ? plane : temp;
        std::vector<double> &out = pass == 0 ? temp : plane;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                double s = 0;
                for (int i = -radius; i <= radius; ++i) {
                    const int xi = pass == 0 ? std::clamp(x + i, 0, n - 1) : x;
                    const int yi = pass == 0 ? y : std::clamp(y + i, 0, n - 1);
                    s += kernel[i + radius] * in[static_cast<size_t>(yi) * n + xi];
                }
                out[static_cast<size_t>(y) * n + x] = s;
            }
    }
}

}  // namespace

std::string sceneClass(const TubeScene &scene)
{
    // Frosted and defocused positions also count as negatives, even though they hold a symbol.
    if (scene.kind != PositionKind::kCode)
        return "negative";
    // A hard-case class replaces the dots or squares and polarity name.
    if (!scene.hardClass.empty())
        return scene.hardClass;
    return std::string(scene.roundDots ? "dots" : "squares") +
           (scene.lightOnDark ? "-light-on-dark" : "-dark-on-light");
}

const char *kindName(PositionKind kind)
{
    switch (kind) {
    case PositionKind::kCode:
        return "code";
    case PositionKind::kEmpty:
        return "empty";
    case PositionKind::kBlankTube:
        return "blank-tube";
    case PositionKind::kObliterated:
        return "frosted-code";
    case PositionKind::kDefocused:
        return "defocused-code";
    }
    // Only for a value outside the enumerators.
    return "?";
}

// Reads s.kind, so the caller must set the kind first. The tube radius and offset are drawn even
// for empty positions, which keeps later draws in step.
void parts::placeTube(Random &random, TubeScene &s)
{
    s.rackGrey = random.uniform(35, 90);
    s.holeRadiusMm = random.uniform(5.7, 6.0);
    s.lidGrey = random.chance(0.7) ? random.uniform(200, 235) : random.uniform(25, 50);
    s.tube = s.kind != PositionKind::kEmpty;
    s.tubeRadiusMm = random.uniform(4.6, 5.4);
    // The play is the gap between hole and tube, less 0.1 mm. A hole of 5.8 mm and a tube of 5.0
    // mm let the tube sit up to 0.7 mm off centre.
    const double play = std::max(0.0, s.holeRadiusMm - s.tubeRadiusMm - 0.1);
    const double offsetAngle = random.uniform(0, 2 * M_PI);
    const double offset = random.uniform(0, play);
    s.tubeXMm = s.cellMm / 2 + offset * std::cos(offsetAngle);
    s.tubeYMm = s.cellMm / 2 + offset * std::sin(offsetAngle);
}

// Lighting, blur and noise are drawn for every kind before the kind-specific steps. The defocused
// branch therefore overrides blurMm afterwards.
void parts::finishScene(Random &random, TubeScene &s, const std::string &text, int modules)
{
    s.lightTilt = random.uniform(0, 0.25);
    s.lightAngle = random.uniform(0, 2 * M_PI);
    s.vignette = random.uniform(0, 0.2);
    s.blurMm = random.uniform(0.025, 0.08);
    s.noiseSigma = random.uniform(2, 7);
    s.noiseSeed = random.next();

    const bool coded = s.kind == PositionKind::kCode || s.kind == PositionKind::kObliterated ||
                       s.kind == PositionKind::kDefocused;
    if (coded) {
        s.matrix = testing_support::encodeDataMatrix(text, modules);
        // When encoding yields no symbol (size 0), the scene carries no expected text.
        s.text = s.matrix.size ? text : std::string();
    }
    if (s.kind == PositionKind::kObliterated) {
        const double side = modules * s.pitchMm;
        // Frost radii of 0.55–0.7 of the symbol side make an ellipse around the code that covers
        // most of it.
        s.frostRadiusXMm = side * random.uniform(0.55, 0.7);
        s.frostRadiusYMm = side * random.uniform(0.55, 0.7);
        s.frostAngle = random.uniform(0, M_PI);
        s.frostGrey = random.uniform(185, 230);
    } else if (s.kind == PositionKind::kDefocused) {
        s.blurMm = s.pitchMm * random.uniform(1.0, 1.4);
    }
}

TubeScene drawScene(uint64_t seed, int index)
{
    Random random(mix(seed, static_cast<uint64_t>(index)));
    TubeScene s;
    const double pick = random.uniform();
    // Thresholds on a single draw: 6 % empty, 2 % each for blank, frosted and defocused, and 88 %
    // code.
    s.kind = pick < 0.06   ? PositionKind::kEmpty
             : pick < 0.08 ? PositionKind::kBlankTube
             : pick < 0.10 ? PositionKind::kObliterated
             : pick < 0.12 ? PositionKind::kDefocused
                           : PositionKind::kCode;

    placeTube(random, s);

    // Laser marks on dark tube bottoms come out light: the common case.
    s.lightOnDark = random.chance(0.55);
    const double contrast = random.chance(0.25) ? random.uniform(30, 55) : random.uniform(80, 150);
    s.groundGrey = s.lightOnDark ? random.uniform(35, 80) : random.uniform(160, 225);
    s.inkGrey = clampGrey(s.lightOnDark ? s.groundGrey + contrast : s.groundGrey - contrast);
    s.rimShadow = random.uniform(0.25, 0.6);
    s.rimWidthMm = random.uniform(0.4, 0.9);

    const int modules = drawSymbolSize(random);
    const std::string text = drawText(random, modules);
    // Caps the symbol side at 1.25 tube radii. For a 5.0 mm tube, 16 modules cap the pitch at 0.39
    // mm, so draws up to that stand. With 26 modules the cap is 0.24 mm, which is below the 0.30
    // minimum, and the cap wins.
    s.pitchMm = std::min(random.uniform(0.30, 0.40), 1.25 * s.tubeRadiusMm / modules);
    const double codeOffset = random.uniform(0, 0.4);
    const double codeAngle = random.uniform(0, 2 * M_PI);
    s.codeXMm = s.tubeXMm + codeOffset * std::cos(codeAngle);
    s.codeYMm = s.tubeYMm + codeOffset * std::sin(codeAngle);
    s.angleDegrees = random.uniform(0, 360);
    s.roundDots = random.chance(0.6);
    s.markScale = s.roundDots ? random.uniform(0.82, 1.08) : random.uniform(0.95, 1.08);

    finishScene(random, s, text, modules);
    return s;
}

GreyPicture renderScene(const TubeScene &scene, double pixelsPerMm)
{
    // The picture is a square of cellMm × pixelsPerMm pixels, rounded to the nearest whole number.
    const int n = static_cast<int>(std::lround(scene.cellMm * pixelsPerMm));
    std::vector<double> plane(static_cast<size_t>(n) * n);
    // The sensor integrates over each pixel: 4 × 4 samples per pixel.
    constexpr int kSuper = 4;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double sum = 0;
            for (int sy = 0; sy < kSuper; ++sy)
                for (int sx = 0; sx < kSuper; ++sx)
                    sum += sceneGrey(scene, (x + (sx + 0.5) / kSuper) / pixelsPerMm,
                                     (y + (sy + 0.5) / kSuper) / pixelsPerMm);
            plane[static_cast<size_t>(y) * n + x] = sum / (kSuper * kSuper);
        }
    const double sigma = scene.blurMm * pixelsPerMm;
    // Blur below 0.05 px is skipped, since its kernel would be a single tap.
    if (sigma > 0.05)
        gaussianBlur(plane, n, sigma);
    // Each resolution is its own scan: its own sensor noise.
    Random random(mix(scene.noiseSeed, static_cast<uint64_t>(n)));
    GreyPicture picture;
    picture.width = picture.height = n;
    picture.pixels.resize(plane.size());
    for (size_t i = 0; i < plane.size(); ++i) {
        // Adds Gaussian noise, rounds to the nearest grey and clamps into the byte range.
        const double v = std::floor(plane[i] + scene.noiseSigma * random.normal() + 0.5);
        picture.pixels[i] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
    return picture;
}

}  // namespace vial_corpus
