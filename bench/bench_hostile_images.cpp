// Hostile pictures against typical ones of the same size: each decode is
// timed through QuorvexImage2 (a BMP file image in memory) and QuorvexImage1
// (a PNG file, with its half-size retry), and compared with a white picture
// and with a real flatbed scan tiled to that size. Files that attack the
// readers themselves (huge headers, hundreds of JPEG scans, PNG chunks) are
// timed through QuorvexImage1 against a plain file of that size.
//
//   bench_hostile_images [--sizes 125,1024,4096,5102x7016] [--scan SCAN] [--repeat N]
//   bench_hostile_images --write-seeds FUZZ_SEED_DIR
//
// The second form writes the hostile files into the fuzzers' seed folders.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gray_image.h"
#include "hostile_images.h"
#include "picture_loader.h"
#include "quorvex.h"
#include "symbol_renderer.h"

namespace fs = std::filesystem;
using testing_support::GreyPicture;

namespace {

// Picture width and height in pixels.
struct Size {
    int width;
    int height;
};

std::vector<Size> parseSizes(const char *text)
{
    std::vector<Size> sizes;
    std::stringstream stream(text);
    std::string item;
    // Each comma-separated item is N for an N×N square, or WxH. atoi stops at the x, so 5102x7016
    // gives 5102 by 7016; items whose width or height is not positive are dropped.
    while (std::getline(stream, item, ',')) {
        const size_t x = item.find('x');
        const int w = std::atoi(item.c_str());
        const int h = x == std::string::npos ? w : std::atoi(item.c_str() + x + 1);
        if (w > 0 && h > 0)
            sizes.push_back({w, h});
    }
    return sizes;
}

GreyPicture loadScan(const std::string &path)
{
    GreyPicture grey;
    quorvex::RgbPicture picture{};
    // On load failure, an empty picture with width 0 is returned, which callers treat as no scan.
    if (!quorvex::loadPicture(path.c_str(), picture))
        return grey;
    grey.width = static_cast<int>(picture.width);
    grey.height = static_cast<int>(picture.height);
    grey.pixels.resize(size_t{picture.width} * picture.height);
    for (size_t i = 0; i < grey.pixels.size(); ++i)
        grey.pixels[i] = quorvex::greyOf(picture.rgb[3 * i], picture.rgb[3 * i + 1], picture.rgb[3 * i + 2]);
    // Releases the loader's buffer once the grey copy is made.
    quorvex::releasePicture(picture);
    return grey;
}

// Fastest of `repeat` runs, in seconds, and the last call's return value.
double timeCall(int repeat, const std::function<int()> &call, int &returned)
{
    // Starts above any real time, so the first run always sets best; repeat must be at least 1, or
    // 1e30 comes back, and main ensures this.
    double best = 1e30;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // Only the last return value is kept; every run decodes the same input.
        returned = call();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

int decodeMemory(const std::vector<uint8_t> &bmp)
{
    // Only the return value and the time matter, so the text left in this 256-byte buffer is
    // dropped.
    char buffer[256];
    return QuorvexImage2(bmp.data(), static_cast<int>(bmp.size()), sizeof buffer, buffer);
}

int decodeFile(const std::string &path)
{
    char buffer[256];
    return QuorvexImage1(path.c_str(), sizeof buffer, buffer);
}

// One picture kind: cell is the square or line width in pixels handed to makePicture, and typical
// marks the reference pictures that hostile ones are measured against.
struct Kind {
    const char *name;
    hostile::Pattern pattern;
    int cell;
    bool typical;
};

// The first two kinds are the typical references; the other five are the hostile patterns.
const Kind kKinds[] = {
    {"white", hostile::Pattern::White, 1, true},
    {"real scan, tiled", hostile::Pattern::Scan, 1, true},
    {"checkerboard, 2 px squares", hostile::Pattern::Checker, 2, false},
    {"checkerboard, 4 px squares", hostile::Pattern::Checker, 4, false},
    {"checkerboard, 8 px squares", hostile::Pattern::Checker, 8, false},
    {"lines, 2 px", hostile::Pattern::Lines, 2, false},
    {"noise", hostile::Pattern::Noise, 1, false},
};

std::string ratio(double time, double reference)
{
    char text[32];
    // A zero reference, such as a PNG that could not be written, prints 0.0 instead of dividing by
    // zero.
    std::snprintf(text, sizeof text, "%.1f", reference > 0 ? time / reference : 0.0);
    return text;
}

void timeSize(Size size, const GreyPicture &scan, int repeat, const fs::path &work, double &worstRatio)
{
    struct Row {
        const Kind *kind;
        double memory, file;
        int memoryReturned, fileReturned;
    };
    std::vector<Row> rows;
    for (const Kind &kind : kKinds) {
        // Without a loaded scan there is nothing to tile, so that kind is left out.
        if (kind.pattern == hostile::Pattern::Scan && scan.width == 0)
            continue;
        const GreyPicture picture = hostile::makePicture(kind.pattern, size.width, size.height, kind.cell, &scan);
        Row row{&kind, 0, 0, 0, 0};
        {
            const std::vector<uint8_t> bmp = testing_support::bmp24Of(picture);
            row.memory = timeCall(repeat, [&bmp] { return decodeMemory(bmp); }, row.memoryReturned);
        }
        const std::string path = (work / "picture.png").string();
        // If the PNG cannot be written, file and fileReturned stay 0.
        if (testing_support::writePngFile(path, picture))
            row.file = timeCall(repeat, [&path] { return decodeFile(path); }, row.fileReturned);
        // The same path is reused for every kind and removed each time.
        fs::remove(path);
        rows.push_back(row);
    }
    // The first pass finds the references: white's own times, and the slower typical time for each
    // route.
    double whiteMemory = 0, whiteFile = 0, typicalMemory = 0, typicalFile = 0;
    for (const Row &row : rows) {
        if (row.kind->pattern == hostile::Pattern::White) {
            whiteMemory = row.memory;
            whiteFile = row.file;
        }
        if (row.kind->typical) {
            // Taking the maximum makes the typical reference the slower of white and the tiled
            // scan: 0.02 s and 0.05 s give 0.05 s.
            typicalMemory = std::max(typicalMemory, row.memory);
            typicalFile = std::max(typicalFile, row.file);
        }
    }
    for (const Row &row : rows) {
        std::printf("| %d × %d | %s | %.4f | %s | %s | %.4f | %s | %s | %d / %d |\n", size.width, size.height,
                    row.kind->name, row.memory, ratio(row.memory, whiteMemory).c_str(),
                    ratio(row.memory, typicalMemory).c_str(), row.file, ratio(row.file, whiteFile).c_str(),
                    ratio(row.file, typicalFile).c_str(), row.memoryReturned, row.fileReturned);
        if (!row.kind->typical) {
            // Only hostile rows raise worstRatio, and both routes are checked: a checkerboard at
            // 0.4 s against a typical 0.05 s gives 8.0.
            worstRatio = std::max(worstRatio, typicalMemory > 0 ? row.memory / typicalMemory : 0.0);
            worstRatio = std::max(worstRatio, typicalFile > 0 ? row.file / typicalFile : 0.0);
        }
    }
    // Flushes each size's rows, so progress shows during long runs.
    std::fflush(stdout);
}

// Reader attacks through QuorvexImage1, against a plain file of the size claimed or used.
void timeFiles(const fs::path &work, int repeat)
{
    // Pairs one hostile file with a plain file of the size it claims or uses, each with the name
    // it is written under in work.
    struct Case {
        const char *name;
        const char *file;
        std::function<std::vector<uint8_t>()> make;
        const char *plainFile;
        std::function<std::vector<uint8_t>()> plain;
    };
    const Case cases[] = {
        {"progressive JPEG, 568 scans, 6,000 × 6,000", "scans.jpg", [] { return hostile::manyScanJpeg(6000, 6000); },
         "baseline.jpg", [] { return hostile::baselineJpeg(6000, 6000); }},
        {"progressive JPEG claiming 16,000 × 16,000", "claims.jpg",
         [] { return hostile::progressiveJpegClaiming(16000, 16000); }, "baseline.jpg",
         [] { return hostile::baselineJpeg(16, 16); }},
        {"PNG claiming 16,000 × 16,000", "claims.png", [] { return hostile::pngClaiming(16000, 16000); },
         "plain.png", [] { return hostile::onebitPng(hostile::Pattern::White, 1, 1, 1); }},
        {"checkerboard PNG, 16,384 × 16,384, 1 px squares", "checker.png",
         [] { return hostile::onebitPng(hostile::Pattern::Checker, 16384, 16384, 1); }, "plain.png",
         [] { return hostile::onebitPng(hostile::Pattern::White, 16, 16, 1); }},
        {"PNG, 1,000 text chunks and a 64 MB compressed text", "chunks.png",
         [] { return hostile::pngWithChunks(1000, 64u << 20); }, "plain.png",
         [] { return hostile::pngWithChunks(0, 16); }},
    };
    std::printf("\n| File | Bytes | QuorvexImage1 (s) | Plain file (s) | Ratio | Returned |\n|---|---|---|---|---|---|\n");
    for (const Case &c : cases) {
        const std::vector<uint8_t> bytes = c.make();
        const std::string path = (work / c.file).string();
        const std::string plainPath = (work / c.plainFile).string();
        // Both files must be written; otherwise the row says so and the case is skipped.
        if (!hostile::writeBytes(path, bytes) || !hostile::writeBytes(plainPath, c.plain())) {
            std::printf("| %s | could not be written | | | | |\n", c.name);
            continue;
        }
        int returned = 0, plainReturned = 0;
        // The hostile and plain files are timed with the same repeat count, so their ratio is the
        // slowdown.
        const double time = timeCall(repeat, [&path] { return decodeFile(path); }, returned);
        const double plain = timeCall(repeat, [&plainPath] { return decodeFile(plainPath); }, plainReturned);
        std::printf("| %s | %zu | %.4f | %.4f | %s | %d |\n", c.name, bytes.size(), time, plain,
                    ratio(time, plain).c_str(), returned);
        // Files are removed after each case; several cases reuse the names plain.png and
        // baseline.jpg, and each case overwrites them in turn.
        fs::remove(path);
        fs::remove(plainPath);
        std::fflush(stdout);
    }
}

std::vector<uint8_t> withCrop(const CropRect &rect, const std::vector<uint8_t> &bmp)
{
    // Builds a seed for the memory fuzzer: the raw bytes of rect first, then the BMP file image.
    std::vector<uint8_t> seed(sizeof rect + bmp.size());
    std::memcpy(seed.data(), &rect, sizeof rect);
    std::copy(bmp.begin(), bmp.end(), seed.begin() + sizeof rect);
    return seed;
}

// Writes every seed into two subfolders of root, keeps going after a failed write, and returns 1
// if any write failed, 0 otherwise.
int writeSeeds(const fs::path &root)
{
    using hostile::Pattern;
    const fs::path files = root / "fuzz_image_files";
    const fs::path memory = root / "fuzz_bmp_memory";
    struct Seed {
        fs::path path;
        std::vector<uint8_t> bytes;
    };
    // Built once and used for one file seed and two memory seeds.
    const std::vector<uint8_t> checkerBmp = hostile::onebitBmp(Pattern::Checker, 512, 512, 2);
    const Seed seeds[] = {
        {files / "hostile_checker2_2048.png", hostile::onebitPng(Pattern::Checker, 2048, 2048, 2)},
        {files / "hostile_checker1_16384.png", hostile::onebitPng(Pattern::Checker, 16384, 16384, 1)},
        {files / "hostile_lines2_2048.png", hostile::onebitPng(Pattern::Lines, 2048, 2048, 2)},
        {files / "hostile_checker2_512.bmp", checkerBmp},
        {files / "hostile_claims_16000x16000.png", hostile::pngClaiming(16000, 16000)},
        {files / "hostile_claims_16000x16000.bmp", hostile::bmpClaiming(16000, 16000)},
        {files / "hostile_claims_16000x16000.jpg", hostile::progressiveJpegClaiming(16000, 16000)},
        {files / "hostile_568_scans.jpg", hostile::manyScanJpeg(1024, 1024)},
        {files / "hostile_text_chunks.png", hostile::pngWithChunks(1000, 8u << 20)},
        {memory / "hostile_checker2_512_whole.bin", withCrop(CropRect{0, 0, 0, 0}, checkerBmp)},
        {memory / "hostile_checker2_512_crop.bin", withCrop(CropRect{8, 8, 500, 500}, checkerBmp)},
        {memory / "hostile_claims_16000x16000.bin", withCrop(CropRect{0, 0, 0, 0}, hostile::bmpClaiming(16000, 16000))},
    };
    int failed = 0;
    for (const Seed &seed : seeds) {
        if (!hostile::writeBytes(seed.path.string(), seed.bytes)) {
            std::fprintf(stderr, "could not write %s\n", seed.path.c_str());
            ++failed;
            continue;
        }
        std::printf("%s: %zu bytes\n", seed.path.c_str(), seed.bytes.size());
    }
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv)
{
    // The default sizes are four squares and one 5102×7016 picture.
    std::vector<Size> sizes = parseSizes("125,1024,2048,4096,5102x7016");
    // The scan path is relative to the working directory; a missing file only drops the scan rows.
    std::string scanPath = "samples/flatbed/rack100-96.jpg";
    int repeat = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --write-seeds ends the run at once, without any timing, whatever options came before it.
        if (arg == "--write-seeds" && i + 1 < argc)
            return writeSeeds(argv[++i]);
        if (arg == "--sizes" && i + 1 < argc)
            sizes = parseSizes(argv[++i]);
        else if (arg == "--scan" && i + 1 < argc)
            scanPath = argv[++i];
        else if (arg == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: %s [--sizes 125,1024,WxH] [--scan SCAN] [--repeat N] | --write-seeds DIR\n",
                         argv[0]);
            return 2;
        }
    }
    const GreyPicture scan = loadScan(scanPath);
    if (scan.width == 0)
        std::fprintf(stderr, "no scan at %s: timing against the white picture only\n", scanPath.c_str());

    // The process id in the folder name keeps concurrent runs from sharing work files; the folder
    // is removed at the end.
    const fs::path work = fs::temp_directory_path() / ("quorvex-hostile-" + std::to_string(getpid()));
    fs::create_directories(work);
    std::printf("| Size | Picture | QuorvexImage2 (s) | × white | × typical | QuorvexImage1, PNG (s) | × white | "
                "× typical | Returned |\n|---|---|---|---|---|---|---|---|---|\n");
    double worstRatio = 0;
    for (const Size &size : sizes)
        timeSize(size, scan, size.width * size.height <= 1 << 20 ? std::max(repeat, 3) : repeat, work, worstRatio);
    std::printf("\nWorst hostile picture against the slower typical one of its size: %.1f ×\n", worstRatio);
    // Reader attacks run after all sizes, with the unchanged repeat count.
    timeFiles(work, repeat);
    fs::remove_all(work);
    return 0;
}
