// Loading a file into a text document. As a benchmark: the c100 corpus
// loaded warm (the previous document's memory reused by the allocator) and
// cold (the allocator's free memory given back to the system before each
// load, so every buffer is new and faults its pages in, as in a fresh
// process). As a command, for bench/load_vs_vim.sh:
//   load_bench --write-c100 FILE   writes the c100 corpus to FILE
//   load_bench --open FILE         opens FILE in a document and exits
#include "Corpus.h"
#include "ParseRuns.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

kxbench::DocPtr Open(const std::string& name) {
    kxbench::DocPtr d(vcl::NewObject<kx::TKXTextDocument>(nullptr));
    d->SetAutoDelete(false);
    if (!d->DoOpenDocument(name)) {
        std::fprintf(stderr, "cannot open %s\n", name.c_str());
        std::exit(1);
    }
    return d;
}

const std::string& CorpusFile() {
    static const std::string name = [] {
        std::string f = kxbench::WriteTempFile(kxbench::MakeC100Text(), ".c");
        std::atexit([] { std::remove(CorpusFile().c_str()); });
        return f;
    }();
    return name;
}

void Loads(benchmark::State& state, bool cold) {
    const std::string& name = CorpusFile();
    Open(name); // the file in the page cache
    size_t bytes = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            malloc_trim(0);
            state.ResumeTiming();
        }
        kxbench::DocPtr d = Open(name);
        state.PauseTiming();
        bytes = size_t(d->GetTextLen());
        d.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_LoadWarm(benchmark::State& state) {
    Loads(state, false);
}
BENCHMARK(BM_LoadWarm)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_LoadCold(benchmark::State& state) {
    Loads(state, true);
}
BENCHMARK(BM_LoadCold)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-c100") == 0) {
        const std::string text = kxbench::MakeC100Text();
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
        return out ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0) {
        Open(argv[2]);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
