// The hard-case vial family: tube bottoms that the standard family draws
// rarely or never. Each position's class comes from its index, so any run of
// four positions holds every class; the rest of the scene is drawn at random.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "vial_scene.h"
#include "vial_scene_parts.h"

namespace vial_corpus {

namespace parts {

std::array<double, 2> symbolPoint(const TubeScene &s, double fu, double fv)
{
    const double side = s.matrix.size * s.pitchMm;
    const double a = s.angleDegrees * M_PI / 180.0, c = std::cos(a), sn = std::sin(a);
    const double u = (fu - 0.5) * side, v = (fv - 0.5) * side;
    return {s.codeXMm + c * u - sn * v, s.codeYMm + sn * u + c * v};
}

double hiddenShare(const TubeScene &s)
{
    constexpr int kGrid = 48;
    int hidden = 0;
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            const auto [x, y] = symbolPoint(s, (i + 0.5) / kGrid, (j + 0.5) / kGrid);
            double cover = frostCover(s, x, y);
            for (const TubeScene::Droplet &d : s.droplets)
                cover = std::max(cover, dropletCover(d, x, y));
            hidden += cover > 0.5;
        }
    return static_cast<double>(hidden) / (kGrid * kGrid);
}

namespace {

// Codewords of the square symbols up to 26 × 26 (one data region each):
// modules per side, data codewords, error correction codewords.
struct SquareSize {
    int modules, data, ecc;
};
constexpr SquareSize kSquareSizes[] = {{10, 3, 5},   {12, 5, 7},   {14, 8, 10},  {16, 12, 12}, {18, 18, 14},
                                       {20, 22, 18}, {22, 30, 20}, {24, 36, 24}, {26, 44, 28}};

// The codeword placement over an n × n mapping region: each cell holds
// 8 × codeword + bit (codeword from 0, bit 0 the most significant), -1 for
// the filler modules of the last corner.
class Placement {
public:
    explicit Placement(int n) : n_(n), cells_(static_cast<size_t>(n) * n, kUnset)
    {
        int codeword = 0, row = 4, col = 0;
        do {
            if (row == n_ && col == 0)
                corner(codeword++, {{n_ - 1, 0}, {n_ - 1, 1}, {n_ - 1, 2}, {0, n_ - 2}, {0, n_ - 1}, {1, n_ - 1},
                                    {2, n_ - 1}, {3, n_ - 1}});
            if (row == n_ - 2 && col == 0 && n_ % 4 != 0)
                corner(codeword++, {{n_ - 3, 0}, {n_ - 2, 0}, {n_ - 1, 0}, {0, n_ - 4}, {0, n_ - 3}, {0, n_ - 2},
                                    {0, n_ - 1}, {1, n_ - 1}});
            if (row == n_ - 2 && col == 0 && n_ % 8 == 4)
                corner(codeword++, {{n_ - 3, 0}, {n_ - 2, 0}, {n_ - 1, 0}, {0, n_ - 2}, {0, n_ - 1}, {1, n_ - 1},
                                    {2, n_ - 1}, {3, n_ - 1}});
            if (row == n_ + 4 && col == 2 && n_ % 8 == 0)
                corner(codeword++, {{n_ - 1, 0}, {n_ - 1, n_ - 1}, {0, n_ - 3}, {0, n_ - 2}, {0, n_ - 1}, {1, n_ - 3},
                                    {1, n_ - 2}, {1, n_ - 1}});
            // Diagonal sweeps, up-right then down-left.
            do {
                if (row < n_ && col >= 0 && at(row, col) == kUnset)
                    utah(row, col, codeword++);
                row -= 2;
                col += 2;
            } while (row >= 0 && col < n_);
            row += 1;
            col += 3;
            do {
                if (row >= 0 && col < n_ && at(row, col) == kUnset)
                    utah(row, col, codeword++);
                row += 2;
                col -= 2;
            } while (row < n_ && col >= 0);
            row += 3;
            col += 1;
        } while (row < n_ || col < n_);
        for (int &cell : cells_)
            if (cell == kUnset)
                cell = kFiller;
    }
    int at(int row, int col) const { return cells_[static_cast<size_t>(row) * n_ + col]; }

