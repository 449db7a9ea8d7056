// The preference tree: looking up a setting by path (ns), and reading and
// writing the whole registered tree through the settings store, the file
// included (ms). The store lives in a temporary folder.
#include "dvvcl/DVPreferences.h"
#include "dvvcl/DVRegPrefReadWrite.h"
#include "kestrix/PrefRegistrations.h"
#include "platform/os/Registry.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

// Has to be declared before a benchmark makes its first registry reader or writer, since the
// constructor points the store at the temporary folder. The destructor drops the cache before it
// deletes the folder.
struct TStoreDir {
    std::string Path;
    TStoreDir() {
        char t[] = "/tmp/kxprefbenchXXXXXX";
        // mkdtemp replaces the X's in place, hence a writable array and not a string literal.
        Path = mkdtemp(t) ? t : "";
        setenv("KESTRIX_CONFIG_DIR", Path.c_str(), 1);
        vcl::ResetRegistryCache();
    }
    ~TStoreDir() {
        vcl::ResetRegistryCache();
        std::filesystem::remove_all(Path);
    }
};

// The tree is built once before the loop, so only the lookup is timed.
void BM_PrefFindByPath(benchmark::State& state, const char* path) {
    dv::TDVPreferences root;
    kestrix::RegisterApplicationPreferences(root);
    for (auto _ : state) benchmark::DoNotOptimize(root.Find(path));
}
BENCHMARK_CAPTURE(BM_PrefFindByPath, MainForm_Top, "MainForm.Top");
BENCHMARK_CAPTURE(BM_PrefFindByPath, SyntaxEditor_last, "SyntaxEditor.HighLightCurrentLine");
BENCHMARK_CAPTURE(BM_PrefFindByPath, missing, "HTMLView.Nothing");

void BM_PrefValueByPath(benchmark::State& state) {
    dv::TDVPreferences root;
    kestrix::RegisterApplicationPreferences(root);
    for (auto _ : state)
        benchmark::DoNotOptimize(root.GetNode("SyntaxEditor.TabDefault").GetAsInteger(dv::viValue));
}
BENCHMARK(BM_PrefValueByPath);

// Every value of the tree changed, so that the whole tree is written.
void ChangeAll(dv::TDVPreferenceNode& n, int salt) {
    // Values depend on the position among siblings, which restarts at 0 in each node: with salt 7
    // the first child gets 7 if it is an integer, the second 8.
    for (int i = 0; i < n.Count(); ++i) {
        dv::TDVPreferenceNode* c = n.Items(i);
        switch (c->ValueType()) {
        case dv::pvtInteger:
            c->SetAsInteger(dv::viValue, salt + i);
            break;
        case dv::pvtBoolean:
            // The parity flips with each step of salt, so two passes with consecutive salts never
            // leave a boolean as it was.
            c->SetAsBoolean(dv::viValue, (salt + i) & 1);
            break;
        case dv::pvtString:
            c->SetAsString(dv::viValue, "Wert " + std::to_string(salt + i));
            break;
        default:
            break;
        }
        // Goes down for every value type, also those the switch leaves alone, so that values below
        // such a node are reached.
        ChangeAll(*c, salt);
    }
}

void BM_PrefWriteWholeTree(benchmark::State& state) {
    TStoreDir dir;
    dv::TDVPreferences root;
    kestrix::RegisterApplicationPreferences(root);
    int salt = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new salt for each iteration keeps the values different from those the previous one
        // wrote; changing them is not timed.
        ChangeAll(root, ++salt);
        state.ResumeTiming();
        dv::TRegistryPrefWriter writer("kestrix", "brennow", "0.23");
        root.Write(&writer, dv::psLocal, false);
        if (writer.Flush() != 0) state.SkipWithError("the store could not be written");
    }
}
BENCHMARK(BM_PrefWriteWholeTree)->Unit(benchmark::kMillisecond);

void BM_PrefReadWholeTree(benchmark::State& state) {
    // The block destroys the writer first and its tree after it, both before the first read.
    // Nothing here calls Flush explicitly.
    TStoreDir dir;
    {
        dv::TDVPreferences root;
        kestrix::RegisterApplicationPreferences(root);
        ChangeAll(root, 7);
        dv::TRegistryPrefWriter writer("kestrix", "brennow", "0.23");
        root.Write(&writer, dv::psLocal, false);
    }
    for (auto _ : state) {
        state.PauseTiming();
        vcl::ResetRegistryCache(); // parse the file as a new run does
        // A fresh tree for each iteration holds only what registration gave it, so values from an
        // earlier read can't satisfy the check below.
        auto root = std::make_unique<dv::TDVPreferences>();
        kestrix::RegisterApplicationPreferences(*root);
        state.ResumeTiming();
        dv::TRegistryPrefReader reader("kestrix", "brennow", "0.23");
        root->Read(&reader, dv::psLocal);
        state.PauseTiming();
        // 7 is the salt plus index 0, so this relies on Top being the first child registered under
        // MainForm. Registering another one before it changes the expected number.
        if (root->GetNode("MainForm.Top").GetAsInteger(dv::viValue) != 7)
            state.SkipWithError("the tree did not come back");
        // Freed while the clock is stopped, otherwise tearing down the tree would count as
        // reading.
        root.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PrefReadWholeTree)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
