// Pictures and files made to cost a decoder the most per pixel or per byte:
// checkerboards, thin lines, noise, headers promising huge pictures,
// progressive JPEGs of hundreds of scans, PNGs full of ancillary chunks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "symbol_renderer.h"

namespace hostile {

enum class Pattern { White, Scan, Checker, Lines, Noise };

// A grey picture of the pattern; `cell` is the square or line width in
// pixels. Scan tiles `scan` (a real flatbed scan) from its middle.
testing_support::GreyPicture makePicture(Pattern pattern, int width, int height, int cell,
                                         const testing_support::GreyPicture *scan = nullptr);

// Two-level pictures as 1-bit files, which stay small however large.
std::vector<uint8_t> onebitPng(Pattern pattern, int width, int height, int cell);
std::vector<uint8_t> onebitBmp(Pattern pattern, int width, int height, int cell);

// A 1 × 1 file whose header then claims width × height pixels.
std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height);
std::vector<uint8_t> bmpClaiming(uint32_t width, uint32_t height);
// A small progressive JPEG whose frame header then claims width × height.
std::vector<uint8_t> progressiveJpegClaiming(uint16_t width, uint16_t height);

// A flat colour picture as a progressive JPEG with every AC coefficient of
// every component in its own scan, refined twice: 568 scans.
std::vector<uint8_t> manyScanJpeg(int width, int height);
// The same picture as a baseline JPEG, what such a file usually is.
std::vector<uint8_t> baselineJpeg(int width, int height);

// A small PNG behind `textChunks` text chunks and one compressed text chunk
// that inflates to `inflatedBytes`.
std::vector<uint8_t> pngWithChunks(int textChunks, uint32_t inflatedBytes);

bool writeBytes(const std::string &path, const std::vector<uint8_t> &bytes);

}  // namespace hostile
