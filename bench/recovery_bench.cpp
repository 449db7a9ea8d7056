// Crash-recovery journal of a generated 100 MB, ~2-million-line C-like
// document: the idle-loop tick that starts a journal (the snapshot of the
// text, the only part that holds up typing) and the whole journal write
// (snapshot, checksum, write and fsync), in MB/s.
#include "Corpus.h"
#include "dvvcl/DVRecovery.h"
#include "kxtextedit/KXTextDoc.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

constexpr size_t kBytes = 100u * 1000 * 1000;

struct DocFree {
    void operator()(kx::TKXTextDocument* d) const {
        d->SetRecoveryJournal("", 0);
        d->SetModified(false);
        vcl::Free(d);
    }
};
using Doc = std::unique_ptr<kx::TKXTextDocument, DocFree>;

// The corpus loaded once and typed into, as a modified document is.
kx::TKXTextDocument& Shared() {
    static Doc d = [] {
        std::string file = kxbench::WriteTempFile(kxbench::MakeCLikeText(kBytes), ".c");
        Doc x(vcl::NewObject<kx::TKXTextDocument>(nullptr));
        x->SetAutoDelete(false);
        if (!x->DoOpenDocument(file)) std::abort();
        std::remove(file.c_str());
        vcl::TPoint p(0, x->Count() / 2);
        x->InsertText(nullptr, {p, p}, true, 0, "x", p);
        return x;
    }();
    return *d;
}

std::string BenchDir() {
    std::string dir = std::filesystem::temp_directory_path() / "kxrecovery-bench";
    std::filesystem::remove_all(dir);
    return dir;
}

void BM_JournalTickOnTheGuiThread(benchmark::State& state) {
    kx::TKXTextDocument& d = Shared();
    std::string dir = BenchDir();
    dv::TRecoveryJournals journals;
    if (!journals.Enable(dir)) std::abort();
    journals.PauseMs = 0;
    journals.IntervalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        journals.Wait();
        d.SetModified(true); // a new change: the journal is no longer current
        state.ResumeTiming();
        if (!journals.Tick({&d})) std::abort();
    }
    journals.Wait();
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(std::filesystem::file_size(d.RecoveryJournal())));
    journals.Discard(d);
    d.SetRecoveryJournal("", 0);
    journals.Disable();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_JournalTickOnTheGuiThread)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_JournalWrite(benchmark::State& state) {
    kx::TKXTextDocument& d = Shared();
    std::string dir = BenchDir();
    dv::TRecoveryJournals journals;
    if (!journals.Enable(dir)) std::abort();
    size_t bytes = 0;
    for (auto _ : state) {
        d.SetModified(true); // a new change: the journal is no longer current
        journals.WriteAll({&d});
        bytes = std::filesystem::file_size(d.RecoveryJournal());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    journals.Discard(d);
    d.SetRecoveryJournal("", 0);
    journals.Disable();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_JournalWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
