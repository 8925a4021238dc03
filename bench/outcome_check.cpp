/*
 * Records what the decoder returns for every corpus image, through two routes, as tab-separated
 * lines keyed by corpus label and file, and compares them with a reference file. ourOutcomes
 * builds each line from memoryRouteOutcome, which decodes the in-memory BMP and prints every
 * DecodeResult field, and from fileRouteOutcome, which decodes from the image's path.
 * writeOutcomes saves lines in the format that compareOutcomes reads back, so a written file can
 * serve as a later run's reference.
 */
#include "outcome_check.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "decode_driver.h"
#include "quorvex.h"

namespace bench {
namespace {

constexpr int kBufferSize = 4096;

std::string memoryRouteOutcome(const CorpusImage &image)
{
    // Zero-initialised, so fields the decoder leaves alone print as 0.
    DecodeResult result{};
    const int decoded =
        quorvex::decodeMemoryImage(image.bmp.data(), static_cast<int64_t>(image.bmp.size()), nullptr, result, quorvex::Looks::kFirstAndSecond);
    char fields[256];
    std::snprintf(fields, sizeof fields,
                  "decoded=%d status=%d length=%d reserved=%d encodation=%d size=%d corrected=%d "
                  "corners=%d,%d %d,%d %d,%d %d,%d",
                  decoded, result.status, result.length, result.reserved, result.encodation,
                  result.symbolSize, result.correctedErrors, result.cornerX[0], result.cornerY[0],
                  result.cornerX[1], result.cornerY[1], result.cornerX[2], result.cornerY[2],
                  result.cornerX[3], result.cornerY[3]);
    std::string line = fields;
    line += " text=";
    // Text is added only when a message came back with a positive length.
    if (result.message && result.length > 0)
        line += escaped(std::string(reinterpret_cast<const char *>(result.message),
                                    static_cast<size_t>(result.length)));
    // The caller owns the message, which is released once copied. free of a null pointer does
    // nothing.
    std::free(result.message);
    return line;
}

std::string fileRouteOutcome(const CorpusImage &image)
{
    std::vector<char> buffer(kBufferSize, 0);
    const int returned = QuorvexImage1(image.bmpPath.c_str(), kBufferSize, buffer.data());
    std::string line = "file-route=" + std::to_string(returned) + " text=";
    // The length is clamped to kBufferSize - 1 when the call reports the full buffer size or more.
    if (returned > 0)
        line += escaped(std::string(buffer.data(), static_cast<size_t>(returned < kBufferSize ? returned : kBufferSize - 1)));
    return line;
}

}  // namespace

std::vector<OutcomeLine> ourOutcomes(Corpus &corpus)
{
    std::vector<OutcomeLine> lines;
    // One line per image, in corpus order. The key is the label and the file joined by a tab.
    for (const CorpusImage &image : corpus.images)
        lines.push_back({corpus.label + "\t" + image.file,
                         memoryRouteOutcome(image) + "\t" + fileRouteOutcome(image)});
    return lines;
}

bool writeOutcomes(const std::string &path, const std::vector<OutcomeLine> &lines)
{
    std::ofstream out(path, std::ios::trunc);
    // Header lines start with #, which compareOutcomes skips.
    out << "# Per-image outcomes of our decoder: corpus, file, memory route (every\n"
           "# DecodeResult field), file route (return value and message).\n";
    for (const OutcomeLine &line : lines)
        out << line.key << '\t' << line.outcome << '\n';
    return static_cast<bool>(out);
}

int compareOutcomes(const std::string &referencePath, const std::vector<OutcomeLine> &lines)
{
    std::ifstream in(referencePath);
    if (!in) {
        std::fprintf(stderr, "cannot read the reference %s\n", referencePath.c_str());
        // Returning -1 keeps an unreadable reference apart from a count of differences.
        return -1;
    }
    // Only reference lines of corpora present in this run are compared, so a reference covering
    // more corpora still matches a partial run.
    std::set<std::string> labels;
    for (const OutcomeLine &line : lines)
        labels.insert(line.key.substr(0, line.key.find('\t')));
    std::map<std::string, std::string> reference;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        // The key is everything before the second tab, that is label and file, and the rest is the
        // outcome. Lines with fewer than two tabs are skipped, and a repeated key keeps its last
        // outcome.
        const size_t first = text.find('\t');
        const size_t second = first == std::string::npos ? first : text.find('\t', first + 1);
        if (second == std::string::npos || !labels.count(text.substr(0, first)))
            continue;
        reference[text.substr(0, second)] = text.substr(second + 1);
    }
    int differences = 0;
    // Every difference is counted, but only the first 20 are printed.
    auto report = [&differences](const std::string &what) {
        if (++differences <= 20)
            std::fprintf(stderr, "%s\n", what.c_str());
    };
    for (const OutcomeLine &line : lines) {
        const auto found = reference.find(line.key);
        if (found == reference.end()) {
            report("no reference for " + line.key);
            continue;
        }
        if (found->second != line.outcome)
            report("changed: " + line.key + "\n  was: " + found->second + "\n  now: " + line.outcome);
        // Matched entries are removed, so any left over are reference images this run did not
        // produce.
        reference.erase(found);
    }
    for (const auto &[key, outcome] : reference)
        report("missing from this run: " + key);
    if (differences > 20)
        std::fprintf(stderr, "... %d differences in all\n", differences);
    if (differences > 0)
        std::fprintf(stderr, "A deliberate change of what the decoder reads renews the references with "
                             "scripts/run-benchmark.sh --write-reference.\n");
    // The count covers images with no reference, changed outcomes and missing images, and is 0
    // when all match.
    return differences;
}

}  // namespace bench
