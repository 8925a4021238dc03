// Whole symbols, rendered from an independent encoder, read end to end
// through the exports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quorvex.h"
#include "symbol_renderer.h"
#include "test_files.h"

using namespace testing_support;

namespace {

const int kSmallSizes[] = {10, 12, 14, 16, 18, 20, 22, 24, 26};

// A text that fills most of a symbol of the given size in ASCII digits.
std::string textFor(int size, int variant)
{
    static const int kDigitCapacity[] = {6, 10, 16, 24, 36, 44, 60, 72, 88};
    int index = 0;
    while (kSmallSizes[index] != size)
        ++index;
    std::string text;
    for (int i = 0; i < kDigitCapacity[index] - 2; ++i)
        text += static_cast<char>('0' + (i * 7 + variant * 3 + size) % 10);
    return text;
}

struct Outcome {
    int returned;
    std::string text;
};

Outcome decodeMemory(const GreyPicture &picture)
{
    const std::vector<uint8_t> bmp = bmp24Of(picture);
    std::vector<char> buffer(4096, '#');
    const int returned = QuorvexImage2(bmp.data(), static_cast<int>(bmp.size()),
                                       static_cast<int>(buffer.size()), buffer.data());
    return {returned, returned > 0 ? std::string(buffer.data(), static_cast<size_t>(returned)) : std::string()};
}

}  // namespace

// Every small size at every 15° and both polarities, at 4 to 8 pixels per module.
TEST(SymbolReading, CleanSmallSymbolsAtEveryRotation)
{
    int total = 0, read = 0;
    std::string failures;
    for (int size : kSmallSizes) {
        const std::string text = textFor(size, 0);
        const ModuleMatrix matrix = encodeDataMatrix(text, size);
        ASSERT_EQ(matrix.size, size);
        for (int pixels = 4; pixels <= 8; ++pixels)
            for (int angle = 0; angle < 360; angle += 15)
                for (bool reversed : {false, true}) {
                    RenderOptions options;
                    options.moduleSize = pixels;
                    options.angleDegrees = angle;
                    options.lightOnDark = reversed;
                    const Outcome outcome = decodeMemory(renderSymbol(matrix, options));
                    ++total;
                    if (outcome.returned > 0) {
                        ASSERT_EQ(outcome.text, text) << size << "x" << size << " " << pixels << "px " << angle
                                                      << "° reversed " << reversed;
                        ++read;
                    } else {
                        failures += " " + std::to_string(size) + "/" + std::to_string(pixels) + "px/" +
                                    std::to_string(angle) + (reversed ? "r" : "");
                    }
                }
    }
    EXPECT_EQ(read, total) << "not read:" << failures;
}
