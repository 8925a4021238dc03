// What the benchmark makes of the timed readings: a verdict per image, then
// the Markdown tables of read rates and times, the targets they are held to,
// and the rates by what the corpus generator drew.
#pragma once

#include <string>
#include <vector>

#include "bench_corpus.h"
#include "bench_decoders.h"

namespace bench {

// The order is that of the outcome file's verdict words.
enum class Verdict { kCorrect, kWrong, kNotRead };

// One decoder's reading of one image and the fastest time it took.
struct Timed {
    Reading reading;
    Verdict verdict = Verdict::kNotRead;
    double seconds = 0;
};

// runs[corpus][decoder][image], in the order of the corpora and decoders given.
using CorpusRuns = std::vector<std::vector<Timed>>;
using AllRuns = std::vector<CorpusRuns>;

Verdict judgeReading(const Corpus &corpus, const CorpusImage &image, const Reading &reading);

// One corpus: what it holds, then a row per decoder.
std::string corpusTable(const Corpus &corpus, const std::vector<Decoder> &decoders, const CorpusRuns &runs);

// The read-rate and time targets, on the corpus labelled `targetLabel`;
// empty when no corpus has that label.
std::string targetsTable(const std::vector<Corpus> &corpora, const std::string &targetLabel,
                         const std::vector<Decoder> &decoders, const AllRuns &runs);

// Read rates by the manifest columns class, polarity and marks: one table per
// column that any corpus fills in.
std::string byClassTables(const std::vector<Corpus> &corpora, const std::vector<Decoder> &decoders,
                          const AllRuns &runs);

}  // namespace bench
