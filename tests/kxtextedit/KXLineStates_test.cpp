#include "LineStatesFixture.h"

#include <gtest/gtest.h>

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
