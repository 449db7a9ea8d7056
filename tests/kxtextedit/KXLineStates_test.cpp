#include "LineStatesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace kx;
using namespace kxtest;
using vcl::TPoint;

namespace {

const char* kNested = "void f() {\n"   // 0
                      "  if (a) {\n"   // 1
                      "    x();\n"     // 2
                      "  }\n"          // 3
                      "  y();\n"       // 4
                      "}\n"            // 5
                      "int z;";        // 6

} // namespace

TEST(KXLineStates, WithoutFoldsTheMapsAreTheIdentityAndHoldNoRecords) {
    FoldFixture f(kNested);
    EXPECT_FALSE(f.T().HasRecords());
    EXPECT_EQ(f.T().Count(), 7);
    EXPECT_EQ(f.T().VisibleLineCount(), 7);
    EXPECT_EQ(f.T().LineFromDisplay(6), 6);
    EXPECT_EQ(f.T().LineFromDisplay(7), -1);
    EXPECT_EQ(f.T().LineFromDisplay(-1), -1);
    EXPECT_EQ(f.T().LineFromDoc(3), 3);
    EXPECT_EQ(f.T().LineFromDoc(7), -1);
    f.Insert(TPoint(0, 6), "a\nb\n");
    EXPECT_FALSE(f.T().HasRecords());
    EXPECT_EQ(f.T().VisibleLineCount(), 9);
}

TEST(KXLineStates, CollapseHidesTheChildrenButNotTheClosingLine) {
    FoldFixture f(kNested);
    ASSERT_TRUE(f.T().SetExpanded(1, false));
    EXPECT_EQ(f.Rows(), "void f() {|  if (a) {|  }|  y();|}|int z;");
    EXPECT_EQ(f.T().LineFromDoc(2), 2); // a hidden line maps to the row after it
    EXPECT_EQ(f.T().LineFromDisplay(2), 3);
    EXPECT_FALSE(f.T().SetExpanded(2, false)) << "not a fold start";
    EXPECT_FALSE(f.T().SetExpanded(6, false));
}

TEST(KXLineStates, ExpandingTheOuterBlockKeepsACollapsedInnerBlockCollapsed) {
    FoldFixture f(kNested);
    f.T().SetExpanded(1, false);
    f.T().SetExpanded(0, false);
    EXPECT_EQ(f.Rows(), "void f() {|}|int z;");
    f.T().SetExpanded(0, true);
    EXPECT_EQ(f.Rows(), "void f() {|  if (a) {|  }|  y();|}|int z;");
    EXPECT_FALSE(f.T().GetExpanded(1));
    f.T().SetExpanded(1, true);
    EXPECT_EQ(f.T().VisibleLineCount(), 7);
    EXPECT_FALSE(f.T().HasRecords()) << "nothing collapsed: back to the identity";
}

TEST(KXLineStates, AnUnclosedBlockCannotBeCollapsedAndExpandsToTheEnd) {
    FoldFixture f("a {\n b\n c {\n d\n }\n e");
    EXPECT_FALSE(f.T().SetExpanded(0, false));
    f.T().SetExpanded(2, false);
    EXPECT_EQ(f.T().Expand(0, true), 6);
    EXPECT_EQ(f.Rows(), "a {| b| c {| }| e") << "the collapsed inner block stays collapsed";
}

TEST(KXLineStates, FoldAllCollapsesEveryBlockAndExpandAllShowsEverything) {
    FoldFixture f(kNested);
    f.T().FoldAll(false);
    EXPECT_EQ(f.T().Dump(), "+  void f() {\n"
                            "+h   if (a) {\n"
                            " h     x();\n"
                            " h   }\n"
                            " h   y();\n"
                            "   }\n"
                            "   int z;\n");
    f.T().FoldAll(true);
    EXPECT_EQ(f.T().VisibleLineCount(), 7);
    EXPECT_TRUE(f.T().GetExpanded(1));
}

// Each row: a text, the blocks collapsed (in order) and the caret's line, an
// edit, and what must come out: the table's dump (fold mark, 'h' for hidden
// lines, text) and the caret's display row, which must be an existing row.
struct FoldEditCase {
    const char* Name;
    const char* Text;
    std::vector<int> Collapse;
    int CaretLine;
    std::function<void(FoldFixture&)> Edit;
    const char* Dump;
    int CaretRow;
};

