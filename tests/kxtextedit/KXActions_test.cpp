// Editor commands on the views (the key table with ExecShortCuts, ExecCommand
// and CommandActive) and the actions that run them on the active view.
#include "EditViewFixture.h"
#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVForms.h"
#include "kxtextedit/KXActions.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/KeyCodes.h"

#include <gtest/gtest.h>

namespace kxtest {
namespace {

using vcl::TPoint;

// Feeds a two-stroke binding through the view, one key press at a time. The first stroke may only
// set the table to pending, so the bookmark has to stay unset until the second stroke arrives.
TEST(KXCommands, TwoStrokeKeyTogglesBookmarkOne) {
    EditFixture f("a\nb\nc");
    f.V().SetExecShortCuts(true);
    f.Caret({0, 1});
    f.V().DispatchKey('K', {vcl::ssCtrl}, 11);
    EXPECT_TRUE(f.V().Commands().Pending());
    EXPECT_EQ(f.Doc->GetBookmarks(1), 0);
    // Someone who holds Ctrl for the second stroke sends this press in between. If it counted as a
    // stroke, it would end the pending state and the digit would be typed instead.
    f.V().DispatchKey(vcl::VK_CONTROL, {vcl::ssCtrl}, 0);
    EXPECT_TRUE(f.V().Commands().Pending()) << "a modifier press is no keystroke";
    f.V().DispatchKey('1', {}, '1');
    EXPECT_FALSE(f.V().Commands().Pending());
    EXPECT_EQ(f.Doc->GetBookmarks(1), 2) << "kxcToggleBookmark1 is bookmark number 2";
    EXPECT_EQ(f.Text(), "a\nb\nc") << "the second stroke is no typed character";
}

TEST(KXCommands, TableDrivesMovesWithShiftAndEdits) {
    EditFixture f("abc def\nxyz");
    f.V().SetExecShortCuts(true);
    f.Caret({0, 0});
    f.V().DispatchKey(vcl::VK_RIGHT, {vcl::ssShift}, 0);
    f.V().DispatchKey(vcl::VK_RIGHT, {vcl::ssShift}, 0);
    EXPECT_EQ(f.State(), "abc def\nxyz|(2,0)|(0,0)") << "Shift extends";
    // Ctrl+K N turns the selection made by the two Shift moves into upper case. It covers columns
    // 0 to 2, so "abc" becomes "ABc".
    f.V().DispatchKey('K', {vcl::ssCtrl}, 11);
    f.V().DispatchKey('N', {}, 'n');
    EXPECT_EQ(f.Text(), "ABc def\nxyz");
    // Backspace at column 0 joins the line to the one above. Ctrl+Z then takes back just this
    // join; the change of case is an undo step of its own and stays.
    f.Caret({0, 1});
    f.V().DispatchKey(vcl::VK_BACK, {}, 8);
    EXPECT_EQ(f.Text(), "ABc defxyz");
    f.V().DispatchKey('Z', {vcl::ssCtrl}, 26);
    EXPECT_EQ(f.Text(), "ABc def\nxyz");
}

TEST(KXCommands, ExecCommandAndAvailability) {
    EditFixture f("abc");
    vcl::Clipboard()->SetAsText("X");
    EXPECT_FALSE(f.V().CommandActive(kx::kxcCopy));
    EXPECT_FALSE(f.V().CommandActive(kx::kxcCut));
    EXPECT_TRUE(f.V().CommandActive(kx::kxcPaste));
    EXPECT_FALSE(f.V().CommandActive(kx::kxcFindNext));
    // The find options are global, so the check above holds only while no search text is left in
    // them. Setting one is enough to make kxcFindNext available, without a search having run.
    kx::FindOptions().FindText = "b";
    EXPECT_TRUE(f.V().CommandActive(kx::kxcFindNext));
    f.Select({0, 0}, {2, 0});
    EXPECT_TRUE(f.V().CommandActive(kx::kxcCopy));
    EXPECT_TRUE(f.V().CommandActive(kx::kxcCut));
    f.V().ExecCommand(kx::kxcToggleViewControlChars, false);
    EXPECT_TRUE(f.V().ViewWhiteSpace() && f.V().ViewLineEnds());
    f.V().ExecCommand(kx::kxcCut, false);
    EXPECT_EQ(f.Text(), "c");
    f.V().ExecCommand(kx::kxcPaste, false);
    f.V().ExecCommand(kx::kxcToggleOvrMode, false);
    EXPECT_TRUE(f.V().OvrMode());
    // Deleting the line empties the one-line document, so the check below does not depend on what
    // the paste inserted.
    f.V().ExecCommand(kx::kxcDeleteLine, false);
    EXPECT_EQ(f.Text(), "");
    f.Doc->SetReadOnly(true);
    EXPECT_FALSE(f.V().CommandActive(kx::kxcPaste));
    EXPECT_FALSE(f.V().CommandActive(kx::kxcDelete));
}

// A plain text view takes the same keys and commands, but those that edit leave the text alone.
// End still moves the caret to column 3, which shows that the key table is at work and that it is
// the edits that are refused.
TEST(KXCommands, PlainTextViewRunsNoEdits) {
    ViewFixture f("abc");
    f.V().SetExecShortCuts(true);
    f.V().DispatchKey(vcl::VK_DELETE, {}, 0);
    f.V().ExecCommand(kx::kxcDeleteLine, false);
    f.V().DispatchKey(vcl::VK_END, {}, 0);
    EXPECT_EQ(TextOf(*f.Doc), "abc");
    EXPECT_EQ(f.V().GetCursorPos().X, 3);
}

// ---- actions on the active view

class ActivatableForm : public dv::TCustomDVForm {
public:
    void MakeActive() { Activate(); }
};

// Puts the edit view on an active form and makes that form known to the document manager, because
// the actions find their target through GetActiveView() and are never handed a view.
struct ActiveViewFixture {
    EditFixture F{"abc"};
    ActivatableForm* Form = new ActivatableForm;
    ActiveViewFixture() {
        // AfterConstruction() is called by hand after new. The view then gets its parent before
        // the form is shown, and the manager learns of the form last, when its active view is
        // already set.
        Form->AfterConstruction();
        F.View->SetParent(Form);
        Form->Show();
        Form->MakeActive();
        Form->DoSetActiveView(F.View, false);
        dv::DocManager().SetActiveForm(Form);
    }
    ~ActiveViewFixture() {
        // Teardown goes the other way: the manager drops the form first, then the view leaves it,
        // and only then is the form freed. F is destroyed after this body, so its view must not
        // still hang on a freed parent.
        dv::DocManager().SetActiveForm(nullptr);
        F.View->SetParent(nullptr);
        vcl::Free(Form);
    }
};

TEST(KXActions, RunTheirCommandOnTheActiveViewWhenEnabled) {
    ActiveViewFixture a;
    ASSERT_EQ(dv::DocManager().GetActiveView(), a.F.View);
    kx::TKXAction right;
    right.SetCommand(kx::kxcRight);
    right.Update();
    EXPECT_TRUE(right.Enabled());
    EXPECT_TRUE(right.ExecuteWithShiftState({vcl::ssShift}));
    EXPECT_EQ(a.F.State(), "abc|(1,0)|(0,0)") << "Shift passed on as extend";
    kx::TKXAction cut;
    cut.SetCommand(kx::kxcCut);
    int events = 0;
    cut.OnExecute = [&](vcl::TObject*) { ++events; };
    // Placing the caret drops the selection that the Shift move left behind; otherwise cut would
    // be enabled here.
    a.F.Caret({1, 0});
    cut.Update();
    EXPECT_FALSE(cut.Enabled()) << "nothing selected";
    // Execute() fires OnExecute even though the command cannot run, and its false result tells
    // that the view was left unchanged.
    EXPECT_FALSE(cut.Execute());
    EXPECT_EQ(events, 1) << "the action's own event runs first";
    a.F.Select({0, 0}, {2, 0});
    cut.Update();
    EXPECT_TRUE(cut.Execute());
    EXPECT_EQ(a.F.Text(), "c");
}

TEST(KXActions, TogglesShowTheirState) {
    ActiveViewFixture a;
    kx::TKXToggleOvrModeAction ovr;
    kx::TKXToggleViewControlCharsAction chars;
    kx::TKXToggleViewLineNumbersAction numbers;
    EXPECT_EQ(ovr.Command(), kx::kxcToggleOvrMode);
    // Each toggle starts off. Execute() changes the view, and the following Update() reads the new
    // state back into Checked().
    for (kx::TKXAction* act : std::initializer_list<kx::TKXAction*>{&ovr, &chars, &numbers}) {
        act->Update();
        EXPECT_TRUE(act->Enabled());
        EXPECT_FALSE(act->Checked());
        act->Execute();
        act->Update();
        EXPECT_TRUE(act->Checked()) << kx::KXCommandName(act->Command());
    }
    EXPECT_TRUE(a.F.V().OvrMode());
    EXPECT_TRUE(a.F.V().ViewLineNumbers());
    // Without an active form there is no view to ask, so Update() clears both flags although the
    // view itself is still in overwrite mode.
    dv::DocManager().SetActiveForm(nullptr);
    ovr.Update();
    EXPECT_FALSE(ovr.Enabled());
    EXPECT_FALSE(ovr.Checked());
}

} // namespace
} // namespace kxtest
