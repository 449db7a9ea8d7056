// A 1 GB file of 20 million lines of C: open to the first screen, scroll to
// the end and back, typing in the middle, memory loaded and with every line
// parsed, saving (both ways) with the longest time the window thread goes
// without running its events, and the window-thread part of a crash-recovery
// journal of it. The benchmarks run in this order on one document.
//
// The file is generated once into the build tree (next to this program) and
// kept for later runs; everything is skipped when the disk there has less
// than 5 GB free (the file, a saved copy and the in-place copy of the old
// contents). Run: build/Release/bench/gig_bench
#include "Corpus.h"
#include "ViewBench.h"
#include "dvvcl/DVRecovery.h"
#include "highlighters/CppParser.h"
#include "kxtextedit/KXEditVw.h"
#include "kxtextedit/KXTextDoc.h"
#include "kxtextedit/KXTextVw.h"
#include "platform/core/Files.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Ms(TClock::time_point a, TClock::time_point b = TClock::now()) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

std::string Here() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = 0;
    return vcl::ExtractFileDir(buf);
}

constexpr int64_t kFileBytes = int64_t(1000) * 1000 * 1000;
const std::string& CorpusName() {
    static const std::string name = Here() + "/gig_corpus.cpp";
    return name;
}

bool DiskRoom() {
    struct statvfs s;
    if (statvfs(Here().c_str(), &s) != 0) return false;
    return double(s.f_bavail) * double(s.f_frsize) >= 5e9;
}

// 20 pieces of 50 MB of C in lines of about 50 bytes, each with its own seed.
bool MakeCorpus() {
    struct stat st;
    if (stat(CorpusName().c_str(), &st) == 0 && st.st_size >= kFileBytes) return true;
    if (!DiskRoom()) return false;
    std::ofstream out(CorpusName(), std::ios::binary | std::ios::trunc);
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        std::string piece = kxbench::MakeCLikeText(size_t(kFileBytes / 20), seed);
        if (piece.back() != '\n') piece += '\n';
        out.write(piece.data(), std::streamsize(piece.size()));
    }
    return bool(out);
}

