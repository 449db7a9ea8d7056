// A text view on a document made from text, for the offscreen view tests:
// the view has a size but need not be shown; focus and application activity
// are forced so that focus-dependent painting is deterministic. The classic
// system colours are in force.
#pragma once

#include "TextDocFixture.h"
#include "highlighters/CppParser.h"
#include "kxtextedit/KXTextVw.h"
#include "platform/gui/Canvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kxtest {

// A parser for painting tests: every byte has format NORMALTEXT, except that
// 'E' carries the error bit, and a line starting with '#' is read-only.
class PaintParser : public kx::TKXParser {
public:
    PaintParser() { ReInitFormats(); }
    void ParseLine(kx::TKXLineRec* Prev, kx::TKXLineRec* Line) override {
        kx::TKXParser::ParseLine(Prev, Line);
        for (int i = 0; i < Line->Length; ++i) {
            Line->Formats[i] = NORMALTEXT_FORMAT;
            if (Line->Text[i] == 'E') Line->Formats[i] |= kx::kxfErrorBit;
        }
        if (Line->Length > 0 && Line->Text[0] == '#') Line->Flags |= kx::lfReadOnly;
    }
};

struct ViewFixture {
    kx::TKXCParser CParser;
    PaintParser Plain;
    DocPtr Doc;
    kx::TKXTextView* View = nullptr;
    int W, H;

    explicit ViewFixture(const std::string& text, bool cParser = true, int w = 480, int h = 240)
        : Doc(DocFrom(text)), W(w), H(h) {
        vcl::SetSysColors(vcl::ClassicSysColors());
        Doc->SetParser(cParser ? static_cast<kx::TKXParser*>(&CParser) : &Plain);
        View = new kx::TKXTextView(nullptr);
        View->AfterConstruction();
        View->SetBounds(0, 0, w, h);
        View->SetFocusOverride(1);
        View->SetAppActiveOverride(1);
        View->SetDocument(Doc.get());
    }
    ~ViewFixture() {
        View->OnUpdateCaret = nullptr; // handlers of a test may be gone already
        View->SetDocument(nullptr);
        delete View;
    }
    kx::TKXTextView& V() { return *View; }
    std::unique_ptr<vcl::TImageCanvas> Paint() {
        auto c = std::make_unique<vcl::TImageCanvas>(W, H);
        View->PaintRegion(*c, {0, 0, W, H});
        return c;
    }
    // The text output calls of a paint, as "x:text" per call, row by row.
    std::vector<vcl::TCanvasOp> TextOps() {
        vcl::TRecordingCanvas c;
        View->PaintRegion(c, {0, 0, W, H});
        std::vector<vcl::TCanvasOp> ops;
        for (auto& op : c.Ops)
            if (op.Kind == vcl::coExtTextOut) ops.push_back(op);
        return ops;
    }
    // Text outputs of display row Row in the text area, in order.
    std::vector<vcl::TCanvasOp> RowText(int Row) {
        std::vector<vcl::TCanvasOp> out;
        const int lh = View->GetLineHeight(), mw = View->GetMarginWidth();
        for (auto& op : TextOps())
            if (op.R.Top == (Row - View->TopLine()) * lh && op.R.Left >= mw) out.push_back(op);
        return out;
    }
    std::string RowString(int Row) {
        std::string s;
        for (auto& op : RowText(Row)) s += op.Text;
        return s;
    }
    void Insert(vcl::TPoint p, const char* text) {
        Doc->InsertText(View, {p, p}, true, kx::urTyping, text, p);
    }
    void Delete(vcl::TPoint a, vcl::TPoint b) {
        kx::TKXTextRange r{a, b};
        Doc->DeleteText(View, r, true, kx::urDelete, r);
    }
};

} // namespace kxtest
