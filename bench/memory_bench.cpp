// Memory of a text document per byte of its file, loaded and with every line
// parsed under the C parser, on two generated corpora: a 100 MB C file of
// 4 million lines with block comments (about 25 bytes a line) and a file of
// 5 million short lines (about 16 bytes a line). mem_loaded and mem_parsed are
// the bytes the document holds for each byte of the file.
#include "Corpus.h"
#include "ParseRuns.h"
#include "highlighters/CppParser.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

kx::TKXCParser& Parser() {
    static kx::TKXCParser p;
    return p;
}

// About 4 million lines of C, 100 MB, with one-line and multi-line block comments.
std::string C100() {
    static const char* const kLines[] = {"int i = 0;",
                                         "x += y;",
                                         "return x;",
                                         "if (a < b) {",
                                         "}",
                                         "/* note */",
                                         "p->next = q;",
                                         "f(a, b, c);",
                                         "/* a comment",
                                         "   over lines */",
                                         "for (;;) {",
                                         "char *s = \"text\";",
                                         "n--;",
                                         "else {",
                                         "y = x * 2 + 1;"};
    std::mt19937_64 rng(5);
    std::string out;
    out.reserve(101u << 20);
    int depth = 0;
    while (out.size() < 100u * 1000 * 1000) {
        const char* l = kLines[rng() % std::size(kLines)];
        if (l[0] == '}' && depth == 0) continue;
        if (l[0] == '}') --depth;
        out.append(size_t(depth) * 2, ' ');
        out += l;
        out += '\n';
        if (l[std::strlen(l) - 1] == '{' && depth < 6)
            ++depth;
        else if (l[std::strlen(l) - 1] == '{')
            out += "}\n";
    }
    return out;
}

// 5 million lines of 1 to 30 characters.
std::string ShortLines() {
    std::mt19937_64 rng(9);
    std::string out;
    for (int i = 0; i < 5'000'000; ++i) {
        out.append(1 + rng() % 30, char('a' + i % 26));
        out += '\n';
    }
    return out;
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
    static const std::string text = C100();
    Measure(state, text);
}
BENCHMARK(BM_MemoryC100)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MemoryShortLines(benchmark::State& state) {
    static const std::string text = ShortLines();
    Measure(state, text);
}
BENCHMARK(BM_MemoryShortLines)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