int64_t FileSize(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

// Counts the rounds of window events a save runs and the longest stretch
// between two of them (from the start of the save to its end).
class TBenchServices : public dv::TDocServices {
public:
    int Pumps = 0;
    double LongestMs = 0;
    TClock::time_point Last;
    int MessageBox(std::string_view text, uint32_t) override {
        std::fprintf(stderr, "box: %.*s\n", int(text.size()), text.data());
        return dv::IDOK;
    }
    bool DoPromptFileName(std::string&, dv::TFileDialogKind, dv::TCustomDocument*,
                          dv::TCustomDocTemplate*) override {
        return false;
    }
    void Start() {
        Pumps = 0;
        LongestMs = 0;
        Last = TClock::now();
    }
    void Stop() { Step(); }
    void ProcessMessages() override {
        Step();
        ++Pumps;
    }

private:
    void Step() {
        const auto now = TClock::now();
        LongestMs = std::max(LongestMs, Ms(Last, now));
        Last = now;
    }
};

TBenchServices& Services() {
    static TBenchServices s;
    return s;
}

kx::TKXTextDocument* gDoc = nullptr;
bool gSkip = false;

using ViewOn = kxbench::ViewOn<kx::TKXTextView>;
std::unique_ptr<ViewOn> gView;

bool Ready(benchmark::State& state) {
    if (gSkip || !gDoc) {
        state.SkipWithError("no 1 GB corpus (less than 5 GB free in the build tree)");
        for (auto _ : state) {
        }
        return false;
    }
    return true;
}

// Opens the corpus into gDoc and paints the first screen of a view on it;
// the time the load ended.
TClock::time_point OpenAndPaint(bool folding) {
    gDoc = vcl::NewObject<kx::TKXTextDocument>(nullptr);
    gDoc->SetAutoDelete(false);
    if (!gDoc->DoOpenDocument(CorpusName())) std::abort();
    const auto loaded = TClock::now();
    gView = std::make_unique<ViewOn>(gDoc, 120, 60, folding);
    gView->PaintAll();
    return loaded;
}

// Load and the first painted screen, folding off (the view's own default).
void BM_OpenToFirstScreen(benchmark::State& state) {
    if (!MakeCorpus()) {
        gSkip = true;
        Ready(state);
        return;
    }
    for (auto _ : state) {
        const auto t0 = TClock::now();
        const auto t1 = OpenAndPaint(false);
        const auto t2 = TClock::now();
        state.SetIterationTime(Ms(t0, t2) / 1000.0);
        state.counters["load_ms"] = Ms(t0, t1);
        state.counters["view_and_paint_ms"] = Ms(t1, t2);
    }
    state.counters["lines"] = gDoc->Count();
    state.counters["file_MB"] = double(FileSize(CorpusName())) / 1e6;
    state.counters["mem_loaded"] = double(gDoc->MemoryUsed()) / double(FileSize(CorpusName()));
    state.counters["rss_MB"] = double(kxbench::CurrentRss()) / 1e6;
    state.SetLabel("ms from open to the first screen, goal <= 2500");
}
BENCHMARK(BM_OpenToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Ctrl+End and Ctrl+Home, each painted; the first time and again.
void BM_ScrollToEndAndBack(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            auto t = TClock::now();
            gView->View->MoveDocumentEnd(false);
            gView->PaintAll();
            const double end = Ms(t);
            t = TClock::now();
            gView->View->MoveDocumentStart(false);
            gView->PaintAll();
            const double home = Ms(t);
            const std::string n = round == 0 ? "first_" : "again_";
            state.counters[n + "end_ms"] = end;
            state.counters[n + "home_ms"] = home;
            if (round == 0) state.SetIterationTime((end + home) / 1000.0);
        }
        // The same with folding on (fold marks in the gutter), not folded on open.
        ViewOn folding(gDoc, 120, 60);
        folding.View->SetFolding(true);
        const auto t = TClock::now();
        folding.View->MoveDocumentEnd(false);
        folding.View->SetTopLine(gDoc->Count() / 2 + 12345);
        folding.PaintAll();
        state.counters["folding_jump_ms"] = Ms(t);
    }
    state.SetLabel("ms for the first Ctrl+End and Ctrl+Home, painted");
}
BENCHMARK(BM_ScrollToEndAndBack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Typing in line 10,000,000: the edit with its re-parse of the shown rows,
// and with the changed row painted.
void BM_TypingInTheMiddle(benchmark::State& state) {
    if (!Ready(state)) return;
    kx::TCustomKXTextView* v = gView->View;
    const int line = std::min(10 * 1000 * 1000, gDoc->Count() - 1);
    auto t = TClock::now();
    v->SetTopLine(line - 30);
    v->SetCursorPos({0, line}, true);
    gView->PaintAll();
    state.counters["goto_middle_ms"] = Ms(t);
    vcl::TPoint p{0, line};
    double edit = 0, painted = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const auto a = TClock::now();
        gDoc->InsertText(v, {p, p}, true, kx::urTyping, (n % 7 == 0) ? "/" : "x", p);
        const auto b = TClock::now();
        gView->PaintRow(30);
        const auto c = TClock::now();
        edit += Ms(a, b);
        painted += Ms(a, c);
        state.SetIterationTime(Ms(a, c) / 1000.0);
        ++n;
        if (p.X > 200) {
            kx::TKXTextRange r{{0, line}, p};
            gDoc->DeleteText(v, r, true, kx::urDelete, r);
            p = r.Start;
        }
    }
    state.counters["edit_reparse_ms"] = edit / double(n);
    state.counters["with_row_paint_ms"] = painted / double(n);
    state.SetLabel("ms a character typed in the middle, row painted, goal <= 1");
}
BENCHMARK(BM_TypingInTheMiddle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2000);

