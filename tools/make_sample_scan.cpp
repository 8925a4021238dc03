// make_sample_scan: renders the bundled sample scan, a flatbed scan of two
// storage boxes on their positioning rack laid out as the "Rack100-96"
// template (a 10 x 10 box above an 8 x 12 box), seen from below: tube
// bottoms in the rack holes, each with a square Data Matrix code from zint,
// a few empty holes and a few tubes that cannot be read. It also writes the
// ground truth: each position as the workstation numbers it (1 at the top
// right of the box image, right to left, rows top to bottom) with its text.
//
// Usage: make_sample_scan IMAGE TRUTH [--dpi D] [--seed S] [--quality Q]
//   IMAGE ends in .jpg (quality Q, default 92) or .png. Same arguments, same
//   files.
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "scene_drawing.h"
#include "symbol_renderer.h"

namespace {

using testing_support::ModuleMatrix;

constexpr double kBedWidthMm = 216;
constexpr double kBedHeightMm = 297;

using Random = testing_support::SceneRandom;

struct Colour {
    double r = 0, g = 0, b = 0;
};

Colour scaled(const Colour &c, double f)
{
    return {c.r * f, c.g * f, c.b * f};
}

Colour grey(double v, const Colour &tint)
{
    return {v * tint.r, v * tint.g, v * tint.b};
}

enum class Kind { kCode, kEmpty, kBlankTube, kFrosted, kDefocused };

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
    return "?";
}

// One rack hole, in the box's own millimetres (before the box's placement).
struct Hole {
    Kind kind = Kind::kCode;
    int position = 0;  // as the workstation numbers it
    double holeX = 0, holeY = 0, holeRadius = 0;
    double tubeX = 0, tubeY = 0, tubeRadius = 0;
    Colour tint{1, 1, 1};
    double ground = 200, ink = 60;
    bool lightOnDark = false;
    std::string text;
    ModuleMatrix matrix;
    double pitch = 0.35, angle = 0, codeX = 0, codeY = 0;
    bool roundDots = false;
    double markScale = 1.0;
    double rimShadow = 0.4, rimWidth = 0.6;
    double frostRadiusX = 0, frostRadiusY = 0, frostAngle = 0, frostGrey = 215;
    double focusBlurMm = 0;  // on top of the scanner's own blur
    uint64_t textureSeed = 1;
};

// A box as the template places it, and where it really lies: a little
// shifted and turned in the rack's recess.
struct Box {
    int number = 1;
    double top = 0, left = 0, width = 0, height = 0;  // template, mm
    int rows = 0, columns = 0;
    double wall = 4;  // box wall around the hole grid, mm
    Colour deck, wallColour;
    double shiftX = 0, shiftY = 0, turn = 0;  // mm, mm, radians
    std::vector<Hole> holes;                   // row by row, left to right

    double cellWidth() const { return width / columns; }
    double cellHeight() const { return height / rows; }
    double centreX() const { return left + width / 2; }
    double centreY() const { return top + height / 2; }

