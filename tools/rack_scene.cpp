// The scene's contents: what each hole holds, drawn from the seed, and the
// colour of every point of the bed.
#include "rack_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "scene_drawing.h"

namespace sample_scan {

namespace {

using Random = testing_support::SceneRandom;

Colour scaled(const Colour &c, double f)
{
    return {c.r * f, c.g * f, c.b * f};
}

Colour grey(double v, const Colour &tint)
{
    return {v * tint.r, v * tint.g, v * tint.b};
}

// Ten digits, the first from 1 to 9 so there is no leading zero. It keeps drawing until the text
// is new to `used`; since makeScene shares one set across both boxes, every text in the scene is
// distinct.
std::string drawText(Random &random, std::set<std::string> &used)
{
    for (;;) {
        std::string text(1, static_cast<char>('1' + random.below(9)));
        while (text.size() < 10)
            text += static_cast<char>('0' + random.below(10));
        if (used.insert(text).second)
            return text;
    }
}

// For small tubes: 12 with probability 0.55, 14 with 0.37, and 16 with 0.08. Otherwise: 12 with
// 0.35, 14 with 0.35, 16 with 0.20, and 18 with 0.10.
int drawModules(Random &random, bool small)
{
    // Tube codes are mostly 12 x 12 and 14 x 14; the small tubes of the
    // 96-position box carry no large symbols.
    const double pick = random.uniform();
    if (small)
        return pick < 0.55 ? 12 : pick < 0.92 ? 14 : 16;
    return pick < 0.35 ? 12 : pick < 0.70 ? 14 : pick < 0.90 ? 16 : 18;
}

void fillBox(Box &box, Random &random, std::set<std::string> &used, const std::vector<Kind> &specials)
{
    const double cellW = box.cellWidth();
    const double cellH = box.cellHeight();
    const double pitch = std::min(cellW, cellH);
    // Box 1's cells are 12.5 mm, so it is not small; box 2's are 104 / 12 ≈ 8.67 by 71 / 8 ≈ 8.88,
    // so its pitch is 8.67 and it is small.
    const bool small = pitch < 10;
    const int count = box.rows * box.columns;

    // Which holes are special: drawn without repetition.
    std::vector<Kind> kinds(static_cast<size_t>(count), Kind::kCode);
    for (Kind kind : specials) {
        // The generator is redrawn until it lands on a hole that is still a code, so each special
        // takes its own hole. This loop needs fewer specials than holes.
        int at = random.below(count);
        while (kinds[static_cast<size_t>(at)] != Kind::kCode)
            at = random.below(count);
        kinds[static_cast<size_t>(at)] = kind;
    }

    for (int r = 0; r < box.rows; ++r) {
        for (int k = 0; k < box.columns; ++k) {
            Hole h;
            // kinds is laid out in grid order, r * columns + k, the same order holes are pushed
            // in.
            h.kind = kinds[static_cast<size_t>(r * box.columns + k)];
            // Strips are counted from the left, positions from the right.
            h.position = r * box.columns + (box.columns - 1 - k) + 1;
            h.holeX = box.left + (k + 0.5) * cellW;
            h.holeY = box.top + (r + 0.5) * cellH;
            h.holeRadius = pitch * 0.47;
            h.tubeRadius = pitch * (small ? 0.415 : 0.40) * random.uniform(0.98, 1.02);
            // This is the room the tube has to sit off-centre, less 0.05 mm, never negative. In
            // box 1, a hole radius of 5.875 mm and a tube radius near 5.0 mm leave about 0.825 mm.
            const double play = std::max(0.0, h.holeRadius - h.tubeRadius - 0.05);
            const double offsetAngle = random.uniform(0, 2 * M_PI);
            const double offset = random.uniform(0, play);
            h.tubeX = h.holeX + offset * std::cos(offsetAngle);
            h.tubeY = h.holeY + offset * std::sin(offsetAngle);

            // Dark tubes carry light laser marks; natural ones dark print.
            // A faint mark (worn laser, thin print, haze on the bottom) on some.
            h.lightOnDark = random.chance(0.45);
            // One mark in five is faint (45 to 85 levels); the rest differ from the ground by 105
            // to 150. Light-on-dark adds the contrast and dark-on-light subtracts it.
            const double contrast = random.chance(0.2) ? random.uniform(45, 85) : random.uniform(105, 150);
            if (h.lightOnDark) {
                h.ground = random.uniform(38, 62);
                h.ink = h.ground + contrast;
                h.tint = {1.0, 1.0, 1.02};
            } else {
                h.ground = random.uniform(185, 215);
                h.ink = h.ground - contrast;
                h.tint = {1.0, 0.985, 0.95};
            }
            h.rimShadow = random.uniform(0.25, 0.5);
            h.rimWidth = random.uniform(0.3, 0.6);
            h.focusBlurMm = random.uniform(0.0, 0.05);
            h.textureSeed = random.next();

            // Modules and text are drawn for every hole, coded or not, so the sequence of draws
            // does not depend on the hole's kind.
            const int modules = drawModules(random, small);
            const std::string text = drawText(random, used);
            // As large as the tube bottom allows, within the usual pitches.
            const double largest = h.tubeRadius * 1.22;
            // One draw per statement: the order of draws must not depend on the compiler.
            const double shrink = random.uniform(0.9, 1.0);
            const double preferred = random.uniform(0.32, 0.44);
            // For example, a 5.0 mm tube radius gives largest = 6.1; with 14 modules and a shrink
            // of 0.95 that is about 0.414 mm, so a preferred 0.38 wins.
            h.pitch = std::min(preferred, largest / modules * shrink);
            h.angle = random.uniform(0, 2 * M_PI);
            const double codeOffset = random.uniform(0, 0.25);
            const double codeAngle = random.uniform(0, 2 * M_PI);
            h.codeX = h.tubeX + codeOffset * std::cos(codeAngle);
            h.codeY = h.tubeY + codeOffset * std::sin(codeAngle);
            h.roundDots = random.chance(0.5);
            h.markScale = h.roundDots ? random.uniform(0.9, 1.08) : random.uniform(0.96, 1.04);

            // Empty holes and blank tubes keep a size-0 matrix and empty text, which writeTruth
            // prints as empty fields.
            const bool coded = h.kind == Kind::kCode || h.kind == Kind::kFrosted || h.kind == Kind::kDefocused;
            if (coded) {
                h.matrix = testing_support::encodeDataMatrix(text, modules);
                // A size-0 matrix means encoding failed; the tool stops rather than write a scene
                // without that symbol.
                if (h.matrix.size == 0) {
                    std::fprintf(stderr, "zint could not encode %s in %d x %d\n", text.c_str(), modules, modules);
                    std::exit(1);
                }
                h.text = text;
            }
            if (h.kind == Kind::kFrosted) {
                // The symbol's side in mm; the frost ellipse's radii are 60 to 75 % of it.
                const double side = modules * h.pitch;
                h.frostRadiusX = side * random.uniform(0.6, 0.75);
                h.frostRadiusY = side * random.uniform(0.6, 0.75);
                h.frostAngle = random.uniform(0, M_PI);
                h.frostGrey = random.uniform(195, 225);
            } else if (h.kind == Kind::kDefocused) {
                // Standing proud of the glass: far out of focus.
                h.focusBlurMm = h.pitch * random.uniform(1.1, 1.4);
            }
            box.holes.push_back(std::move(h));
        }
    }
}

// Interpolates bilinearly between values drawn at the four integer corners around (x, y). Each
// corner's value depends only on the seed and the corner, so neighbouring cells share corners and
// the result is continuous.
double latticeNoise(uint64_t seed, double x, double y)
{
    const double fx = std::floor(x), fy = std::floor(y);
    auto corner = [seed](double cx, double cy) {
        // A fresh generator is seeded from the seed and both corner coordinates, so the same
        // corner always gives the same value.
        Random r(seed ^ (static_cast<uint64_t>(static_cast<int64_t>(cx)) * 73856093u)
                 ^ (static_cast<uint64_t>(static_cast<int64_t>(cy)) * 19349663u));
        return r.uniform();
    };
    const double tx = x - fx, ty = y - fy;
    const double top = corner(fx, fy) * (1 - tx) + corner(fx + 1, fy) * tx;
    const double bottom = corner(fx, fy + 1) * (1 - tx) + corner(fx + 1, fy + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

bool markedAt(const Hole &h, double x, double y)
{
    // Hands the hole's symbol, placement, pitch and dot shape to the shared marking test.
    return testing_support::markedAt({&h.matrix, h.codeX, h.codeY, h.angle, h.pitch, h.markScale, h.roundDots}, x, y);
}

const Colour kLid{222, 224, 227};
const Colour kPlate{84, 88, 94};

// What the scanner sees through a hole at (x, y), box millimetres.
Colour holeColour(const Hole &h, double x, double y)
{
    const double fromHole = std::hypot(x - h.holeX, y - h.holeY);
    if (h.kind == Kind::kEmpty) {
        // The lid, shaded by the hole's wall near its edge.
        const double wall = (h.holeRadius - fromHole) / 0.45;
        return scaled(kLid, 1.0 - 0.45 * std::exp(-wall * wall));
    }
    const double fromTube = std::hypot(x - h.tubeX, y - h.tubeY);
    if (fromTube >= h.tubeRadius)
        return scaled(kLid, 0.3);  // the gap between tube and hole lies in shadow
    // The point takes the ink level where the symbol has a mark and the ground level elsewhere.
    double v = markedAt(h, x, y) ? h.ink : h.ground;
    if (h.frostRadiusX > 0) {
        const double fc = std::cos(h.frostAngle), fs = std::sin(h.frostAngle);
        // Coordinates in the frost ellipse's own axes, scaled so that 1 is its edge.
        const double fu = ((x - h.codeX) * fc + (y - h.codeY) * fs) / h.frostRadiusX;
        const double fv = (-(x - h.codeX) * fs + (y - h.codeY) * fc) / h.frostRadiusY;
        // Cover is 1 inside 0.9 of the ellipse, 0 beyond 1.1, and linear in between, so the
        // frost's edge fades out.
        const double cover = std::clamp((1.1 - std::hypot(fu, fv)) / 0.2, 0.0, 1.0);
        // The frost level wavers by up to ±20 around frostGrey, over a 0.12 mm lattice.
        const double frost = h.frostGrey + 40.0 * (latticeNoise(h.textureSeed, x / 0.12, y / 0.12) - 0.5);
        v = v * (1 - cover) + frost * cover;
    }
    // Moulding texture of the tube bottom, and the wall's ring of shadow.
    v *= 1.0 + 0.05 * (latticeNoise(h.textureSeed + 1, x / 0.8, y / 0.8) - 0.5);
    const double rim = (h.tubeRadius - fromTube) / h.rimWidth;
    // At the tube's edge (rim = 0) the level is scaled by 1 - rimShadow; the shadow fades inwards
    // over rimWidth.
    v *= 1.0 - h.rimShadow * std::exp(-rim * rim);
    return grey(v, h.tint);
}

}  // namespace

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::kCode:
        return "code";
    case Kind::kEmpty:
        return "empty";
    case Kind::kBlankTube:
        return "blank-tube";
    case Kind::kFrosted:
        return "frosted-code";
    case Kind::kDefocused:
        return "defocused-code";
    }
    // This is reached only for a value outside the named kinds.
    return "?";
}

const Hole *Scene::holeAt(const Box &box, double bx, double by) const
{
    if (bx < box.left || by < box.top || bx >= box.left + box.width || by >= box.top + box.height)
        return nullptr;
    // The clamp keeps a point at the box's far edge from rounding into a cell index past the grid.
    const int k = std::clamp(static_cast<int>((bx - box.left) / box.cellWidth()), 0, box.columns - 1);
    const int r = std::clamp(static_cast<int>((by - box.top) / box.cellHeight()), 0, box.rows - 1);
    const Hole &h = box.holes[static_cast<size_t>(r * box.columns + k)];
    // Only points inside the hole's circle count; the deck between holes gives nullptr.
    return std::hypot(bx - h.holeX, by - h.holeY) < h.holeRadius ? &h : nullptr;
}

Colour Scene::colourAt(double x, double y) const
{
    // The first box whose grid, widened by its wall, contains the point decides the colour.
    for (const Box &box : boxes) {
        double bx = 0, by = 0;
        box.toBox(x, y, bx, by);
        if (bx < box.left - box.wall || by < box.top - box.wall || bx >= box.left + box.width + box.wall
            || by >= box.top + box.height + box.wall)
            continue;
        if (const Hole *h = holeAt(box, bx, by))
            return holeColour(*h, bx, by);
        // Only points more than 1 mm outside the grid are wall; the band inside that 1 mm is deck.
        const bool inWall = bx < box.left - 1 || by < box.top - 1 || bx >= box.left + box.width + 1
                            || by >= box.top + box.height + 1;
        return inWall ? box.wallColour : box.deck;
    }
    // Outside every box, the point is the rack plate within its rectangle and the lid beyond it.
    if (x >= plateLeft && x < plateRight && y >= plateTop && y < plateBottom)
        return kPlate;
    return kLid;
}

Scene makeScene(uint64_t seed)
{
    // One generator and one set of texts serve both boxes, so the whole scene follows from the
    // seed and no text repeats.
    Random random(seed);
    std::set<std::string> used;
    Scene scene;

    Box box1;
    box1.number = 1;
    box1.top = 18, box1.left = 48, box1.width = 125, box1.height = 125;
    box1.rows = 10, box1.columns = 10;
    box1.wall = 4.5;
    box1.deck = {46, 80, 138};
    box1.wallColour = {58, 96, 158};
    Box box2;
    box2.number = 2;
    box2.top = 193, box2.left = 58, box2.width = 104, box2.height = 71;
    box2.rows = 8, box2.columns = 12;
    box2.wall = 3.5;
    box2.deck = {150, 52, 50};
    box2.wallColour = {170, 64, 60};
    // Placement is drawn before any hole, within ±0.35 mm and ±0.15 degrees (converted to
    // radians).
    for (Box *box : {&box1, &box2}) {
        box->shiftX = random.uniform(-0.35, 0.35);
        box->shiftY = random.uniform(-0.35, 0.35);
        box->turn = random.uniform(-0.15, 0.15) * M_PI / 180.0;
    }
    // Box 1 gets seven specials (three empty, one blank tube, two frosted, one defocused) and box
    // 2 gets six; the order of these two calls fixes the draws.
    fillBox(box1, random, used, {Kind::kEmpty, Kind::kEmpty, Kind::kEmpty, Kind::kBlankTube, Kind::kFrosted,
                                 Kind::kFrosted, Kind::kDefocused});
    fillBox(box2, random, used, {Kind::kEmpty, Kind::kEmpty, Kind::kEmpty, Kind::kBlankTube, Kind::kFrosted,
                                 Kind::kDefocused});
    scene.boxes = {std::move(box1), std::move(box2)};
    return scene;
}

}  // namespace sample_scan