    static constexpr int kUnset = -2, kFiller = -1;

private:
    void put(int row, int col, int codeword, int bit)
    {
        if (row < 0) {
            row += n_;
            col += 4 - ((n_ + 4) % 8);
        }
        if (col < 0) {
            col += n_;
            row += 4 - ((n_ + 4) % 8);
        }
        cells_[static_cast<size_t>(row) * n_ + col] = 8 * codeword + bit;
    }
    // The usual codeword shape, its last bit at (row, col).
    void utah(int row, int col, int codeword)
    {
        const int offsets[8][2] = {{-2, -2}, {-2, -1}, {-1, -2}, {-1, -1}, {-1, 0}, {0, -2}, {0, -1}, {0, 0}};
        for (int bit = 0; bit < 8; ++bit)
            put(row + offsets[bit][0], col + offsets[bit][1], codeword, bit);
    }
    void corner(int codeword, std::initializer_list<std::array<int, 2>> cells)
    {
        int bit = 0;
        for (const auto &[row, col] : cells)
            put(row, col, codeword, bit++);
    }

    int n_;
    std::vector<int> cells_;
};

// Whether a module of the symbol reads as the other colour under the cover:
// its mean grey over 3 × 3 points crosses well past the middle.
bool moduleFlipped(const TubeScene &s, int row, int col)
{
    const bool dark = s.matrix.at(row, col);
    const double n = s.matrix.size;
    double sum = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const auto [x, y] = symbolPoint(s, (col + (i + 0.5) / 3) / n, (row + (j + 0.5) / 3) / n);
            double v = dark ? s.inkGrey : s.groundGrey;
            const double frost = frostCover(s, x, y);
            v = v * (1 - frost) + s.frostGrey * frost;
            for (const TubeScene::Droplet &d : s.droplets) {
                const double cover = dropletCover(d, x, y);
                v = v * (1 - cover) + d.grey * cover;
            }
            sum += v;
        }
    const double t = (sum / 9 - s.inkGrey) / (s.groundGrey - s.inkGrey);  // 0 ink, 1 ground
    return dark ? t > 0.35 : t < 0.65;
}

}  // namespace

std::vector<int> codewordsOf(int modules)
{
    std::vector<int> out;
    const Placement placement(modules - 2);
    for (int row = 1; row < modules - 1; ++row)
        for (int col = 1; col < modules - 1; ++col)
            out.push_back(placement.at(row - 1, col - 1));
    return out;
}

bool coverIsRepairable(const TubeScene &s)
{
    const int n = s.matrix.size;
    const SquareSize *size = nullptr;
    for (const SquareSize &candidate : kSquareSizes)
        if (candidate.modules == n)
            size = &candidate;
    if (!size)
        return false;
    const std::vector<int> cells = codewordsOf(n);
    std::vector<bool> damaged(static_cast<size_t>(size->data + size->ecc));
    int border = 0;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            if (!moduleFlipped(s, row, col))
                continue;
            if (row == 0 || col == 0 || row == n - 1 || col == n - 1) {
                ++border;
                continue;
            }
            const int cell = cells[static_cast<size_t>(row - 1) * (n - 2) + col - 1];
            if (cell >= 0)
                damaged[static_cast<size_t>(cell / 8)] = true;
        }
    // One codeword of the errors that error correction repairs is kept in
    // reserve for blur and noise; the finder and timing keep most modules.
    const auto errors = std::count(damaged.begin(), damaged.end(), true);
    return errors <= size->ecc / 2 - 1 && border <= n / 4;
}

}  // namespace parts

