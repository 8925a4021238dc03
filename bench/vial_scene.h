// Vial positions as the workstation cuts them out of a flatbed scan: a square
// cell of the box with a tube bottom (or an empty hole) seen from below, the
// tube carrying a laser-marked or printed Data Matrix code.
//
// A scene is drawn once per position, in millimetres, and can then be
// rendered at any scan resolution, so the 10 px/mm, 150 dpi and 300 dpi
// corpora show the same tubes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "symbol_renderer.h"

namespace vial_corpus {

enum class PositionKind {
    kCode,         // a tube with a readable code
    kEmpty,        // no tube: the scanner lid seen through the rack hole
    kBlankTube,    // a tube without a code
    kObliterated,  // a code mostly covered by frost
    kDefocused,    // a code far out of focus (tube standing proud of the glass)
};

const char *kindName(PositionKind kind);

struct TubeScene {
    PositionKind kind = PositionKind::kCode;
    std::string text;  // encoded message; empty when the position has no code
    testing_support::ModuleMatrix matrix;

    double cellMm = 12.5;
    // Rack: plastic around the hole, lid grey seen through an empty hole.
    double rackGrey = 60;
    double holeRadiusMm = 5.9;
    double lidGrey = 220;
    // Tube bottom, centre relative to the cell's top-left corner.
    bool tube = true;
    double tubeXMm = 6.25, tubeYMm = 6.25, tubeRadiusMm = 5.0;
    double groundGrey = 200;  // tube bottom around the code
    double inkGrey = 60;      // marked modules
    double rimShadow = 0.5;   // darkening at the tube wall, 0..1
    double rimWidthMm = 0.6;
    // Code placement.
    double codeXMm = 6.25, codeYMm = 6.25;  // symbol centre
    double angleDegrees = 0;
    double pitchMm = 0.35;
    bool lightOnDark = false;
    bool roundDots = false;    // laser dots instead of square modules
    double markScale = 1.0;    // dot diameter or square side, in pitches
    // Frost over an obliterated code: an ellipse about the symbol centre, or
    // beside it when offset (a patch over part of the code).
    double frostRadiusXMm = 0, frostRadiusYMm = 0, frostAngle = 0, frostGrey = 210;
    double frostOffsetXMm = 0, frostOffsetYMm = 0;
    // Condensation: round drops, each bright or dark, over the bottom.
    struct Droplet {
        double xMm, yMm, radiusMm;
        double grey;
    };
    std::vector<Droplet> droplets;
    // A brushed metal bottom: streaks along brushAngle, ± brushGrey levels.
    double brushGrey = 0, brushAngle = 0;
    // Lighting: a linear fall-off across the cell and a vignette.
    double lightTilt = 0, lightAngle = 0, vignette = 0;
    // Optics and sensor.
    double blurMm = 0.05;     // Gaussian sigma
    double noiseSigma = 4;    // grey levels
    uint64_t noiseSeed = 1;
    // The hard-case family's class name; empty for the standard family.
    std::string hardClass;

    double contrast() const { return lightOnDark ? inkGrey - groundGrey : groundGrey - inkGrey; }
};

// The scene of position `index` (0-based) of the corpus with this seed.
TubeScene drawScene(uint64_t seed, int index);

// The hard-case family: positions cycle through the classes below, with
// about one in ten a position that must give no result (as in drawScene).
//   dots            separate round dots, 55-90 % of the module pitch
//   grey-on-silver  faint grey marks on a brushed metallic bottom
//   dark-in-rim     dark code on a white bottom, close to a wide dark rim
//   frost-partial   drops or a frost patch over part of the symbol (aimed
//                   at 5-20 %, shrunk until error correction can repair it)
TubeScene drawHardScene(uint64_t seed, int index);

// The manifest's class of a scene: the hard class, or the marking and
// polarity of a standard code ("dots-light-on-dark"); "negative" for every
// position that must give no result.
std::string sceneClass(const TubeScene &scene);

// The scene scanned at `pixelsPerMm`: cellMm × pixelsPerMm pixels square,
// rows top-down.
testing_support::GreyPicture renderScene(const TubeScene &scene, double pixelsPerMm);

}  // namespace vial_corpus
