// Drawing pieces that the standard and the hard-case vial families share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scene_drawing.h"
#include "vial_scene.h"

namespace vial_corpus::parts {

using Random = testing_support::SceneRandom;

// A seed derived from two numbers, e.g. the corpus seed and a position.
uint64_t mix(uint64_t a, uint64_t b);

// Modules per side, weighted as tube codes come: mostly 12 × 12 to 16 × 16.
int drawSymbolSize(Random &random);
// A sample id that fits a symbol of that size.
std::string drawText(Random &random, int modules);

// The rack, its hole and (unless the position is empty) a tube standing in
// it with some play: the draws every family makes right after the kind.
void placeTube(Random &random, TubeScene &s);

// The draws every family makes last: light, optics and sensor, the symbol
// (for a position with a code) and what hides or blurs an unreadable one.
void finishScene(Random &random, TubeScene &s, const std::string &text, int modules);

double clampGrey(double v);
// Smooth lattice noise in 0..1.
double latticeNoise(uint64_t seed, double x, double y);

// How much of the point the frost ellipse hides, 0..1.
double frostCover(const TubeScene &s, double x, double y);
// How much of the point a drop hides, 0..1.
double dropletCover(const TubeScene::Droplet &d, double x, double y);

// A point of the symbol square in the scene, given as 0..1 across each side
// of the symbol.
std::array<double, 2> symbolPoint(const TubeScene &s, double fu, double fv);
// The share of the symbol square that frost or drops hide (more than half
// covered), sampled on a grid.
double hiddenShare(const TubeScene &s);

// The codeword of each module of the data region of an n × n symbol
// (n ≤ 26: one region), row by row: 8 × codeword + bit, codewords from 0 in
// placement order and bit 0 the most significant; -1 for filler modules.
std::vector<int> codewordsOf(int modules);
// Whether the frost and drops over the code leave it to error correction:
// few enough codewords turned, with a codeword to spare, and most of the
// finder and timing border intact.
bool coverIsRepairable(const TubeScene &s);

}  // namespace vial_corpus::parts
