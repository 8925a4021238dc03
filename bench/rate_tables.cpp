// The benchmark's tables: counts and percentiles of the timed runs, set out
// as Markdown.
#include "rate_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace bench {

namespace {

// Per-decoder totals for one corpus. The four verdict counters split the runs: each run lands in
// exactly one of correct, wrong, missedCode (coded image, nothing read) or noResultUncoded
// (uncoded image, nothing read), so they sum to the number of runs. The time lists are split by
// whether the decoder reported a reading, not by verdict.
struct Tally {
    int coded = 0, uncoded = 0;
    int correct = 0, wrong = 0, missedCode = 0, noResultUncoded = 0;
    std::vector<double> all, decoded, notDecoded;
    double total = 0;
};

// Linear interpolation between the two nearest sorted values. For example, with {1, 2, 3, 4} and p
// = 0.5, at = 1.5, so 2 + (3 − 2) × 0.5 = 2.5. With p = 0.9, at = 2.7, giving 3.7. The vector is
// taken by value, so sorting leaves the caller's order alone.
double percentile(std::vector<double> v, double p)
{
    // An empty list gives NaN, which msText shows as a dash.
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    const double at = p * static_cast<double>(v.size() - 1);
    const auto below = static_cast<size_t>(std::floor(at));
    // Clamped so that p = 1 (at = size − 1) or a single value does not read past the end.
    const size_t above = std::min(below + 1, v.size() - 1);
    return v[below] + (v[above] - v[below]) * (at - static_cast<double>(below));
}

// Milliseconds as a table cell: fewer decimals as they grow, a dash for none.
std::string msText(double seconds)
{
    if (std::isnan(seconds))
        return "–";
    char text[32];
    const double m = seconds * 1000.0;
    // For example, 0.00456 s is 4.56 ms and prints "4.56", 0.0456 s prints "45.6", and 0.456 s
    // prints "456".
    std::snprintf(text, sizeof text, m < 10 ? "%.2f" : m < 100 ? "%.1f" : "%.0f", m);
    return text;
}

// runs[i] must be the run of corpus.images[i]; the loop walks runs, so corpus.images must be at
// least as long.
Tally tallyRuns(const Corpus &corpus, const std::vector<Timed> &runs)
{
    Tally t;
    for (size_t i = 0; i < runs.size(); ++i) {
        const CorpusImage &image = corpus.images[i];
        const Timed &run = runs[i];
        // An image counts as coded when it has an expected message; the others must give no
        // result.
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

// A corpus with no coded images gives 0 here. subsetRate gives NaN in that case instead.
double readRate(const Tally &t) { return t.coded ? static_cast<double>(t.correct) / t.coded : 0.0; }

// Returns −1 when the decoder was not built or not chosen. targetsTable then skips every row that
// needs it.
int decoderIndex(const std::vector<Decoder> &decoders, const char *key)
{
    for (size_t i = 0; i < decoders.size(); ++i)
        if (decoders[i].key == key)
            return static_cast<int>(i);
    return -1;
}

// Read correctly of the coded images that `pick` selects, over every corpus
// whose label begins with `prefix`.
template <typename Pick>
double subsetRate(const std::vector<Corpus> &corpora, const std::string &prefix, int decoder, const AllRuns &runs,
                  Pick pick)
{
    // Returns NaN when no coded image passes `pick`, and callers drop the row. The rate pools
    // images across corpora rather than averaging per-corpus rates.
    int coded = 0, correct = 0;
    for (size_t c = 0; c < corpora.size(); ++c) {
        // rfind with position 0 succeeds only when the label starts with `prefix`.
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

}  // namespace

// Order matters. Nothing found is kNotRead even for an uncoded image. Any reading of an uncoded
// image is kWrong. Otherwise the text or the raw bytes must equal the expected message, or the
// text must equal one of the extra accepted readings.
Verdict judgeReading(const Corpus &corpus, const CorpusImage &image, const Reading &r)
{
    if (!r.found)
        return Verdict::kNotRead;
    if (image.expected.empty())
        return Verdict::kWrong;  // nothing there to read
    if (r.text == image.expected || (!r.bytes.empty() && r.bytes == image.expected))
        return Verdict::kCorrect;
    // Extra readings loaded from the --accept file are keyed by the image's file name. Only the
    // text is compared against them, never the bytes.
    const auto [from, to] = corpus.alsoAccepted.equal_range(image.file);
    for (auto it = from; it != to; ++it)
        if (r.text == it->second)
            return Verdict::kCorrect;
    return Verdict::kWrong;
}

std::string corpusTable(const Corpus &corpus, const std::vector<Decoder> &decoders, const CorpusRuns &runs)
{
    std::ostringstream out;
    int coded = 0;
    std::map<std::string, int> kinds;
    for (const CorpusImage &image : corpus.images) {
        coded += !image.expected.empty();
        // Images without a kind are counted under "-". Map order puts the kinds in alphabetical
        // order in the summary.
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
        const Tally t = tallyRuns(corpus, runs[d]);
        char cells[512];
        // The "Not read" cell is "missed codes / uncoded images left unread", so a good decoder
        // has a high second number. Median and p90 are computed separately for found and not-found
        // runs.
        std::snprintf(cells, sizeof cells, "| %s | %d of %d (%.1f%%) | %d | %d / %d | %s | %s / %s | %s / %s | %.2f |\n",
                      decoders[d].name.c_str(), t.correct, t.coded, 100.0 * readRate(t), t.wrong, t.missedCode,
                      t.noResultUncoded, msText(percentile(t.all, 0.5)).c_str(),
                      msText(percentile(t.decoded, 0.5)).c_str(), msText(percentile(t.decoded, 0.9)).c_str(),
                      msText(percentile(t.notDecoded, 0.5)).c_str(), msText(percentile(t.notDecoded, 0.9)).c_str(),
                      t.total);
        out << cells;
    }
    out << "\n";
    return out.str();
}

std::string targetsTable(const std::vector<Corpus> &corpora, const std::string &targetLabel,
                         const std::vector<Decoder> &decoders, const AllRuns &runs)
{
    size_t c = 0;
    // The first corpus with the exact label is used.
    while (c < corpora.size() && corpora[c].label != targetLabel)
        ++c;
    if (c == corpora.size())
        return "";
    const int image2 = decoderIndex(decoders, "image2"), image1 = decoderIndex(decoders, "image1");
    const int zxing = decoderIndex(decoders, "zxing"), dmtx = decoderIndex(decoders, "dmtx");
    std::vector<int> ours;
    // Our decoders come first and image2 before image1; only those present get target rows.
    for (int d : {image2, image1})
        if (d >= 0)
            ours.push_back(d);
    std::ostringstream out;
    out << "### Targets\n\n| Target | Figures | Met |\n|---|---|---|\n";
    // A target that is not met is shown in bold so it stands out in the table.
    auto row = [&out](const std::string &target, const std::string &figures, bool met) {
        out << "| " << target << " | " << figures << " | " << (met ? "yes" : "**no**") << " |\n";
    };
    auto t = [&](int d) { return tallyRuns(corpora[c], runs[c][static_cast<size_t>(d)]); };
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
                const double r = readRate(tallyRuns(corpora[k], runs[k][static_cast<size_t>(d)]));
                std::snprintf(figures, sizeof figures, "%.1f%%", 100.0 * r);
                row("Read rate on " + corpora[k].label + ", " + key(d) + " ≥ " +
                        std::to_string(static_cast<int>(100 * target.minimum)) + "%",
                    figures, r >= target.minimum);
            }
        }
    // The peer figure is the better of zxing and dmtx on the target corpus; a peer that is absent
    // counts as 0%.
    if (zxing >= 0 || dmtx >= 0)
        for (int d : ours) {
            const double peer = std::max(zxing >= 0 ? readRate(t(zxing)) : 0.0, dmtx >= 0 ? readRate(t(dmtx)) : 0.0);
            std::snprintf(figures, sizeof figures, "%.1f%% against %.1f%%", 100.0 * readRate(t(d)), 100.0 * peer);
            row("Read rate on " + targetLabel + ", " + key(d) + " ≥ the better peer", figures, readRate(t(d)) >= peer);
        }
    // Over the standard vial corpora at every resolution.
    const std::string vials = "Vials, ";
    // Pools every corpus whose label starts with "Vials, ", across all resolutions. A row appears
    // only when both polarities have coded images.
    for (int d : ours) {
        const double dark = subsetRate(corpora, vials, d, runs,
                                       [](const CorpusImage &i) { return i.polarity == "dark-on-light"; });
        const double light = subsetRate(corpora, vials, d, runs,
                                        [](const CorpusImage &i) { return i.polarity == "light-on-dark"; });
        if (!std::isnan(dark) && !std::isnan(light)) {
            std::snprintf(figures, sizeof figures, "%.1f%% against %.1f%%", 100.0 * dark, 100.0 * light);
            // Within one point: for example, dark 98.5% against light 99.3% passes, since 0.985 ≥
            // 0.983.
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
    // Sums wrong reads over every corpus, not only the target and vial ones.
    for (int d : ours) {
        int wrong = 0;
        for (size_t k = 0; k < corpora.size(); ++k)
            wrong += tallyRuns(corpora[k], runs[k][static_cast<size_t>(d)]).wrong;
        row("No wrong reads on any corpus, " + key(d), std::to_string(wrong) + " wrong", wrong == 0);
    }
    for (int d : ours) {
        const Tally mine = t(d);
        if (zxing >= 0) {
            // Compares medians of found readings only. For example, 3.0 ms against 2 × 1.4 ms
            // fails.
            const double peer = percentile(t(zxing).decoded, 0.5), m = percentile(mine.decoded, 0.5);
            std::snprintf(figures, sizeof figures, "%s ms against 2 × %s ms", msText(m).c_str(), msText(peer).c_str());
            row("Decoded median, " + key(d) + " ≤ 2 × zxing-cpp's", figures, m <= 2 * peer);
        }
        // When either list is empty the median is NaN, the comparison is false, and the row shows
        // **no**.
        const double no = percentile(mine.notDecoded, 0.5), yes = percentile(mine.decoded, 0.5);
        std::snprintf(figures, sizeof figures, "%s ms against 3 × %s ms", msText(no).c_str(), msText(yes).c_str());
        row("Giving up ≤ 3 × decoding (medians), " + key(d), figures, no <= 3 * yes);
        // With no runs the slowest time is taken as 0, which passes. The 50 ms limit is 0.050 s.
        const double slowest = mine.all.empty() ? 0.0 : *std::max_element(mine.all.begin(), mine.all.end());
        std::snprintf(figures, sizeof figures, "%s ms", msText(slowest).c_str());
        row("No position over 50 ms, " + key(d), figures, slowest <= 0.050);
    }
    out << "\n";
    return out.str();
}

// Read rates split by what the corpus generator drew (manifest columns class,
// polarity and marks): one table per column, a row per value and corpus.
std::string byClassTables(const std::vector<Corpus> &corpora, const std::vector<Decoder> &decoders, const AllRuns &runs)
{
    // One manifest column. `field` is a pointer to the CorpusImage string it reads, so a single
    // loop serves all three splits.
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
        // A column that no corpus fills in produces no table.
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
                // Counted per value and per corpus. Corpora without the value get no row.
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
                    // For example, "14 of 16 (87.5%)". When the value has only uncoded images, the
                    // cell says how many there were instead of dividing by zero.
                    if (coded > 0)
                        std::snprintf(cell, sizeof cell, "%d of %d (%.1f%%)", correct, coded, 100.0 * correct / coded);
                    else
                        std::snprintf(cell, sizeof cell, "none of %d to read", images);
                    out << ' ' << cell;
                    // Wrong reads are counted over every image with the value, coded or not.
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

}  // namespace bench
