// The text view's model-facing behaviour: metrics, caret movement, selection,
// copy, folding, bookmarks, braces, fold hints and document changes.
#include "TextViewFixture.h"
#include "kxtextedit/KXLineStates.h"
#include "platform/gui/Clipboard.h"

#include <gtest/gtest.h>

namespace kxtest {
namespace {

using vcl::TPoint;

TEST(KXTextVw, DefaultsAndTabDefaultRefusesZero) {
    ViewFixture f("abc\n");
    kx::TKXTextView& v = f.V();
    EXPECT_EQ(v.GutterWidth(), 30);
    EXPECT_EQ(v.RightEdgeOffset(), 80);
    EXPECT_EQ(v.MaxCharsPerLine(), 2000);
    EXPECT_EQ(v.TabDefault(), 4);
    EXPECT_EQ(v.Font()->Name(), "Courier New");
    EXPECT_EQ(v.Font()->Size(), 10);
    EXPECT_EQ(v.LineSelectionCursor(), 1000);
    EXPECT_EQ(v.FolderCursor(), vcl::crHandPoint);
    EXPECT_TRUE(vcl::Screen()->HasCursor(kx::crKXLineSelection));
    try {
        v.SetTabDefault(0);
        FAIL() << "no exception";
    } catch (const kx::KXTextViewException& e) {
        EXPECT_STREQ(e.what(), "Illegaler Default-Tabulator-Wert, muß größer 0 sein");
    }
    EXPECT_EQ(v.TabDefault(), 4);
}

TEST(KXTextVw, DefaultFontIsFixedPitchInBoldAndRegular) {
    // "Courier New" resolves to a metric-compatible face, so every cell is
    // as wide as the measured "0", in regular and in bold.
    ViewFixture f("abc\n");
    vcl::TCanvas* c = f.V().Canvas();
    vcl::TFont font;
    font.Assign(f.V().Font());
    for (bool bold : {false, true}) {
        font.SetStyle(bold ? vcl::TFontStyles{vcl::fsBold} : vcl::TFontStyles{});
        c->SetFont(&font);
        for (const char* s : {"i", "W", "m", ".", "\xDF"})
            EXPECT_EQ(c->TextWidth(s), f.V().GetCharWidth()) << s << (bold ? " bold" : "");
    }
}

TEST(KXTextVw, RowHeightIsEvenAndOneOrTwoAboveTheCharacter) {
    ViewFixture f("abc\n");
    for (int px : {11, 12, 13, 14, 15, 16, 17, 20}) {
        f.V().Font()->SetHeight(-px);
        const int ch = f.V().GetCharHeight(), lh = f.V().GetLineHeight();
        SCOPED_TRACE(ch);
        EXPECT_EQ(lh, ch % 2 ? ch + 1 : ch + 2); // 15 gives 16, 16 gives 18
    }
}

TEST(KXTextVw, LineNumberColumnWidensAtOneHundredLines) {
    std::string text;
    for (int i = 0; i < 98; ++i) text += "x\n";
    ViewFixture f(text + "x"); // 99 lines
    f.V().SetViewLineNumbers(true);
    const int w99 = f.V().GetLineNumbersWidth();
    EXPECT_EQ(w99, f.V().Canvas()->TextWidth("99") + 6);
    f.Insert({1, 98}, "\r\n");
    ASSERT_EQ(f.Doc->Count(), 100);
    EXPECT_GT(f.V().GetLineNumbersWidth(), w99);
    f.Delete({1, 98}, {0, 99});
    EXPECT_EQ(f.V().GetLineNumbersWidth(), w99);
}

// ---- caret movement

struct MoveCase {
    const char* name;
    std::string text;
    TPoint from;
    void (kx::TCustomKXTextView::*move)(bool);
    std::vector<TPoint> steps; // the caret after each repetition
};

TEST(KXTextVw, CaretMovementTable) {
    using V = kx::TCustomKXTextView;
    const MoveCase cases[] = {
        {"home to indentation, column 0, back", "    abc\n", {6, 0}, &V::MoveHome,
         {{4, 0}, {0, 0}, {4, 0}}},
        {"end past trailing blanks and back", "abc   \n", {0, 0}, &V::MoveEnd,
         {{3, 0}, {6, 0}, {3, 0}}},
        {"end never looks at offset 0", "a   \n", {0, 0}, &V::MoveEnd, {{4, 0}, {4, 0}}},
        {"word left to the second word", "foo bar\n", {7, 0}, &V::MoveWordLeft,
         {{4, 0}, {0, 0}}},
        {"word left over a punctuation run", "a+=\n", {3, 0}, &V::MoveWordLeft, {{1, 0}}},
        {"word right to the next line past punctuation and blanks", "ab\n+= x\n", {2, 0},
         &V::MoveWordRight, {{3, 1}}},
        {"word right onto a word start of the next line", "ab\ncd\n", {2, 0},
         &V::MoveWordRight, {{0, 1}}},
        {"up onto a tab from column 1 lands before it", "\tx\nabcd\n", {1, 1}, &V::MoveUp,
         {{0, 0}}},
        {"up onto a tab from column 3 lands after it", "\tx\nabcd\n", {3, 1}, &V::MoveUp,
         {{1, 0}}},
        {"down keeps column 30 through a short line", std::string(40, 'a') + "\nshort\n" + std::string(40, 'b'),
         {30, 0}, &V::MoveDown, {{30, 1}, {30, 2}}},
        {"left never wraps", "ab\ncd\n", {0, 1}, &V::MoveLeft, {{0, 1}}},
        {"right goes into the blank area", "ab\n", {2, 0}, &V::MoveRight, {{3, 0}}},
        {"utf-8: right steps over whole characters", "a\xC3\xBC\xE6\x97\xA5z\n", {1, 0},
         &V::MoveRight, {{3, 0}, {6, 0}, {7, 0}}},
        {"utf-8: left steps back over whole characters", "a\xC3\xBC\xE6\x97\xA5z\n", {6, 0},
         &V::MoveLeft, {{3, 0}, {1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f(c.text);
        f.V().SetCursorPos(c.from, false);
        for (TPoint want : c.steps) {
            (f.V().*c.move)(false);
            EXPECT_EQ(f.V().GetCursorPos(), want);
        }
        EXPECT_EQ(f.V().GetAnchor(), f.V().GetCursorPos()) << "anchor follows without extend";
    }
}

TEST(KXTextVw, ExtendingMovesSelectFromTheAnchor) {
    ViewFixture f("hello world\nsecond line\n");
    f.V().SetCursorPos({2, 0}, false);
    f.V().SetAnchor({2, 0});
    f.V().MoveDown(true);
    f.V().MoveRight(true);
    EXPECT_EQ(f.V().GetSelection(), (kx::TKXTextRange{{2, 0}, {3, 1}}));
    EXPECT_EQ(f.V().SelLength(false), 13); // "llo world", a line break, "sec"
    f.V().EditSelectSwapAnchor();
    EXPECT_EQ(f.V().GetCursorPos(), TPoint(2, 0));
    f.V().MoveDocumentEnd(false);
    EXPECT_FALSE(f.V().HasSelection());
    EXPECT_EQ(f.V().GetCursorPos(), TPoint(0, 2));
}

TEST(KXTextVw, StreamSelectionIsClippedOnTheLaterLine) {
    ViewFixture f("0123456789012345678901\n0123456789\n0123456789012345678901\n01234567\n");
    f.V().SetInternalSelection({5, 2}, {20, 3}, false);
    EXPECT_EQ(f.V().GetCursorSelection().End, TPoint(8, 3));
    // A single-row selection holds its start but not its end.
    f.V().SetInternalSelection({2, 0}, {5, 0}, false);
    for (int x : {2, 3, 4}) EXPECT_TRUE(f.V().IsInsideSelBlock({x, 0})) << x;
    EXPECT_FALSE(f.V().IsInsideSelBlock({5, 0}));
    EXPECT_FALSE(f.V().IsInsideSelBlock({1, 0}));
}

TEST(KXTextVw, ColumnSelectionNormalizesAndCopiesWithMarkers) {
    ViewFixture f("0123456789\n0123456789\n0123456789\n0123456789\n0123456789\n0123456789\n");
    f.V().SetColumnSelection(true);
    f.V().SetInternalSelection({7, 1}, {3, 5}, false);
    f.V().PrepareSelBounds();
    EXPECT_EQ(f.V().SelStart(), TPoint(3, 1));
    EXPECT_EQ(f.V().SelEnd(), TPoint(7, 5));
    f.V().Copy();
    std::string text;
    ASSERT_TRUE(f.V().GetColumnTextFromClipBoard(text));
    EXPECT_EQ(text, "3456\n3456\n3456\n3456\n3456\n"); // the document's line ends
    EXPECT_TRUE(vcl::Clipboard()->HasFormat(vcl::RegisterClipboardFormat("TextViewColumnSelect")));
    EXPECT_TRUE(vcl::Clipboard()->HasFormat(vcl::RegisterClipboardFormat("MSDEVColumnSelect")));
    // A stream copy carries no markers.
    f.V().SetColumnSelection(false);
    f.V().SetInternalSelection({8, 0}, {2, 1}, false);
    f.V().Copy();
    EXPECT_FALSE(f.V().ColumnTextInClipBoard());
    ASSERT_TRUE(f.V().GetTextFromClipBoard(text));
    EXPECT_EQ(text, "89\n01");
}

TEST(KXTextVw, Utf8CopyKeepsTheCharacters) {
    ViewFixture f("Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\n");
    f.V().SetInternalSelection({0, 0}, {11, 0}, false);
    f.V().Copy();
    std::string text;
    ASSERT_TRUE(f.V().GetTextFromClipBoard(text));
    EXPECT_EQ(text, "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5");
    EXPECT_EQ(vcl::Clipboard()->AsText(), "Gr\xFC\xDF" "e ?") << "as cp1252";
}

TEST(KXTextVw, ClientToTextAndBackAgree) {
    ViewFixture f("\tab\n\xE6\x97\xA5x\n");
    kx::TKXTextView& v = f.V();
    const int cw = v.GetCharWidth(), lh = v.GetLineHeight(), mw = v.GetMarginWidth();
    EXPECT_EQ(v.TextToClient({1, 0}), TPoint(mw + 4 * cw, 0)); // after the tab
    EXPECT_EQ(v.ClientToText({mw + 5 * cw + 1, 0}), TPoint(2, 0));
    EXPECT_EQ(v.ClientToText({mw + 1, lh + 1}), TPoint(0, 1)); // the UTF-8 wide character
    EXPECT_EQ(v.ClientToText({mw + cw + 1, lh + 1}), TPoint(0, 1));
    EXPECT_EQ(v.ClientToText({mw + 2 * cw + 1, lh + 1}), TPoint(3, 1));
    EXPECT_EQ(v.TextToClient({3, 1}).X, mw + 2 * cw);
    // Inside the margin: at or left of LeftChar, never below 0.
    EXPECT_EQ(v.ClientToText({0, 0}).X, 0);
}

TEST(KXTextVw, DoubleClickSelectsTheWord) {
    ViewFixture f("foo bar_9 baz\n");
    kx::TKXTextView& v = f.V();
    const int cw = v.GetCharWidth(), mw = v.GetMarginWidth();
    // The left half of the word's first letter.
    v.MouseDown(vcl::mbLeft, {vcl::ssLeft, vcl::ssDouble}, mw + 4 * cw + 1, 2);
    v.MouseUp(vcl::mbLeft, {}, mw + 4 * cw + 1, 2);
    EXPECT_EQ(v.GetSelection(), (kx::TKXTextRange{{4, 0}, {9, 0}}));
    EXPECT_FALSE(v.Tracking());
}

TEST(KXTextVw, MouseDragSelectsAndLineMarginSelectsRows) {
    ViewFixture f("first line\nsecond line\nthird line\n");
    kx::TKXTextView& v = f.V();
    const int cw = v.GetCharWidth(), lh = v.GetLineHeight(), mw = v.GetMarginWidth();
    v.MouseDown(vcl::mbLeft, {vcl::ssLeft}, mw + 2 * cw, lh / 2);
    EXPECT_TRUE(v.Tracking());
    v.MouseMove({vcl::ssLeft}, mw + 3 * cw, lh + lh / 2);
    v.MouseUp(vcl::mbLeft, {}, mw + 3 * cw, lh + lh / 2);
    EXPECT_FALSE(v.Tracking());
    EXPECT_EQ(v.GetSelection(), (kx::TKXTextRange{{2, 0}, {3, 1}}));
    // A press in the text margin selects from the row start; dragging down in
    // the margin extends by whole rows.
    v.MouseDown(vcl::mbLeft, {vcl::ssLeft}, mw - 1, lh / 2);
    v.MouseMove({vcl::ssLeft}, mw - 1, lh + lh / 2);
    v.MouseUp(vcl::mbLeft, {}, mw - 1, lh + lh / 2);
    EXPECT_EQ(v.GetSelection().Start, TPoint(0, 0));
    EXPECT_EQ(v.GetSelection().End.Y, 1);
    // The auto-scroll timer runs only while tracking.
    v.MouseDown(vcl::mbLeft, {vcl::ssLeft}, mw + cw, lh / 2);
    v.MouseMove({vcl::ssLeft}, mw + cw, f.H + 3 * lh);
    v.FireTimerNow(kx::kxAutoScrollTimer);
    v.MouseUp(vcl::mbLeft, {}, mw + cw, f.H + 3 * lh);
    EXPECT_EQ(v.GetSelection().End.Y, 3);
}

TEST(KXTextVw, CursorsByArea) {
    ViewFixture f("{\n}\n");
    kx::TKXTextView& v = f.V();
    v.SetViewLineNumbers(true);
    v.SetFolding(true);
    const int n = v.GetLineNumbersWidth(), g = v.GetGutterWidth();
    EXPECT_EQ(v.GetCursorAt(1, 2), kx::crKXLineSelection);
    EXPECT_EQ(v.GetCursorAt(n + 2, 2), vcl::crDefault);
    EXPECT_EQ(v.GetCursorAt(n + g + 4, 2), vcl::crHandPoint); // a fold start
    EXPECT_EQ(v.GetCursorAt(n + g + 4, v.GetLineHeight() + 2), kx::crKXLineSelection);
    EXPECT_EQ(v.GetCursorAt(v.GetMarginWidth() + 20, 2), vcl::crIBeam);
}

// ---- folding, bookmarks, braces

const char* kBlocks = "int f()\n{\n    int a;\n    {\n        b;\n    }\n}\nint g;\n";

TEST(KXTextVw, FoldAndUnfoldMoveTheCaretAndRows) {
    ViewFixture f(kBlocks);
    kx::TKXTextView& v = f.V();
    v.SetFolding(true);
    ASSERT_TRUE(f.Doc->GetFlag(1) & kx::lfFoldStart);
    v.SetCursorPos({5, 4}, false); // inside the inner block
    v.ExpandLine(1, false);
    EXPECT_EQ(v.GetDisplayLineCount(), 5); // 0, 1, 6, 7, 8: the closing line stays
    EXPECT_EQ(v.GetCursorPos().Y, 6) << "a caret inside lands on the row after the block";
    v.ToggleContraction(1);
    EXPECT_EQ(v.GetDisplayLineCount(), 9);
    // Collapse the inner, then the outer; opening the outer keeps the inner closed.
    v.ExpandLine(3, false);
    v.ExpandLine(1, false);
    v.ExpandLine(1, true);
    EXPECT_EQ(v.GetDisplayLineCount(), 8);
    // Going to a hidden line opens its blocks.
    v.GotoLine(4);
    EXPECT_EQ(v.GetDisplayLineCount(), 9);
    EXPECT_EQ(v.GetCursorPos(), TPoint(0, 4));
    // Typing Enter before the inner brace of a collapsed block keeps the table in step.
    v.ExpandLine(3, false);
    f.Insert({4, 3}, "\r\n");
    EXPECT_EQ(v.LineStates()->Count(), f.Doc->Count());
    EXPECT_EQ(v.LineStates()->CheckInvariants(), "");
    v.FoldAll(true);
    EXPECT_EQ(v.GetDisplayLineCount(), f.Doc->Count());
}

TEST(KXTextVw, BookmarksToggleMoveAndJump) {
    ViewFixture f("a\nb\nc\nd\n");
    kx::TKXTextView& v = f.V();
    v.SetCursorPos({0, 1}, false);
    v.ToggleBookmark(6); // bookmark 5
    v.ToggleBookmark(4); // bookmark 3 replaces it
    EXPECT_EQ(f.Doc->GetBookmarks(1), 4);
    EXPECT_EQ(f.Doc->FindBookmark(6), -1);
    v.SetCursorPos({0, 3}, false);
    v.ToggleBookmark(4); // moves there
    EXPECT_EQ(f.Doc->GetBookmarks(1), 0);
    v.SetCursorPos({1, 0}, false);
    v.GotoBookMark(4);
    EXPECT_EQ(v.GetCursorPos(), TPoint(0, 3));
    v.GotoBookMark(2); // not set: nothing
    EXPECT_EQ(v.GetCursorPos(), TPoint(0, 3));
}

TEST(KXTextVw, BreakpointsNeedEnableBreakpoints) {
    ViewFixture f("a\nb\n");
    f.V().ToggleBreakPoint(1);
    EXPECT_EQ(f.Doc->GetBreakpoints(1), 0);
    f.V().SetEnableBreakpoints(true);
    f.V().ToggleBreakPoint(1);
    EXPECT_EQ(f.Doc->GetBreakpoints(1), 1);
}

TEST(KXTextVw, BraceMatchingRespectsFormatsAndCaretSide) {
    ViewFixture f("f(a, \")\", b)\n{\n  x[1];\n}\n");
    kx::TKXTextView& v = f.V();
    v.SetCursorPos({2, 0}, false); // just after "("
    v.UpdateCaret();
    v.UpdateBraceRange();
    EXPECT_TRUE(v.BracesMatched());
    EXPECT_EQ(v.BraceRange().Start, TPoint(1, 0));
    EXPECT_EQ(v.BraceRange().End, TPoint(11, 0)) << "the ) inside the string does not count";
    TPoint partner;
    ASSERT_TRUE(v.MatchBraces({0, 3}, partner));
    EXPECT_EQ(partner, TPoint(0, 1));
    // Between a closing and an opening bracket the one before the caret counts.
    ViewFixture g("(a)(b)\n");
    g.V().SetCursorPos({3, 0}, false);
    g.V().UpdateBraceRange();
    EXPECT_EQ(g.V().BraceRange().Start, TPoint(2, 0));
    EXPECT_EQ(g.V().BraceRange().End, TPoint(0, 0));
    // Jumping goes to the inner side of the partner; with select the text between.
    v.SetCursorPos({1, 0}, false);
    v.GotoMatchBrace(true);
    EXPECT_EQ(v.GetCursorPos(), TPoint(11, 0));
    EXPECT_EQ(v.GetSelection(), (kx::TKXTextRange{{2, 0}, {11, 0}}));
    // An unmatched brace is marked bad.
    ViewFixture h("(a\n");
    h.V().SetCursorPos({1, 0}, false);
    h.V().UpdateBraceRange();
    EXPECT_FALSE(h.V().BracesMatched());
    EXPECT_EQ(h.V().BraceRange().End, TPoint(-1, -1));
}

TEST(KXTextVw, FoldHintShowsTenLinesWithoutCommonIndent) {
    std::string text = "void f()\n{\n";
    for (int i = 0; i < 25; ++i) text += "        line" + std::to_string(i) + ";   \n";
    text += "}\n";
    ViewFixture f(text);
    kx::TKXTextView& v = f.V();
    v.SetFolding(true);
    EXPECT_EQ(v.FoldHintText(1), "") << "an expanded block shows no hint";
    v.ExpandLine(1, false);
    std::string want;
    for (int i = 0; i < 9; ++i) want += "line" + std::to_string(i) + ";   \r\n";
    want += "line9;\r\n..."; // trailing blanks end before the ellipsis
    EXPECT_EQ(v.FoldHintText(1), want);
    EXPECT_TRUE(v.HintData().Truncated);
    EXPECT_EQ(v.HintData().FirstLine, 2);
    EXPECT_EQ(v.HintData().LastLine, 11);
    EXPECT_EQ(v.FoldHintText(0), "");
}

TEST(KXTextVw, EditsMoveCaretAndSelectionInStreamMode) {
    ViewFixture f("abc\ndef\nghi\n");
    kx::TKXTextView& v = f.V();
    v.SetCursorPos({1, 2}, false);
    v.SetAnchor({1, 2});
    f.Insert({0, 0}, "x\r\ny\r\n");
    EXPECT_EQ(v.GetCursorPos(), TPoint(1, 4));
    f.Delete({0, 0}, {0, 3});
    EXPECT_EQ(v.GetCursorPos(), TPoint(1, 1));
    EXPECT_EQ(v.LineStates()->Count(), f.Doc->Count());
}

TEST(KXTextVw, ScrollingAndPageMoves) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\n";
    ViewFixture f(text);
    kx::TKXTextView& v = f.V();
    const int page = v.GetScreenLines();
    ASSERT_GT(page, 3);
    v.MovePageDown(false);
    EXPECT_EQ(v.TopLine(), page - 1);
    EXPECT_EQ(v.GetCursorPos().Y, page - 1);
    v.DoMouseWheel({}, -120, {0, 0});
    EXPECT_EQ(v.TopLine(), page - 1 + vcl::WheelScrollLines());
    v.DoVScroll(vcl::SB_BOTTOM, 0, nullptr);
    EXPECT_EQ(v.TopLine(), v.GetDisplayLineCount() - page + 1);
    v.DoVScroll(vcl::SB_THUMBTRACK, 10, nullptr);
    EXPECT_EQ(v.TopLine(), 10);
    v.ScrollDown();
    EXPECT_EQ(v.TopLine(), 11);
    EXPECT_GE(v.GetCursorPos().Y, 11) << "the caret stays on a visible row";
    v.DoHScroll(vcl::SB_LINERIGHT, 0, nullptr);
    EXPECT_EQ(v.LeftChar(), 1);
}

} // namespace
} // namespace kxtest

namespace kxtest {
namespace {

TEST(KXTextVw, BothScrollBarsStayVisible) {
    ViewFixture f("short\n");
    kx::TKXTextView& v = f.V();
    v.HandleNeeded();
    v.RecalcVertScrollBar(false);
    v.RecalcHorzScrollBar(false);
    EXPECT_TRUE(v.ScrollBarState(vcl::SB_VERT).Visible);
    EXPECT_TRUE(v.ScrollBarState(vcl::SB_HORZ).Visible);
    EXPECT_EQ(v.ScrollBarState(vcl::SB_HORZ).Info.nMax, 2000);
    EXPECT_EQ(v.ScrollBarState(vcl::SB_HORZ).Info.nPage, unsigned(v.GetScreenChars() + 1));
    EXPECT_EQ(v.ScrollBarState(vcl::SB_VERT).Info.nMax,
              v.GetDisplayLineCount() + v.GetScreenLines() - 2);
}

} // namespace
} // namespace kxtest

namespace kxtest {
namespace {

TEST(KXTextVw, NavigationKeysMoveAndShiftExtends) {
    ViewFixture f("alpha beta\ngamma\n");
    kx::TKXTextView& v = f.V();
    std::vector<TPoint> reported;
    v.OnUpdateCaret = [&](vcl::TObject*, TPoint p) { reported.push_back(p); };
    v.HandleNeeded();
    struct Key {
        uint16_t vk;
        vcl::TShiftState shift;
        TPoint caret;
    } keys[] = {
        {vcl::VK_END, {}, {10, 0}},
        {vcl::VK_HOME, {}, {0, 0}},
        {vcl::VK_RIGHT, {vcl::ssCtrl}, {6, 0}},
        {vcl::VK_DOWN, {vcl::ssShift}, {6, 1}}, // beyond the shorter line's end
        {vcl::VK_HOME, {vcl::ssCtrl}, {0, 0}},
        {vcl::VK_END, {vcl::ssCtrl, vcl::ssShift}, {0, 2}},
    };
    for (const Key& k : keys) {
        uint16_t key = k.vk;
        v.KeyDown(key, k.shift);
        EXPECT_EQ(key, 0) << "the view took the key";
        EXPECT_EQ(v.GetCursorPos(), k.caret) << k.vk;
    }
    EXPECT_EQ(v.GetSelection(), (kx::TKXTextRange{{0, 0}, {0, 2}}));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), TPoint(0, 2)) << "visual column and document line";
    uint16_t other = 'Q';
    v.KeyDown(other, {});
    EXPECT_EQ(other, 'Q') << "other keys are left to the editing view";
}

TEST(KXTextVw, GutterClickTogglesTheBreakpointAndShowsItsImage) {
    ViewFixture f("a\nb\n");
    kx::TKXTextView& v = f.V();
    v.SetEnableBreakpoints(true);
    v.SetShowBreakpoints(true);
    const int lh = v.GetLineHeight();
    v.MouseDown(vcl::mbLeft, {vcl::ssLeft}, 3, lh + 2);
    v.MouseUp(vcl::mbLeft, {}, 3, lh + 2);
    EXPECT_EQ(f.Doc->GetBreakpoints(1), 1);
    auto img = f.Paint();
    // The breakpoint image (a red disc) at the gutter's left, centred in the row.
    const vcl::TColor c = img->Pixel(1 + 4, lh + lh / 2 - 4 + 4);
    EXPECT_GT(vcl::GetRValue(c), 150);
    EXPECT_LT(vcl::GetGValue(c), 80);
}

TEST(KXTextVw, ResetAndFileEventKeepTheViewValid) {
    ViewFixture f("one\ntwo\nthree\n");
    kx::TKXTextView& v = f.V();
    v.SetCursorPos({2, 2}, false);
    f.Doc->UpdateAllViews(nullptr, nullptr, kx::uhFileEvent);
    EXPECT_EQ(v.GetCursorPos(), TPoint(2, 2)) << "the caret comes back on its line";
    EXPECT_FALSE(v.HasSelection());
    Load(*f.Doc, "x\n");
    EXPECT_EQ(v.GetCursorPos(), TPoint(0, 0));
    EXPECT_EQ(v.GetDisplayLineCount(), 2);
    EXPECT_EQ(v.LineStates()->Count(), 2);
}

// An open comment typed at the top re-parses the window at once and the rest
// in idle slices; a collapsed block further down that the comment swallows
// opens when the slices reach it.
TEST(KXTextVw, IdleReparseReachesFoldsBelowTheWindow) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += i == 200 ? "void f() {\n" : i == 203 ? "}\n" : "int a;\n";
    ViewFixture f(text);
    kx::TKXTextView& v = f.V();
    v.SetFolding(true);
    ASSERT_TRUE(f.Doc->GetFlag(200) & kx::lfFoldStart);
    v.ExpandLine(200, false);
    ASSERT_EQ(v.GetDisplayLineCount(), f.Doc->Count() - 2); // the closing line stays
    f.Insert({0, 0}, "/*");
    EXPECT_TRUE(f.Doc->ParseWorkLeft()) << "the re-parse stops below the window";
    for (int guard = 0; f.Doc->ParseWorkLeft() && guard < 1000; ++guard) f.Doc->ParseSlice(1);
    EXPECT_FALSE(f.Doc->ParseWorkLeft());
    EXPECT_EQ(v.GetDisplayLineCount(), f.Doc->Count());
    EXPECT_EQ(v.LineStates()->CheckInvariants(), "");
    EXPECT_EQ(f.Doc->GetCookies(299), f.Doc->GetCookies(1));
}

// Folding every block on open, in steps: a paint folds what the window shows,
// the idle parse the rest, and a jump to the end or to a line folds the way
// there first, so that the user sees what folding the whole file would show.
TEST(KXTextVw, FoldOnOpenFoldsAsFarAsThePaintsAndJumpsReach) {
    std::string text = "int g;\n";
    for (int i = 0; i < 400; ++i)
        text += "void f" + std::to_string(i) + "() {\n  if (a) {\n    x();\n  }\n  y();\n}\n";
    text += "int tail;";
    auto fn = [](int i) { return 1 + 6 * i; };
    auto open = [&](ViewFixture& f) {
        f.V().SetFolding(true);
        f.V().SetFoldOnOpen(true);
        f.Doc->UpdateAllViews(nullptr, nullptr, kx::uhReset);
        EXPECT_FALSE(f.Doc->ParseWorkLeft()) << "no idle slice before the first paint";
        vcl::TImageCanvas c(f.W, f.H);
        f.V().DoDraw(c);
        EXPECT_TRUE(f.Doc->ParseWorkLeft()) << "the rest is parsed in idle time";
    };
    auto topLine = [](ViewFixture& f) {
        return f.V().LineStates()->LineFromDisplay(f.V().TopLine());
    };
    ViewFixture whole(text);
    whole.V().SetFolding(true);
    whole.V().FoldAll(false);

    ViewFixture end(text);
    open(end);
    const kx::TLineStates& t = *end.V().LineStates();
    ASSERT_TRUE(t.FoldOnOpenPending());
    EXPECT_LT(t.FoldOnOpenNext(), 100) << "the first paint reads the window's lines only";
    EXPECT_EQ(t.LineFromDisplay(3), fn(1)) << "the first function is folded before it shows";
    end.V().MoveDocumentEnd(false);
    EXPECT_FALSE(t.FoldOnOpenPending());
    EXPECT_EQ(end.V().GetCursorPos().Y, end.Doc->Count() - 1);
    EXPECT_EQ(t.Dump(), whole.V().LineStates()->Dump());
    EXPECT_EQ(end.V().TopLine(), end.V().GetDisplayLineCount() - end.V().GetScreenLines());

    // Go to a line inside a block far below what is folded: the blocks above
    // fold, the ones that hold the line stay open; idle parsing folds the
    // rest, and the caret and the top line stay on their lines.
    ViewFixture go(text);
    open(go);
    const int line = fn(300) + 2;
    go.V().GotoLine(line);
    const kx::TLineStates& g = *go.V().LineStates();
    EXPECT_FALSE(g.GetExpanded(fn(299)));
    EXPECT_TRUE(g.GetVisible(line));
    EXPECT_EQ(go.V().GetCursorPos(), TPoint(0, line));
    const int top = topLine(go);
    for (int guard = 0; go.Doc->ParseWorkLeft() && guard < 100000; ++guard) go.Doc->ParseSlice(1);
    EXPECT_FALSE(g.FoldOnOpenPending());
    EXPECT_FALSE(g.GetExpanded(fn(301)));
    EXPECT_FALSE(g.GetExpanded(fn(399)));
    EXPECT_EQ(go.V().GetCursorPos(), TPoint(0, line));
    EXPECT_EQ(topLine(go), top);
    EXPECT_EQ(g.CheckInvariants(), "");

    // Switched off while folding: what is folded stays, nothing more folds.
    ViewFixture off(text);
    open(off);
    off.V().SetFoldOnOpen(false);
    for (int guard = 0; off.Doc->ParseWorkLeft() && guard < 100000; ++guard) off.Doc->ParseSlice(1);
    EXPECT_FALSE(off.V().LineStates()->GetExpanded(fn(0)));
    EXPECT_TRUE(off.V().LineStates()->GetExpanded(fn(300)));
}

// A jump to the end of a file just opened, far below what is parsed: the
// screen comes from a provisional parse and fold on open does not walk there
// (it would parse every line above); the idle parse folds the blocks on the
// way, and the end result is folding the whole file.
TEST(KXTextVw, FoldOnOpenDoesNotParseItsWayToAFarJump) {
    std::string text;
    for (int i = 0; i < 400; ++i) text += "void f() {\n  x();\n}\n";
    text += "int tail;";
    ViewFixture whole(text);
    whole.V().SetFolding(true);
    whole.V().FoldAll(false);

    ViewFixture f(text);
    f.Doc->SetShownParseLines(300, 20, 30);
    f.V().SetFolding(true);
    f.V().SetFoldOnOpen(true);
    f.Doc->UpdateAllViews(nullptr, nullptr, kx::uhReset);
    vcl::TImageCanvas c(f.W, f.H);
    f.V().DoDraw(c);
    f.V().MoveDocumentEnd(false);
    f.V().DoDraw(c);
    const kx::TLineStates& t = *f.V().LineStates();
    const int last = f.Doc->Count() - 1;
    EXPECT_EQ(f.V().GetCursorPos().Y, last);
    EXPECT_TRUE(f.Doc->FarFromParsed(last - 600)) << "the jump parsed the lines above the end";
    EXPECT_TRUE(t.FoldOnOpenPending());
    for (int guard = 0; f.Doc->ParseWorkLeft() && guard < 100000; ++guard) f.Doc->ParseSlice(1);
    EXPECT_FALSE(t.FoldOnOpenPending());
    EXPECT_EQ(t.Dump(), whole.V().LineStates()->Dump());
    EXPECT_EQ(f.V().GetCursorPos().Y, last);
    EXPECT_EQ(t.CheckInvariants(), "");
}

// The document shows as UTF-8 only when all of it is well-formed UTF-8 with at
// least one multi-byte sequence; a file larger than one block of the line
// store is checked to its end.
TEST(KXTextVw, TheWholeFileDecidesWhetherItShowsAsUtf8) {
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "int a;\n";
    const struct {
        const char* Name;
        std::string Text;
        bool Utf8;
    } cases[] = {
        {"AsciiOnly", "int a;\nint b;\n", false},
        {"MultiByteCharacters", "a\nGr\xC3\xBC\xC3\x9F" "e\n", true},
        {"SequenceCutByALineEnd", "a\xC3\n\xBC" "b\n", false},
        {"LeadByteAtTheEnd", "a\n\xC3", false},
        {"BigFileWithOneCharacterAtTheEnd", big + "\xC3\xBC", true},
        {"BigFileWithABadByteAtTheEnd", "\xC3\xBC\n" + big + "\xFF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ViewFixture f(c.Text, false);
        EXPECT_EQ(f.V().Utf8(), c.Utf8);
    }
}

} // namespace
} // namespace kxtest
