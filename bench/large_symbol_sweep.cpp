// Read rates and decode times of the large square sizes (32 × 32 to 144 × 144),
// clean renderings at every 30°, both polarities and 3 to 6 pixels per module,
// as a Markdown table. Times are wall-clock per QuorvexImage2 call.
//
//   large_symbol_sweep [--sizes 32,36,...] [--pixels 3,4,5,6] [--angle-step 30] [--failures]
#include <algorithm>
#include <chrono>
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

// Square Data Matrix sizes swept by default. kDataCodewords is parallel and gives each size's data
// capacity at the same index.
const int kLargeSizes[] = {32, 36, 40, 44, 48, 52, 64, 72, 80, 88, 96, 104, 120, 132, 144};
const int kDataCodewords[] = {62, 86, 114, 144, 174, 204, 280, 368, 456, 576, 696, 816, 1050, 1304, 1558};

// Splits comma-separated text and parses each item with atof before casting to T. For int, "3.7"
// becomes 3, and an unparsable item becomes 0.
template <typename T>
std::vector<T> parseList(const char *text)
{
    std::vector<T> values;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
        values.push_back(static_cast<T>(std::atof(item.c_str())));
    return values;
}

// %g drops trailing zeros, so 4 prints as "4" and 4.5 as "4.5". The names serve as table headers
// and in failure tags.
std::string pixelsName(double px)
{
    char name[32];
    std::snprintf(name, sizeof name, "%g", px);
    return name;
}

// Digits and letters filling about four fifths of the symbol.
std::string textFor(int size)
{
    // A size missing from kLargeSizes keeps 0 capacity and gets empty text.
    int data = 0;
    for (size_t i = 0; i < sizeof kLargeSizes / sizeof kLargeSizes[0]; ++i)
        if (kLargeSizes[i] == size)
            data = kDataCodewords[i];
    static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.";
    std::string text;
    // Seeded by size, so each size gets its own fixed text on every run.
    unsigned state = static_cast<unsigned>(size) * 2654435761u;
    // Four fifths of capacity, rounded down: size 32 has 62 codewords and gets 49 characters from
    // the 38-letter alphabet.
    for (int i = 0; i < data * 4 / 5; ++i) {
        state = state * 1103515245u + 12345u;
        text += kAlphabet[(state >> 16) % (sizeof kAlphabet - 1)];
    }
    return text;
}

// Counts attempts, exact reads, and decodes that returned text other than the expected.
struct Tally {
    int total = 0;
    int read = 0;
    int wrong = 0;
};

// Formats a cell such as "23/24", with " WRONG" appended when any decode returned wrong text.
std::string rate(const Tally &t)
{
    char cell[48];
    std::snprintf(cell, sizeof cell, "%d/%d%s", t.read, t.total, t.wrong ? " WRONG" : "");
    return cell;
}

// Takes a copy, so sorting leaves the caller's vector alone. Even counts average the middle two,
// and empty input gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<int> sizes(std::begin(kLargeSizes), std::end(kLargeSizes));
    std::vector<double> pixels = {3, 4, 5, 6};
    int angleStep = 30;
    bool listFailures = false;
    // An unknown flag, or a flag missing its value, prints usage and exits 2. The angle step is at
    // least 1, so the angle loop ends.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc)
            sizes = parseList<int>(argv[++i]);
        else if (std::strcmp(argv[i], "--pixels") == 0 && i + 1 < argc)
            pixels = parseList<double>(argv[++i]);
        else if (std::strcmp(argv[i], "--angle-step") == 0 && i + 1 < argc)
            angleStep = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--failures") == 0)
            listFailures = true;
        else {
            std::fprintf(stderr, "usage: %s [--sizes 32,36,...] [--pixels 3,4,5,6] [--angle-step 30] [--failures]\n",
                         argv[0]);
            return 2;
        }
    }

    std::printf("| Symbol size |");
    for (double px : pixels)
        std::printf(" %s px |", pixelsName(px).c_str());
    std::printf(" All | Median ms | Median ms (read) | Slowest ms |\n|---|");
    for (size_t i = 0; i < pixels.size(); ++i)
        std::printf("---|");
    std::printf("---|---|---|---|\n");

    Tally everything;
    std::string failures;
    // One output buffer is reused for every decode, and its size is passed as the capacity.
    std::vector<char> buffer(8192);
    for (int size : sizes) {
        const std::string text = textFor(size);
        const ModuleMatrix matrix = encodeDataMatrix(text, size);
        // A symbol not at the requested size aborts the sweep with exit 1.
        if (matrix.size != size) {
            std::fprintf(stderr, "zint cannot make a %dx%d symbol\n", size, size);
            return 1;
        }
        std::map<double, Tally> byPixels;
        Tally all;
        std::vector<double> times, readTimes;
        // Each size is tried at every pixel size, every angle and both polarities: the defaults
        // give 4 × 12 × 2 = 96 attempts.
        for (double px : pixels)
            for (int angle = 0; angle < 360; angle += angleStep)
                for (bool reversed : {false, true}) {
                    RenderOptions options;
                    options.moduleSize = px;
                    options.angleDegrees = angle;
                    options.lightOnDark = reversed;
                    const std::vector<uint8_t> bmp = bmp24Of(renderSymbol(matrix, options));
                    // Only the decode call is timed, not rendering or BMP encoding.
                    const auto start = std::chrono::steady_clock::now();
                    const int n = QuorvexImage2(bmp.data(), static_cast<int>(bmp.size()),
                                                static_cast<int>(buffer.size()), buffer.data());
                    const double ms =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                    // A read must return exactly the expected text. An n of zero or less counts as
                    // not read.
                    const bool read = n > 0 && std::string(buffer.data(), static_cast<size_t>(n)) == text;
                    times.push_back(ms);
                    // Failures are tagged like "32/4px/60r", where r marks light-on-dark.
                    if (read)
                        readTimes.push_back(ms);
                    else
                        failures += " " + std::to_string(size) + "/" + pixelsName(px) + "px/" +
                                    std::to_string(angle) + (reversed ? "r" : "");
                    // Each result counts toward its pixel column, the size's row and the overall
                    // total.
                    for (Tally *t : {&byPixels[px], &all, &everything}) {
                        ++t->total;
                        t->read += read;
                        t->wrong += n > 0 && !read;
                    }
                }
        std::printf("| %dx%d |", size, size);
        for (double px : pixels)
            std::printf(" %s |", rate(byPixels[px]).c_str());
        std::printf(" %s | %.1f | %.1f | %.1f |\n", rate(all).c_str(), median(times), median(readTimes),
                    times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()));
        // Flushes each row, so the table appears size by size during a long sweep.
        std::fflush(stdout);
    }
    std::printf("\nAll: %s (%.1f%%)\n", rate(everything).c_str(),
                everything.total ? 100.0 * everything.read / everything.total : 0.0);
    if (listFailures && !failures.empty())
        std::printf("Not read:%s\n", failures.c_str());
    // Any decode that returned wrong text fails the run with exit 1; plain misses do not.
    return everything.wrong > 0 ? 1 : 0;
}
