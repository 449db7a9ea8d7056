#include "DVFixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace dvtest {
namespace {

using dv::DocManager;

class DVForms : public DVFixture {
protected:
    dv::TCustomDocument* Open(std::string_view name, std::string_view contents = "x") {
        return DocManager().OpenDocumentFile(WriteFile(name, contents), false);
    }
};

TEST_F(DVForms, CaptionsShowModifiedReadOnlyAndFrameNumbers) {
    AddTemplate("C", "c");
    std::string ro = WriteFile("main.c", "int main;");
    ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
    dv::TCustomDocument* d = DocManager().OpenDocumentFile(ro, false);
    ASSERT_NE(d, nullptr);
    if (geteuid() == 0) {
        // Root may write a 0444 file, so it is not read-only for root (the
        // access check is tested with the documents); the caption rule is.
        EXPECT_FALSE(d->ReadOnly());
        d->SetReadOnly(true);
        d->UpdateFrameCounts();
    }
    dv::TCustomDVForm* f1 = FrameOf(d);
    EXPECT_EQ(f1->Caption(), "main.c (ro)");
    d->SetModified(true);
    EXPECT_EQ(f1->Caption(), "main.c* (ro)");

    // A second frame numbers both.
    DocManager().SetActiveForm(f1);
    DocManager().WindowNew();
    ASSERT_EQ(d->GetViewCount(), 2);
    dv::TCustomDVForm* f2 = FrameOf(d, 1);
    ASSERT_NE(f1, f2);
    EXPECT_EQ(f1->Caption(), "main.c* (ro):1");
    EXPECT_EQ(f2->Caption(), "main.c* (ro):2");
    EXPECT_EQ(f1->FullFrameTitle(), dir + "/main.c* (ro):1");
    d->SetModified(false);
    EXPECT_EQ(f2->Caption(), "main.c (ro):2");

    // Closing one frame never asks and returns the other to no number.
    d->SetModified(true);
    f1->Close();
    vcl::Application()->ProcessMessages(); // the frame is released from the event loop
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(d->GetViewCount(), 1);
    EXPECT_EQ(FrameOf(d), f2);
    EXPECT_EQ(f2->Caption(), "main.c* (ro)");
}

TEST_F(DVForms, ClosingTheLastFrameAsksToSave) {
    AddTemplate("C", "c");
    dv::TCustomDocument* d = Open("a.c");
    ASSERT_NE(d, nullptr);
    d->SetModified(true);
    dv::TCustomDVForm* f = FrameOf(d);
    answers = {dv::IDCANCEL};
    f->Close();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Änderungen in " + d->Filename() + " speichern?");
    EXPECT_EQ(boxes[0].Flags, dv::MB_YESNOCANCEL | dv::MB_ICONWARNING);
    EXPECT_EQ(DocManager().GetOpenDocumentCount(), 1); // Cancel keeps it
    answers = {dv::IDNO};
    f->Close();
    EXPECT_EQ(DocManager().GetOpenDocumentCount(), 0); // the document went with its frame
}

TEST_F(DVForms, MainFormClosesEverythingAfterSaveAllModified) {
    auto* c = AddTemplate("C", "c");
    dv::TCustomDocument* a = Open("a.c");
    dv::TCustomDocument* b = Open("b.c");
    ASSERT_TRUE(a && b);
    a->SetModified(true);
    b->SetModified(true);
    // No save-changes dialog registered: each document asks; Cancel on the second refuses.
    answers = {dv::IDNO, dv::IDCANCEL};
    mainForm->Close();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(c->GetDocumentCount(), 2);
    answers = {dv::IDNO, dv::IDNO};
    mainForm->Close();
    EXPECT_EQ(c->GetDocumentCount(), 0);
}

TEST_F(DVForms, ActiveViewAndDocumentFollowActivation) {
    AddTemplate("C", "c");
    dv::TCustomDocument* a = Open("a.c");
    dv::TCustomDocument* b = Open("b.c");
    dv::TCustomDVForm* fa = FrameOf(a);
    dv::TCustomDVForm* fb = FrameOf(b);
    EXPECT_EQ(DocManager().GetActiveDocument(), b); // the last opened frame is active
    EXPECT_EQ(fa->ActiveView(), a->GetViews(0));
    fa->ShowFrame();
    EXPECT_EQ(DocManager().GetActiveDocument(), a);
    EXPECT_EQ(DocManager().GetActiveView(), a->GetViews(0));
    // The main form's document is its active child's.
    DocManager().SetActiveForm(mainForm);
    EXPECT_EQ(mainForm->GetActiveDocument(), a);
    fb->ShowFrame();
    EXPECT_EQ(mainForm->GetActiveDocument(), b);
    // A frame that goes is forgotten.
    b->CloseDocument();
    EXPECT_NE(DocManager().ActiveForm(), fb);
}

TEST_F(DVForms, FrameMessages) {
    AddTemplate("C", "c");
    dv::TCustomDocument* a = Open("a.c");
    dv::TCustomDVForm* f = FrameOf(a);
    EXPECT_EQ(f->Perform(dv::DVIsFrameControl, 0, 0), 1);
    EXPECT_EQ(f->Perform(dv::DVGetActiveDocument, 0, 0), reinterpret_cast<intptr_t>(a));
    f->Perform(dv::DVSetNFrame, 7, 0);
    EXPECT_EQ(f->Perform(dv::DVGetNFrame, 0, 0), 7);
    f->Perform(dv::DVUpdateFrameTitle, 1, 0);
    EXPECT_EQ(f->Caption(), "a.c:7");
    // Without a document the stored text shows.
    f->SetText("Leer");
    f->Perform(dv::DVUpdateFrameTitle, 0, 0);
    EXPECT_EQ(f->Caption(), "Leer");
    f->SetFullPathInTitle(true);
    EXPECT_EQ(f->Caption(), dir + "/a.c");
}

TEST_F(DVForms, CyclingAndClosingTheMDIChildren) {
    AddTemplate("C", "c");
    dv::TCustomDocument* a = Open("a.c");
    dv::TCustomDocument* b = Open("b.c");
    ASSERT_EQ(mainForm->MDIChildCount(), 2);
    ASSERT_EQ(mainForm->ActiveMDIChild(), FrameOf(b));
    dv::TCustomDVForm::FocusNextMDIChild(mainForm);
    EXPECT_EQ(mainForm->ActiveMDIChild(), FrameOf(a));
    dv::TCustomDVForm::FocusPrevMDIChild(mainForm);
    EXPECT_EQ(mainForm->ActiveMDIChild(), FrameOf(b));
    // A modified document that refuses keeps its frame and stops the loop.
    a->SetModified(true);
    answers = {dv::IDCANCEL};
    dv::TCustomDVForm::CloseAllChildren(mainForm);
    EXPECT_EQ(mainForm->MDIChildCount(), 2);
    answers = {dv::IDNO};
    dv::TCustomDVForm::CloseAllChildren(mainForm);
    EXPECT_EQ(mainForm->MDIChildCount(), 0);
    EXPECT_EQ(DocManager().GetOpenDocumentCount(), 0);
}

class TTakeAll : public dv::TDVShortCutHandler {
public:
    bool pending = false;
    std::vector<uint16_t> keys;
    bool IsPending() const override { return pending; }
    bool IsExtShortCut(uint16_t Key, vcl::TShiftState) override {
        keys.push_back(Key);
        return Key == 'N';
    }
};

TEST_F(DVForms, ShortcutsGoToActionListsFirstAndPendingListsOnly) {
    TTakeAll first, second;
    mainForm->AddShortCutHandler(&first);
    mainForm->AddShortCutHandler(&second);
    EXPECT_TRUE(mainForm->IsShortCut('N', {vcl::ssCtrl}));
    EXPECT_EQ(first.keys, std::vector<uint16_t>{'N'});
    EXPECT_TRUE(second.keys.empty()); // the first took it
    EXPECT_FALSE(mainForm->IsShortCut('X', {}));
    EXPECT_EQ(second.keys.size(), 1u);
    // In the middle of a two-stroke sequence only that list is asked.
    second.pending = true;
    first.keys.clear();
    mainForm->IsShortCut('N', {});
    EXPECT_TRUE(first.keys.empty());
    // Disabled (a splitter is dragged): nobody is asked.
    DocManager().SetShortCutsEnabled(false);
    EXPECT_FALSE(mainForm->IsShortCut('N', {}));
    EXPECT_EQ(second.keys.size(), 2u);
    mainForm->RemoveShortCutHandler(&first);
    mainForm->RemoveShortCutHandler(&second);
}

} // namespace
} // namespace dvtest

