// Reading rate and time per image of our decoder (both routes) and of the
// peers this build found, on the same pixels, as a Markdown table; then read
// rates by class, polarity and marking for corpora whose manifests have
// those columns. This file times the calls; rate_tables.h sets out the tables.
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
#include "rate_tables.h"

namespace {

using bench::Corpus;
using bench::CorpusImage;
using bench::Decoder;
using bench::Reading;
using bench::Timed;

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
        bench::AllRuns runs(corpora.size());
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
                    run.verdict = bench::judgeReading(corpus, corpus.images[i], run.reading);
                }
            std::fprintf(stderr, "%s: %zu images done\n", corpus.label.c_str(), corpus.images.size());
        }

        std::ostringstream table;
        for (size_t c = 0; c < corpora.size(); ++c)
            table << bench::corpusTable(corpora[c], decoders, runs[c]);
        table << bench::targetsTable(corpora, options.targets.empty() ? corpora[0].label : options.targets, decoders, runs);
        table << bench::byClassTables(corpora, decoders, runs);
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
