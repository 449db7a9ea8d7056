// Helpers of the view benchmarks: documents loaded from files, freed without
// asking to save, and a view of a given number of cells painting into an
// offscreen image.
#pragma once

#include "Corpus.h"
#include "ParseRuns.h"
#include "highlighters/CppParser.h"
#include "kxtextedit/KXTextDoc.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace kxbench {

using Doc = DocPtr;

inline Doc LoadFile(const std::string& file) {
    Doc d(vcl::NewObject<kx::TKXTextDocument>(nullptr));
    d->SetAutoDelete(false);
    if (!d->DoOpenDocument(file)) std::abort();
    return d;
}

inline Doc LoadText(const std::string& text, const char* suffix) {
    const std::string file = WriteTempFile(text, suffix);
    Doc d = LoadFile(file);
    std::remove(file.c_str());
    return d;
}

// A view of type V sized to Cols x Rows cells of text (plus its margin) on Doc,
// with line numbers; folding (and fold on open) as asked.
template <typename V> struct ViewOn {
    V* View;
    std::unique_ptr<vcl::TImageCanvas> Canvas;
    ViewOn(kx::TKXTextDocument* d, int cols, int rows, bool folding = false) {
        View = new V(nullptr);
        View->AfterConstruction();
        View->SetViewLineNumbers(true);
        View->SetFolding(folding);
        View->SetFoldOnOpen(folding);
        View->SetFocusOverride(1);
        View->SetAppActiveOverride(1);
        View->SetBounds(0, 0, 2000, 2000);
        View->SetDocument(d);
        const int w = View->GetMarginWidth() + cols * View->GetCharWidth();
        const int h = rows * View->GetLineHeight();
        // Room for the view's own scroll bars, so the client holds the screen.
        View->SetBounds(0, 0, w + vcl::ScrollBarSize(), h + vcl::ScrollBarSize());
        Canvas = std::make_unique<vcl::TImageCanvas>(w, h);
    }
    ~ViewOn() {
        View->SetDocument(nullptr);
        delete View;
    }
    ViewOn(const ViewOn&) = delete;
    ViewOn& operator=(const ViewOn&) = delete;
    void PaintAll() { View->PaintRegion(*Canvas, View->ClientRect()); }
    void PaintRow(int r) {
        const int lh = View->GetLineHeight();
        View->PaintRegion(*Canvas, {0, r * lh, View->ClientWidth(), (r + 1) * lh});
    }
};

// The main of a view benchmark: offscreen, the C/C++ parsers registered, the
// benchmarks run; After runs before the application ends.
template <typename F> int RunViewBenchmarks(int argc, char** argv, F After) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kx::RegisterCppParsers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    After();
    vcl::Application()->Finalize();
    return 0;
}
inline int RunViewBenchmarks(int argc, char** argv) {
    return RunViewBenchmarks(argc, argv, [] {});
}

} // namespace kxbench