namespace dvtest {
namespace {

class TScrollView : public dv::TDVWinControl {
public:
    using TDVWinControl::TDVWinControl;
    std::vector<std::pair<int, int>> v, h;
    void DoVScroll(int Code, int Pos, vcl::TControl* Bar) override { v.push_back({Code, Pos}); }
    void DoHScroll(int Code, int Pos, vcl::TControl* Bar) override { h.push_back({Code, Pos}); }
};

TEST(DVWinControl, ScrollMessagesAndOwnBars) {
    TScrollView c(nullptr);
    EXPECT_EQ(c.Perform(vcl::WM_VSCROLL, vcl::MakeScrollWParam(vcl::SB_THUMBTRACK, 42), 0), 0);
    c.Perform(vcl::WM_HSCROLL, vcl::MakeScrollWParam(vcl::SB_LINERIGHT, 0), 0);
    EXPECT_EQ(c.v, (std::vector<std::pair<int, int>>{{vcl::SB_THUMBTRACK, 42}}));
    EXPECT_EQ(c.h, (std::vector<std::pair<int, int>>{{vcl::SB_LINERIGHT, 0}}));

    // Without a splitter pane the window's own bars show as Scrollbars names them.
    c.SetScrollbars(dv::ssVertical);
    EXPECT_TRUE(c.ScrollBarState(vcl::SB_VERT).Shown);
    EXPECT_FALSE(c.ScrollBarState(vcl::SB_HORZ).Shown);
    c.SetScrollbars(dv::ssBoth);
    EXPECT_TRUE(c.ScrollBarState(vcl::SB_HORZ).Shown);
    c.SetScrollbars(dv::ssNone);
    EXPECT_FALSE(c.ScrollBarState(vcl::SB_VERT).Shown);
    EXPECT_FALSE(c.ScrollBarState(vcl::SB_HORZ).Shown);

    vcl::TScrollInfo si;
    si.fMask = vcl::SIF_RANGE | vcl::SIF_PAGE | vcl::SIF_POS;
    si.nMax = 99;
    si.nPage = 10;
    si.nPos = 95; // clamped to the last page
    EXPECT_EQ(c.SetScrollInfo(vcl::SB_VERT, si), 90);
    vcl::TScrollInfo got;
    got.fMask = vcl::SIF_ALL;
    ASSERT_TRUE(c.GetScrollInfo(vcl::SB_VERT, got));
    EXPECT_EQ(got.nPos, 90);
    EXPECT_EQ(got.nMax, 99);
    EXPECT_FALSE(c.CanSplit());
    EXPECT_FALSE(c.CanNextPane());
}

} // namespace
} // namespace dvtest
