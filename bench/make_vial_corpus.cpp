// Writes a seeded vial-position corpus: one 24-bit BMP per position and a
// manifest.csv per scan resolution. Same seed and count, same files.
//
//   make_vial_corpus --out DIR [--set standard|hard] [--positions 384]
//                    [--seed 2026] [--resolutions 10ppmm,150dpi,300dpi]
//
// The standard set is the everyday mix of tubes; the hard set cycles through
// the classes that drawHardScene describes. Any resolution in ppmm or dpi
// renders the same scenes (e.g. 10ppmm,150dpi,200dpi,254dpi,300dpi).
//
// Positions are named like the wells of 8 × 12 boxes: r1-A01 ... r4-H12.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "symbol_renderer.h"
#include "vial_scene.h"
#include "vial_scene_parts.h"

namespace {

// A named resolution converted to pixels per millimetre.
struct Resolution {
    std::string name;  // also the folder name
    double pixelsPerMm;
};

// Parses a number followed by exactly "ppmm" or "dpi". Dpi is divided by 25.4, so 300dpi gives
// about 11.81 pixels per mm. Zero, negative, unparsable and NaN values all fail the value > 0
// test. The name is kept as typed for the folder.
bool parseResolution(const std::string &name, Resolution &out)
{
    char *end = nullptr;
    const double value = std::strtod(name.c_str(), &end);
    if (!(value > 0))
        return false;
    const std::string unit = end;
    if (unit == "ppmm")
        out = {name, value};
    else if (unit == "dpi")
        out = {name, value / 25.4};
    else
        return false;
    return true;
}

// Each box holds 96 positions: index 100 gives box 2, row A (4 / 12 = 0) and column 5, so
// "r2-A05". Index 95 gives "r1-H12".
std::string positionName(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "r%d-%c%02d", index / 96 + 1, 'A' + index % 96 / 12,
                  index % 12 + 1);
    return name;
}

// What hides part of a readable code, for the manifest's note.
std::string coverNote(const vial_corpus::TubeScene &s)
{
    // No note when nothing covers the symbol. With droplets present, the note counts them; frost
    // is named only when there are none.
    if (s.droplets.empty() && s.frostRadiusXMm <= 0)
        return "";
    char note[96];
    const double share = 100.0 * vial_corpus::parts::hiddenShare(s);
    if (s.droplets.empty())
        std::snprintf(note, sizeof note, "frost over %.0f%% of the symbol", share);
    else
        std::snprintf(note, sizeof note, "%zu drops over %.0f%% of the symbol", s.droplets.size(), share);
    return note;
}

