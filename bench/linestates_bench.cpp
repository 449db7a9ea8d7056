// Line table benchmarks on a generated C-like document of 2 million lines
// under the C parser: building the table when the file opens, a screen of row
// lookups (60 rows) before and after folding, collapsing and expanding one
// block in the middle, typing into a folded document, collapsing every
// block (the one operation that walks every line), and folding every block on
// open in steps (the first screen, then the idle slices).
#include "Corpus.h"
#include "highlighters/CppParser.h"
#include "kxtextedit/KXLineStates.h"
#include "kxtextedit/KXTextDoc.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <random>

namespace {

constexpr int kLines = 2'000'000;
constexpr int kScreenRows = 60;

struct DocFree {
    void operator()(kx::TKXTextDocument* d) const {
        d->SetModified(false);
        vcl::Free(d);
    }
};
using Doc = std::unique_ptr<kx::TKXTextDocument, DocFree>;

kx::TKXCParser& Parser() {
    static kx::TKXCParser p;
    return p;
}

// About kLines lines of ~50 bytes; freshly loaded, nothing parsed yet. With
// Wrapped, the lines are the body of one function (closing braces enough for
// the deepest block the generator leaves open).
Doc NewDoc(bool Wrapped = false) {
    static const std::string plain = kxbench::MakeCLikeText(size_t(kLines) * 50);
    const std::string& text = Wrapped ? "void all() {\n" + plain + "\n}\n}\n}\n}\n}\n}\n}\n" : plain;
    Doc d(vcl::NewObject<kx::TKXTextDocument>(nullptr));
    d->SetAutoDelete(false);
    vcl::TMemoryStream m;
    m.Data() = text;
    dv::TArchive a(&m, dv::amLoad);
    d->Serialize(a);
    d->SetParser(&Parser());
    return d;
}

// One document parsed once, shared by the benchmarks that do not edit it.
kx::TKXTextDocument& Shared() {
    static Doc d = [] {
        Doc x = NewDoc();
        x->GetpFormat(x->Count() - 1);
        return x;
    }();
    return *d;
}

// The first fold start at or after line.
int FoldStartFrom(kx::TKXTextDocument& d, int line) {
    while (!(d.GetFlag(line) & kx::lfFoldStart)) ++line;
    return line;
}

void BM_ResetOnOpen(benchmark::State& state) {
    Doc d = NewDoc(); // unparsed: a table that read every line would parse it all
    for (auto _ : state) {
        kx::TLineStates t(d.get());
        benchmark::DoNotOptimize(t.VisibleLineCount());
    }
    state.counters["lines"] = d->Count();
}
BENCHMARK(BM_ResetOnOpen)->Unit(benchmark::kMicrosecond);

void ScreenOfRows(benchmark::State& state, kx::TLineStates& t) {
    std::mt19937 rng(7);
    for (auto _ : state) {
        const int top = int(rng() % uint32_t(t.VisibleLineCount() - kScreenRows));
        int sum = 0;
        for (int r = 0; r < kScreenRows; ++r) sum += t.LineFromDisplay(top + r);
        sum += t.LineFromDoc(t.LineFromDisplay(top));
        benchmark::DoNotOptimize(sum);
    }
    state.counters["visible"] = t.VisibleLineCount();
}

void BM_ScreenRowsUnfolded(benchmark::State& state) {
    kx::TLineStates t(&Shared());
    ScreenOfRows(state, t);
}
BENCHMARK(BM_ScreenRowsUnfolded)->Unit(benchmark::kMicrosecond);

void BM_ScreenRowsAllFolded(benchmark::State& state) {
    static kx::TLineStates t = [] {
        kx::TLineStates x(&Shared());
        x.FoldAll(false);
        return x;
    }();
    ScreenOfRows(state, t);
}
BENCHMARK(BM_ScreenRowsAllFolded)->Unit(benchmark::kMicrosecond);

void BM_ScreenRowsOneFoldInTheMiddle(benchmark::State& state) {
    kx::TLineStates t(&Shared());
    t.SetExpanded(FoldStartFrom(Shared(), kLines / 2), false);
    ScreenOfRows(state, t);
}
BENCHMARK(BM_ScreenRowsOneFoldInTheMiddle)->Unit(benchmark::kMicrosecond);

void BM_CollapseExpandInTheMiddle(benchmark::State& state) {
    kx::TLineStates t(&Shared());
    const int line = FoldStartFrom(Shared(), kLines / 2);
    for (auto _ : state) {
        t.SetExpanded(line, false);
        t.SetExpanded(line, true);
    }
    state.counters["block"] = Shared().GetLastChild(line, -1) - line;
}
BENCHMARK(BM_CollapseExpandInTheMiddle)->Unit(benchmark::kMicrosecond);

// Collapsing and expanding a block that holds every line but two.
void BM_CollapseExpandWholeDocument(benchmark::State& state) {
    static Doc d = [] {
        Doc x = NewDoc(true);
        x->GetpFormat(x->Count() - 1);
        return x;
    }();
    kx::TLineStates t(d.get());
    int visible = 0;
    for (auto _ : state) {
        t.SetExpanded(0, false);
        visible = t.VisibleLineCount();
        t.SetExpanded(0, true);
    }
    state.counters["collapsed"] = visible;
}
BENCHMARK(BM_CollapseExpandWholeDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FoldAllCollapse(benchmark::State& state) {
    for (auto _ : state) {
        kx::TLineStates t(&Shared());
        t.FoldAll(false);
        benchmark::DoNotOptimize(t.VisibleLineCount());
    }
}
BENCHMARK(BM_FoldAllCollapse)->Unit(benchmark::kMillisecond)->Iterations(3);

// A character typed in the middle of a document whose blocks are all
// collapsed, with the table following the change and the caret kept
// (Arg 1), against the same typing with no view at all (Arg 0).
void BM_TypeIntoFoldedDocument(benchmark::State& state) {
    Doc d = NewDoc();
    d->GetpFormat(d->Count() - 1);
    struct View : dv::TView {
        kx::TLineStates T;
        vcl::TPoint Caret;
        explicit View(kx::TKXTextDocument* doc) : T(doc) {}
        void DoUpdateView(dv::TView*, dv::TUpdateContext* c, uint32_t f) override {
            std::array<vcl::TPoint*, 1> p{&Caret};
            if (auto* t = dynamic_cast<kx::TKXTextUpdateContext*>(c)) T.TextChanged(*t, f, true, p);
        }
    } view(d.get());
    view.T.FoldAll(false);
    const int line = view.T.LineFromDisplay(view.T.VisibleLineCount() / 2);
    if (state.range(0)) view.SetDocument(d.get());
    for (auto _ : state) {
        vcl::TPoint p(0, line);
        d->InsertText(nullptr, {p, p}, false, kx::urTyping, "x", p);
    }
    state.counters["visible"] = view.T.VisibleLineCount();
    if (state.range(0)) view.SetDocument(nullptr);
}
BENCHMARK(BM_TypeIntoFoldedDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Folding every block on open, in steps: a view stand-in that follows the
// idle parse as the text view does (the re-parsed lines' fold data, then the
// walk through the blocks they close).
struct FoldOnOpenView : dv::TView {
    kx::TLineStates T;
    vcl::TPoint Caret, Top;
    explicit FoldOnOpenView(kx::TKXTextDocument* doc) : T(doc) {}
    void DoUpdateView(dv::TView*, dv::TUpdateContext* c, uint32_t f) override {
        auto* t = dynamic_cast<kx::TKXTextUpdateContext*>(c);
        if (!(f & kx::uhReparsed) || !t || t->FirstValidated < 0) return;
        std::array<vcl::TPoint*, 2> p{&Caret, &Top};
        T.KeepPoints(p, [&] { T.LineFormatChanged(t->FirstValidated, t->LastValidated); });
        const int last = T.Count() - 1;
        const auto t0 = std::chrono::steady_clock::now();
        T.FoldOnOpenThrough(t->LastValidated >= last ? last : t->LastValidated - 2, p);
        const std::chrono::duration<double, std::milli> walk = std::chrono::steady_clock::now() - t0;
        WalkWorst = std::max(WalkWorst, walk.count());
    }
    double WalkWorst = 0; // the longest walk behind one slice, ms
};

// Open to the first screen: the walk reads the window's lines (and a little
// below), where FoldAll(false) read all of them.
void BM_FoldOnOpenFirstScreen(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Doc d = NewDoc();
        state.ResumeTiming();
        kx::TLineStates t(d.get());
        t.BeginFoldOnOpen();
        vcl::TPoint top;
        std::array<vcl::TPoint*, 0> none{};
        t.FoldOnOpenFill(top, kScreenRows, 20000, none);
        benchmark::DoNotOptimize(t.VisibleLineCount());
        state.counters["lines_read"] = t.FoldOnOpenNext();
    }
}
BENCHMARK(BM_FoldOnOpenFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

// The idle slices after the first screen until every block is folded: the
// longest slice (the parse's 4 ms and the walk behind it), the longest walk
// and the number of slices.
void BM_FoldOnOpenIdleSlices(benchmark::State& state) {
    double worst = 0, walk = 0;
    int slices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Doc d = NewDoc();
        FoldOnOpenView view(d.get());
        view.SetDocument(d.get());
        view.T.BeginFoldOnOpen();
        d->ParseAllInIdle();
        std::array<vcl::TPoint*, 1> p{&view.Caret};
        view.T.FoldOnOpenFill(view.Top, kScreenRows, 20000, p);
        state.ResumeTiming();
        for (bool more = true; more;) {
            const auto t0 = std::chrono::steady_clock::now();
            more = d->ParseSlice(kx::TKXTextDocument::kIdleSliceMs);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            worst = std::max(worst, ms);
            ++slices;
        }
        walk = std::max(walk, view.WalkWorst);
        if (view.T.FoldOnOpenPending()) state.SkipWithError("the fold on open did not end");
        state.PauseTiming();
        view.SetDocument(nullptr);
        state.ResumeTiming();
    }
    state.counters["worst_slice_ms"] = worst;
    state.counters["worst_walk_ms"] = walk;
    state.counters["slices"] = slices / double(state.iterations());
}
BENCHMARK(BM_FoldOnOpenIdleSlices)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
