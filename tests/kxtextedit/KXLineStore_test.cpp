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

// A parse over lines of several blocks hands each line its true predecessor
// and stores what the parser wrote, as Record and StoreRecord per line do;
// many distinct results go through the interning cache and the map.
TEST(KXLineStore, ParseLinesAcrossBlocksStoresEachLinesResult) {
    TKXLineStore s(32);
    std::vector<std::string> texts;
    for (int i = 0; i < 120; ++i) texts.push_back("l" + std::to_string(i));
    std::vector<std::string_view> views(texts.begin(), texts.end());
    s.InsertLines(0, views);
    ASSERT_GT(s.BlockCount(), 5);
    struct TCtx {
        std::string Seen;
    } ctx;
    s.ParseLines(
        3, 110,
        [](void* c, kx::TKXLineRec* Prev, kx::TKXLineRec* Line) {
            auto& seen = static_cast<TCtx*>(c)->Seen;
            const std::string text(Line->Text, size_t(Line->Length));
            const std::string prev = Prev ? std::string(Prev->Text, size_t(Prev->Length)) : "-";
            if (prev != "l" + std::to_string(std::stoi(text.substr(1)) - 1))
                seen += text + " after " + prev + ";";
            const int n = std::stoi(text.substr(1));
            Line->Flags = uint16_t(n % 7 == 0 ? kx::lfFoldStart : 0);
            Line->EndState = {n % 3 * 2, n % 5};
            Line->Level = n % 11;
            if (Line->Length > 0) Line->Formats[0] = uint8_t(n);
        },
        &ctx);
    EXPECT_EQ(ctx.Seen, "");
    for (int i = 0; i < 120; ++i) {
        SCOPED_TRACE(i);
        const bool parsed = i >= 3 && i <= 110;
        const kx::TKXParseResult r = s.Parse(i);
        EXPECT_EQ(s.Flags(i),
                  parsed ? uint16_t(i % 7 == 0 ? kx::lfFoldStart : 0) : uint16_t(kx::lfDirty));
        EXPECT_EQ(r.EndState, parsed ? (kx::TKXStateRange{i % 3 * 2, i % 5}) : kx::TKXStateRange{});
        EXPECT_EQ(r.Level, parsed ? i % 11 : 0);
        if (parsed) EXPECT_EQ(s.Formats(i)[0], uint8_t(i));
    }
    EXPECT_EQ(s.CheckInvariants(), "");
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