namespace {

using namespace parts;

constexpr std::array<const char *, 4> kHardClasses = {"dots", "grey-on-silver", "dark-in-rim", "frost-partial"};

// Hard scenes of a seed must not repeat the standard scenes of that seed.
constexpr uint64_t kHardSalt = 0x9A7D3C1E5B2F4861ull;

// Symbol corners in the scene, for a symbol of `side` mm about (cx, cy).
std::array<std::array<double, 2>, 4> corners(double cx, double cy, double side, double angleDegrees)
{
    const double a = angleDegrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a), h = side / 2;
    std::array<std::array<double, 2>, 4> out;
    int i = 0;
    for (const double u : {-h, h})
        for (const double v : {-h, h})
            out[i++] = {cx + c * u - s * v, cy + s * u + c * v};
    return out;
}

// One try at hiding about `share` of the symbol: a cluster of drops or a
// frost patch, somewhere on the symbol.
void tryCover(TubeScene &s, Random &random, bool drops, double share)
{
    const double side = s.matrix.size * s.pitchMm;
    s.droplets.clear();
    s.frostRadiusXMm = s.frostRadiusYMm = 0;
    const double cu = random.uniform(0.1, 0.9), cv = random.uniform(0.1, 0.9);
    if (drops) {
        // Drops of 0.12-0.45 mm about a spot, bright where they scatter the
        // light, dark where they bend it away; a drop that would overshoot
        // the share is left out.
        const double spread = random.uniform(0.15, 0.35);
        for (int n = 0; n < 200 && hiddenShare(s) < share; ++n) {
            const auto [x, y] = symbolPoint(s, cu + spread * random.normal(), cv + spread * random.normal());
            const double grey = random.chance(0.5) ? random.uniform(195, 245) : random.uniform(15, 60);
            s.droplets.push_back({x, y, random.uniform(0.12, 0.45), grey});
            if (hiddenShare(s) > share + 0.02)
                s.droplets.pop_back();
        }
        return;
    }
    // A frost patch about the spot, grown or shrunk to the share.
    const auto [px, py] = symbolPoint(s, cu, cv);
    s.frostOffsetXMm = px - s.codeXMm;
    s.frostOffsetYMm = py - s.codeYMm;
    const double aspect = random.uniform(0.55, 1.0);
    s.frostAngle = random.uniform(0, M_PI);
    s.frostGrey = random.uniform(185, 230);
    double radius = side * std::sqrt(share / M_PI);
    for (int step = 0; step < 8; ++step) {
        s.frostRadiusXMm = radius;
        s.frostRadiusYMm = radius * aspect;
        const double got = hiddenShare(s);
        if (std::fabs(got - share) < 0.005)
            break;
        radius *= std::sqrt(share / std::max(got, 0.002));
    }
}

// Frost or condensation over 5-20 % of the symbol, but never more damage
// than error correction repairs: a try that turns too many codewords (or
// too much of the finder and timing border) is shrunk and moved.
void coverPart(TubeScene &s, Random &random)
{
    const bool drops = random.chance(0.55);
    double share = random.uniform(0.05, 0.20);
    for (int attempt = 0; attempt < 40; ++attempt) {
        tryCover(s, random, drops, share);
        if (coverIsRepairable(s))
            return;
        share = std::max(0.03, share * 0.92);
    }
    // Nothing small enough fitted: leave the code clear rather than unreadable.
    s.droplets.clear();
    s.frostRadiusXMm = s.frostRadiusYMm = 0;
}

}  // namespace

