#include "kxtextedit/KXLineStore.h"

#include <gtest/gtest.h>

using kx::TKXLineStore;

namespace {

std::string Joined(TKXLineStore& s) {
    std::string r;
    for (int i = 0; i < s.Count(); ++i) {
        if (i) r += '|';
        r.append(s.Text(i), size_t(s.Length(i)));
    }
    return r;
}

TEST(KXLineStore, BlocksSplitWhenFullAndMergeWhenEmptied) {
    TKXLineStore s(32);
    std::vector<std::string> texts;
    for (int i = 0; i < 200; ++i) texts.push_back("line" + std::to_string(i));
    std::vector<std::string_view> views(texts.begin(), texts.end());
    s.InsertLines(0, views);
    EXPECT_EQ(s.CheckInvariants(), "");
    EXPECT_GT(s.BlockCount(), 10);
    s.SetMark(150, TKXLineStore::mkBookmark, 4);
    s.DeleteLines(5, 140);
    EXPECT_EQ(s.CheckInvariants(), "");
    EXPECT_EQ(s.Count(), 60);
    EXPECT_EQ(std::string(s.Text(5)), "line145");
    EXPECT_EQ(s.FindMark(TKXLineStore::mkBookmark, 4), 10);
    s.DeleteLines(0, 59);
    EXPECT_EQ(s.BlockCount(), 1);
    EXPECT_EQ(Joined(s), "line199");
}

TEST(KXLineStore, LoadingKeepsBlocksNearTheirTarget) {
    TKXLineStore s(64);
    for (int i = 0; i < 100; ++i) {
        s.LoadAppend("0123456789", 10);
        s.LoadAppend("abc", 3); // a line arriving in two pieces
        s.LoadEndLine();
    }
    s.LoadFinish();
    EXPECT_EQ(s.CheckInvariants(), "");
    EXPECT_EQ(s.Count(), 101);
    EXPECT_EQ(s.Length(100), 0);
    EXPECT_EQ(std::string(s.Text(42)), "0123456789abc");
    EXPECT_GE(s.BlockCount(), 100 * 14 / 64);
}

TEST(KXLineStore, SpliceInsertsAndRemovesInsideALine) {
    TKXLineStore s(16);
    s.InsertLines(0, {"hello", "world"});
    s.Splice(0, 5, 0, ", big world, and more text to force a split");
    s.Splice(1, 0, 5, "W");
    EXPECT_EQ(s.CheckInvariants(), "");
    EXPECT_EQ(Joined(s), "hello, big world, and more text to force a split|W");
}

} // namespace
