// Full-parse throughput per language (MB/s): a generated 50 MB file of the
// language loaded into a text document and every line parsed through it, as
// a view reading the formats top to bottom does (FullParse), and the scanner
// alone over the same lines built in place (ScanOnly). One row per language.
#include "Corpus.h"
#include "highlighters/ECMAScriptParser.h"
#include "highlighters/JavaParser.h"
#include "highlighters/TfgmGuiParser.h"
#include "highlighters/csharpparser.h"
#include "kxtextedit/KXTextDoc.h"
#include "platform/core/Streams.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TLanguage {
    const char* Name;
    std::function<std::string(size_t)> Make;
    std::function<std::unique_ptr<kx::TKXParser>()> NewParser;
};

template <typename TParser> std::unique_ptr<kx::TKXParser> New() {
    return std::make_unique<TParser>();
}

const TLanguage kLanguages[] = {
    {"Java", [](size_t n) { return kxbench::MakeJavaText(n); }, New<kx::TKXJavaParser>},
    {"CSharp", [](size_t n) { return kxbench::MakeCSharpText(n); }, New<kx::TCSharpParser>},
    {"EcmaScript", [](size_t n) { return kxbench::MakeEcmaScriptText(n); },
     New<kx::TEcmaScriptParser>},
    {"TfgmGui", [](size_t n) { return kxbench::MakeTfgmGuiText(n); }, New<kx::TTfgmGuiParser>},
};

constexpr size_t kBytes = 50u << 20;

// The corpus of row Row, made once.
const std::string& Text(size_t Row) {
    static std::vector<std::unique_ptr<std::string>> texts(std::size(kLanguages));
    auto& t = texts[Row];
    if (!t) t = std::make_unique<std::string>(kLanguages[Row].Make(kBytes));
    return *t;
}

struct DocFree {
    void operator()(kx::TKXTextDocument* d) const {
        d->SetModified(false);
        vcl::Free(d);
    }
};
using DocPtr = std::unique_ptr<kx::TKXTextDocument, DocFree>;

DocPtr NewDoc(const std::string& text, kx::TKXParser* parser) {
    DocPtr d(vcl::NewObject<kx::TKXTextDocument>(nullptr));
    d->SetAutoDelete(false);
    vcl::TMemoryStream m;
    m.Data() = text;
    dv::TArchive a(&m, dv::amLoad);
    d->Serialize(a);
    d->SetParser(parser);
    return d;
}

void FullParse(benchmark::State& state, size_t Row) {
    const std::string& text = Text(Row);
    auto parser = kLanguages[Row].NewParser();
    for (auto _ : state) {
        state.PauseTiming();
        DocPtr d = NewDoc(text, parser.get());
        state.ResumeTiming();
        const int n = d->Count();
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(d->GetpFormat(i));
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void ScanOnly(benchmark::State& state, size_t Row) {
    const std::string& text = Text(Row);
    auto parser = kLanguages[Row].NewParser();
    std::string formats(4096, '\0');
    for (auto _ : state) {
        kx::TKXLineRec prev, cur;
        bool first = true;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t e = text.find('\n', pos);
            if (e == std::string::npos) e = text.size();
            cur = kx::TKXLineRec{};
            cur.Text = const_cast<char*>(text.data() + pos);
            cur.Length = int32_t(e - pos);
            if (size_t(cur.Length) > formats.size()) formats.resize(size_t(cur.Length));
            cur.Formats = reinterpret_cast<uint8_t*>(formats.data());
            parser->ParseLine(first ? nullptr : &prev, &cur);
            prev = cur;
            first = false;
            pos = e + 1;
        }
        benchmark::DoNotOptimize(prev);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

} // namespace

int main(int argc, char** argv) {
    for (size_t row = 0; row < std::size(kLanguages); ++row) {
        using TRun = void (*)(benchmark::State&, size_t);
        const std::pair<const char*, TRun> runs[] = {{"FullParse", FullParse},
                                                     {"ScanOnly", ScanOnly}};
        for (auto [kind, fn] : runs)
            benchmark::RegisterBenchmark((std::string(kind) + "/" + kLanguages[row].Name).c_str(),
                                         fn, row)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3)
                ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
