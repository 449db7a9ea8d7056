// Search benchmarks on a generated 100 MB, ~2-million-line C-like document:
// one Find over the whole text for a plain string and for a regular
// expression that occur nowhere (so every line is searched), in MB/s.
//
// The reference for the regular expressions is the same GNU regex calls
// (syntax bits, fastmap, translate table, one fixed register, C locale) run
// directly over the raw lines of the same text; the ratio document / raw is
// what the document's line walk costs. Goals: the document search at least
// 80% of the raw throughput; plain search at least 1 GB/s. Also the cost of
// searching on from match to match, as Replace All does.
#include "Corpus.h"
#include "kxtextedit/KXFindOpts.h"
#include "kxtextedit/KXTextDoc.h"
#include "platform/core/Streams.h"

#include <benchmark/benchmark.h>
#include <locale.h>
#include <regex.h>

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kBytes = 100u * 1000 * 1000;

const std::string& Corpus() {
    static const std::string text = kxbench::MakeCLikeText(kBytes);
    return text;
}

struct DocFree {
    void operator()(kx::TKXTextDocument* d) const {
        d->SetModified(false);
        vcl::Free(d);
    }
};
using Doc = std::unique_ptr<kx::TKXTextDocument, DocFree>;

kx::TKXTextDocument& Shared() {
    static Doc d = [] {
        Doc x(vcl::NewObject<kx::TKXTextDocument>(nullptr));
        x->SetAutoDelete(false);
        vcl::TMemoryStream m;
        m.Data() = Corpus();
        dv::TArchive a(&m, dv::amLoad);
        x->Serialize(a);
        return x;
    }();
    return *d;
}

// The raw lines of the corpus, without their LF.
const std::vector<std::string_view>& RawLines() {
    static const std::vector<std::string_view> lines = [] {
        std::vector<std::string_view> v;
        std::string_view s = Corpus();
        size_t p = 0;
        while (p <= s.size()) {
            size_t e = s.find('\n', p);
            if (e == std::string_view::npos) e = s.size();
            v.push_back(s.substr(p, e - p));
            p = e + 1;
        }
        return v;
    }();
    return lines;
}

void BM_DocumentFind(benchmark::State& state, const char* text, uint8_t options) {
    kx::TKXTextDocument& d = Shared();
    const int last = d.Count() - 1;
    for (auto _ : state) {
        kx::TKXTextRange r{{0, 0}, {d.GetLength(last), last}};
        bool found = d.Find(r, text, 0, options);
        if (found || !d.FindError().empty())
            state.SkipWithError("the needle was found or did not compile");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Corpus().size()));
}

// The same library calls over the raw lines.
void BM_RawRegexSearch(benchmark::State& state, const char* text, bool matchCase) {
    const auto& lines = RawLines();
    locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    locale_t old = uselocale(c);
    for (auto _ : state) {
        re_set_syntax(RE_CHAR_CLASSES | RE_CONTEXT_INDEP_ANCHORS | RE_CONTEXT_INDEP_OPS |
                      RE_DOT_NEWLINE | RE_DOT_NOT_NULL | RE_INTERVALS | RE_NO_BK_BRACES |
                      RE_NO_BK_PARENS | RE_NO_BK_VBAR | RE_NO_EMPTY_RANGES |
                      RE_UNMATCHED_RIGHT_PAREN_ORD);
        re_pattern_buffer b{};
        char fastmap[256];
        b.fastmap = fastmap;
        b.translate = matchCase ? nullptr : kx::KXLowerCaseTable.data();
        if (re_compile_pattern(text, std::strlen(text), &b)) state.SkipWithError("compile");
        re_compile_fastmap(&b);
        b.regs_allocated = REGS_FIXED;
        regoff_t s[1], e[1];
        re_registers regs{1, s, e};
        int found = 0;
        for (std::string_view l : lines)
            found += re_search(&b, l.data(), int(l.size()), 0, int(l.size()), &regs) >= 0;
        if (found) state.SkipWithError("the needle was found");
        b.translate = nullptr;
        b.fastmap = nullptr;
        regfree(&b);
    }
    uselocale(old);
    freelocale(c);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Corpus().size()));
}

// Find next from match to match, as Replace All searches after each
// replacement: the cost per match, with a search text that matches about
// once a line ("count" stands in most lines) over the first 20,000 lines.
void BM_FindEachMatch(benchmark::State& state, const char* text, uint8_t options) {
    kx::TKXTextDocument& d = Shared();
    const int last = 20000;
    int64_t matches = 0;
    for (auto _ : state) {
        vcl::TPoint caret{0, 0};
        kx::TKXTextRange r{caret, {d.GetLength(last), last}};
        while (d.Find(r, text, 0, options)) {
            ++matches;
            caret = r.End;
            r = {caret, {d.GetLength(last), last}};
        }
    }
    // Seconds per million matches (= microseconds per match).
    state.counters["per_1M_matches"] = benchmark::Counter(
        double(matches) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["matches"] = double(matches) / double(state.iterations());
}
BENCHMARK_CAPTURE(BM_FindEachMatch, plain, "count", kx::foMatchCase)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindEachMatch, regex, "co+unt", kx::foRegularExpr | kx::foMatchCase)
    ->Unit(benchmark::kMillisecond);

// Plain text: a rare first byte, and a common one whose candidates compare
// several bytes ("state" occurs, "state_of" does not).
BENCHMARK_CAPTURE(BM_DocumentFind, plain_rare, "kestrix", kx::foMatchCase)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocumentFind, plain_rare_nocase, "Kestrix", 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocumentFind, plain_common, "state_of", kx::foMatchCase)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocumentFind, plain_common_nocase, "State_Of", 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocumentFind, plain_common_wholeword, "state_of", kx::foWholeWord)
    ->Unit(benchmark::kMillisecond);

// Regular expressions, each against its raw reference.
BENCHMARK_CAPTURE(BM_DocumentFind, regex_literal, "kestrix[0-9]+",
                  kx::foRegularExpr | kx::foMatchCase)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawRegexSearch, regex_literal, "kestrix[0-9]+", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocumentFind, regex_common, "len(gth)?_[0-9]",
                  kx::foRegularExpr | kx::foMatchCase)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawRegexSearch, regex_common, "len(gth)?_[0-9]", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocumentFind, regex_common_nocase, "LEN(gth)?_[0-9]", kx::foRegularExpr)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawRegexSearch, regex_common_nocase, "LEN(gth)?_[0-9]", false)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
