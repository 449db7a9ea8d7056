// Text view benchmarks on the offscreen platform, painting into an offscreen
// image: a full repaint of a 120x60 screen of highlighted C++ (ms), a scroll
// by one line (the uncovered row repainted; moving the pixels is the
// toolkit's), paging through a 100 MB file (pages/s, each page painted),
// opening a 100 MB file to its first painted screen (ms, after the load), and
// a file that is one 50 MB line: its first screen and a horizontal scroll (ms).
#include "Corpus.h"
#include "ViewBench.h"
#include "highlighters/CppParser.h"
#include "kxtextedit/KXTextDoc.h"
#include "kxtextedit/KXTextVw.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using kxbench::Doc;
using kxbench::LoadText;
using ViewOn = kxbench::ViewOn<kx::TKXTextView>;

kx::TKXTextDocument& HighlightedCpp() {
    static Doc d = [] {
        Doc x = LoadText(kxbench::MakeCLikeText(2u * 1000 * 1000), ".cpp");
        x->GetpFormat(x->Count() - 1);
        return x;
    }();
    return *d;
}

double Ms(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

void BM_FullRepaint120x60(benchmark::State& state) {
    ViewOn v(&HighlightedCpp(), 120, 60);
    v.View->SetTopLine(1000);
    v.PaintAll();
    for (auto _ : state) v.PaintAll();
    state.SetLabel("ms per full repaint, goal <= 2");
}
BENCHMARK(BM_FullRepaint120x60)->Unit(benchmark::kMillisecond);

void BM_ScrollOneLine(benchmark::State& state) {
    ViewOn v(&HighlightedCpp(), 120, 60);
    int top = 1000;
    v.View->SetTopLine(top);
    v.PaintAll();
    for (auto _ : state) {
        if (++top > 30000) top = 1000;
        v.View->ScrollToLine(top, false, true);
        v.PaintRow(59);
    }
    state.SetLabel("ms per one-line scroll, goal <= 0.5");
}
BENCHMARK(BM_ScrollOneLine)->Unit(benchmark::kMillisecond);

kx::TKXTextDocument& Big() {
    static Doc d = LoadText(kxbench::MakeCLikeText(100u * 1000 * 1000), ".cpp");
    return *d;
}

void BM_OpenHugeToFirstScreen(benchmark::State& state) {
    kx::TKXTextDocument& d = Big();
    for (auto _ : state) {
        // A fresh view on the loaded document: reset, layout and the first
        // screen painted (its rows parsed).
        auto t = std::chrono::steady_clock::now();
        ViewOn v(&d, 120, 60);
        v.PaintAll();
        state.SetIterationTime(Ms(t) / 1000.0);
    }
    // Of that, the one pass over every line on open: whether the document is
    // shown as UTF-8.
    auto t = std::chrono::steady_clock::now();
    bool any = false;
    for (int i = 0; i < d.Count(); ++i) {
        bool multi;
        if (!kx::ValidUtf8(d.GetLine(i), multi)) break;
        any = any || multi;
    }
    benchmark::DoNotOptimize(any);
    state.counters["utf8_scan_ms"] = Ms(t);
    state.SetLabel("ms from loaded 100 MB file to first screen, goal <= 300");
}
BENCHMARK(BM_OpenHugeToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PageThroughHuge(benchmark::State& state) {
    kx::TKXTextDocument& d = Big();
    ViewOn v(&d, 120, 60);
    int64_t pages = 0;
    for (auto _ : state) {
        v.View->MovePageDown(false);
        if (v.View->TopLine() >= v.View->GetDisplayLineCount() - 60) v.View->MoveDocumentStart(false);
        v.PaintAll();
        ++pages;
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PageThroughHuge)->Unit(benchmark::kMillisecond)->Iterations(3000);

// A C++ file that is one 50 MB line.
Doc MakeOneLine() {
    std::string line = kxbench::MakeCLikeText(50u * 1000 * 1000);
    for (char& c : line)
        if (c == '\n') c = ' ';
    return LoadText(line, ".cpp");
}

Doc& OneLine() {
    static Doc d = MakeOneLine();
    return d;
}

void BM_LongLineFirstScreen(benchmark::State& state) {
    for (auto _ : state) {
        // The line's formats come from the parser on first paint; a fresh
        // load each time so the parse is part of the figure.
        state.PauseTiming();
        OneLine().reset();
        OneLine() = MakeOneLine();
        state.ResumeTiming();
        ViewOn v(OneLine().get(), 120, 60);
        v.PaintAll();
    }
    // The document's parse of the line alone, for comparison (a fresh load).
    OneLine().reset();
    OneLine() = MakeOneLine();
    auto t = std::chrono::steady_clock::now();
    OneLine()->GetpFormat(0);
    state.counters["parse_ms"] = Ms(t);
    state.SetLabel("ms to the first screen of a 50 MB line (parse included), goal <= 100");
}
BENCHMARK(BM_LongLineFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LongLineHorizontalScroll(benchmark::State& state) {
    ViewOn v(OneLine().get(), 120, 60);
    v.View->SetMaxCharsPerLine(0);
    v.PaintAll();
    int left = 0;
    for (auto _ : state) {
        left += 997 * 1000;
        if (left > 45 * 1000 * 1000) left = 0;
        v.View->SetLeftChar(left);
        v.PaintAll();
    }
    state.SetLabel("ms per horizontal scroll of the 50 MB line (repaint)");
}
BENCHMARK(BM_LongLineHorizontalScroll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return kxbench::RunViewBenchmarks(argc, argv); }