    // Bed millimetres to the box's own (template) millimetres.
    void toBox(double x, double y, double &bx, double &by) const
    {
        const double dx = x - centreX() - shiftX;
        const double dy = y - centreY() - shiftY;
        const double c = std::cos(turn), s = std::sin(turn);
        bx = centreX() + c * dx + s * dy;
        by = centreY() - s * dx + c * dy;
    }
};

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
    const bool small = pitch < 10;
    const int count = box.rows * box.columns;

    // Which holes are special: drawn without repetition.
    std::vector<Kind> kinds(static_cast<size_t>(count), Kind::kCode);
    for (Kind kind : specials) {
        int at = random.below(count);
        while (kinds[static_cast<size_t>(at)] != Kind::kCode)
            at = random.below(count);
        kinds[static_cast<size_t>(at)] = kind;
    }

    for (int r = 0; r < box.rows; ++r) {
        for (int k = 0; k < box.columns; ++k) {
            Hole h;
            h.kind = kinds[static_cast<size_t>(r * box.columns + k)];
            // Strips are counted from the left, positions from the right.
            h.position = r * box.columns + (box.columns - 1 - k) + 1;
            h.holeX = box.left + (k + 0.5) * cellW;
            h.holeY = box.top + (r + 0.5) * cellH;
            h.holeRadius = pitch * 0.47;
            h.tubeRadius = pitch * (small ? 0.415 : 0.40) * random.uniform(0.98, 1.02);
            const double play = std::max(0.0, h.holeRadius - h.tubeRadius - 0.05);
            const double offsetAngle = random.uniform(0, 2 * M_PI);
            const double offset = random.uniform(0, play);
            h.tubeX = h.holeX + offset * std::cos(offsetAngle);
            h.tubeY = h.holeY + offset * std::sin(offsetAngle);

            // Dark tubes carry light laser marks; natural ones dark print.
            // A faint mark (worn laser, thin print, haze on the bottom) on some.
            h.lightOnDark = random.chance(0.45);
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

            const int modules = drawModules(random, small);
            const std::string text = drawText(random, used);
            // As large as the tube bottom allows, within the usual pitches.
            const double largest = h.tubeRadius * 1.22;
            // One draw per statement: the order of draws must not depend on the compiler.
            const double shrink = random.uniform(0.9, 1.0);
            const double preferred = random.uniform(0.32, 0.44);
            h.pitch = std::min(preferred, largest / modules * shrink);
            h.angle = random.uniform(0, 2 * M_PI);
            const double codeOffset = random.uniform(0, 0.25);
            const double codeAngle = random.uniform(0, 2 * M_PI);
            h.codeX = h.tubeX + codeOffset * std::cos(codeAngle);
            h.codeY = h.tubeY + codeOffset * std::sin(codeAngle);
            h.roundDots = random.chance(0.5);
            h.markScale = h.roundDots ? random.uniform(0.9, 1.08) : random.uniform(0.96, 1.04);

            const bool coded = h.kind == Kind::kCode || h.kind == Kind::kFrosted || h.kind == Kind::kDefocused;
            if (coded) {
                h.matrix = testing_support::encodeDataMatrix(text, modules);
                if (h.matrix.size == 0) {
                    std::fprintf(stderr, "zint could not encode %s in %d x %d\n", text.c_str(), modules, modules);
                    std::exit(1);
                }
                h.text = text;
            }
            if (h.kind == Kind::kFrosted) {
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

double latticeNoise(uint64_t seed, double x, double y)
{
    const double fx = std::floor(x), fy = std::floor(y);
    auto corner = [seed](double cx, double cy) {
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
    double v = markedAt(h, x, y) ? h.ink : h.ground;
    if (h.frostRadiusX > 0) {
        const double fc = std::cos(h.frostAngle), fs = std::sin(h.frostAngle);
        const double fu = ((x - h.codeX) * fc + (y - h.codeY) * fs) / h.frostRadiusX;
        const double fv = (-(x - h.codeX) * fs + (y - h.codeY) * fc) / h.frostRadiusY;
        const double cover = std::clamp((1.1 - std::hypot(fu, fv)) / 0.2, 0.0, 1.0);
        const double frost = h.frostGrey + 40.0 * (latticeNoise(h.textureSeed, x / 0.12, y / 0.12) - 0.5);
        v = v * (1 - cover) + frost * cover;
    }
    // Moulding texture of the tube bottom, and the wall's ring of shadow.
    v *= 1.0 + 0.05 * (latticeNoise(h.textureSeed + 1, x / 0.8, y / 0.8) - 0.5);
    const double rim = (h.tubeRadius - fromTube) / h.rimWidth;
    v *= 1.0 - h.rimShadow * std::exp(-rim * rim);
    return grey(v, h.tint);
}

struct Scene {
    std::vector<Box> boxes;
    // The positioning rack: a plate with a recess for each box.
    double plateLeft = 30, plateTop = 6, plateRight = 186, plateBottom = 284;

    // The hole under (bx, by) in box millimetres, or nullptr.
    const Hole *holeAt(const Box &box, double bx, double by) const
    {
        if (bx < box.left || by < box.top || bx >= box.left + box.width || by >= box.top + box.height)
            return nullptr;
        const int k = std::clamp(static_cast<int>((bx - box.left) / box.cellWidth()), 0, box.columns - 1);
        const int r = std::clamp(static_cast<int>((by - box.top) / box.cellHeight()), 0, box.rows - 1);
        const Hole &h = box.holes[static_cast<size_t>(r * box.columns + k)];
        return std::hypot(bx - h.holeX, by - h.holeY) < h.holeRadius ? &h : nullptr;
    }

    Colour colourAt(double x, double y) const
    {
        for (const Box &box : boxes) {
            double bx = 0, by = 0;
            box.toBox(x, y, bx, by);
            if (bx < box.left - box.wall || by < box.top - box.wall || bx >= box.left + box.width + box.wall
                || by >= box.top + box.height + box.wall)
                continue;
            if (const Hole *h = holeAt(box, bx, by))
                return holeColour(*h, bx, by);
            const bool inWall = bx < box.left - 1 || by < box.top - 1 || bx >= box.left + box.width + 1
                                || by >= box.top + box.height + 1;
            return inWall ? box.wallColour : box.deck;
        }
        if (x >= plateLeft && x < plateRight && y >= plateTop && y < plateBottom)
            return kPlate;
        return kLid;
    }
};

struct Planes {
    int width = 0, height = 0;
    std::vector<float> c[3];
    void resize(int w, int h)
    {
        width = w;
        height = h;
        for (auto &plane : c)
            plane.assign(static_cast<size_t>(w) * h, 0.0f);
    }
    size_t at(int x, int y) const { return static_cast<size_t>(y) * width + x; }
};

std::vector<float> gaussianKernel(double sigma)
{
    const int radius = std::max(1, static_cast<int>(std::ceil(3.0 * sigma)));
    std::vector<float> kernel(static_cast<size_t>(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[static_cast<size_t>(i + radius)] = static_cast<float>(std::exp(-(i * i) / (2 * sigma * sigma)));
    for (float &k : kernel)
        k = static_cast<float>(k / sum);
    return kernel;
}

// Blurs the rectangle [x0, x1) x [y0, y1) of every plane in place; pixels
// outside the rectangle are read but not written. `mask`, when given,
// chooses how much of the blurred value replaces each pixel.
template <typename Mask>
void blurRegion(Planes &p, double sigma, int x0, int y0, int x1, int y1, Mask mask)
{
    if (sigma < 0.05)
        return;
    const std::vector<float> kernel = gaussianKernel(sigma);
    const int radius = static_cast<int>(kernel.size() / 2);
    const int ex0 = std::max(0, x0 - radius), ey0 = std::max(0, y0 - radius);
    const int ex1 = std::min(p.width, x1 + radius), ey1 = std::min(p.height, y1 + radius);
    const int w = ex1 - ex0, h = ey1 - ey0;
    std::vector<float> temp(static_cast<size_t>(w) * h);
    for (auto &plane : p.c) {
        // Horizontal pass over the extended rows, vertical pass into the rectangle.
        for (int y = ey0; y < ey1; ++y)
            for (int x = ex0; x < ex1; ++x) {
                float s = 0;
                for (int i = -radius; i <= radius; ++i)
                    s += kernel[static_cast<size_t>(i + radius)] * plane[p.at(std::clamp(x + i, 0, p.width - 1), y)];
                temp[static_cast<size_t>(y - ey0) * w + (x - ex0)] = s;
            }
        for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) {
                float s = 0;
                for (int i = -radius; i <= radius; ++i) {
                    const int yy = std::clamp(y + i, ey0, ey1 - 1);
                    s += kernel[static_cast<size_t>(i + radius)] * temp[static_cast<size_t>(yy - ey0) * w + (x - ex0)];
                }
                const float m = mask(x, y);
                float &out = plane[p.at(x, y)];
                out = out * (1 - m) + s * m;
            }
    }
}

Scene makeScene(uint64_t seed)
{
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
    for (Box *box : {&box1, &box2}) {
        box->shiftX = random.uniform(-0.35, 0.35);
        box->shiftY = random.uniform(-0.35, 0.35);
        box->turn = random.uniform(-0.15, 0.15) * M_PI / 180.0;
    }
    fillBox(box1, random, used, {Kind::kEmpty, Kind::kEmpty, Kind::kEmpty, Kind::kBlankTube, Kind::kFrosted,
                                 Kind::kFrosted, Kind::kDefocused});
    fillBox(box2, random, used, {Kind::kEmpty, Kind::kEmpty, Kind::kEmpty, Kind::kBlankTube, Kind::kFrosted,
                                 Kind::kDefocused});
    scene.boxes = {std::move(box1), std::move(box2)};
    return scene;
}

void render(const Scene &scene, double pixelsPerMm, Planes &p, uint64_t seed)
{
    const int width = static_cast<int>(std::lround(kBedWidthMm * pixelsPerMm));
    const int height = static_cast<int>(std::lround(kBedHeightMm * pixelsPerMm));
    p.resize(width, height);
    // The sensor integrates over each pixel: more samples where codes are.
    auto nearTube = [&scene](double x, double y) {
        for (const Box &box : scene.boxes) {
            double bx = 0, by = 0;
            box.toBox(x, y, bx, by);
            if (scene.holeAt(box, bx, by))
                return true;
        }
        return false;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double cx = (x + 0.5) / pixelsPerMm, cy = (y + 0.5) / pixelsPerMm;
            const int n = nearTube(cx, cy) ? 4 : 2;
            double r = 0, g = 0, b = 0;
            for (int sy = 0; sy < n; ++sy)
                for (int sx = 0; sx < n; ++sx) {
                    const Colour c = scene.colourAt((x + (sx + 0.5) / n) / pixelsPerMm, (y + (sy + 0.5) / n) / pixelsPerMm);
                    r += c.r, g += c.g, b += c.b;
                }
            const size_t i = p.at(x, y);
            p.c[0][i] = static_cast<float>(r / (n * n));
            p.c[1][i] = static_cast<float>(g / (n * n));
            p.c[2][i] = static_cast<float>(b / (n * n));
        }

    // Each tube bottom has its own focus: blur inside its hole.
    for (const Box &box : scene.boxes)
        for (const Hole &h : box.holes) {
            if (h.kind == Kind::kEmpty || h.focusBlurMm <= 0)
                continue;
            // The hole's centre on the bed.
            const double c = std::cos(box.turn), s = std::sin(box.turn);
            const double dx = h.holeX - box.centreX(), dy = h.holeY - box.centreY();
            const double hx = box.centreX() + box.shiftX + c * dx - s * dy;
            const double hy = box.centreY() + box.shiftY + s * dx + c * dy;
            const double radiusPx = h.holeRadius * pixelsPerMm;
            const int x0 = static_cast<int>(std::floor(hx * pixelsPerMm - radiusPx)) - 1;
            const int y0 = static_cast<int>(std::floor(hy * pixelsPerMm - radiusPx)) - 1;
            const int x1 = static_cast<int>(std::ceil(hx * pixelsPerMm + radiusPx)) + 1;
            const int y1 = static_cast<int>(std::ceil(hy * pixelsPerMm + radiusPx)) + 1;
            blurRegion(p, h.focusBlurMm * pixelsPerMm, x0, y0, x1, y1, [&](int x, int y) {
                const double d = std::hypot((x + 0.5) / pixelsPerMm - hx, (y + 0.5) / pixelsPerMm - hy);
                return static_cast<float>(std::clamp((h.holeRadius - d) / 0.3, 0.0, 1.0));
            });
        }

    // The scanner's optics over everything.
    blurRegion(p, 0.045 * pixelsPerMm, 0, 0, width, height, [](int, int) { return 1.0f; });

    // Lamp fall-off towards the bed's long edges, a faint drift along the
    // scan, and sensor noise.
    Random random(seed ^ 0xA5A5A5A5ull);
    for (int y = 0; y < height; ++y) {
        const double along = 1.0 + 0.01 * std::sin(y / pixelsPerMm / 40.0);
        for (int x = 0; x < width; ++x) {
            const double across = (x / pixelsPerMm - kBedWidthMm / 2) / (kBedWidthMm / 2);
            const double light = along * (1.0 - 0.05 * across * across);
            const size_t i = p.at(x, y);
            for (auto &plane : p.c)
                plane[i] = static_cast<float>(plane[i] * light + 2.5 * random.normal());
        }
    }
}

QImage toImage(const Planes &p)
{
    QImage image(p.width, p.height, QImage::Format_RGB32);
    for (int y = 0; y < p.height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < p.width; ++x) {
            const size_t i = p.at(x, y);
            // Nothing comes out pure black: the workstation's cut treats that as white.
            auto level = [](float v) { return std::clamp(static_cast<int>(std::lround(v)), 6, 255); };
            row[x] = qRgb(level(p.c[0][i]), level(p.c[1][i]), level(p.c[2][i]));
        }
    }
    return image;
}

bool writeTruth(const std::string &path, const Scene &scene, const char *imageName, double dpi)
{
    std::ofstream out(path, std::ios::binary);
    out << "# Ground truth of " << imageName << " (" << dpi << " dpi), written by make_sample_scan.\n"
        << "# Positions as the workstation numbers them: 1 at the top right of the box image,\n"
        << "# right to left, rows top to bottom. kind code: a readable code; frosted-code and\n"
        << "# defocused-code carry a message that cannot be read; text is empty without a code.\n"
        << "box,position,kind,modules,polarity,text\n";
    for (const Box &box : scene.boxes) {
        std::vector<const Hole *> byPosition(box.holes.size());
        for (const Hole &h : box.holes)
            byPosition[static_cast<size_t>(h.position - 1)] = &h;
        for (const Hole *h : byPosition) {
            const bool coded = h->matrix.size > 0;
            out << box.number << ',' << h->position << ',' << kindName(h->kind) << ','
                << (coded ? std::to_string(h->matrix.size) : std::string()) << ','
                << (coded ? (h->lightOnDark ? "light-on-dark" : "dark-on-light") : "") << ',' << h->text << '\n';
        }
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv)
{
    std::string imagePath, truthPath;
    double dpi = 254;  // 10 pixels per millimetre
    uint64_t seed = 9602;
    int quality = 92;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dpi" && i + 1 < argc)
            dpi = std::atof(argv[++i]);
        else if (arg == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--quality" && i + 1 < argc)
            quality = std::atoi(argv[++i]);
        else if (imagePath.empty())
            imagePath = arg;
        else if (truthPath.empty())
            truthPath = arg;
    }
    if (imagePath.empty() || truthPath.empty() || !(dpi >= 50 && dpi <= 1200)) {
        std::fprintf(stderr, "usage: make_sample_scan IMAGE TRUTH [--dpi D] [--seed S] [--quality Q]\n");
        return 2;
    }

    const Scene scene = makeScene(seed);
    Planes planes;
    render(scene, dpi / 25.4, planes, seed);
    const QImage image = toImage(planes);
    const QString path = QString::fromStdString(imagePath);
    const bool jpeg = path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)
                      || path.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
    if (!image.save(path, jpeg ? "JPEG" : "PNG", jpeg ? quality : -1)) {
        std::fprintf(stderr, "cannot write %s\n", imagePath.c_str());
        return 1;
    }
    const std::string name = imagePath.substr(imagePath.find_last_of('/') + 1);
    if (!writeTruth(truthPath, scene, name.c_str(), dpi)) {
        std::fprintf(stderr, "cannot write %s\n", truthPath.c_str());
        return 1;
    }
    std::printf("%s: %d x %d pixels; %s\n", imagePath.c_str(), image.width(), image.height(), truthPath.c_str());
    return 0;
}