TEST(KXLineStates, EditsAroundCollapsedBlocksKeepTextReachableAndTheCaretOnARow) {
    auto reparseWithFoldOnOpen = [](FoldFixture& f) {
        f.View->FoldOnOpen = true;
        f.Doc->UpdateAllViews(nullptr, nullptr, uhReparseAll);
    };
    auto gotoLine = [](int line) {
        return [line](FoldFixture& f) {
            f.T().EnsureVisibleLine(line);
            f.View->SetCaretLine(line);
        };
    };
    const FoldEditCase cases[] = {
        {"DeletingLinesAboveACollapsedBlockKeepsTheCaretBelowIt",
         "a;\nb;\nc;\nvoid f() {\n  x;\n  y;\n}\nz;", {3}, 7,
         [](FoldFixture& f) { f.Delete(TPoint(0, 0), TPoint(0, 3)); },
         "+  void f() {\n"
         " h   x;\n"
         " h   y;\n"
         "   }\n"
         "   z;\n",
         2},
        {"CommentingOutTheBraceOfACollapsedBlockShowsItsLines",
         "int a;\nvoid f() {\n  x;\n}\nint b;", {1}, 1,
         [](FoldFixture& f) {
             f.Insert(TPoint(9, 1), "/");
             f.Insert(TPoint(9, 1), "/");
         },
         "   int a;\n"
         "   void f() //{\n"
         "     x;\n"
         "   }\n"
         "   int b;\n",
         1},
        {"UncommentingTheBraceAgainGivesAnExpandedBlockWithItsLinesShown",
         "int a;\nvoid f() //{\n  x;\n}\nint b;", {}, 1,
         [](FoldFixture& f) { f.Delete(TPoint(9, 1), TPoint(10, 1)); },
         "   int a;\n"
         "-  void f() /{\n"
         "     x;\n"
         "   }\n"
         "   int b;\n",
         1},
        {"GoingIntoTheSecondOfTwoSiblingBlocksLeavesTheFirstCollapsed",
         "void f() {\n  if (a) {\n    x;\n  }\n  if (b) {\n    y;\n  }\n}", {1, 4, 0}, 0,
         gotoLine(5),
         "-  void f() {\n"
         "+    if (a) {\n"
         " h     x;\n"
         "     }\n"
         "-    if (b) {\n"
         "       y;\n"
         "     }\n"
         "   }\n",
         4},
        {"CollapsingEverythingOnAReparseMovesTheCaretToAnExistingRow",
         "a;\nvoid f() {\n  x;\n  y;\n}", {}, 3, reparseWithFoldOnOpen,
         "   a;\n"
         "+  void f() {\n"
         " h   x;\n"
         " h   y;\n"
         "   }\n",
         2},
        {"JoiningAFoldStartWithItsClosingLineLeavesALaterCollapsedBlockAlone",
         "void f() {\n}\nvoid g() {\n  y;\n}", {2}, 0,
         [](FoldFixture& f) {
             f.Insert(TPoint(10, 0), " "); // the table has seen line 0 as a fold start
             f.Delete(TPoint(11, 0), TPoint(0, 1));
         },
         "   void f() { }\n"
         "+  void g() {\n"
         " h   y;\n"
         "   }\n",
         0},
        {"EnterBeforeTheBraceOfACollapsedBlockMovesTheBraceWithItsState",
         "int a;\nvoid f() {\n  x;\n}\nint b;", {1}, 1,
         [](FoldFixture& f) { f.Insert(TPoint(9, 1), "\n"); },
         "   int a;\n"
         "   void f() \n"
         "+  {\n"
         " h   x;\n"
         "   }\n"
         "   int b;\n",
         1},
        {"EnterAfterTheBraceOfACollapsedBlockInTheFocusedViewExpandsIt",
         "void f() {\n  x;\n}", {0}, 0,
         [](FoldFixture& f) { f.Insert(TPoint(10, 0), "\n"); },
         "-  void f() {\n"
         "   \n"
         "     x;\n"
         "   }\n",
         0},
        {"EnterAfterTheBraceInAnUnfocusedViewKeepsTheNewLineHidden",
         "void f() {\n  x;\n}", {0}, 0,
         [](FoldFixture& f) {
             f.View->Focused = false;
             f.Insert(TPoint(10, 0), "\n");
         },
         "+  void f() {\n"
         " h \n"
         " h   x;\n"
         "   }\n",
         0},
        {"BackspaceJoiningABraceLineUpKeepsTheBlockCollapsed",
         "void f()\n{\n  x;\n}", {1}, 1,
         [](FoldFixture& f) { f.Delete(TPoint(8, 0), TPoint(0, 1)); },
         "+  void f(){\n"
         " h   x;\n"
         "   }\n",
         0},
    };
    for (const FoldEditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FoldFixture f(c.Text);
        for (int line : c.Collapse) ASSERT_TRUE(f.T().SetExpanded(line, false)) << line;
        f.View->SetCaretLine(c.CaretLine);
        c.Edit(f);
        EXPECT_EQ(f.T().Dump(), c.Dump);
        EXPECT_EQ(f.View->Caret.Y, c.CaretRow);
        EXPECT_EQ(f.T().CheckDisplayPoint(f.View->Caret), "");
        EXPECT_EQ(f.T().CheckInvariants(), "");
        f.T().FoldAll(true);
        EXPECT_EQ(f.T().VisibleLineCount(), f.Doc->Count());
    }
}

TEST(KXLineStates, ACaretInsideABlockThatCollapsesLandsOnTheRowAfterIt) {
    FoldFixture f(kNested);
    f.View->SetCaretLine(2);
    f.View->Caret.X = 4;
    f.View->ExpandLine(0, false);
    EXPECT_EQ(f.View->Caret, TPoint(4, 1)) << "the row of the closing line";
    EXPECT_EQ(f.View->CaretLine(), 5);
    f.View->ExpandLine(0, true);
    EXPECT_EQ(f.View->CaretLine(), 5) << "the caret stays on the line it landed on";
}

TEST(KXLineStates, AssignCopiesTheFoldStateOfATableOfTheSameDocumentOnly) {
    FoldFixture f(kNested), other(kNested);
    f.T().SetExpanded(1, false);
    TLineStates copy(f.Doc.get());
    ASSERT_TRUE(copy.Assign(f.T()));
    EXPECT_EQ(copy.Dump(), f.T().Dump());
    EXPECT_FALSE(other.T().Assign(f.T()));
    EXPECT_EQ(other.T().VisibleLineCount(), 7);
}

TEST(KXLineStates, LinesAppendedBehindTheLastLineAreShown) {
    FoldFixture f("void f() {\n  x;\n}");
    f.T().SetExpanded(0, false);
    f.Insert(TPoint(0, 3), "a;\nb;");
    EXPECT_EQ(f.Rows(), "void f() {|}|a;|b;");
}
