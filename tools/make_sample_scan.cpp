// make_sample_scan: renders the bundled sample scan, a flatbed scan of two
// storage boxes on their positioning rack (rack_scene.h), as the scanner sees
// them (scan_rendering.h). It also writes the ground truth: each position as
// the workstation numbers it (1 at the top right of the box image, right to
// left, rows top to bottom) with its text.
//
// Usage: make_sample_scan IMAGE TRUTH [--dpi D] [--seed S] [--quality Q]
//   IMAGE ends in .jpg (quality Q, default 92) or .png. Same arguments, same
//   files.
#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "rack_scene.h"
#include "scan_rendering.h"

using sample_scan::Box;
using sample_scan::Hole;
using sample_scan::Scene;

namespace {

bool writeTruth(const std::string &path, const Scene &scene, const char *imageName, double dpi)
{
    std::ofstream out(path, std::ios::binary);
    out << "# Ground truth of " << imageName << " (" << dpi << " dpi), written by make_sample_scan.\n"
        << "# Positions as the workstation numbers them: 1 at the top right of the box image,\n"
        << "# right to left, rows top to bottom. kind code: a readable code; frosted-code and\n"
        << "# defocused-code carry a message that cannot be read; text is empty without a code.\n"
        << "box,position,kind,modules,polarity,text\n";
    for (const Box &box : scene.boxes) {
        std::vector<const Hole *> byPosition(box.holes.size());
        for (const Hole &h : box.holes)
            byPosition[static_cast<size_t>(h.position - 1)] = &h;
        for (const Hole *h : byPosition) {
            const bool coded = h->matrix.size > 0;
            out << box.number << ',' << h->position << ',' << sample_scan::kindName(h->kind) << ','
                << (coded ? std::to_string(h->matrix.size) : std::string()) << ','
                << (coded ? (h->lightOnDark ? "light-on-dark" : "dark-on-light") : "") << ',' << h->text << '\n';
        }
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv)
{
    std::string imagePath, truthPath;
    double dpi = 254;  // 10 pixels per millimetre
    uint64_t seed = 9602;
    int quality = 92;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dpi" && i + 1 < argc)
            dpi = std::atof(argv[++i]);
        else if (arg == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--quality" && i + 1 < argc)
            quality = std::atoi(argv[++i]);
        else if (imagePath.empty())
            imagePath = arg;
        else if (truthPath.empty())
            truthPath = arg;
    }
    if (imagePath.empty() || truthPath.empty() || !(dpi >= 50 && dpi <= 1200)) {
        std::fprintf(stderr, "usage: make_sample_scan IMAGE TRUTH [--dpi D] [--seed S] [--quality Q]\n");
        return 2;
    }

    const Scene scene = sample_scan::makeScene(seed);
    const QImage image = sample_scan::renderScan(scene, dpi / 25.4, seed);
    const QString path = QString::fromStdString(imagePath);
    const bool jpeg = path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)
                      || path.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
    if (!image.save(path, jpeg ? "JPEG" : "PNG", jpeg ? quality : -1)) {
        std::fprintf(stderr, "cannot write %s\n", imagePath.c_str());
        return 1;
    }
    const std::string name = imagePath.substr(imagePath.find_last_of('/') + 1);
    if (!writeTruth(truthPath, scene, name.c_str(), dpi)) {
        std::fprintf(stderr, "cannot write %s\n", truthPath.c_str());
        return 1;
    }
    std::printf("%s: %d x %d pixels; %s\n", imagePath.c_str(), image.width(), image.height(), truthPath.c_str());
    return 0;
}
