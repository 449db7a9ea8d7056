// The C++ scanner through the text document: full parse of a generated
// 100 MB C++ file (MB/s), the re-parse after typing "/*" at the top of a
// 10 MB file, and the lines parsed after typing one character that leaves
// the line's end state alone (must be 1).
#include "ParseRuns.h"
#include "highlighters/CppParser.h"
#include "kxtextedit/KXTextDoc.h"
#include "platform/core/Streams.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

namespace {

// Seeded C++ source: includes, macros continued over lines, classes and
// templates, strings with escapes, numbers, line and (optionally) block comments.
std::string MakeCppText(size_t bytes, uint64_t seed = 7, bool blockComments = true) {
    static const char* const kIds[] = {"value",  "count",  "buffer", "index", "node",  "result",
                                       "length", "offset", "state",  "item",  "first", "last"};
    static const char* const kTypes[] = {"int",         "unsigned long", "const char*", "bool",
                                         "std::size_t", "double",        "auto",        "Node*"};
    std::mt19937_64 rng(seed);
    auto id = [&] { return std::string(kIds[rng() % 12]); };
    std::string out;
    out.reserve(bytes + 256);
    int depth = 0;
    while (out.size() < bytes) {
        const std::string ind(size_t(depth) * 4, ' ');
        switch (rng() % 20) {
        case 0:
            out += "#include <" + id() + "/" + id() + ".h>\n";
            break;
        case 1:
            out += "#define " + id() + "_" + id() + "(a, b) \\\n    ((a) + (b) * 0x" +
                   std::to_string(rng() % 4096) + "u)\n";
            break;
        case 2:
            if (depth < 5) {
                out += ind + (rng() % 2 ? "class " : "template <typename T> struct ") + id() +
                       " : public " + id() + " {\n";
                ++depth;
            }
            break;
        case 3:
            if (depth > 0) {
                --depth;
                out += std::string(size_t(depth) * 4, ' ') + "};\n";
            }
            break;
        case 4:
            if (!blockComments) break;
            out += ind + "/* " + id() + " " + id() + " and\n" + ind + "   " + id() + " " + id() +
                   " */\n";
            break;
        case 5:
            out += ind + "printf(\"%s: %d\\n\", \"" + id() + "\", " + id() + ");\n";
            break;
        case 6:
            if (depth < 5) {
                out += ind + "if (" + id() + " != nullptr && " + id() +
                       " <= " + std::to_string(rng() % 1000) + ") {\n";
                ++depth;
            }
            break;
        case 7:
            out += ind + "double " + id() + " = " + std::to_string(rng() % 100) +
                   ".5e3 * 1.25f; // " + id() + "\n";
            break;
        case 8:
            out += ind + "char c = '\\n'; " + id() + " += " + id() + "->" + id() + "[" +
                   std::to_string(rng() % 64) + "];\n";
            break;
        default:
            out += ind + kTypes[rng() % 8] + " " + id() + " = " + id() + "(" + id() + ", " +
                   std::to_string(rng() % 100000) + ");  // " + id() + " " + id() + "\n";
            break;
        }
    }
    return out;
}

using kxbench::DocPtr;
using kxbench::NewDoc;

// Counts the lines the document hands to the parser.
class TCountingParser : public kx::TKXCppParser {
public:
    long Lines = 0;
    void ParseLine(kx::TKXLineRec* Prev, kx::TKXLineRec* Line) override {
        ++Lines;
        TKXCppParser::ParseLine(Prev, Line);
    }
};

const std::string& Text100() {
    static const std::string t = MakeCppText(100u << 20);
    return t;
}
const std::string& Text10() {
    // No block comments: a "/*" typed at the top reaches the end of the file.
    static const std::string t = MakeCppText(10u << 20, 11, false);
    return t;
}

// Every line of a freshly loaded 100 MB file parsed through the document, as
// a view reading the formats top to bottom does.
void BM_CppFullParse(benchmark::State& state) {
    kx::TKXCppParser parser;
    kxbench::FullParseLoop(state, Text100(), &parser);
}
BENCHMARK(BM_CppFullParse)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The scanner alone over the same text, line records built in place: the
// document's share of the full parse is the difference.
void BM_CppScanOnly(benchmark::State& state) {
    kx::TKXCppParser parser;
    kxbench::ScanOnlyLoop(state, Text100(), &parser);
}
BENCHMARK(BM_CppScanOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Typing "/*" at the top of a parsed 10 MB file turns every line below into
// comment: the re-parse reaches the end of the file.
void BM_CppReparseAfterOpeningComment(benchmark::State& state) {
    TCountingParser parser;
    DocPtr d = NewDoc(Text10(), &parser);
    for (int i = 0; i < d->Count(); ++i) d->GetpFormat(i);
    long lines = 0;
    for (auto _ : state) {
        parser.Lines = 0;
        vcl::TPoint p{0, 0};
        d->InsertText(nullptr, {}, false, 0, "/*", p);
        for (int i = 0; i < d->Count(); ++i) benchmark::DoNotOptimize(d->GetpFormat(i));
        lines = parser.Lines;
        state.PauseTiming();
        kx::TKXTextRange r{{0, 0}, {2, 0}};
        d->DeleteText(nullptr, {}, false, 0, r);
        for (int i = 0; i < d->Count(); ++i) d->GetpFormat(i);
        state.ResumeTiming();
    }
    state.counters["lines_parsed"] = double(lines);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Text10().size()));
}
BENCHMARK(BM_CppReparseAfterOpeningComment)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// One character typed into an identifier in the middle of a parsed file:
// the line's end state, level and flags stay, so only that line is parsed.
void BM_CppTypeOneCharacter(benchmark::State& state) {
    TCountingParser parser;
    DocPtr d = NewDoc(Text10(), &parser);
    for (int i = 0; i < d->Count(); ++i) d->GetpFormat(i);
    int y = d->Count() / 2;
    while (d->GetLine(y).find("value") == std::string_view::npos) ++y;
    const int x = int(d->GetLine(y).find("value")) + 1;
    long lines = 0;
    for (auto _ : state) {
        parser.Lines = 0;
        vcl::TPoint p{x, y};
        d->InsertText(nullptr, {}, false, 0, "x", p);
        // The view repaints the visible rows.
        for (int i = y - 30; i < y + 30; ++i) benchmark::DoNotOptimize(d->GetpFormat(i));
        lines = parser.Lines;
        state.PauseTiming();
        kx::TKXTextRange r{{x, y}, {x + 1, y}};
        d->DeleteText(nullptr, {}, false, 0, r);
        for (int i = y - 30; i < y + 30; ++i) d->GetpFormat(i);
        state.ResumeTiming();
    }
    state.counters["lines_parsed"] = double(lines);
}
BENCHMARK(BM_CppTypeOneCharacter)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