TubeScene drawHardScene(uint64_t seed, int index)
{
    Random random(mix(seed ^ kHardSalt, static_cast<uint64_t>(index)));
    TubeScene s;
    s.hardClass = kHardClasses[static_cast<size_t>(index) % kHardClasses.size()];
    const double pick = random.uniform();
    s.kind = pick < 0.045   ? PositionKind::kEmpty
             : pick < 0.065 ? PositionKind::kBlankTube
             : pick < 0.085 ? PositionKind::kObliterated
             : pick < 0.105 ? PositionKind::kDefocused
                            : PositionKind::kCode;

    parts::placeTube(random, s);
    s.rimShadow = random.uniform(0.25, 0.6);
    s.rimWidthMm = random.uniform(0.4, 0.9);
    s.roundDots = random.chance(0.5);
    s.markScale = s.roundDots ? random.uniform(0.82, 1.08) : random.uniform(0.95, 1.08);

    if (s.hardClass == "dots") {
        // Dots that do not touch: the symbol is a grid of separate blobs.
        s.lightOnDark = random.chance(0.5);
        const double contrast = random.chance(0.25) ? random.uniform(40, 60) : random.uniform(80, 150);
        s.groundGrey = s.lightOnDark ? random.uniform(35, 80) : random.uniform(160, 225);
        s.inkGrey = clampGrey(s.lightOnDark ? s.groundGrey + contrast : s.groundGrey - contrast);
        s.roundDots = true;
        s.markScale = random.uniform(0.55, 0.90);
    } else if (s.hardClass == "grey-on-silver") {
        s.lightOnDark = false;
        s.groundGrey = random.uniform(140, 190);
        s.inkGrey = s.groundGrey - random.uniform(20, 45);
        s.brushGrey = random.uniform(3, 8);
        s.brushAngle = random.uniform(0, M_PI);
    } else if (s.hardClass == "dark-in-rim") {
        s.lightOnDark = false;
        s.groundGrey = random.uniform(205, 240);
        s.inkGrey = clampGrey(s.groundGrey - random.uniform(90, 170));
        s.rimShadow = random.uniform(0.65, 0.85);
        s.rimWidthMm = random.uniform(1.0, 1.6);
    } else {  // frost-partial
        s.lightOnDark = random.chance(0.5);
        const double contrast = random.uniform(70, 150);
        s.groundGrey = s.lightOnDark ? random.uniform(35, 80) : random.uniform(160, 225);
        s.inkGrey = clampGrey(s.lightOnDark ? s.groundGrey + contrast : s.groundGrey - contrast);
    }

    // 0.25-0.40 mm modules (1.5-2.4 px at 150 dpi); a symbol too large for
    // the tube at 0.25 mm gives way to a smaller one.
    int modules = drawSymbolSize(random);
    while (modules > 10 && modules * 0.25 > 1.25 * s.tubeRadiusMm)
        modules -= 2;
    const std::string text = drawText(random, modules);
    s.pitchMm = std::clamp(1.25 * s.tubeRadiusMm / modules, 0.25, random.uniform(0.25, 0.40));
    s.angleDegrees = random.uniform(0, 360);
    const double codeAngle = random.uniform(0, 2 * M_PI);
    const double side = modules * s.pitchMm;
    if (s.hardClass == "dark-in-rim") {
        // Off centre until the farthest corner is 0.1-0.45 mm inside the wall.
        const double reach = s.tubeRadiusMm - random.uniform(0.1, 0.45);
        auto farthest = [&](double d) {
            double far = 0;
            for (const auto &[x, y] : corners(d * std::cos(codeAngle), d * std::sin(codeAngle), side, s.angleDegrees))
                far = std::max(far, std::hypot(x, y));
            return far;
        };
        double lo = 0, hi = s.tubeRadiusMm;
        if (farthest(0) >= reach)
            hi = 0;
        for (int i = 0; i < 40; ++i)
            (farthest((lo + hi) / 2) < reach ? lo : hi) = (lo + hi) / 2;
        s.codeXMm = s.tubeXMm + lo * std::cos(codeAngle);
        s.codeYMm = s.tubeYMm + lo * std::sin(codeAngle);
    } else {
        const double codeOffset = random.uniform(0, 0.4);
        s.codeXMm = s.tubeXMm + codeOffset * std::cos(codeAngle);
        s.codeYMm = s.tubeYMm + codeOffset * std::sin(codeAngle);
    }

    parts::finishScene(random, s, text, modules);
    if (s.kind == PositionKind::kCode && s.hardClass == "frost-partial" && s.matrix.size > 0)
        coverPart(s, random);
    return s;
}

}  // namespace vial_corpus
