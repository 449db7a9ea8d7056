// A view stand-in for the line table tests: it owns a TLineStates, keeps a
// caret and an anchor in display coordinates and follows the document's hints
// the way the text view does (through TLineStates::TextChanged and
// ResetKeeping), so that edits made through the document drive the table.
#pragma once

#include "TextDocFixture.h"
#include "highlighters/CppParser.h"
#include "kxtextedit/KXLineStates.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace kxtest {

class FoldView : public dv::TView {
public:
    kx::TLineStates Table;
    vcl::TPoint Caret, Anchor; // display coordinates
    vcl::TPoint Top;           // the top row, as the display point (0, row)
    bool Focused = true;
    bool FoldOnOpen = false;
    kx::TLineTableChange LastChange;

    FoldView(kx::TKXTextDocument* d, int chunk) : Table(d, chunk) { SetDocument(d); }

    void DoUpdateView(dv::TView*, dv::TUpdateContext* c, uint32_t flags) override {
        std::array<vcl::TPoint*, 2> points{&Caret, &Anchor};
        if (flags & kx::uhReset) {
            Table.Reset();
            Caret = Anchor = vcl::TPoint(0, 0);
        } else if (flags & kx::uhReparseAll) {
            Table.ResetKeeping(FoldOnOpen, points);
        } else if (flags & kx::uhTextChanged) {
            if (auto* t = dynamic_cast<kx::TKXTextUpdateContext*>(c))
                LastChange = Table.TextChanged(*t, flags, Focused, points);
        } else if (flags & kx::uhReparsed) {
            // As the text view: the fold data of the lines parsed, then the
            // fold on open through the blocks they close.
            auto* t = dynamic_cast<kx::TKXTextUpdateContext*>(c);
            if (!t || t->FirstValidated < 0) return;
            std::array<vcl::TPoint*, 3> all{&Caret, &Anchor, &Top};
            Table.KeepPoints(all, [&] {
                LastChange = Table.LineFormatChanged(t->FirstValidated, t->LastValidated);
            });
            const int last = Table.Count() - 1;
            Table.FoldOnOpenThrough(t->LastValidated >= last ? last : t->LastValidated - 2, all);
        }
    }
    // The fold on open as the text view starts it for a document.
    void BeginFoldOnOpen() {
        Table.BeginFoldOnOpen();
        Caret = Anchor = Top = vcl::TPoint(0, 0);
        static_cast<kx::TKXTextDocument*>(GetDocument())->ParseAllInIdle();
    }
    // Before a paint of Rows rows from Top.
    kx::TFoldOnOpenStep Fill(int rows, int ahead) {
        std::array<vcl::TPoint*, 2> points{&Caret, &Anchor};
        return Table.FoldOnOpenFill(Top, rows, ahead, points);
    }
    // The view's fold operations: the table's, with the caret and the anchor
    // kept on their lines.
    void Fold(const std::function<void()>& op) {
        std::array<vcl::TPoint*, 2> points{&Caret, &Anchor};
        Table.KeepPoints(points, op);
    }
    void ExpandLine(int line, bool expand) {
        Fold([&] { Table.SetExpanded(line, expand); });
    }
    void FoldAll(bool expand) {
        Fold([&] { Table.FoldAll(expand); });
    }
    // Idle slices until the document has no parse work left.
    void ParseToEnd() {
        auto* d = static_cast<kx::TKXTextDocument*>(GetDocument());
        for (int i = 0; i < 100000 && d->ParseSlice(1); ++i) {
        }
    }
    // The caret's document line.
    int CaretLine() const { return Table.ToDocPoint(Caret).Y; }
    void SetCaretLine(int line) { Caret = Anchor = Table.ToDisplayPoint(vcl::TPoint(0, line)); }
};

// A document under the C parser with a view on it; small chunks so that the
// table splits and merges even in short texts.
struct FoldFixture {
    kx::TKXCParser Parser;
    DocPtr Doc;
    std::unique_ptr<FoldView> View;
    explicit FoldFixture(const std::string& text, int chunk = 4) : Doc(DocFrom(text)) {
        kx::TLineStates::SetCheckEveryOperation(true);
        Doc->SetParser(&Parser);
        View = std::make_unique<FoldView>(Doc.get(), chunk);
    }
    ~FoldFixture() { View.reset(); }
    kx::TLineStates& T() { return View->Table; }
    void Insert(vcl::TPoint p, const char* text) {
        Doc->InsertText(View.get(), {p, p}, true, kx::urTyping, text, p);
    }
    void Delete(vcl::TPoint a, vcl::TPoint b) {
        kx::TKXTextRange r{a, b};
        Doc->DeleteText(View.get(), r, true, kx::urDelete, r);
    }
    // The texts of the shown rows, joined by '|'.
    std::string Rows() {
        std::string s;
        for (int r = 0; r < T().VisibleLineCount(); ++r) {
            if (r) s += '|';
            s += Doc->GetLine(T().LineFromDisplay(r));
        }
        return s;
    }
};

} // namespace kxtest
