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

// ---- folding every block on open, in steps

namespace {

// A C parser that counts the lines it parses.
struct CountingCParser : TKXCParser {
    int Lines = 0;
    void ParseLine(TKXLineRec* Prev, TKXLineRec* Line) override {
        ++Lines;
        TKXCParser::ParseLine(Prev, Line);
    }
};

// N functions of six lines each; function i opens on line First + 6i, its
// inner block on the line after, and its x() stands two lines below that.
std::string Functions(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "void f" + std::to_string(i) + "() {\n  if (a) {\n    x();\n  }\n  y();\n}\n";
    return s;
}

} // namespace

TEST(KXLineStates, FoldOnOpenInStepsParsesWhatTheWindowShowsAndEndsAsFoldAll) {
    struct Case {
        const char* Name;
        std::string Text;
        bool FirstRowsFinal; // the rows shown first are those of the whole fold
    };
    const Case cases[] = {
        {"SiblingFunctions", "int g;\n" + Functions(300) + "int tail;", true},
        // The outer block is longer than the walk looks ahead: it collapses
        // when the idle parse reaches its end.
        {"OneBlockAroundEverything", "namespace n {\n" + Functions(300) + "}\nint tail;", false},
        {"UnclosedBlockAtTheEnd", Functions(300) + "void open() {\n  if (b) {\n    z();\n  }\n  w();",
         true},
        {"BlockEndingOnTheLastLine", Functions(300) + "struct S {\n  int a;\n}", true},
        {"NoBlocks", "a;\nb;\nc;", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FoldFixture whole(c.Text);
        whole.T().FoldAll(false);
        FoldFixture f(c.Text);
        CountingCParser counting;
        f.Doc->SetParser(&counting);
        TLineStates::SetCheckEveryOperation(false); // the checks read every line
        f.View->BeginFoldOnOpen();
        f.View->Fill(5, 50);
        const int lines = f.Doc->Count();
        if (lines > 100) {
            EXPECT_TRUE(f.T().FoldOnOpenPending());
            EXPECT_LT(counting.Lines, lines / 4) << "parsed beyond the window";
        }
        if (c.FirstRowsFinal) {
            for (int r = 0; r < 5 && r < whole.T().VisibleLineCount(); ++r)
                EXPECT_EQ(f.T().LineFromDisplay(r), whole.T().LineFromDisplay(r)) << "row " << r;
        }
        TLineStates::SetCheckEveryOperation(true);
        f.View->ParseToEnd();
        EXPECT_FALSE(f.T().FoldOnOpenPending());
        EXPECT_EQ(f.T().Dump(), whole.T().Dump());
        EXPECT_EQ(counting.Lines, lines) << "every line parsed once";
    }
}

TEST(KXLineStates, FoldOnOpenLeavesAloneWhatTheUserLooksAtAndFolded) {
    FoldFixture f("int g;\n" + Functions(200) + "int tail;");
    auto fn = [](int i) { return 1 + 6 * i; };
    f.View->BeginFoldOnOpen();
    f.View->Fill(5, 50);
    ASSERT_FALSE(f.T().GetExpanded(fn(0))) << "folded before the first paint";
    // The user opens a block folded at open, folds and unfolds one the walk
    // has not reached, and scrolls far below the walk with the caret inside
    // an inner block there.
    f.View->ExpandLine(fn(0), true);
    f.View->ExpandLine(fn(100), false);
    f.View->ExpandLine(fn(100), true);
    ASSERT_LT(f.T().FoldOnOpenNext(), fn(150));
    f.View->Top = f.T().ToDisplayPoint(TPoint(0, fn(150) + 1));
    f.View->SetCaretLine(fn(150) + 2);
    f.View->ParseToEnd();
    ASSERT_FALSE(f.T().FoldOnOpenPending());
    EXPECT_TRUE(f.T().GetExpanded(fn(0)));
    EXPECT_TRUE(f.T().GetExpanded(fn(100)));
    EXPECT_FALSE(f.T().GetExpanded(fn(100) + 1)) << "its inner block folds as on open";
    // The window stays where it was, with the blocks that hold it open, while
    // the blocks above and below it folded.
    EXPECT_EQ(f.T().ToDocPoint(f.View->Top).Y, fn(150) + 1);
    EXPECT_EQ(f.View->CaretLine(), fn(150) + 2);
    EXPECT_TRUE(f.T().GetVisible(fn(150) + 2));
    EXPECT_TRUE(f.T().GetExpanded(fn(150)));
    EXPECT_TRUE(f.T().GetExpanded(fn(150) + 1));
    EXPECT_FALSE(f.T().GetExpanded(fn(149)));
    EXPECT_FALSE(f.T().GetExpanded(fn(151)));
    EXPECT_FALSE(f.T().GetExpanded(fn(199)));
}

TEST(KXLineStates, EditsWhileFoldingOnOpenKeepTheTableSound) {
    // Every operation checks the invariants (hidden lines only inside
    // collapsed blocks of the document as it is, counts and maps).
    FoldFixture f("namespace n {\n" + Functions(100) + "}\nint tail;");
    auto fn = [](int i) { return 1 + 6 * i; };
    f.View->BeginFoldOnOpen();
    f.View->Fill(5, 20);
    const int next = f.T().FoldOnOpenNext();
    ASSERT_TRUE(f.T().FoldOnOpenPending()) << "the outer block is open at the walk";
    const int k = (next - 4) / 6; // the function that holds line next - 3
    // A comment opened above the walk turns the blocks below it into comment
    // (a walk that passed them now would find none); closing it again brings
    // them back.
    f.Insert(TPoint(0, 2), "/*");
    f.Delete(TPoint(0, 2), TPoint(2, 2));
    // Four functions removed across the walk's line, and a block opened
    // above it that runs to the end.
    ASSERT_TRUE(fn(k) < next && next <= fn(k + 4));
    f.Delete(TPoint(0, fn(k)), TPoint(0, fn(k + 4)));
    // The outer block's brace goes, and one opens on a new line below it.
    f.Delete(TPoint(12, 0), TPoint(13, 0));
    f.Insert(TPoint(0, 1), "{\n");
    f.View->SetCaretLine(f.Doc->Count() - 1);
    f.View->ParseToEnd();
    EXPECT_FALSE(f.T().FoldOnOpenPending());
    EXPECT_EQ(f.T().CheckInvariants(), "");
    EXPECT_EQ(f.T().CheckDisplayPoint(f.View->Caret), "");
    EXPECT_EQ(f.View->CaretLine(), f.Doc->Count() - 1);
    const int f90 = fn(90 - 4) + 1;
    ASSERT_TRUE(f.Doc->GetFlag(f90) & lfFoldStart);
    EXPECT_FALSE(f.T().GetExpanded(f90)) << "blocks below the edits fold as on open";
}
