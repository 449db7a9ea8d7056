// An edit view on a document made from text, for the offscreen edit view
// tests: a plain parser (one format, no folds), focus forced, and helpers to
// set caret and selection and to read the state back as text.
#pragma once

#include "TextViewFixture.h"
#include "kxtextedit/KXEditVw.h"
#include "kxtextedit/KXFindOpts.h"
#include "platform/core/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace kxtest {

inline std::string PointText(vcl::TPoint p) {
    return "(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")";
}

// Counts the text-change hints the view hears.
class CountingEditView : public kx::TKXEditView {
public:
    int TextHints = 0;
    void DoUpdateView(dv::TView* Source, dv::TUpdateContext* Context, uint32_t Flags) override {
        if (Flags & kx::uhTextChanged) ++TextHints;
        kx::TKXEditView::DoUpdateView(Source, Context, Flags);
    }
};

struct EditFixture {
    PaintParser Plain;
    DocPtr Doc;
    CountingEditView* View = nullptr;

    explicit EditFixture(const std::string& text) : Doc(DocFrom(text)) {
        vcl::SetSysColors(vcl::ClassicSysColors());
        Doc->SetParser(&Plain);
        View = new CountingEditView;
        View->AfterConstruction();
        View->SetBounds(0, 0, 480, 240);
        View->SetFocusOverride(1);
        View->SetAppActiveOverride(1);
        View->SetDocument(Doc.get());
        ResetFindOptions();
    }
    ~EditFixture() {
        View->SetDocument(nullptr);
        delete View;
        kx::TKXFindOptions::SetDialogFactory(nullptr);
        ResetFindOptions();
    }
    static void ResetFindOptions() {
        kx::TKXFindOptions& o = kx::FindOptions();
        o.ClearEvents();
        o.FindText = o.ReplaceText = o.LastFindText = o.LastReplaceText = "";
        o.Direction = o.Options = o.Range = o.Start = 0;
        o.FindHistory()->Clear();
        o.ReplaceHistory()->Clear();
    }
    kx::TKXEditView& V() { return *View; }
    // Anchor and caret (document points); equal points: no selection.
    void Select(vcl::TPoint anchor, vcl::TPoint caret) {
        View->SetCursorPos(caret, false);
        View->SetAnchor(anchor);
        View->SetSelection({anchor, caret}, false);
    }
    void Caret(vcl::TPoint p) { Select(p, p); }
    std::string Text() { return TextOf(*Doc); }
    // "text|caret|anchor" of the current state.
    std::string State() {
        const kx::TKXTextRange s = View->GetCursorSelection();
        return Text() + "|" + PointText(View->GetCursorPos()) + "|" + PointText(s.Start);
    }
    void Type(const std::string& keys) {
        for (char c : keys) View->TypeChar(vcl::Cp1252ToUnicode(static_cast<unsigned char>(c)));
    }
};

} // namespace kxtest
