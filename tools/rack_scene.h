// The bundled sample scan's scene: two storage boxes on their positioning
// rack laid out as the "Rack100-96" template (a 10 x 10 box above an 8 x 12
// box), seen from below through the flatbed's glass. Tube bottoms stand in
// the rack holes, each with a square Data Matrix code from zint; a few holes
// are empty and a few tubes cannot be read. Millimetres on the bed throughout.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "symbol_renderer.h"

namespace sample_scan {

// The scanner bed, all of which the scan covers.
constexpr double kBedWidthMm = 216;
constexpr double kBedHeightMm = 297;

struct Colour {
    double r = 0, g = 0, b = 0;
};

enum class Kind { kCode, kEmpty, kBlankTube, kFrosted, kDefocused };

// The word for a kind in the ground truth file.
const char *kindName(Kind kind);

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
    testing_support::ModuleMatrix matrix;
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

struct Scene {
    std::vector<Box> boxes;
    // The positioning rack: a plate with a recess for each box.
    double plateLeft = 30, plateTop = 6, plateRight = 186, plateBottom = 284;

    // The hole under (bx, by) in box millimetres, or nullptr.
    const Hole *holeAt(const Box &box, double bx, double by) const;
    // What the scanner sees at (x, y), bed millimetres, before its optics.
    Colour colourAt(double x, double y) const;
};

// Same seed, same scene: every draw comes from one generator in a fixed order.
Scene makeScene(uint64_t seed);

}  // namespace sample_scan
