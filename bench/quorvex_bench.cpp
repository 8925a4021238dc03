// Reading rate and time per image of our decoder (both routes) and of the
// peers this build found, on the same pixels, as a Markdown table; then read
// rates by class, polarity and marking for corpora whose manifests have
// those columns.
//
//   quorvex_bench --corpus LABEL=DIR [--corpus LABEL=DIR ...] [options]
//
//   --accept LABEL=FILE     extra readings that count as correct (file,text)
//   --decoders a,b          image2,image1,zxing,dmtx (default: all built in)
//   --repeat N              time each call N times and keep the fastest (calls
//                           over 20 ms are timed once)
//   --dmtx-timeout MS       libdmtx's limit per image (default 200)
//   --table FILE            the Markdown table (default: standard output)
//   --outcomes FILE         every decoder's reading and time per image
//   --targets LABEL         corpus for the read-rate and time targets (default: first)
//   --reference FILE        compare our per-image outcomes with FILE; exit 1 on change
//   --write-reference FILE  write our per-image outcomes
//   --check-only            outcomes only: no timing, no peers
//   --work DIR              scratch folder for the position files (default: a temporary one)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_corpus.h"
#include "bench_decoders.h"
#include "outcome_check.h"

namespace {

using bench::Corpus;
using bench::CorpusImage;
using bench::Decoder;
using bench::Reading;

struct Options {
    std::vector<std::pair<std::string, std::filesystem::path>> corpora;
    std::map<std::string, std::filesystem::path> accepted;
    std::vector<std::string> decoders;
    int repeat = 1;
    int dmtxTimeoutMs = 200;
    std::string table, outcomes, targets, reference, writeReference;
    std::filesystem::path work;
    bool checkOnly = false;
};

// Calls this slow are timed once: repeating them adds minutes, not precision.
constexpr double kRepeatBelow = 0.020;

enum class Verdict { kCorrect, kWrong, kNotRead };

struct Timed {
    Reading reading;
    Verdict verdict = Verdict::kNotRead;
    double seconds = 0;
};

struct Tally {
    int coded = 0, uncoded = 0;
    int correct = 0, wrong = 0, missedCode = 0, noResultUncoded = 0;
    std::vector<double> all, decoded, notDecoded;
    double total = 0;
};

bool splitPair(const char *argument, std::string &left, std::filesystem::path &right)
{
    const char *equals = std::strchr(argument, '=');
    if (!equals || equals == argument || !equals[1])
        return false;
    left.assign(argument, equals);
    right = equals + 1;
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: quorvex_bench --corpus LABEL=DIR [...] [--accept LABEL=FILE] "
                         "[--decoders a,b] [--repeat N] [--dmtx-timeout MS] [--table FILE] "
                         "[--outcomes FILE] [--targets LABEL] [--reference FILE] "
                         "[--write-reference FILE] [--check-only] [--work DIR]\n");
    return 2;
}

bool parseOptions(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        std::string label;
        std::filesystem::path path;
        if (a == "--corpus" && more && splitPair(argv[++i], label, path))
            o.corpora.emplace_back(label, std::filesystem::absolute(path));
        else if (a == "--accept" && more && splitPair(argv[++i], label, path))
            o.accepted[label] = std::filesystem::absolute(path);
        else if (a == "--decoders" && more) {
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');)
                o.decoders.push_back(item);
        } else if (a == "--repeat" && more)
            o.repeat = std::max(1, std::atoi(argv[++i]));
        else if (a == "--dmtx-timeout" && more)
            o.dmtxTimeoutMs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--table" && more)
            o.table = std::filesystem::absolute(argv[++i]).string();
        else if (a == "--outcomes" && more)
            o.outcomes = std::filesystem::absolute(argv[++i]).string();
        else if (a == "--targets" && more)
            o.targets = argv[++i];
        else if (a == "--reference" && more)
            o.reference = std::filesystem::absolute(argv[++i]).string();
        else if (a == "--write-reference" && more)
            o.writeReference = std::filesystem::absolute(argv[++i]).string();
        else if (a == "--work" && more)
            o.work = std::filesystem::absolute(argv[++i]);
        else if (a == "--check-only")
            o.checkOnly = true;
        else
            return false;
    }
    return !o.corpora.empty();
}

