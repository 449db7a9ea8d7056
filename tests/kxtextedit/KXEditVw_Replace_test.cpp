// Searching from the view and replacing from the edit view, on the global
// find options: the find range and caret, wrap-around, pattern errors, the
// current-match rule of Replace, Replace All's range, progress and single
// repaint, and the find and go-to dialogs opened from a view.
#include "DialogTestUtil.h"
#include "EditViewFixture.h"
#include "kxtextedit/KXFindDlg.h"
#include "kxtextedit/KXGotoDlg.h"

#include <gtest/gtest.h>

namespace kxtest {
namespace {

using kx::FindOptions;
using kx::TKXFindOptions;
using vcl::TPoint;

// Prints the ends as stored, without sorting them, so a backward match reads "(7,0)-(4,0)" and its
// direction stays visible.
std::string RangeText(const kx::TKXTextRange& r) {
    return PointText(r.Start) + "-" + PointText(r.End);
}

// Sets just these three fields of the global options; Start, Range and ReplaceText keep their
// values, so a test that needs them sets them itself. Direction 0 searches forward, 1 backward.
void Search(const std::string& text, uint8_t options = 0, uint8_t direction = 0) {
    TKXFindOptions& o = FindOptions();
    o.FindText = text;
    o.Options = options;
    o.Direction = direction;
}

TEST(KXEditVwFind, ForwardAndBackwardMatchesMoveCaretAndFindRange) {
    EditFixture f("foo bar\nbar foo");
    Search("bar");
    f.V().EditFindNext();
    EXPECT_EQ(RangeText(f.V().FindRange()), "(4,0)-(7,0)");
    EXPECT_EQ(PointText(f.V().GetCursorPos()), "(7,0)");
    EXPECT_FALSE(f.V().HasSelection()) << "a match is highlighted, not selected";
    // The first match left the caret at its end, (7,0), so the same call goes on from there and
    // finds the "bar" on the next line.
    f.V().EditFindNext();
    EXPECT_EQ(RangeText(f.V().FindRange()), "(0,1)-(3,1)");
    EXPECT_EQ(f.V().GetUndoName(f.V().GetUndoCount() - 1), "Suchen");
    // Backward from column 0 of line 1 goes on at the end of line 0.
    f.Caret({0, 1});
    Search("bar", 0, 1);
    f.V().EditFindNext();
    EXPECT_EQ(RangeText(f.V().FindRange()), "(7,0)-(4,0)") << "backward: start is the match end";
    EXPECT_EQ(PointText(f.V().GetCursorPos()), "(4,0)");
    Search("foo", kx::foSelect);
    f.Caret({0, 0});
    f.V().EditFindNext();
    EXPECT_EQ(RangeText(f.V().GetSelection()), "(0,0)-(3,0)") << "with foSelect it is selected";
}

TEST(KXEditVwFind, WrapsAroundAtMostOnce) {
    EditFixture f("abc\nabc");
    int asked = 0;
    f.V().OnFindEnd = [&](vcl::TObject*, bool& again) {
        ++asked;
        again = true;
    };
    Search("abc");
    // The caret stands inside the second "abc", so no match is left ahead of it. The search asks
    // OnFindEnd once, starts again at the top and finds the first "abc".
    f.Caret({1, 1});
    f.V().EditFindNext();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(RangeText(f.V().FindRange()), "(0,0)-(3,0)") << "found from the start";
    asked = 0;
    Search("nowhere");
    f.V().EditFindNext();
    EXPECT_EQ(asked, 1) << "a handler that always says yes does not recurse";
    // X of -1 marks an empty find range. Start must read 0 afterwards, so that going round to the
    // top does not leave a changed setting in the global options.
    EXPECT_EQ(f.V().FindRange().Start.X, -1);
    EXPECT_EQ(FindOptions().Start, 0);
}

TEST(KXEditVwFind, PatternErrorIsReportedNotSilent) {
    EditFixture f("a(b");
    std::string error;
    int ends = 0;
    f.V().OnFindError = [&](vcl::TObject*, const std::string& m) { error = m; };
    f.V().OnFindEnd = [&](vcl::TObject*, bool&) { ++ends; };
    // The open group makes the pattern invalid, although the text does contain "a(" literally.
    // OnFindError has to get the message, and Replace All with the same pattern must return 0 and
    // change nothing.
    Search("a(", kx::foRegularExpr);
    f.V().EditFindNext();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ends, 0) << "not reported as the end of the range";
    EXPECT_EQ(f.V().KXReplaceAllEvent(), 0);
    EXPECT_EQ(f.Text(), "a(b");
}

TEST(KXEditVwReplace, ReplacesOnlyACurrentMatchOfThisSearch) {
    EditFixture f("foo foo bar");
    TKXFindOptions& o = FindOptions();
    Search("foo");
    o.ReplaceText = "X";
    f.V().KXReplaceEvent();
    EXPECT_EQ(f.Text(), "foo foo bar") << "the first press only searches";
    EXPECT_EQ(RangeText(f.V().FindRange()), "(0,0)-(3,0)");
    // Now the range is a match of the current search, so it is replaced and the search moves on:
    // "X foo bar" has the next "foo" at columns 2 to 5.
    f.V().KXReplaceEvent();
    EXPECT_EQ(f.Text(), "X foo bar");
    EXPECT_EQ(RangeText(f.V().FindRange()), "(2,0)-(5,0)");
    // A range left by another search text is not replaced.
    Search("bar");
    f.V().KXReplaceEvent();
    EXPECT_EQ(f.Text(), "X foo bar");
    EXPECT_EQ(RangeText(f.V().FindRange()), "(6,0)-(9,0)");
    f.V().KXReplaceEvent();
    // The press before this one replaced "bar" and found no further match. With no current match,
    // this one must leave the text alone.
    f.V().KXReplaceEvent();
    EXPECT_EQ(f.Text(), "X foo X");
    EXPECT_EQ(f.V().GetUndoName(f.V().GetUndoCount() - 1), "Ersetzen");
}

// One run of Replace All. Equal anchor and caret mean no selection, start 1 begins at the edge of
// the range instead of at the caret, and count is the number of replacements the call must return.
struct ReplaceAllCase {
    const char* name;
    std::string text;
    TPoint anchor, caret;
    std::string find, replace;
    uint8_t options, direction, start;
    int count;
    std::string want;
};

TEST(KXEditVwReplace, ReplaceAllEndsAndStaysInItsRange) {
    const ReplaceAllCase cases[] = {
        {"replacement holds the search text", "a a a", {0, 0}, {0, 0}, "a", "aa", 0, 0, 0, 3,
         "aa aa aa"},
        {"the same backward", "a a a", {5, 0}, {5, 0}, "a", "aa", 0, 1, 0, 3, "aa aa aa"},
        {"from the caret to the end", "a a a", {2, 0}, {2, 0}, "a", "b", 0, 0, 0, 2, "a b b"},
        {"from the start of the text", "a a a", {2, 0}, {2, 0}, "a", "b", 0, 0, 1, 3, "b b b"},
        {"in the selection only", "x x x x", {2, 0}, {5, 0}, "x", "yy", 0, 0, 1, 2, "x yy yy x"},
        {"in the selection backward", "x x x x", {2, 0}, {5, 0}, "x", "yy", 0, 1, 1, 2,
         "x yy yy x"},
        // The empty match at the start position is skipped, as every search does.
        {"empty regex matches make progress", "ab", {0, 0}, {0, 0}, "x*", "-", kx::foRegularExpr,
         0, 0, 2, "a-b-"},
        {"backward regex from the start", "ab\nab", {0, 0}, {0, 0}, "b", "c", kx::foRegularExpr,
         1, 1, 2, "ac\nac"},
        {"whole word with underscore", "foo foo_ foobar", {0, 0}, {0, 0}, "foo", "X",
         kx::foWholeWord, 0, 0, 2, "X X_ foobar"},
        {"over lines with a line break", "a;b;c", {0, 0}, {0, 0}, ";", "\n", 0, 0, 0, 2,
         "a\nb\nc"},
    };
    for (const ReplaceAllCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditFixture f(c.text);
        f.Select(c.anchor, c.caret);
        TKXFindOptions& o = FindOptions();
        Search(c.find, c.options, c.direction);
        o.ReplaceText = c.replace;
        o.Start = c.start;
        // Range 1 keeps the run inside the selection, whose end has to move with the text. With "x
        // x x x" and columns 2 to 5 selected, the first "yy" pushes the next x to column 5 and the
        // end to 6, so that x is still replaced while the last one stays out.
        o.Range = f.V().HasSelection() ? 1 : 0;
        EXPECT_EQ(f.V().KXReplaceAllEvent(), c.count);
        EXPECT_EQ(f.Text(), c.want);
        // Replacements can add lines, so both the document and the view's line states are checked
        // for consistency after each case.
        EXPECT_EQ(f.Doc->CheckInvariants(), "");
        EXPECT_EQ(f.V().LineStates()->CheckInvariants(), "");
    }
}

TEST(KXEditVwReplace, ReplaceAllWrapsOnceWhenAsked) {
    EditFixture f("a a a a");
    // From column 4 the run replaces two matches, then wraps for the two before the caret. The
    // second pass must stop where the first began: "aa" holds the search text, and going on would
    // replace it again.
    f.Caret({4, 0});
    int asked = 0;
    f.V().OnFindEnd = [&](vcl::TObject*, bool& again) {
        ++asked;
        again = true;
    };
    Search("a");
    FindOptions().ReplaceText = "aa";
    EXPECT_EQ(f.V().KXReplaceAllEvent(), 4);
    EXPECT_EQ(f.Text(), "aa aa aa aa");
    EXPECT_EQ(asked, 1);
}

TEST(KXEditVwReplace, ReplaceAllOverALargeDocumentIsOneGroupAndOneRepaint) {
    std::string text;
    // 30,000 matches: the whole group stays within the history's limit.
    for (int i = 0; i < 15000; ++i) text += "foo bar foo\n";
    EditFixture f(text);
    kx::TKXEditView second;
    second.AfterConstruction();
    second.SetBounds(0, 0, 300, 200);
    second.SetDocument(f.Doc.get());
    second.SetCursorPos({5, 14999}, false);
    Search("foo");
    FindOptions().ReplaceText = "quux";
    // Reset here so that the counter covers Replace All alone. 30,000 replacements may give one
    // text notification and one undo group, which is why a single EditUndo() below restores
    // everything.
    f.View->TextHints = 0;
    const int groups = f.Doc->UndoList().UndoGroupCount();
    EXPECT_EQ(f.V().KXReplaceAllEvent(), 30000);
    EXPECT_EQ(f.View->TextHints, 1);
    EXPECT_EQ(f.Doc->UndoList().UndoGroupCount(), groups + 1);
    EXPECT_EQ(f.V().GetUndoName(f.V().GetUndoCount() - 1), "Alles ersetzen");
    EXPECT_EQ(f.Doc->GetLine(14999), "quux bar quux");
    EXPECT_EQ(PointText(second.GetCursorPos()), "(5,14999)");
    EXPECT_EQ(second.LineStates()->CheckInvariants(), "");
    f.V().EditUndo();
    // Compared with == inside EXPECT_TRUE, so that a failure does not print both 15,000-line
    // texts.
    EXPECT_TRUE(f.Text() == text) << "undo brings back every line";
    second.SetDocument(nullptr);
}

// ---- dialogs from a view

class KXEditVwDialogs : public DialogFixture {};

TEST_F(KXEditVwDialogs, ReplaceDialogDrivesTheView) {
    EditFixture f("alt alt");
    kx::RegisterKXFindDialog();
    f.Caret({0, 0});
    // The handler is only stored here and runs once EditReplace() below opens the dialog. It has
    // to close the dialog itself, or the modal call would not return to the test.
    OnModal<kx::TKXFindDialog>([&](kx::TKXFindDialog& d) {
        EXPECT_EQ(d.FindTextComboBox->Text(), "alt") << "the word at the caret";
        d.ReplaceTextComboBox->SetText("neu");
        d.ReplaceAllButtonClick(nullptr);
        d.CloseButtonClick(nullptr);
    });
    f.V().EditReplace();
    EXPECT_EQ(f.Text(), "neu neu");
    EXPECT_EQ(FindOptions().ReplaceHistory()->Strings(0), "neu");
}

TEST_F(KXEditVwDialogs, GotoDialogMovesTheCaret) {
    EditFixture f("a\nb\nc\nd");
    OnModal<kx::TKXGotoDialog>([&](kx::TKXGotoDialog& d) {
        // The dialog counts lines from 1 and the caret from 0, so entering 3 leads to Y = 2.
        d.LineNumberEdit->SetText("3");
        d.OkButton->Click();
    });
    f.V().EditGotoLine();
    EXPECT_EQ(PointText(f.V().GetCursorPos()), "(0,2)");
}

} // namespace
} // namespace kxtest
