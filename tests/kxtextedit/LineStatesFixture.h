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
        }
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
