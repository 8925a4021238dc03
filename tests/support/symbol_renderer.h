// Test symbols: Data Matrix module matrices from zint (an encoder independent
// of ours) and pictures of them at a chosen module size, rotation, polarity,
// blur and noise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct ModuleMatrix {
    int size = 0;                // modules per side; 0 when encoding failed
    std::vector<uint8_t> dark;   // size × size, row 0 at the top, 1 = dark module
    bool at(int row, int column) const { return dark[static_cast<size_t>(row) * size + column] != 0; }
};

// Square ECC200 symbol of the given size (modules per side), or the smallest
// square that holds the text when size is 0.
ModuleMatrix encodeDataMatrix(const std::string &text, int size = 0);

struct RenderOptions {
    double moduleSize = 6.0;   // pixels per module
    double angleDegrees = 0.0; // counter-clockwise as seen on screen
    bool lightOnDark = false;  // light modules on a dark ground
    double quietModules = 3.0; // margin around the symbol, in modules
    uint8_t ink = 30;
    uint8_t ground = 225;
    double blurSigma = 0.0;    // Gaussian blur, pixels
    double noiseSigma = 0.0;   // Gaussian grey noise
    uint32_t seed = 1;
};

// Grey picture, rows top-down.
struct GreyPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

GreyPicture renderSymbol(const ModuleMatrix &matrix, const RenderOptions &options);

// File images of a grey picture (R = G = B).
std::vector<uint8_t> bmp24Of(const GreyPicture &picture);
bool writeBmp24File(const std::string &path, const GreyPicture &picture);
bool writePngFile(const std::string &path, const GreyPicture &picture);
// A colour JPEG unless `greyscale` (which the file route does not read).
bool writeJpegFile(const std::string &path, const GreyPicture &picture, int quality = 92,
                   bool greyscale = false);

}  // namespace testing_support
