// A C++ file that is one 50 MB line of code (generated, no line break; once
// without tabs, once indented with tabs, argument 1), in an
// edit view of 120 x 60 cells painting into an offscreen image (ms):
// - the first screen after the load (the view's reset, the part of the line
//   it shows parsed, the paint), goal <= 100;
// - the idle scan of the rest, in slices of the document's idle length:
//   the whole time and the longest slice;
// - a horizontal scroll by one screen, while the rest is still pending and
//   after the idle scan, and a jump 1 MB to the right while pending (the
//   scan up to the new window included), goal <= 16 a step;
// - typing a character at the start, in the middle and at the end of the
//   line, with its re-parse and the repaint of the row, goal <= 16; of that,
//   the document's insertion alone, and the undo of one character.
#include "Corpus.h"
#include "ViewBench.h"
#include "highlighters/CppParser.h"
#include "kxtextedit/KXEditVw.h"
#include "kxtextedit/KXTextDoc.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using kxbench::Doc;
using ViewOn = kxbench::ViewOn<kx::TKXEditView>;

constexpr size_t kBytes = 50u * 1000 * 1000;

// The line without tabs, or (Tabs) indented with tabs, so that cells and
// bytes differ.
const std::string& LineFile(bool Tabs = false) {
    static const std::string files[2] = {
        kxbench::WriteTempFile(kxbench::MakeLongCLine(kBytes), ".cpp"),
        kxbench::WriteTempFile(kxbench::MakeLongCLine(kBytes, 42, true), "_tabs.cpp")};
    return files[Tabs];
}

// The C++ parser is looked up by the file name, which the document manager
// sets after the load (DoOpenDocument leaves it empty).
Doc Load(bool Tabs = false) {
    Doc d = kxbench::LoadFile(LineFile(Tabs));
    d->SetFilename(LineFile(Tabs), false);
    if (d->GetParser()->LanguageName() != "C/C++") std::abort();
    return d;
}

double Ms(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

// Idle slices until the document has no parse work left: total ms, slices
// and the longest slice.
void RunIdle(kx::TKXTextDocument& d, benchmark::State& state) {
    double longest = 0;
    int slices = 0;
    const auto t = std::chrono::steady_clock::now();
    while (d.ParseWorkLeft()) {
        const auto s = std::chrono::steady_clock::now();
        d.ParseSlice(kx::TKXTextDocument::kIdleSliceMs);
        longest = std::max(longest, Ms(s));
        ++slices;
    }
    state.counters["idle_ms"] = Ms(t);
    state.counters["slices"] = slices;
    state.counters["longest_slice_ms"] = longest;
}

// The arguments: 1 for the line with tabs; 1 for no column limit (the
// horizontal scroll bar then needs the line's length in cells).
void BM_LongLineFirstScreen(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Doc d = Load(state.range(0));
        state.ResumeTiming();
        const auto t = std::chrono::steady_clock::now();
        ViewOn v(d.get(), 120, 60);
        v.View->HandleNeeded(); // the window exists: its scroll bars are set
        if (state.range(1)) v.View->SetMaxCharsPerLine(0);
        v.PaintAll();
        state.SetIterationTime(Ms(t) / 1000);
        state.PauseTiming();
        if (!d->LinePending(0)) std::abort(); // the first screen scanned it all
        RunIdle(*d, state);
        state.ResumeTiming();
    }
    state.SetLabel("ms from the loaded 50 MB line to its first screen, goal <= 100");
}
BENCHMARK(BM_LongLineFirstScreen)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Scrolls right by Step cells per iteration; Pending: before the idle scan.
void ScrollSteps(benchmark::State& state, int step, bool pending) {
    Doc d = Load(state.range(0));
    ViewOn v(d.get(), 120, 60);
    v.View->SetMaxCharsPerLine(0);
    v.PaintAll();
    if (!pending) RunIdle(*d, state);
    int left = 0;
    for (auto _ : state) {
        left += step;
        v.View->SetLeftChar(left);
        v.PaintAll();
    }
    if (pending && !d->LinePending(0)) std::abort();
}

void BM_LongLineScrollScreenPending(benchmark::State& state) {
    ScrollSteps(state, 120, true);
    state.SetLabel("ms per one-screen horizontal scroll while the rest is pending, goal <= 16");
}
BENCHMARK(BM_LongLineScrollScreenPending)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2000);

void BM_LongLineScrollScreenScanned(benchmark::State& state) {
    ScrollSteps(state, 120, false);
    state.SetLabel("ms per one-screen horizontal scroll after the idle scan, goal <= 16");
}
BENCHMARK(BM_LongLineScrollScreenScanned)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2000);

void BM_LongLineJump1MBPending(benchmark::State& state) {
    ScrollSteps(state, 1000 * 1000, true);
    state.SetLabel("ms per 1 MB jump to the right while pending (scan to the window included)");
}
BENCHMARK(BM_LongLineJump1MBPending)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(40);

// Typing at the start, in the middle or at the end of the line (the
// arguments: where, in percent of the line; 1 for the line with tabs).
void BM_LongLineType(benchmark::State& state) {
    Doc d = Load(state.range(1));
    ViewOn v(d.get(), 120, 60);
    // No limit of the columns: the caret and the window go anywhere on the
    // line, and the scroll bar follows the line's length.
    v.View->SetMaxCharsPerLine(0);
    v.PaintAll();
    RunIdle(*d, state);
    // The caret on a blank after a word: typing grows a word.
    const std::string_view text = d->GetLine(0);
    const size_t at = text.size() / 100 * size_t(state.range(0));
    size_t word = text.find(" count ", at);
    if (word == std::string_view::npos) word = text.rfind(" count ");
    const int x = int(word) + 6;
    v.View->SetCursorPos({x, 0}, true);
    if (v.View->LeftChar() == 0) std::abort(); // the window follows the caret
    v.PaintAll();
    double insertMs = 0, undoMs = 0;
    int n = 0;
    for (auto _ : state) {
        v.View->TypeChar(U'q');
        v.PaintAll();
        // The document's part alone: one character inserted (with its
        // re-parse and its undo record), and its undo.
        state.PauseTiming();
        vcl::TPoint p{x, 0};
        auto t = std::chrono::steady_clock::now();
        d->InsertText(nullptr, {}, true, kx::urTyping, "q", p);
        insertMs += Ms(t);
        kx::TKXTextRange r;
        t = std::chrono::steady_clock::now();
        d->Undo(r);
        undoMs += Ms(t);
        ++n;
        state.ResumeTiming();
    }
    state.counters["doc_insert_ms"] = insertMs / std::max(n, 1);
    state.counters["doc_undo_ms"] = undoMs / std::max(n, 1);
    state.counters["pending_after"] = d->LinePending(0) ? 1 : 0;
    state.SetLabel("ms per character typed into the 50 MB line, repaint included, goal <= 16");
}
BENCHMARK(BM_LongLineType)
    ->Args({0, 0})
    ->Args({50, 0})
    ->Args({100, 0})
    ->Args({50, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

} // namespace

int main(int argc, char** argv) {
    return kxbench::RunViewBenchmarks(argc, argv, [] {
        for (bool tabs : {false, true}) std::remove(LineFile(tabs).c_str());
    });
}