Verdict judge(const Corpus &corpus, const CorpusImage &image, const Reading &r)
{
    if (!r.found)
        return Verdict::kNotRead;
    if (image.expected.empty())
        return Verdict::kWrong;  // nothing there to read
    if (r.text == image.expected || (!r.bytes.empty() && r.bytes == image.expected))
        return Verdict::kCorrect;
    const auto [from, to] = corpus.alsoAccepted.equal_range(image.file);
    for (auto it = from; it != to; ++it)
        if (r.text == it->second)
            return Verdict::kCorrect;
    return Verdict::kWrong;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    const double at = p * static_cast<double>(v.size() - 1);
    const auto below = static_cast<size_t>(std::floor(at));
    const size_t above = std::min(below + 1, v.size() - 1);
    return v[below] + (v[above] - v[below]) * (at - static_cast<double>(below));
}

std::string ms(double seconds)
{
    if (std::isnan(seconds))
        return "–";
    char text[32];
    const double m = seconds * 1000.0;
    std::snprintf(text, sizeof text, m < 10 ? "%.2f" : m < 100 ? "%.1f" : "%.0f", m);
    return text;
}

Tally tally(const Corpus &corpus, const std::vector<Timed> &runs)
{
    Tally t;
    for (size_t i = 0; i < runs.size(); ++i) {
        const CorpusImage &image = corpus.images[i];
        const Timed &run = runs[i];
        const bool coded = !image.expected.empty();
        (coded ? t.coded : t.uncoded) += 1;
        if (run.verdict == Verdict::kCorrect)
            ++t.correct;
        else if (run.verdict == Verdict::kWrong)
            ++t.wrong;
        else
            (coded ? t.missedCode : t.noResultUncoded) += 1;
        t.all.push_back(run.seconds);
        (run.reading.found ? t.decoded : t.notDecoded).push_back(run.seconds);
        t.total += run.seconds;
    }
    return t;
}

double rate(const Tally &t) { return t.coded ? static_cast<double>(t.correct) / t.coded : 0.0; }

std::string corpusTable(const Corpus &corpus, const std::vector<Decoder> &decoders,
                        const std::vector<std::vector<Timed>> &runs)
{
    std::ostringstream out;
    int coded = 0;
    std::map<std::string, int> kinds;
    for (const CorpusImage &image : corpus.images) {
        coded += !image.expected.empty();
        ++kinds[image.kind.empty() ? "-" : image.kind];
    }
    out << "### " << corpus.label << "\n\n"
        << corpus.images.size() << " images: " << coded << " with a message to read, "
        << corpus.images.size() - coded << " that must give no result. Kinds: ";
    bool first = true;
    for (const auto &[kind, n] : kinds) {
        out << (first ? "" : ", ") << kind << " " << n;
        first = false;
    }
    out << ".\n\n"
        << "| Decoder | Read correctly | Read wrongly | Not read (message / none) | Median, all (ms) "
           "| Decoded: median / p90 (ms) | Not decoded: median / p90 (ms) | Total (s) |\n"
        << "|---|---|---|---|---|---|---|---|\n";
    for (size_t d = 0; d < decoders.size(); ++d) {
        const Tally t = tally(corpus, runs[d]);
        char cells[512];
        std::snprintf(cells, sizeof cells, "| %s | %d of %d (%.1f%%) | %d | %d / %d | %s | %s / %s | %s / %s | %.2f |\n",
                      decoders[d].name.c_str(), t.correct, t.coded, 100.0 * rate(t), t.wrong, t.missedCode,
                      t.noResultUncoded, ms(percentile(t.all, 0.5)).c_str(),
                      ms(percentile(t.decoded, 0.5)).c_str(), ms(percentile(t.decoded, 0.9)).c_str(),
                      ms(percentile(t.notDecoded, 0.5)).c_str(), ms(percentile(t.notDecoded, 0.9)).c_str(),
                      t.total);
        out << cells;
    }
    out << "\n";
    return out.str();
}

int indexOf(const std::vector<Decoder> &decoders, const char *key)
{
    for (size_t i = 0; i < decoders.size(); ++i)
        if (decoders[i].key == key)
            return static_cast<int>(i);
    return -1;
}

// Read correctly of the coded images that `pick` selects, over every corpus
// whose label begins with `prefix`.
template <typename Pick>
double subsetRate(const std::vector<Corpus> &corpora, const std::string &prefix, int decoder,
                  const std::vector<std::vector<std::vector<Timed>>> &runs, Pick pick)
{
    int coded = 0, correct = 0;
    for (size_t c = 0; c < corpora.size(); ++c) {
        if (corpora[c].label.rfind(prefix, 0) != 0)
            continue;
        for (size_t i = 0; i < corpora[c].images.size(); ++i) {
            const CorpusImage &image = corpora[c].images[i];
            if (image.expected.empty() || !pick(image))
                continue;
            ++coded;
            correct += runs[c][static_cast<size_t>(decoder)][i].verdict == Verdict::kCorrect;
        }
    }
    return coded ? static_cast<double>(correct) / coded : std::nan("");
}

