// The plain parser's line loop: ParseLine over a generated C-like text, as the
// document runs it (each line starts from its predecessor's state-range).
#include "Corpus.h"
#include "kxtextedit/KXParsers.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Each record in Recs points into Text and Formats, so neither may be resized once the records
// exist. Formats takes its size from Text, which works because members are initialized in
// declaration order: Text has to stay first.
struct Lines {
    std::string Text;
    std::vector<uint8_t> Formats;
    std::vector<kx::TKXLineRec> Recs;
    explicit Lines(size_t bytes) : Text(kxbench::MakeCLikeText(bytes)), Formats(Text.size()) {
        size_t start = 0;
        // Runs one past the last byte so that a last line without a line break gets its record
        // too: "ab\nc" gives start 0 length 2, then start 3 length 1. Text that ends in a line
        // break yields a final empty record.
        for (size_t i = 0; i <= Text.size(); ++i) {
            if (i < Text.size() && Text[i] != '\n') continue;
            kx::TKXLineRec r;
            r.Text = Text.data() + start;
            r.Length = int32_t(i - start);
            r.Formats = r.Length ? Formats.data() + start : nullptr;
            Recs.push_back(r);
            start = i + 1;
        }
    }
};

void BM_PlainParseLine(benchmark::State& state) {
    Lines lines(size_t(state.range(0)));
    kx::TKXParser parser;
    for (auto _ : state) {
        kx::TKXLineRec* prev = nullptr;
        // Later iterations parse the same records again and overwrite their formats in place.
        for (kx::TKXLineRec& r : lines.Recs) {
            parser.ParseLine(prev, &r);
            prev = &r;
        }
        benchmark::DoNotOptimize(lines.Formats.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(lines.Text.size()));
    state.counters["lines/s"] = benchmark::Counter(
        double(state.iterations()) * double(lines.Recs.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainParseLine)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void BM_FindParser(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kx::FindParser("/some/dir/file.CPP"));
}
BENCHMARK(BM_FindParser);

} // namespace

BENCHMARK_MAIN();
