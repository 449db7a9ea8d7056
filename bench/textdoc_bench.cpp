// Text document benchmarks on a generated 100 MB, ~2-million-line C-like file:
// load (MB/s, memory per file byte before and after parsing), a typed
// character and a line break in the middle, deleting 10,000 lines, undoing and
// redoing 10,000 typing groups, and saving (MB/s).
#include "Corpus.h"
#include "kxtextedit/KXTextDoc.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Decimal megabytes: 100,000,000 bytes, not 100 << 20.
constexpr size_t kBytes = 100u * 1000 * 1000;

// Writes the corpus on the first call and returns the same name from then on, so whichever caller
// comes first pays for generating it.
const std::string& CorpusFile() {
    static const std::string name = [] {
        std::string text = kxbench::MakeCLikeText(kBytes);
        std::string f = kxbench::WriteTempFile(text, ".c");
        std::atexit([] { std::remove(CorpusFile().c_str()); });
        return f;
    }();
    return name;
}

// Measured on the file itself rather than taken from kBytes, so the per-byte and MB/s figures rest
// on what was really written.
size_t FileSize() {
    static size_t size = [] {
        FILE* f = std::fopen(CorpusFile().c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        size_t n = size_t(std::ftell(f));
        std::fclose(f);
        return n;
    }();
    return size;
}

// The benchmarks edit their documents, so the modified flag is cleared before the document is
// freed.
struct DocFree {
    void operator()(kx::TKXTextDocument* d) const {
        d->SetModified(false);
        vcl::Free(d);
    }
};
using Doc = std::unique_ptr<kx::TKXTextDocument, DocFree>;

// The returned pointer is the owner, hence the automatic deletion is switched off. A failed load
// aborts, since no figure after it would mean anything.
Doc LoadCorpus() {
    Doc d(vcl::NewObject<kx::TKXTextDocument>(nullptr));
    d->SetAutoDelete(false);
    if (!d->DoOpenDocument(CorpusFile())) std::abort();
    return d;
}

// A document loaded once and parsed once, as after it was first shown.
kx::TKXTextDocument& Shared() {
    // One document serves all the benchmarks below except the load. Their edits and settings stay
    // in it, so a later benchmark runs on the text the earlier ones left behind.
    static Doc d = [] {
        Doc x = LoadCorpus();
        x->GetpFormat(x->Count() - 1);
        return x;
    }();
    return *d;
}

void BM_Load(benchmark::State& state) {
    // This first load also makes CorpusFile generate the file, which keeps that work out of the
    // timed loop.
    LoadCorpus(); // warm the page cache
    double mem = 0, parsedMem = 0;
    int lines = 0;
    for (auto _ : state) {
        Doc d = LoadCorpus();
        state.PauseTiming();
        lines = d->Count();
        mem = double(d->MemoryUsed()) / double(FileSize());
        // Asking for the last line's format parses the document. It happens while the clock is
        // stopped, and between the two memory readings, so their difference is what parsing adds.
        d->GetpFormat(d->Count() - 1);
        parsedMem = double(d->MemoryUsed()) / double(FileSize());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileSize()));
    state.counters["lines"] = lines;
    state.counters["mem_per_byte"] = mem;
    state.counters["mem_per_byte_parsed"] = parsedMem;
    state.counters["peak_rss_per_byte"] = double(kxbench::PeakRss()) / double(FileSize());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TypeCharInMiddle(benchmark::State& state) {
    auto& d = Shared();
    int mid = d.Count() / 2;
    int i = 0;
    for (auto _ : state) {
        // Typing moves down a thousand lines, so no single line grows without end.
        vcl::TPoint p(3, mid + i++ % 1000);
        d.InsertText(nullptr, {p, p}, true, kx::urTyping, "x", p);
    }
}
BENCHMARK(BM_TypeCharInMiddle)->Unit(benchmark::kMicrosecond);

void BM_LineBreakInMiddle(benchmark::State& state) {
    auto& d = Shared();
    int mid = d.Count() / 2;
    int i = 0;
    for (auto _ : state) {
        // Steps by two because each break pushes the rest down a line: after splitting line mid,
        // the old line mid + 1 is at mid + 2, so the next break hits a line not yet split. After
        // 1000 steps it starts again at mid.
        vcl::TPoint p(10, mid + 2 * (i++ % 1000));
        d.InsertText(nullptr, {p, p}, true, kx::urTyping, "\n", p);
    }
}
BENCHMARK(BM_LineBreakInMiddle)->Unit(benchmark::kMicrosecond);

void BM_Delete10000Lines(benchmark::State& state) {
    auto& d = Shared();
    int at = d.Count() / 3;
    for (auto _ : state) {
        // From column 0 to column 0, so exactly 10,000 whole lines go, including their line
        // breaks.
        kx::TKXTextRange r{vcl::TPoint(0, at), vcl::TPoint(0, at + 10000)};
        d.DeleteText(nullptr, r, true, kx::urDelete, r);
        state.PauseTiming();
        vcl::TPoint s, e;
        // Puts the lines back off the clock, so each iteration deletes the same range from a
        // document of the same length.
        d.Undo(s, e);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Delete10000Lines)->Unit(benchmark::kMicrosecond);

void BM_UndoRedo10000Groups(benchmark::State& state) {
    auto& d = Shared();
    // Drops what earlier benchmarks left to undo; otherwise the undo loop below would run past the
    // 10,000 groups made here.
    d.EmptyUndoBuffer();
    vcl::TPoint p(0, d.Count() / 4);
    for (int i = 0; i < 10000; ++i) {
        // Each insertion is opened and flushed as a group of its own. Every 50th is a line break:
        // 200 breaks and 9,800 characters in all.
        d.BeginUndoGroup(kx::urTyping, false);
        d.InsertText(nullptr, {p, p}, true, kx::urTyping, i % 50 == 49 ? "\n" : "y", p);
        d.FlushUndoGroup(nullptr);
    }
    // Undoes until nothing is left, then redoes everything, so each iteration ends with the text
    // it began with and the next has the same work.
    for (auto _ : state) {
        vcl::TPoint s, e;
        while (d.Undo(s, e)) {
        }
        while (d.Redo(s, e)) {
        }
    }
    state.counters["groups"] = 10000;
}
BENCHMARK(BM_UndoRedo10000Groups)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveToMemory(benchmark::State& state) {
    auto& d = Shared();
    d.SetSaveSpaces(true);
    for (auto _ : state) {
        vcl::TMemoryStream m;
        // Room for the corpus plus 1 MiB is reserved up front, to spare the stream from growing
        // step by step while it is written.
        m.Data().reserve(FileSize() + (1 << 20));
        dv::TArchive a(&m, dv::amStore);
        d.Serialize(a);
        benchmark::DoNotOptimize(m.Data().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileSize()));
}
BENCHMARK(BM_SaveToMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveToFile(benchmark::State& state) {
    auto& d = Shared();
    d.SetSaveSpaces(true);
    // A name of its own keeps the corpus file as generated for the load and size figures.
    std::string out = CorpusFile() + ".saved";
    for (auto _ : state) {
        if (!d.DoSaveDocument(out)) state.SkipWithError("save failed");
    }
    std::remove(out.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileSize()));
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