std::string targetsTable(const std::vector<Corpus> &corpora, const std::string &targetLabel,
                         const std::vector<Decoder> &decoders,
                         const std::vector<std::vector<std::vector<Timed>>> &runs)
{
    size_t c = 0;
    while (c < corpora.size() && corpora[c].label != targetLabel)
        ++c;
    if (c == corpora.size())
        return "";
    const int image2 = indexOf(decoders, "image2"), image1 = indexOf(decoders, "image1");
    const int zxing = indexOf(decoders, "zxing"), dmtx = indexOf(decoders, "dmtx");
    std::vector<int> ours;
    for (int d : {image2, image1})
        if (d >= 0)
            ours.push_back(d);
    std::ostringstream out;
    out << "### Targets\n\n| Target | Figures | Met |\n|---|---|---|\n";
    auto row = [&out](const std::string &target, const std::string &figures, bool met) {
        out << "| " << target << " | " << figures << " | " << (met ? "yes" : "**no**") << " |\n";
    };
    auto t = [&](int d) { return tally(corpora[c], runs[c][static_cast<size_t>(d)]); };
    auto key = [&](int d) { return decoders[static_cast<size_t>(d)].key; };
    char figures[256];

    static const struct {
        const char *corpus;
        double minimum;
    } kRates[] = {{"Vials, 10 px/mm", 0.99}, {"Vials, 300 dpi", 0.99}, {"Vials, 150 dpi", 0.85}};
    for (const auto &target : kRates)
        for (size_t k = 0; k < corpora.size(); ++k) {
            if (corpora[k].label != target.corpus)
                continue;
            for (int d : ours) {
                const double r = rate(tally(corpora[k], runs[k][static_cast<size_t>(d)]));
                std::snprintf(figures, sizeof figures, "%.1f%%", 100.0 * r);
                row("Read rate on " + corpora[k].label + ", " + key(d) + " ≥ " +
                        std::to_string(static_cast<int>(100 * target.minimum)) + "%",
                    figures, r >= target.minimum);
            }
        }
    if (zxing >= 0 || dmtx >= 0)
        for (int d : ours) {
            const double peer = std::max(zxing >= 0 ? rate(t(zxing)) : 0.0, dmtx >= 0 ? rate(t(dmtx)) : 0.0);
            std::snprintf(figures, sizeof figures, "%.1f%% against %.1f%%", 100.0 * rate(t(d)), 100.0 * peer);
            row("Read rate on " + targetLabel + ", " + key(d) + " ≥ the better peer", figures, rate(t(d)) >= peer);
        }
    // Over the standard vial corpora at every resolution.
    const std::string vials = "Vials, ";
    for (int d : ours) {
        const double dark = subsetRate(corpora, vials, d, runs,
                                       [](const CorpusImage &i) { return i.polarity == "dark-on-light"; });
        const double light = subsetRate(corpora, vials, d, runs,
                                        [](const CorpusImage &i) { return i.polarity == "light-on-dark"; });
        if (!std::isnan(dark) && !std::isnan(light)) {
            std::snprintf(figures, sizeof figures, "%.1f%% against %.1f%%", 100.0 * dark, 100.0 * light);
            row("Vials, dark on light within one point of light on dark, " + key(d), figures,
                dark >= light - 0.01);
        }
        const double dots =
            subsetRate(corpora, vials, d, runs, [](const CorpusImage &i) { return i.marks == "dots"; });
        if (!std::isnan(dots)) {
            std::snprintf(figures, sizeof figures, "%.1f%%", 100.0 * dots);
            row("Vials, dotted codes ≥ 97%, " + key(d), figures, dots >= 0.97);
        }
    }
    for (int d : ours) {
        int wrong = 0;
        for (size_t k = 0; k < corpora.size(); ++k)
            wrong += tally(corpora[k], runs[k][static_cast<size_t>(d)]).wrong;
        row("No wrong reads on any corpus, " + key(d), std::to_string(wrong) + " wrong", wrong == 0);
    }
    for (int d : ours) {
        const Tally mine = t(d);
        if (zxing >= 0) {
            const double peer = percentile(t(zxing).decoded, 0.5), m = percentile(mine.decoded, 0.5);
            std::snprintf(figures, sizeof figures, "%s ms against 2 × %s ms", ms(m).c_str(), ms(peer).c_str());
            row("Decoded median, " + key(d) + " ≤ 2 × zxing-cpp's", figures, m <= 2 * peer);
        }
        const double no = percentile(mine.notDecoded, 0.5), yes = percentile(mine.decoded, 0.5);
        std::snprintf(figures, sizeof figures, "%s ms against 3 × %s ms", ms(no).c_str(), ms(yes).c_str());
        row("Giving up ≤ 3 × decoding (medians), " + key(d), figures, no <= 3 * yes);
        const double slowest = mine.all.empty() ? 0.0 : *std::max_element(mine.all.begin(), mine.all.end());
        std::snprintf(figures, sizeof figures, "%s ms", ms(slowest).c_str());
        row("No position over 50 ms, " + key(d), figures, slowest <= 0.050);
    }
    out << "\n";
    return out.str();
}

