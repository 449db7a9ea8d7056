// Memory of a text document per byte of its file, loaded and with every line
// parsed under the C parser, on two generated corpora: a 100 MB C file of
// 4 million lines with block comments (about 25 bytes a line) and a file of
// 5 million short lines (about 16 bytes a line). mem_loaded and mem_parsed are
// the bytes the document holds for each byte of the file. Besides, the time to
// read the formats of parsed lines on both.
#include "Corpus.h"
#include "ParseRuns.h"
#include "highlighters/CppParser.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

kx::TKXCParser& Parser() {
    static kx::TKXCParser p;
    return p;
}

void Measure(benchmark::State& state, const std::string& text) {
    double loaded = 0, parsed = 0;
    int lines = 0;
    for (auto _ : state) {
        kxbench::DocPtr d = kxbench::NewDoc(text, &Parser());
        lines = d->Count();
        loaded = double(d->MemoryUsed()) / double(text.size());
        d->GetpFormat(d->Count() - 1);
        parsed = double(d->MemoryUsed()) / double(text.size());
    }
    state.counters["lines"] = lines;
    state.counters["bytes_per_line"] = double(text.size()) / lines;
    state.counters["mem_loaded"] = loaded;
    state.counters["mem_parsed"] = parsed;
}

void BM_MemoryC100(benchmark::State& state) {
    static const std::string text = kxbench::MakeC100Text();
    Measure(state, text);
}
BENCHMARK(BM_MemoryC100)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MemoryShortLines(benchmark::State& state) {
    static const std::string text = kxbench::MakeShortLinesText();
    Measure(state, text);
}
BENCHMARK(BM_MemoryShortLines)->Unit(benchmark::kMillisecond)->Iterations(1);

// Reading the formats of parsed lines, as a repaint or a search by format
// does: 100,000 lines from the middle, every format byte looked at.
void ReadFormats(benchmark::State& state, const std::string& text) {
    static std::map<const std::string*, kxbench::DocPtr> docs;
    kxbench::DocPtr& d = docs[&text];
    if (!d) {
        d = kxbench::NewDoc(text, &Parser());
        d->GetpFormat(d->Count() - 1);
    }
    constexpr int kLines = 100000;
    const int first = d->Count() / 2;
    for (auto _ : state) {
        unsigned sum = 0;
        for (int i = first; i < first + kLines; ++i) {
            const uint8_t* f = d->GetpFormat(i);
            for (int x = 0, n = d->GetLength(i); x < n; ++x) sum += f[x];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}

void BM_ReadFormatsC100(benchmark::State& state) {
    static const std::string text = kxbench::MakeC100Text();
    ReadFormats(state, text);
}
BENCHMARK(BM_ReadFormatsC100)->Unit(benchmark::kMicrosecond);

void BM_ReadFormatsShortLines(benchmark::State& state) {
    static const std::string text = kxbench::MakeShortLinesText();
    ReadFormats(state, text);
}
BENCHMARK(BM_ReadFormatsShortLines)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
