// A text view of Cols x Rows cells of text (plus its margin) with line
// numbers on a document, painting into an offscreen image: what the view
// benchmarks measure on.
#pragma once

#include "kxtextedit/KXEditVw.h"
#include "kxtextedit/KXTextDoc.h"
#include "kxtextedit/KXTextVw.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"

#include <memory>

namespace kxbench {

template <class TView = kx::TKXTextView> struct TViewOn {
    TView* View;
    std::unique_ptr<vcl::TImageCanvas> Canvas;
    TViewOn(kx::TKXTextDocument* d, int cols, int rows, bool folding = false) {
        View = new TView(nullptr);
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
    ~TViewOn() {
        View->SetDocument(nullptr);
        delete View;
    }
    TViewOn(const TViewOn&) = delete;
    TViewOn& operator=(const TViewOn&) = delete;
    void PaintAll() { View->PaintRegion(*Canvas, View->ClientRect()); }
    void PaintRow(int r) {
        const int lh = View->GetLineHeight();
        View->PaintRegion(*Canvas, {0, r * lh, View->ClientWidth(), (r + 1) * lh});
    }
};

using ViewOn = TViewOn<>;
using EditViewOn = TViewOn<kx::TKXEditView>;

} // namespace kxbench