// Read rates split by what the corpus generator drew (manifest columns class,
// polarity and marks): one table per column, a row per value and corpus.
std::string byClassTables(const std::vector<Corpus> &corpora, const std::vector<Decoder> &decoders,
                          const std::vector<std::vector<std::vector<Timed>>> &runs)
{
    struct Split {
        const char *title;
        const char *column;
        std::string CorpusImage::*field;
    };
    static const Split kSplits[] = {{"class", "Class", &CorpusImage::sceneClass},
                                    {"polarity", "Polarity", &CorpusImage::polarity},
                                    {"marking", "Marks", &CorpusImage::marks}};
    std::ostringstream out;
    for (const Split &split : kSplits) {
        // Values in the order they first appear, so a class keeps its place.
        std::vector<std::string> values;
        for (const Corpus &corpus : corpora)
            for (const CorpusImage &image : corpus.images) {
                const std::string &value = image.*split.field;
                if (!value.empty() && std::find(values.begin(), values.end(), value) == values.end())
                    values.push_back(value);
            }
        if (values.empty())
            continue;
        out << "### Read rates by " << split.title << "\n\n"
            << "Read correctly of the images with a message; wrong reads (of any image) in bold when there "
               "are any.\n\n| "
            << split.column << " | Corpus |";
        for (const Decoder &d : decoders)
            out << ' ' << d.name << " |";
        out << "\n|---|---|";
        for (size_t d = 0; d < decoders.size(); ++d)
            out << "---|";
        out << '\n';
        for (const std::string &value : values)
            for (size_t c = 0; c < corpora.size(); ++c) {
                const Corpus &corpus = corpora[c];
                int images = 0, coded = 0;
                for (const CorpusImage &image : corpus.images)
                    if (image.*split.field == value) {
                        ++images;
                        coded += !image.expected.empty();
                    }
                if (images == 0)
                    continue;
                out << "| " << value << " | " << corpus.label << " |";
                for (size_t d = 0; d < decoders.size(); ++d) {
                    int correct = 0, wrong = 0;
                    for (size_t i = 0; i < corpus.images.size(); ++i) {
                        if (corpus.images[i].*split.field != value)
                            continue;
                        correct += runs[c][d][i].verdict == Verdict::kCorrect;
                        wrong += runs[c][d][i].verdict == Verdict::kWrong;
                    }
                    char cell[96];
                    if (coded > 0)
                        std::snprintf(cell, sizeof cell, "%d of %d (%.1f%%)", correct, coded, 100.0 * correct / coded);
                    else
                        std::snprintf(cell, sizeof cell, "none of %d to read", images);
                    out << ' ' << cell;
                    if (wrong > 0)
                        out << ", **" << wrong << " wrong**";
                    out << " |";
                }
                out << '\n';
            }
        out << '\n';
    }
    return out.str();
}

}  // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
        return usage();

    std::vector<Decoder> decoders;
    for (Decoder &d : bench::allDecoders(options.dmtxTimeoutMs))
        if (options.decoders.empty() ||
            std::find(options.decoders.begin(), options.decoders.end(), d.key) != options.decoders.end())
            decoders.push_back(std::move(d));

    // Position files live in a scratch folder that is also the current
    // directory, where QuorvexImage1 puts its half-size file.
    const bool ownWork = options.work.empty();
    if (ownWork)
        options.work = std::filesystem::temp_directory_path() / ("quorvex-bench-" + std::to_string(::getpid()));
    std::vector<Corpus> corpora(options.corpora.size());
    std::string error;
    for (size_t c = 0; c < corpora.size(); ++c) {
        const auto &[label, folder] = options.corpora[c];
        const auto accepted = options.accepted.find(label);
        if (!bench::loadCorpus(label, folder, corpora[c], error) ||
            (accepted != options.accepted.end() && !bench::loadAcceptedReadings(accepted->second, corpora[c], error)) ||
            !bench::writeBmpFiles(corpora[c], options.work / std::to_string(c), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    std::filesystem::current_path(options.work);

    int status = 0;
    if (!options.reference.empty() || !options.writeReference.empty() || options.checkOnly) {
        std::vector<bench::OutcomeLine> lines;
        for (Corpus &corpus : corpora) {
            const std::vector<bench::OutcomeLine> part = bench::ourOutcomes(corpus);
            lines.insert(lines.end(), part.begin(), part.end());
        }
        if (!options.writeReference.empty() && !bench::writeOutcomes(options.writeReference, lines)) {
            std::fprintf(stderr, "cannot write %s\n", options.writeReference.c_str());
            status = 1;
        }
        if (!options.reference.empty()) {
            const int differences = bench::compareOutcomes(options.reference, lines);
            std::printf("Outcome check against %s: %zu images, %s\n", options.reference.c_str(), lines.size(),
                        differences == 0 ? "all unchanged" : differences < 0 ? "no reference" : "CHANGED");
            if (differences != 0)
                status = 1;
        }
    }

    if (!options.checkOnly) {
        // runs[corpus][decoder][image]; decoders interleave per image so that
        // a busy machine slows them alike.
        std::vector<std::vector<std::vector<Timed>>> runs(corpora.size());
        for (size_t c = 0; c < corpora.size(); ++c) {
            Corpus &corpus = corpora[c];
            runs[c].assign(decoders.size(), std::vector<Timed>(corpus.images.size()));
            for (size_t i = 0; i < corpus.images.size(); ++i)
                for (size_t d = 0; d < decoders.size(); ++d) {
                    Timed &run = runs[c][d][i];
                    for (int r = 0; r < options.repeat && (r == 0 || run.seconds < kRepeatBelow); ++r) {
                        const auto start = std::chrono::steady_clock::now();
                        Reading reading = decoders[d].read(corpus.images[i]);
                        const double seconds =
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                        if (r == 0) {
                            run.reading = std::move(reading);
                            run.seconds = seconds;
                        } else {
                            run.seconds = std::min(run.seconds, seconds);
                        }
                    }
                    run.verdict = judge(corpus, corpus.images[i], run.reading);
                }
            std::fprintf(stderr, "%s: %zu images done\n", corpus.label.c_str(), corpus.images.size());
        }

        std::ostringstream table;
        for (size_t c = 0; c < corpora.size(); ++c)
            table << corpusTable(corpora[c], decoders, runs[c]);
        table << targetsTable(corpora, options.targets.empty() ? corpora[0].label : options.targets, decoders, runs);
        table << byClassTables(corpora, decoders, runs);
        if (options.table.empty()) {
            std::fputs(table.str().c_str(), stdout);
        } else {
            std::ofstream(options.table, std::ios::trunc) << table.str();
        }

        if (!options.outcomes.empty()) {
            std::ofstream out(options.outcomes, std::ios::trunc);
            out << "corpus\tfile\tkind\texpected";
            for (const Decoder &d : decoders)
                out << '\t' << d.key << "\t" << d.key << " ms\t" << d.key << " text";
            out << '\n';
            static const char *const kVerdicts[] = {"correct", "WRONG", "not-read"};
            for (size_t c = 0; c < corpora.size(); ++c)
                for (size_t i = 0; i < corpora[c].images.size(); ++i) {
                    const CorpusImage &image = corpora[c].images[i];
                    out << corpora[c].label << '\t' << image.file << '\t' << image.kind << '\t'
                        << bench::escaped(image.expected);
                    for (size_t d = 0; d < decoders.size(); ++d) {
                        const Timed &run = runs[c][d][i];
                        char time[32];
                        std::snprintf(time, sizeof time, "%.3f", run.seconds * 1000.0);
                        out << '\t' << kVerdicts[static_cast<int>(run.verdict)] << '\t' << time << '\t'
                            << bench::escaped(run.reading.text);
                    }
                    out << '\n';
                }
        }
    }

    std::filesystem::current_path(std::filesystem::temp_directory_path());
    if (ownWork) {
        std::error_code ignored;
        std::filesystem::remove_all(options.work, ignored);
    }
    return status;
}
