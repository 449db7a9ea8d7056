// The re-parse after an edit, on a generated C-like file of 1 MB and of
// 100 MB whose block comments are line comments (no "*/" anywhere), under the
// C parser, parsed once as after it was first shown, with a view that shows
// 60 lines at the top: typing "/" and "*" at the top (every line below turns
// into comment), undoing that, and the idle slices that bring the rest of the
// file up to date afterwards (idle_ms, not part of the keystroke). The two
// sizes should cost the same per keystroke. The second argument 0 gives the
// view no say in what it shows: the re-parse then runs to its end before the
// hint goes out, as every view got it before (the reference).
#include "Corpus.h"
#include "ParseRuns.h"
#include "highlighters/CppParser.h"
#include "kxtextedit/KXTextDoc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace {

using Doc = kxbench::DocPtr;

// A window of 60 rows at the top of the document.
class Window : public dv::TView, public kx::IKXLinesShown {
public:
    bool LinesShown(int& First, int& Last) override {
        First = 0;
        Last = 59;
        return true;
    }
};

kx::TKXCParser& Parser() {
    static kx::TKXCParser p;
    return p;
}

// The C-like corpus with its block comments turned into line comments.
std::string NoBlockComments(size_t bytes) {
    std::string s = kxbench::MakeCLikeText(bytes);
    for (size_t i = 0; (i = s.find("/* ", i)) != std::string::npos; ++i) s[i + 1] = '/';
    for (size_t i = 0; (i = s.find(" */", i)) != std::string::npos; ++i) s.replace(i, 3, "   ");
    return s;
}

class Blind : public dv::TView {};

struct Setup {
    Doc D;
    Window W;
    Blind B;
};

Setup& Shared(int mb, bool window) {
    static std::map<std::pair<int, bool>, std::unique_ptr<Setup>> all;
    auto& s = all[{mb, window}];
    if (!s) {
        s = std::make_unique<Setup>();
        s->D = kxbench::NewDoc(NoBlockComments(size_t(mb) * 1000 * 1000), &Parser());
        s->D->GetpFormat(s->D->Count() - 1);
        if (window)
            s->D->AddView(&s->W);
        else
            s->D->AddView(&s->B);
    }
    return *s;
}

// Runs the idle slices to the end; their total time in ms.
double Idle(kx::TKXTextDocument& d) {
    const auto t0 = std::chrono::steady_clock::now();
    while (d.ParseWorkLeft()) d.ParseSlice(kx::TKXTextDocument::kIdleSliceMs);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void Type(kx::TKXTextDocument& d, vcl::TPoint& p, const char* s) {
    d.InsertText(nullptr, {p, p}, true, kx::urTyping, s, p);
}

// 1 MB and 100 MB, with the window and without.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1, 1})->Args({100, 1})->Args({1, 0})->Args({100, 0});
    b->Unit(benchmark::kMicrosecond)->Iterations(20);
}

void BM_OpenCommentAtTop(benchmark::State& state) {
    auto& d = *Shared(int(state.range(0)), state.range(1) != 0).D;
    double idle = 0;
    for (auto _ : state) {
        vcl::TPoint p(0, 0);
        Type(d, p, "/");
        Type(d, p, "*");
        state.PauseTiming();
        idle = Idle(d);
        vcl::TPoint s, e;
        d.Undo(s, e);
        Idle(d);
        state.ResumeTiming();
    }
    state.counters["lines"] = d.Count();
    state.counters["idle_ms"] = idle;
    // Per keystroke: two keystrokes an iteration.
    state.counters["us_per_key"] = benchmark::Counter(
        2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpenCommentAtTop)->Apply(Sizes);

void BM_UndoOpenComment(benchmark::State& state) {
    auto& d = *Shared(int(state.range(0)), state.range(1) != 0).D;
    for (auto _ : state) {
        state.PauseTiming();
        vcl::TPoint p(0, 0);
        Type(d, p, "/*");
        Idle(d);
        state.ResumeTiming();
        vcl::TPoint s, e;
        d.Undo(s, e);
        state.PauseTiming();
        Idle(d);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoOpenComment)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
