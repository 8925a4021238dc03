// Decode rates of rendered symbols by size, rotation band, polarity and
// degradation, as a Markdown table. Deterministic: same build, same table.
//
//   decode_rate_table [--sizes 10,12,...] [--pixels 4,6,8] [--quick]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "quorvex.h"
#include "symbol_renderer.h"

using namespace testing_support;

namespace {

// One degradation step: blur and noise are applied in rendering, and ink and ground are passed as
// the rendering's two grey levels.
struct Degradation {
    const char *name;
    double blur;   // Gaussian sigma, pixels
    double noise;  // Gaussian sigma, grey levels
    uint8_t ink;
    uint8_t ground;
};

// Each name begins with a digit, so the std::map behind the degradation table prints the steps in
// this order.
const Degradation kDegradations[] = {
    {"1 clean", 0.0, 0.0, 30, 225},
    {"2 blur 1px, noise 12", 1.0, 12.0, 30, 225},
    {"3 blur 1.5px, noise 25", 1.5, 25.0, 30, 225},
    {"4 low contrast 90/150, noise 8", 0.5, 8.0, 90, 150},
    {"5 blur 2px, low contrast 80/170, noise 15", 2.0, 15.0, 80, 170},
};

// read counts exact matches and wrong counts results with different text; the remaining renders
// found nothing.
struct Tally {
    int total = 0;
    int read = 0;
    int wrong = 0;
};

std::vector<int> parseList(const char *text)
{
    std::vector<int> values;
    std::stringstream stream(text);
    std::string item;
    // No checking is done: a non-number item reads as 0.
    while (std::getline(stream, item, ','))
        values.push_back(std::atoi(item.c_str()));
    return values;
}

std::string percent(const Tally &t)
{
    char cell[48];
    // An empty tally prints 0.0% rather than dividing by zero, and any misread appends WRONG; 47
    // of 48 read prints 97.9% (47/48).
    std::snprintf(cell, sizeof cell, "%.1f%% (%d/%d)%s", t.total ? 100.0 * t.read / t.total : 0.0, t.read,
                  t.total, t.wrong ? " WRONG" : "");
    return cell;
}

// A digit text of roughly four fifths of the symbol's capacity.
std::string textFor(int size, int seed)
{
    // Digit capacity for each square size. The text takes four fifths of it, so size 10 gets 6*4/5
    // = 4 digits and size 24 gets 57; a size not listed gets 10 digits.
    static const std::map<int, int> kDigits = {{10, 6},  {12, 10}, {14, 16}, {16, 24}, {18, 36},
                                               {20, 44}, {22, 60}, {24, 72}, {26, 88}, {32, 124},
                                               {36, 172}, {40, 228}, {44, 288}, {48, 348}, {52, 408}};
    const auto found = kDigits.find(size);
    const int digits = found != kDigits.end() ? found->second * 4 / 5 : 10;
    std::string text;
    // The seed is spread by a multiplicative hash and offset by size, so each size gets its own
    // text while the text stays the same from run to run.
    unsigned state = static_cast<unsigned>(seed) * 2654435761u + static_cast<unsigned>(size);
    for (int i = 0; i < digits; ++i) {
        // Unsigned arithmetic wraps modulo 2^32; each digit comes from the bits above 16, reduced
        // to 0–9.
        state = state * 1103515245u + 12345u;
        text += static_cast<char>('0' + (state >> 16) % 10);
    }
    return text;
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<int> sizes = {10, 12, 14, 16, 18, 20, 22, 24, 26};
    std::vector<int> pixels = {4, 6, 8};
    // 15° steps give 24 angles per turn; --quick's 45° steps give 8.
    int angleStep = 15;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc)
            sizes = parseList(argv[++i]);
        else if (std::strcmp(argv[i], "--pixels") == 0 && i + 1 < argc)
            pixels = parseList(argv[++i]);
        else if (std::strcmp(argv[i], "--quick") == 0)
            angleStep = 45;
        else {
            std::fprintf(stderr, "usage: %s [--sizes 10,12,...] [--pixels 4,6,8] [--quick]\n", argv[0]);
            return 2;
        }
    }

    // rows: size; columns: rotation band / polarity / degradation
    std::map<int, Tally> bySize;
    std::map<std::string, Tally> byBand, byPolarity, byDegradation;
    std::map<int, Tally> byPixels;
    Tally all;
    std::vector<char> buffer(4096);
    // With the defaults, each size renders 3 module sizes × 24 angles × 2 polarities × 5
    // degradations = 720 symbols.
    for (int size : sizes) {
        const std::string text = textFor(size, size);
        const ModuleMatrix matrix = encodeDataMatrix(text, size);
        // The encoder may pick a different size for the text, which would put its results in the
        // wrong row, so the run stops with exit code 1.
        if (matrix.size != size) {
            std::fprintf(stderr, "zint cannot make a %dx%d symbol\n", size, size);
            return 1;
        }
        for (int px : pixels)
            for (int angle = 0; angle < 360; angle += angleStep)
                for (bool reversed : {false, true})
                    for (const Degradation &d : kDegradations) {
                        RenderOptions options;
                        options.moduleSize = px;
                        options.angleDegrees = angle;
                        options.lightOnDark = reversed;
                        options.blurSigma = d.blur;
                        options.noiseSigma = d.noise;
                        options.ink = d.ink;
                        options.ground = d.ground;
                        // The seed mixes size, angle and module size, so the noise repeats exactly
                        // between runs: size 12, angle 30 and 6 px give 12036.
                        options.seed = static_cast<uint32_t>(size * 1000 + angle + px);
                        const std::vector<uint8_t> bmp = bmp24Of(renderSymbol(matrix, options));
                        const int n = QuorvexImage2(bmp.data(), static_cast<int>(bmp.size()),
                                                    static_cast<int>(buffer.size()), buffer.data());
                        // A read means the n returned bytes equal the text exactly; a positive
                        // return with other text counts as wrong, and 0 or less counts as neither.
                        const bool read = n > 0 && std::string(buffer.data(), static_cast<size_t>(n)) == text;
                        const bool wrong = n > 0 && !read;
                        const int folded = angle % 90;
                        // Angles fold into 0–89: 0, 90, 180 and 270 are axis-aligned, 15 and 75
                        // are near axis, and 30, 45 and 60 fall in the diagonal band. With
                        // --quick, 45 is the only non-axis angle.
                        const std::string band = folded == 0 ? "axis-aligned" : folded < 30 || folded > 60 ? "near axis (15°, 75°)" : "diagonal (30°–60°)";
                        // Each render counts once in every breakdown and once in the total.
                        for (Tally *t : {&bySize[size], &byBand[band], &byPolarity[reversed ? "light on dark" : "dark on light"],
                                         &byDegradation[d.name], &byPixels[px], &all}) {
                            ++t->total;
                            t->read += read;
                            t->wrong += wrong;
                        }
                    }
    }
    std::printf("| Symbol size | Read |\n|---|---|\n");
    for (const auto &[size, t] : bySize)
        std::printf("| %dx%d | %s |\n", size, size, percent(t).c_str());
    std::printf("\n| Rotation band | Read |\n|---|---|\n");
    for (const auto &[band, t] : byBand)
        std::printf("| %s | %s |\n", band.c_str(), percent(t).c_str());
    std::printf("\n| Polarity | Read |\n|---|---|\n");
    for (const auto &[name, t] : byPolarity)
        std::printf("| %s | %s |\n", name.c_str(), percent(t).c_str());
    std::printf("\n| Degradation | Read |\n|---|---|\n");
    for (const auto &[name, t] : byDegradation)
        std::printf("| %s | %s |\n", name.c_str(), percent(t).c_str());
    std::printf("\n| Pixels per module | Read |\n|---|---|\n");
    for (const auto &[px, t] : byPixels)
        std::printf("| %d | %s |\n", px, percent(t).c_str());
    std::printf("\nAll: %s; misread: %d\n", percent(all).c_str(), all.wrong);
    // Only misreads fail the run; symbols that yield nothing lower the rates but still exit with
    // 0.
    return all.wrong > 0 ? 1 : 0;
}
