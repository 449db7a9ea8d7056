// Painting of the text view: what each row draws (through a recording canvas)
// and where (pixels of an offscreen image).
#include "TextViewFixture.h"

#include <gtest/gtest.h>

namespace kxtest {
namespace {

using vcl::ColorToRGB;
using vcl::TColor;
using vcl::TPoint;

// ColorToRGB turns system colours into plain RGB values, so the colour on the other side of a
// comparison has to pass through it too.
TColor FormatFG(kx::TKXParser& p, uint8_t i) {
    return ColorToRGB(p.FormatCollection()->GetFormat(i)->FGColor());
}
TColor FormatBG(kx::TKXParser& p, uint8_t i) {
    return ColorToRGB(p.FormatCollection()->GetFormat(i)->BGColor());
}

// The text output that draws offset X of Row.
const vcl::TCanvasOp* OpAt(ViewFixture& f, std::vector<vcl::TCanvasOp>& ops, int X) {
    // X counts display cells, not bytes, and is taken relative to the current LeftChar: with
    // LeftChar 5, X 6 is one cell right of the margin. The ops must therefore come from a paint at
    // the same scroll position.
    const int cw = f.V().GetCharWidth();
    const int px = f.V().GetMarginWidth() + cw * (X - f.V().LeftChar());
    for (auto& op : ops)
        if (op.R.Left <= px && px < op.R.Right) return &op;
    // Null means that no output covers the cell. Otherwise the pointer refers into the caller's
    // vector and dies when that vector is assigned again.
    return nullptr;
}

TEST(KXTextVwPaint, TabsAndWhiteSpaceMarks) {
    // With tab stops every 4 cells, the tab at column 5 runs to column 8 and fills three cells.
    // With marks on, the first of them holds the mark and the other two stay blank. The final line
    // break gives an empty row 2.
    ViewFixture f("abcde\tx y\nz\n", false);
    EXPECT_EQ(f.RowString(0), "abcde   x y");
    f.V().SetViewWhiteSpace(true);
    EXPECT_EQ(f.RowString(0), "abcde\xBB  x\xB7y");
    f.V().SetViewLineEnds(true);
    EXPECT_EQ(f.RowString(0), "abcde\xBB  x\xB7y\xB6");
    EXPECT_EQ(f.RowString(2), "\xA4") << "the last line ends in the other mark";
}

TEST(KXTextVwPaint, FormFeedAndControlBytesAreVisible) {
    ViewFixture f(std::string("a\fb\tc\x01", 6) + "\n", false);
    // The run holds a tab, so the form feed shows as the middle dot; the
    // control byte keeps a picture of its own (not a cp1252 character).
    const std::string s = f.RowString(0);
    ASSERT_EQ(s.size(), 6u); // the tab at column 3 fills one cell
    // The literal is split after \xB7 because b is a hex digit and would otherwise be read as part
    // of the escape.
    EXPECT_EQ(s.substr(0, 5), "a\xB7" "b c");
    EXPECT_NE(s[5], '\x01');
}

TEST(KXTextVwPaint, LeftCharHidesCellsAndMovesTheRightEdge) {
    ViewFixture f("0123456789abcdef\n", false, 800, 100);
    kx::TKXTextView& v = f.V();
    const int cw = v.GetCharWidth(), mw = v.GetMarginWidth();
    // Finds the right edge by scanning one pixel line at the top of row 2. The text has only rows
    // 0 and 1, so right of the margin nothing but the edge line should differ from the window
    // colour; -1 means it was not found.
    auto edgeX = [&](const vcl::TImageCanvas& c) {
        for (int x = mw; x < f.W; ++x)
            if (const_cast<vcl::TImageCanvas&>(c).Pixel(x, v.GetLineHeight() * 2) !=
                ColorToRGB(vcl::clWindow))
                return x;
        return -1;
    };
    const int before = edgeX(*f.Paint());
    // The edge stands at its default of 80 columns, and the view is 800 pixels wide so that it
    // fits. Scrolling by 5 cells must move it left by exactly 5 cell widths.
    EXPECT_EQ(before, mw + cw * 80);
    v.SetLeftChar(5);
    EXPECT_EQ(f.RowString(0), "56789abcdef");
    auto ops = f.RowText(0);
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops[0].Points[0].X, mw) << "the first shown cell starts at the margin";
    EXPECT_EQ(edgeX(*f.Paint()), before - 5 * cw);
}

TEST(KXTextVwPaint, RowsBelowTheTextFillTheMarginAndKeepTheRightEdge) {
    ViewFixture f("a\n", false, 800, 120);
    kx::TKXTextView& v = f.V();
    v.SetViewLineNumbers(true);
    auto img = f.Paint();
    const int lh = v.GetLineHeight();
    // The middle of row 4, well below the text, which ends with the empty row 1.
    const int row = 4 * lh + lh / 2;
    EXPECT_EQ(img->Pixel(2, row), ColorToRGB(vcl::clBtnFace)) << "empty line-number cell";
    // Five pixels past the line-number column lies the gutter, which has to be filled on empty
    // rows as well.
    EXPECT_EQ(img->Pixel(v.GetLineNumbersWidth() + 5, row), ColorToRGB(vcl::clBtnFace));
    EXPECT_NE(img->Pixel(v.GetMarginWidth() + 80 * v.GetCharWidth(), row),
              ColorToRGB(vcl::clWindow));
    // The line number is drawn right-aligned in its cell.
    vcl::TRecordingCanvas rec;
    v.PaintRegion(rec, {0, 0, f.W, f.H});
    // The flag keeps the test from passing when no number is drawn at all, since the position is
    // checked only inside the loop.
    bool number = false;
    for (auto& op : rec.Ops)
        if (op.Kind == vcl::coExtTextOut && op.Text == "1") {
            number = true;
            EXPECT_EQ(op.Points[0].X, v.GetLineNumbersWidth() - 3);
        }
    EXPECT_TRUE(number);
}

// The two E characters fill cells 2 and 3, so each bitmap drawn at the bottom of row 0 must stay
// between cell edges 2 and 4. The underline may take several draws, hence a count above zero and
// not an exact one.
TEST(KXTextVwPaint, ErrorCharactersGetTheUnderlineBitmap) {
    ViewFixture f("abEEcd\n", false);
    kx::TKXTextView& v = f.V();
    vcl::TRecordingCanvas rec;
    v.PaintRegion(rec, {0, 0, f.W, f.H});
    const int cw = v.GetCharWidth(), mw = v.GetMarginWidth(), lh = v.GetLineHeight();
    int found = 0;
    for (auto& op : rec.Ops)
        if (op.Kind == vcl::coDrawTransparent && op.R.Bottom == lh) {
            EXPECT_GE(op.R.Left, mw + 2 * cw);
            EXPECT_LE(op.R.Right, mw + 4 * cw);
            ++found;
        }
    EXPECT_GT(found, 0);
}

TEST(KXTextVwPaint, SelectionAndBreakpointColoursInvert) {
    ViewFixture f("aaaa bbbb\nplain\n", false);
    kx::TKXTextView& v = f.V();
    kx::TKXParser& p = f.Plain;
    v.SetEnableBreakpoints(true);
    v.SetShowBreakpoints(true);
    // Row 0 has the breakpoint and its first four cells are selected: cell 1 must show the
    // breakpoint colours swapped, cell 6 the same colours unswapped.
    f.Doc->SetBreakpoints(0, 1);
    v.SetInternalSelection({0, 0}, {4, 0}, false);
    auto ops = f.RowText(0);
    const vcl::TCanvasOp* sel = OpAt(f, ops, 1);
    const vcl::TCanvasOp* rest = OpAt(f, ops, 6);
    ASSERT_TRUE(sel && rest);
    const TColor fg = FormatFG(p, p.NORMALBREAKPOINT_FORMAT);
    const TColor bg = FormatBG(p, p.NORMALBREAKPOINT_FORMAT);
    EXPECT_EQ(ColorToRGB(sel->TextColor), bg);
    EXPECT_EQ(ColorToRGB(sel->BkColor), fg);
    EXPECT_EQ(ColorToRGB(rest->TextColor), fg);
    EXPECT_EQ(ColorToRGB(rest->BkColor), bg);
    // A line without breakpoint shows the selection colours themselves.
    v.SetInternalSelection({0, 1}, {2, 1}, false);
    auto ops1 = f.RowText(1);
    const vcl::TCanvasOp* s1 = OpAt(f, ops1, 0);
    ASSERT_TRUE(s1);
    EXPECT_EQ(ColorToRGB(s1->BkColor), ColorToRGB(vcl::clHighlight));
    EXPECT_EQ(ColorToRGB(s1->TextColor), ColorToRGB(vcl::clHighlightText));
}

TEST(KXTextVwPaint, HiddenSelectionAndInactiveColours) {
    ViewFixture f("aaaa\n", false);
    kx::TKXTextView& v = f.V();
    v.SetInternalSelection({0, 0}, {3, 0}, false);
    // The override makes the view paint as if unfocused. While HideSelection keeps its default,
    // the selected cells show neither the active nor the inactive selection colour; once it is
    // off, they show the inactive one.
    v.SetFocusOverride(0);
    auto ops = f.RowText(0);
    ASSERT_TRUE(OpAt(f, ops, 1));
    EXPECT_NE(ColorToRGB(OpAt(f, ops, 1)->BkColor), ColorToRGB(vcl::clHighlight));
    EXPECT_NE(ColorToRGB(OpAt(f, ops, 1)->BkColor), ColorToRGB(vcl::clInactiveCaption));
    v.SetHideSelection(false);
    ops = f.RowText(0);
    EXPECT_EQ(ColorToRGB(OpAt(f, ops, 1)->BkColor), ColorToRGB(vcl::clInactiveCaption));
}

TEST(KXTextVwPaint, CurrentLineAndBraceHighlight) {
    ViewFixture f("x = (a);\ny\n");
    kx::TKXTextView& v = f.V();
    kx::TKXParser& p = f.CParser;
    // In "x = (a);" the braces are at offsets 4 and 6. A caret at 5 touches the opening one, and
    // UpdateBraceRange has to run before the paint for the pair to show.
    v.SetCursorPos({5, 0}, false); // after "("
    v.UpdateBraceRange();
    auto ops = f.RowText(0);
    const vcl::TCanvasOp* brace = OpAt(f, ops, 4);
    ASSERT_TRUE(brace);
    EXPECT_EQ(ColorToRGB(brace->BkColor), FormatBG(p, p.BRACEHIGHLIGHT_FORMAT));
    const vcl::TCanvasOp* partner = OpAt(f, ops, 6);
    ASSERT_TRUE(partner);
    EXPECT_EQ(ColorToRGB(partner->BkColor), FormatBG(p, p.BRACEHIGHLIGHT_FORMAT));
    // A brace inside the selection shows the brace colours swapped.
    v.SetInternalSelection({0, 0}, {8, 0}, false);
    // Assigning ops destroys the elements that brace and partner point to, so OpAt is asked again
    // from here on.
    ops = f.RowText(0);
    EXPECT_EQ(ColorToRGB(OpAt(f, ops, 4)->BkColor), FormatFG(p, p.BRACEHIGHLIGHT_FORMAT));
    // The caret row shows the current-line format; other rows do not.
    v.SetInternalSelection({5, 0}, {5, 0}, false);
    ops = f.RowText(0);
    // Cell 1 is a blank away from both braces, so no brace format hides the current-line colour
    // there.
    EXPECT_EQ(ColorToRGB(OpAt(f, ops, 1)->BkColor), FormatBG(p, p.CURRENTLINE_FORMAT));
    auto ops1 = f.RowText(1);
    EXPECT_NE(ColorToRGB(OpAt(f, ops1, 0)->BkColor), FormatBG(p, p.CURRENTLINE_FORMAT));
    // No brace highlight in an unfocused view.
    v.SetFocusOverride(0);
    ops = f.RowText(0);
    EXPECT_NE(ColorToRGB(OpAt(f, ops, 4)->BkColor), FormatBG(p, p.BRACEHIGHLIGHT_FORMAT));
}

TEST(KXTextVwPaint, FindMatchOnlyInTheActiveView) {
    ViewFixture f("find me\n", false);
    kx::TKXTextView& v = f.V();
    kx::TKXParser& p = f.Plain;
    // The range covers "find", so cell 1 would be the one to show the match format if this view
    // were the active one.
    v.SetFindRange({{0, 0}, {4, 0}});
    auto ops = f.RowText(0);
    // This view is not the document manager's active view.
    EXPECT_NE(ColorToRGB(OpAt(f, ops, 1)->BkColor), FormatBG(p, p.FINDTEXT_FORMAT));
}

TEST(KXTextVwPaint, Utf8TextShowsItsCharacters) {
    // Seven bytes make five characters, and the row has to show five cells. The literal is split
    // before e because e is a hex digit.
    ViewFixture f("Gr\xC3\xBC\xC3\x9F" "e\n", false);
    EXPECT_TRUE(f.V().Utf8());
    EXPECT_EQ(f.RowString(0), "Gr\xFC\xDF" "e"); // the recorder keeps cp1252 bytes
    // A file that is not UTF-8 stays one cell per byte.
    ViewFixture g("Gr\xFC\xDF" "e\n", false);
    // The lone bytes FC and DF are not well-formed UTF-8, so they are shown as single-byte
    // characters and give the same row as the UTF-8 text above.
    EXPECT_FALSE(g.V().Utf8());
    EXPECT_EQ(g.RowString(0), "Gr\xFC\xDF" "e");
}

TEST(KXTextVwPaint, ALongLinePaintsOnlyTheCellsInTheWindow) {
    std::string line(5 * 1000 * 1000, 'x');
    ViewFixture f(line + "\n", true);
    kx::TKXTextView& v = f.V();
    // The default limit of 2000 characters is far below the scroll position used next; 0 lifts it.
    v.SetMaxCharsPerLine(0);
    v.SetLeftChar(2 * 1000 * 1000);
    size_t cells = 0;
    for (auto& op : f.RowText(0)) cells += op.Text.size();
    EXPECT_GT(cells, 0u);
    // Of five million characters, only about a screen's width may reach the canvas; the 3 allows
    // for cells cut at the window's edges. The check above rules out an empty paint passing as a
    // short one.
    EXPECT_LE(cells, size_t(v.GetScreenChars() + 3));
}

TEST(KXTextVwPaint, RowsAreOneLineHeightApart) {
    ViewFixture f("a\nb\nc\n", false);
    kx::TKXTextView& v = f.V();
    const int lh = v.GetLineHeight();
    auto ops = f.TextOps();
    std::vector<int> tops;
    for (auto& op : ops)
        if (op.R.Left >= v.GetMarginWidth() && !op.Text.empty()) tops.push_back(op.R.Top);
    ASSERT_GE(tops.size(), 3u);
    EXPECT_EQ(tops[0], 0);
    EXPECT_EQ(tops[1], lh);
    EXPECT_EQ(tops[2], 2 * lh);
}

} // namespace
} // namespace kxtest

