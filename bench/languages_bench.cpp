// Full-parse throughput per language (MB/s): a generated 50 MB file of the
// language loaded into a text document and every line parsed through it, as
// a view reading the formats top to bottom does (FullParse), and the scanner
// alone over the same lines built in place (ScanOnly). One row per language.
#include "Corpus.h"
#include "ParseRuns.h"
#include "highlighters/ECMAScriptParser.h"
#include "highlighters/HtmlParser.h"
#include "highlighters/JavaParser.h"
#include "highlighters/PascalParser.h"
#include "highlighters/PythonParser.h"
#include "highlighters/TfgmGuiParser.h"
#include "highlighters/XMLParser.h"
#include "highlighters/csharpparser.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One row of the table below. Make takes the wanted size in bytes, and NewParser hands its caller
// a fresh parser to own.
struct TLanguage {
    const char* Name;
    std::function<std::string(size_t)> Make;
    std::function<std::unique_ptr<kx::TKXParser>()> NewParser;
};

// Gives each parser class a plain function with one common signature, so the table can name it
// without a lambda per row.
template <typename TParser> std::unique_ptr<kx::TKXParser> New() {
    return std::make_unique<TParser>();
}

// The index in this table identifies a language everywhere else: it picks the cached text, the
// parser and the benchmark name. A new row is registered by main without further changes.
const TLanguage kLanguages[] = {
    {"Java", [](size_t n) { return kxbench::MakeJavaText(n); }, New<kx::TKXJavaParser>},
    {"CSharp", [](size_t n) { return kxbench::MakeCSharpText(n); }, New<kx::TCSharpParser>},
    {"EcmaScript", [](size_t n) { return kxbench::MakeEcmaScriptText(n); },
     New<kx::TEcmaScriptParser>},
    {"TfgmGui", [](size_t n) { return kxbench::MakeTfgmGuiText(n); }, New<kx::TTfgmGuiParser>},
    {"Pascal", [](size_t n) { return kxbench::MakePascalText(n); }, New<kx::TKXPascalParser>},
    {"Python", [](size_t n) { return kxbench::MakePythonText(n); }, New<kx::TKXPythonParser>},
    {"Html", [](size_t n) { return kxbench::MakeHtmlText(n); }, New<kx::THtmlParser>},
    {"Xml", [](size_t n) { return kxbench::MakeXmlText(n); }, New<kx::TXMLParser>},
};

constexpr size_t kBytes = 50u << 20;

// The corpus of row Row, made once.
const std::string& Text(size_t Row) {
    // The slots start null and are filled on first use, so a language left out by a benchmark
    // filter is never generated. The vector is never resized. There is no locking around the fill.
    static std::vector<std::unique_ptr<std::string>> texts(std::size(kLanguages));
    auto& t = texts[Row];
    if (!t) t = std::make_unique<std::string>(kLanguages[Row].Make(kBytes));
    return *t;
}

// The text is an argument, so it is generated before the loop function is entered. The parser
// stays owned here and outlives the call.
void FullParse(benchmark::State& state, size_t Row) {
    auto parser = kLanguages[Row].NewParser();
    kxbench::FullParseLoop(state, Text(Row), parser.get());
}

void ScanOnly(benchmark::State& state, size_t Row) {
    auto parser = kLanguages[Row].NewParser();
    kxbench::ScanOnlyLoop(state, Text(Row), parser.get());
}

} // namespace

int main(int argc, char** argv) {
    for (size_t row = 0; row < std::size(kLanguages); ++row) {
        using TRun = void (*)(benchmark::State&, size_t);
        const std::pair<const char*, TRun> runs[] = {{"FullParse", FullParse},
                                                     {"ScanOnly", ScanOnly}};
        // Names join kind and language, as in "FullParse/Java"; 8 rows with 2 kinds give 16
        // benchmarks.
        for (auto [kind, fn] : runs)
            benchmark::RegisterBenchmark((std::string(kind) + "/" + kLanguages[row].Name).c_str(),
                                         fn, row)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3)
                ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; anything left over ends the program with 1
    // before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
