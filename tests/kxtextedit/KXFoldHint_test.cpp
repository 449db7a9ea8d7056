/*
 * Builds a small document with its fold table for each test, collapses blocks through SetExpanded
 * and checks what the hint, go-to, bookmark and breakpoint functions return or change. Lines and
 * rows both count from 0, but they part as soon as a block is collapsed, because hidden lines have
 * no row. Points are given as column first, then line.
 */
#include "kxtextedit/KXFoldHint.h"

#include "LineStatesFixture.h"

#include <gtest/gtest.h>

using namespace kx;
using namespace kxtest;
using vcl::TPoint;

TEST(KXFoldHint, ABlockOf25LinesShowsTenWithoutTheirIndentationAndThenDots) {
    std::string text = "void f() {\n";
    // With tabs of 4, the y lines are indented by 10 columns and the x lines by 6. The hint strips
    // the shared 6, so y keeps four spaces and x none.
    for (int i = 0; i < 25; ++i) text += (i % 2 ? "\t  x" : "\t\t  y") + std::to_string(i) + ";\n";
    text += "}";
    FoldFixture f(text);
    TKXHintData data;
    EXPECT_EQ(FoldHintText(*f.Doc, f.T(), 0, 4, data), "") << "not collapsed: no hint";
    EXPECT_EQ(data.FirstLine, -1);
    f.T().SetExpanded(0, false);
    EXPECT_EQ(FoldHintText(*f.Doc, f.T(), 0, 4, data),
              "    y0;\r\nx1;\r\n    y2;\r\nx3;\r\n    y4;\r\nx5;\r\n    y6;\r\nx7;\r\n"
              "    y8;\r\nx9;\r\n...");
    EXPECT_TRUE(data.Truncated);
    EXPECT_EQ(data.FirstLine, 1);
    EXPECT_EQ(data.LastLine, 10);
    EXPECT_EQ(data.TabWidth, 4);
    EXPECT_EQ(data.ParserClass, f.Parser.ClassType());
    EXPECT_EQ(FoldHintText(*f.Doc, f.T(), 3, 4, data), "") << "a hidden line, no fold start";
}

TEST(KXFoldHint, EmptyLinesStayEmptyAndTrailingWhiteSpaceGoes) {
    FoldFixture f("if (a) {\n    x;\n\n   \n      y;   \n\n}");
    f.T().SetExpanded(0, false);
    TKXHintData data;
    EXPECT_EQ(FoldHintText(*f.Doc, f.T(), 0, 8, data), "x;\r\n\r\n\r\n  y;");
    EXPECT_FALSE(data.Truncated);
    EXPECT_EQ(data.LastLine, 5);
    EXPECT_EQ(ExpandTabs("a\tbc\td", 4), "a   bc  d");
}

TEST(KXFoldHint, GoingToLinesAndBookmarksOpensTheBlocksThatHideThem) {
    FoldFixture f("int a;\nvoid f() {\n  x;\n  y;\n}\nint b;");
    f.T().SetExpanded(1, false);
    EXPECT_EQ(GotoLineTarget(*f.Doc, f.T(), 99), 5) << "clamped";
    EXPECT_FALSE(f.T().GetVisible(2));
    EXPECT_EQ(GotoLineTarget(*f.Doc, f.T(), -3), 0);
    f.Doc->ToggleBookmark(3, 4);
    EXPECT_EQ(GotoBookmarkLine(*f.Doc, f.T(), 7), -1);
    EXPECT_FALSE(f.T().GetVisible(3));
    EXPECT_EQ(GotoBookmarkLine(*f.Doc, f.T(), 4), 3);
    EXPECT_TRUE(f.T().GetVisible(3));
    f.T().SetExpanded(1, false);
    EXPECT_EQ(GotoLineTarget(*f.Doc, f.T(), 2), 2);
    EXPECT_EQ(f.T().VisibleLineCount(), 6);
}

TEST(KXFoldHint, BookmarksMoveReplaceAndTravelWithTheirLines) {
    FoldFixture f("a\nb\nc\nd");
    ToggleBookmarkLine(*f.Doc, 1, 5);
    ToggleBookmarkLine(*f.Doc, 1, 3); // replaces 5 on that line
    EXPECT_EQ(f.Doc->GetBookmarks(1), 3);
    EXPECT_EQ(f.Doc->FindBookmark(5), -1);
    ToggleBookmarkLine(*f.Doc, 2, 3); // moves it
    EXPECT_EQ(f.Doc->GetBookmarks(1), 0);
    EXPECT_EQ(f.Doc->FindBookmark(3), 2);
    ToggleBookmarkLine(*f.Doc, 2, 3); // clears it
    EXPECT_EQ(f.Doc->FindBookmark(3), -1);

    ToggleBookmarkLine(*f.Doc, 2, 2);
    ToggleBookmarkLine(*f.Doc, 1, 5);
    f.Delete(TPoint(1, 1), TPoint(0, 2)); // Backspace at the start of the line with 2
    EXPECT_EQ(f.Doc->GetBookmarks(1), 2);
    EXPECT_EQ(GotoBookmarkLine(*f.Doc, f.T(), 5), -1);

    f.Insert(TPoint(0, 2), "\n"); // Enter at the start of a marked line
    ToggleBookmarkLine(*f.Doc, 2, 7);
    f.Insert(TPoint(0, 2), "\n");
    EXPECT_EQ(f.Doc->GetLine(2), "");
    EXPECT_EQ(f.Doc->GetBookmarks(2), 7) << "the mark stays on the now empty line";
    EXPECT_EQ(f.Doc->GetBookmarks(3), 0);
}

TEST(KXFoldHint, BreakpointsToggleOnTheRowsLineOnlyWhenEnabled) {
    FoldFixture f("void f() {\n  x;\n}\ny;");
    f.T().SetExpanded(0, false);
    EXPECT_FALSE(ToggleBreakPointRow(*f.Doc, f.T(), 2, false));
    EXPECT_EQ(f.Doc->GetBreakpoints(3), 0);
    EXPECT_TRUE(ToggleBreakPointRow(*f.Doc, f.T(), 2, true)); // row 2 shows line 3
    EXPECT_EQ(f.Doc->GetBreakpoints(3), 1);
    EXPECT_TRUE(ToggleBreakPointRow(*f.Doc, f.T(), 2, true));
    EXPECT_EQ(f.Doc->GetBreakpoints(3), 0);
    EXPECT_FALSE(ToggleBreakPointRow(*f.Doc, f.T(), 9, true)) << "no such row";
}