namespace kxtest {
namespace {

TEST(KXTextVwPaint, FoldColumnDrawsMarksAndTheBlockLine) {
    ViewFixture f("int f()\n{\n    a;\n    b;\n}\nint g;\n");
    kx::TKXTextView& v = f.V();
    v.SetFolding(true);
    auto img = f.Paint();
    const int lh = v.GetLineHeight();
    const int left = v.GetGutterWidth() + 1; // the fold column
    // Counts the pixels of a display row that differ from its background, which is sampled at the
    // top right of the fold column; that spot must stay free of marks and lines. The lambda holds
    // img by reference, so after a repaint it reads the new image.
    auto inkInColumn = [&](int row, int x0, int x1) {
        const TColor bg = img->Pixel(left + 15, row * lh + 1);
        int n = 0;
        for (int y = row * lh; y < (row + 1) * lh; ++y)
            for (int x = x0; x < x1; ++x)
                if (img->Pixel(x, y) != bg) ++n;
        return n;
    };
    EXPECT_GT(inkInColumn(1, left, left + 16), 10) << "the open mark on the fold start";
    EXPECT_GT(inkInColumn(2, left, left + 16), 2) << "the block line through a child";
    EXPECT_EQ(inkInColumn(5, left, left + 16), 0) << "nothing outside blocks";
    // Collapsed: the mark changes and the rows below move up.
    v.ExpandLine(1, false);
    img = f.Paint();
    EXPECT_GT(inkInColumn(1, left, left + 16), 10);
    // The text has seven lines counting the empty last one. Collapsing hides the two body lines
    // and keeps the closing brace, which leaves five.
    EXPECT_EQ(v.GetDisplayLineCount(), 5);
}

} // namespace
} // namespace kxtest