// Typing through the edit view (caret, brace highlight, indentation and the
// row painted) at line 15,000,000, which no exact parse has reached yet.
void BM_EditViewTypingFar(benchmark::State& state) {
    if (!Ready(state)) return;
    kxbench::ViewOn<kx::TKXEditView> ev(gDoc, 120, 60);
    const int line = std::min(15 * 1000 * 1000, gDoc->Count() - 1);
    auto t = TClock::now();
    ev.View->SetTopLine(line - 30);
    ev.View->SetCursorPos({0, line}, true);
    ev.PaintAll();
    state.counters["goto_ms"] = Ms(t);
    int64_t n = 0;
    for (auto _ : state) {
        const auto a = TClock::now();
        ev.View->TypeChar(n % 5 == 4 ? '{' : 'x');
        ev.PaintRow(30);
        state.SetIterationTime(Ms(a) / 1000.0);
        ++n;
    }
    state.counters["far_from_parsed"] = gDoc->FarFromParsed(line) ? 1 : 0;
    state.SetLabel("ms a character typed through the edit view far into the file, goal <= 1");
}
BENCHMARK(BM_EditViewTypingFar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

// Memory once every line is parsed (the scroll to the end parsed them).
void BM_MemoryParsed(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) {
        const auto t = TClock::now();
        gDoc->GetpFormat(gDoc->Count() - 1);
        state.SetIterationTime(Ms(t) / 1000.0);
    }
    const double file = double(FileSize(CorpusName()));
    state.counters["mem_parsed"] = double(gDoc->MemoryUsed()) / file;
    state.counters["rss_MB"] = double(kxbench::CurrentRss()) / 1e6;
    state.counters["peak_rss_MB"] = double(kxbench::PeakRss()) / 1e6;
    state.SetLabel("memory per file byte with every line parsed, goal <= 2.3");
}
BENCHMARK(BM_MemoryParsed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Saving the document: through a temporary file and a rename, and in place
// (a second link), each fsync'ed. longest_block_ms: the most the window
// thread went without running its events (goal <= 100).
void Save(benchmark::State& state, bool inPlace) {
    if (!Ready(state)) return;
    const std::string target = Here() + "/gig_saved.cpp";
    const std::string alias = Here() + "/gig_saved_link.cpp";
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(alias.c_str());
        // A gigabyte of old contents: the rename replaces it; in place it is
        // copied first and the file truncated.
        if (FileSize(target) != FileSize(CorpusName()) && !vcl::CopyFile(CorpusName(), target, false))
            std::abort();
        if (inPlace && link(target.c_str(), alias.c_str()) != 0) std::abort();
        state.ResumeTiming();
        // The views' window side installs the document manager as the
        // documents' services; the save reports to these instead.
        dv::TDocServices* before = dv::SetDocServices(&Services());
        Services().Start();
        const auto t = TClock::now();
        const bool ok = gDoc->DoSaveDocument(target);
        const double ms = Ms(t);
        Services().Stop();
        dv::SetDocServices(before);
        if (!ok) std::abort();
        state.SetIterationTime(ms / 1000.0);
        state.counters["MB_per_s"] = double(FileSize(target)) / 1e3 / ms;
    }
    state.counters["pumps"] = Services().Pumps;
    state.counters["longest_block_ms"] = Services().LongestMs;
    std::remove(target.c_str());
    std::remove(alias.c_str());
    state.SetLabel(inPlace ? "ms to save 1 GB in place (its 1 GB of old contents copied first)"
                           : "ms to save 1 GB through a temporary file over 1 GB");
}
void BM_SaveThroughTemporary(benchmark::State& state) {
    Save(state, false);
}
BENCHMARK(BM_SaveThroughTemporary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
void BM_SaveInPlace(benchmark::State& state) {
    Save(state, true);
}
BENCHMARK(BM_SaveInPlace)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A crash-recovery journal of the modified 1 GB document, written in
// pieces from successive idle ticks: the longest tick (what the window
// thread spends at once) and the whole journal, fsync'ed.
void BM_RecoveryJournal(benchmark::State& state) {
    if (!Ready(state)) return;
    dv::TRecoveryJournals& j = dv::RecoveryJournals();
    const std::string dir = Here() + "/gig_recovery";
    if (!j.Enable(dir)) std::abort();
    j.PauseMs = 0;
    j.IntervalMs = 0;
    // Unsaved text to journal.
    vcl::TPoint p{0, 0};
    gDoc->InsertText(nullptr, {p, p}, true, kx::urTyping, "x", p);
    double longest = 0;
    int ticks = 0;
    for (auto _ : state) {
        const auto t = TClock::now();
        for (bool first = true; first || j.Streaming(); first = false) {
            const auto a = TClock::now();
            j.Tick({gDoc});
            longest = std::max(longest, Ms(a));
            ++ticks;
        }
        state.SetIterationTime(Ms(t) / 1000.0);
    }
    state.counters["longest_tick_ms"] = longest;
    state.counters["ticks"] = ticks;
    state.counters["journal_MB"] = double(FileSize(gDoc->RecoveryJournal())) / 1e6;
    state.counters["rss_MB"] = double(kxbench::CurrentRss()) / 1e6;
    gDoc->DiscardRecoveryJournal();
    j.Disable();
    std::remove(dir.c_str());
    state.SetLabel("ms to journal the 1 GB document in idle ticks");
}
BENCHMARK(BM_RecoveryJournal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// What the editor's defaults (folding on, fold on open) cost: the file
// opened again, to the first screen of a view with them.
void BM_OpenWithTheDefaults(benchmark::State& state) {
    if (!Ready(state)) return;
    gView.reset();
    gDoc->SetModified(false);
    vcl::Free(gDoc);
    gDoc = nullptr;
    for (auto _ : state) {
        const auto t0 = TClock::now();
        const auto t1 = OpenAndPaint(true);
        state.SetIterationTime(Ms(t0) / 1000.0);
        state.counters["load_ms"] = Ms(t0, t1);
        state.counters["fold_on_open_and_paint_ms"] = Ms(t1);
    }
    state.SetLabel("ms from open to the first screen with folding and fold on open");
}
BENCHMARK(BM_OpenWithTheDefaults)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kx::RegisterCppParsers();
    dv::SetDocServices(&Services());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gView.reset();
    if (gDoc) {
        gDoc->SetModified(false);
        vcl::Free(gDoc);
    }
    dv::SetDocServices(nullptr);
    vcl::Application()->Finalize();
    return 0;
}