// Returns 2 so callers can pass it on as main's exit code.
int usage(const char *program)
{
    std::fprintf(stderr,
                 "usage: %s --out DIR [--set standard|hard] [--positions N] [--seed S] "
                 "[--resolutions 10ppmm,150dpi,300dpi]\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    std::filesystem::path out;
    int positions = 384;
    uint64_t seed = 2026;
    std::string resolutionList = "10ppmm,150dpi,300dpi";
    std::string set = "standard";
    for (int i = 1; i < argc; ++i) {
        // A flag given as the last argument has no value and falls through to usage.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--out") == 0 && hasValue)
            out = argv[++i];
        else if (std::strcmp(argv[i], "--positions") == 0 && hasValue)
            positions = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seed") == 0 && hasValue)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--resolutions") == 0 && hasValue)
            resolutionList = argv[++i];
        else if (std::strcmp(argv[i], "--set") == 0 && hasValue)
            set = argv[++i];
        else
            return usage(argv[0]);
    }
    // A missing --out, a non-positive or unparsable count, or an unknown set is rejected before
    // anything is written.
    if (out.empty() || positions <= 0 || (set != "standard" && set != "hard"))
        return usage(argv[0]);
    const bool hard = set == "hard";

    // Every resolution is parsed before any file is written, and one bad item exits 2. An empty
    // list yields no folders.
    std::vector<Resolution> resolutions;
    std::stringstream list(resolutionList);
    for (std::string item; std::getline(list, item, ',');) {
        Resolution r;
        if (!parseResolution(item, r)) {
            std::fprintf(stderr, "unknown resolution '%s' (use e.g. 10ppmm or 300dpi)\n", item.c_str());
            return 2;
        }
        resolutions.push_back(r);
    }

    // Scenes are drawn once from seed and index and reused for every resolution, so each
    // resolution renders the same scenes.
    std::vector<vial_corpus::TubeScene> scenes;
    for (int i = 0; i < positions; ++i) {
        scenes.push_back(hard ? vial_corpus::drawHardScene(seed, i) : vial_corpus::drawScene(seed, i));
        const vial_corpus::TubeScene &s = scenes.back();
        // Every position other than an empty slot or blank tube needs an encoded matrix. Size 0
        // there means encoding failed, and the program exits 1.
        if (s.kind != vial_corpus::PositionKind::kEmpty &&
            s.kind != vial_corpus::PositionKind::kBlankTube && s.matrix.size == 0) {
            std::fprintf(stderr, "zint could not encode position %d\n", i);
            return 1;
        }
    }

    for (const Resolution &r : resolutions) {
        const std::filesystem::path folder = out / r.name;
        // Each resolution gets its own folder and a freshly truncated manifest.
        std::filesystem::create_directories(folder);
        std::ofstream manifest(folder / "manifest.csv", std::ios::trunc);
        manifest << "file,expected_text,kind,symbol_size,polarity,marks,module_px,contrast,"
                    "blur_px,noise,angle,note,class\n";
        for (int i = 0; i < positions; ++i) {
            const vial_corpus::TubeScene &s = scenes[i];
            const std::string file = positionName(i) + ".bmp";
            const testing_support::GreyPicture picture = vial_corpus::renderScene(s, r.pixelsPerMm);
            // A failed write exits 1 and leaves the files already written.
            if (!testing_support::writeBmp24File((folder / file).string(), picture)) {
                std::fprintf(stderr, "cannot write %s\n", (folder / file).c_str());
                return 1;
            }
            // Only kCode positions are expected to read. coded also covers positions that carry a
            // symbol whose text is not expected, and the note records their text as hidden.
            const bool readable = s.kind == vial_corpus::PositionKind::kCode;
            const bool coded = s.matrix.size > 0;
            char line[512];
            // Columns are left empty where they don't apply: expected text unless readable,
            // polarity without a tube, marks without a symbol. Module and blur sizes are converted
            // from millimetres to pixels at this resolution.
            std::snprintf(line, sizeof line, "%s,%s,%s,%d,%s,%s,%.2f,%.0f,%.2f,%.1f,%.0f,%s,%s\n",
                          file.c_str(), readable ? s.text.c_str() : "", vial_corpus::kindName(s.kind),
                          s.matrix.size, !s.tube ? "" : s.lightOnDark ? "light-on-dark" : "dark-on-light",
                          !coded ? "" : s.roundDots ? "dots" : "squares", coded ? s.pitchMm * r.pixelsPerMm : 0.0,
                          s.tube ? s.contrast() : 0.0, s.blurMm * r.pixelsPerMm, s.noiseSigma,
                          coded ? s.angleDegrees : 0.0,
                          (readable ? coverNote(s) : !coded ? std::string() : "hidden text " + s.text).c_str(),
                          vial_corpus::sceneClass(s).c_str());
            manifest << line;
        }
        // The side is computed as 12.5 mm at this resolution, for example 125 px at 10ppmm and 148
        // px at 300dpi, not read from the pictures.
        std::printf("%s: %d positions, %d px square\n", folder.c_str(), positions,
                    static_cast<int>(std::lround(12.5 * r.pixelsPerMm)));
    }
    return 0;
}
