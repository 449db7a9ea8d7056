// What the scanner benchmarks share: a text document loaded from a string
// with a given parser, the full parse through it (every line's formats read
// top to bottom, as a view does), and the scanner alone over the lines of a
// text built in place.
#pragma once

#include "kxtextedit/KXParsers.h"
#include "kxtextedit/KXTextDoc.h"
#include "platform/core/Streams.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace kxbench {

struct DocFree {
    void operator()(kx::TKXTextDocument* d) const {
        d->SetModified(false);
        vcl::Free(d);
    }
};
using DocPtr = std::unique_ptr<kx::TKXTextDocument, DocFree>;

// A document holding text, loaded as a file is, parsing with parser.
inline DocPtr NewDoc(const std::string& text, kx::TKXParser* parser) {
    DocPtr d(vcl::NewObject<kx::TKXTextDocument>(nullptr));
    d->SetAutoDelete(false);
    vcl::TMemoryStream m;
    m.Data() = text;
    dv::TArchive a(&m, dv::amLoad);
    d->Serialize(a);
    d->SetParser(parser);
    return d;
}

// The timed loop of a full parse: per iteration a fresh document (loading it
// is not timed) whose every line is parsed.
inline void FullParseLoop(benchmark::State& state, const std::string& text, kx::TKXParser* parser) {
    for (auto _ : state) {
        state.PauseTiming();
        DocPtr d = NewDoc(text, parser);
        state.ResumeTiming();
        const int n = d->Count();
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(d->GetpFormat(i));
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// The timed loop of the scanner alone: every line of text parsed from its
// predecessor's end, the line records built in place.
inline void ScanOnlyLoop(benchmark::State& state, const std::string& text, kx::TKXParser* parser) {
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

} // namespace kxbench
