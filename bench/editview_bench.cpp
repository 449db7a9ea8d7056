// Edit view benchmarks on the offscreen platform, with the C++ highlighter:
// replace-all of 1 million matches in a 250,000-line file (s), and typing
// 10,000 characters with automatic indentation in the middle of a
// 2-million-line file (us per character; every tenth character a line break
// that takes the indentation of the line above).
#include "Corpus.h"
#include "ViewBench.h"
#include "highlighters/CppParser.h"
#include "kxtextedit/KXEditVw.h"
#include "kxtextedit/KXFindOpts.h"
#include "kxtextedit/KXTextDoc.h"
#include "platform/gui/Forms.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct DocFree {
    void operator()(kx::TKXTextDocument* d) const {
        d->SetModified(false);
        vcl::Free(d);
    }
};
using Doc = std::unique_ptr<kx::TKXTextDocument, DocFree>;

// The file has the same name on each call and is removed once loaded. Automatic deletion is off
// because the returned Doc frees the document.
Doc LoadText(const std::string& text) {
    const std::string file = kxbench::WriteTempFile(text, ".cpp");
    Doc d(vcl::NewObject<kx::TKXTextDocument>(nullptr));
    d->SetAutoDelete(false);
    if (!d->DoOpenDocument(file)) std::abort();
    std::remove(file.c_str());
    return d;
}

// Owns the view but not the document. Declare it after the Doc, so that it is destroyed first and
// detaches while the document still exists.
struct EditViewOn {
    kx::TKXEditView* View;
    explicit EditViewOn(kx::TKXTextDocument* d) {
        View = new kx::TKXEditView(nullptr);
        View->AfterConstruction();
        View->SetViewLineNumbers(true);
        View->SetFocusOverride(1);
        View->SetAppActiveOverride(1);
        View->SetBounds(0, 0, 1000, 800);
        View->HandleNeeded();
        View->SetDocument(d);
    }
    ~EditViewOn() {
        View->SetDocument(nullptr);
        delete View;
    }
};

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Each line holds "foo" four times, and 250,000 lines make the 1,000,000 matches checked below.
// The replacement uses them up, so each iteration loads a fresh document. Only the span given to
// SetIterationTime is reported, which leaves out loading and teardown.
void BM_ReplaceAll1M(benchmark::State& state) {
    std::string text;
    text.reserve(250000 * 40);
    for (int i = 0; i < 250000; ++i) text += "    int foo = bar(foo, foo) + foo;\n";
    for (auto _ : state) {
        state.PauseTiming();
        Doc d = LoadText(text);
        EditViewOn v(d.get());
        // KXReplaceAllEvent takes no arguments; the search is set up through these options, which
        // live outside the view.
        kx::TKXFindOptions& o = kx::FindOptions();
        o.FindText = "foo";
        o.ReplaceText = "quux";
        o.Options = kx::foMatchCase;
        o.Direction = o.Range = o.Start = 0;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const int n = v.View->KXReplaceAllEvent();
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - t0));
        if (n != 1000000) std::abort();
        state.counters["matches"] = n;
    }
}
BENCHMARK(BM_ReplaceAll1M)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

void BM_TypingWithAutoIndent(benchmark::State& state) {
    std::string text;
    text.reserve(2000000 * 24);
    for (int i = 0; i < 2000000; ++i) text += i % 4 ? "        x = y + 1;\n" : "    if (a) {\n";
    Doc d = LoadText(text);
    EditViewOn v(d.get());
    // Eleven keys, the last a line break: 10,000 characters run through them 909 times and end on
    // one more 'z'.
    const std::string keys = "z = w + 2;\r";
    for (auto _ : state) {
        state.PauseTiming();
        v.View->SetCursorPos({18, 1000001}, true);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 10000; ++i)
            v.View->TypeChar(static_cast<unsigned char>(keys[size_t(i) % keys.size()]));
        const double s = Seconds(std::chrono::steady_clock::now() - t0);
        state.SetIterationTime(s);
        // Set anew each iteration, so the counter shows the last one, while the reported time
        // covers them all.
        state.counters["us/char"] = s * 1e6 / 10000;
        // The document is shared by the iterations; undoing everything gives the next one the same
        // text.
        state.PauseTiming();
        while (d->CanUndo()) v.View->EditUndo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TypingWithAutoIndent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// BENCHMARK_MAIN would not do: the platform must be chosen and the parsers registered before a
// benchmark opens a document. A QT_QPA_PLATFORM already set in the environment is kept.
int main(int argc, char** argv) { return kxbench::RunViewBenchmarks(argc, argv); }
