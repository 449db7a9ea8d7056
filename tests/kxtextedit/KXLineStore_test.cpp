#include "kxtextedit/KXLineStore.h"

#include <gtest/gtest.h>

#include <random>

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

TEST(KXLineStore, TextPiecesHoldEveryLineFollowedByANulInOrder) {
    TKXLineStore s(32);
    std::vector<std::string> texts;
    for (int i = 0; i < 100; ++i) texts.push_back(i % 7 ? "line" + std::to_string(i) : "");
    std::vector<std::string_view> views(texts.begin(), texts.end());
    s.InsertLines(0, views);
    s.Splice(40, 2, 1, "LONGER TEXT");
    s.DeleteLines(60, 3);
    ASSERT_GT(s.BlockCount(), 5);
    std::string pieces, lines;
    int calls = 0;
    auto collect = [](void* ctx, std::string_view piece) {
        static_cast<std::string*>(ctx)->append(piece);
        return true;
    };
    EXPECT_TRUE(s.ForEachTextPiece(collect, &pieces));
    for (int i = 0; i < s.Count(); ++i) lines.append(s.Text(i), size_t(s.Length(i))) += '\0';
    EXPECT_EQ(pieces, lines);
    auto stopAtOnce = [](void* ctx, std::string_view) {
        ++*static_cast<int*>(ctx);
        return false;
    };
    EXPECT_FALSE(s.ForEachTextPiece(stopAtOnce, &calls));
    EXPECT_EQ(calls, 1);
}

// The tests are built with assertions on: a splice outside its line stops
// the program instead of overwriting the next line.
TEST(KXLineStoreDeathTest, SpliceOutsideTheLineIsCaughtInTheTestBuild) {
    TKXLineStore s(32);
    s.InsertLines(0, {std::string_view("ab"), std::string_view("cd")});
    EXPECT_DEATH(s.Splice(0, 1, 5, "x"), "splice inside the line");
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
        if (parsed) {
            EXPECT_EQ(s.Formats(i)[0], uint8_t(i));
        }
    }
    EXPECT_EQ(s.CheckInvariants(), "");
}

// The store remembers the block it found last. Edits next to that block
// (splits, merges, removed blocks, lines moving between blocks) must not
// leave it answering for lines it no longer holds: after each edit, lines
// around it are read first, then all, against a plain vector.
TEST(KXLineStore, LinesNextToTheLastBlockFoundStayRightAcrossEdits) {
    struct TEdit {
        char Op; // 'i': insert Count lines, 'd': delete Count lines, 's': lengthen line At
        int At, Count;
    };
    const std::vector<std::vector<TEdit>> cases = {
        {{'i', 40, 30}},                            // the block splits
        {{'i', 0, 1}, {'i', 1, 1}},                 // before the remembered block
        {{'d', 30, 25}},                            // blocks removed, neighbours merge
        {{'d', 41, 1}, {'d', 40, 1}, {'d', 39, 1}}, // one line at a time, backwards
        {{'s', 50, 0}, {'d', 49, 3}},               // split by a long line, then merged
        {{'i', 200, 5}, {'d', 195, 10}},            // at the end
        {{'d', 0, 199}, {'i', 0, 3}},               // down to one line and up again
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        TKXLineStore s(32);
        std::vector<std::string> model;
        for (int i = 0; i < 200; ++i) model.push_back("l" + std::to_string(i));
        s.InsertLines(0, std::vector<std::string_view>(model.begin(), model.end()));
        int added = 0;
        for (const TEdit& e : cases[c]) {
            // Remember the block of the line before the edit, then the one after it.
            if (e.At > 0) s.Text(e.At - 1);
            if (e.At + e.Count < s.Count()) s.Text(e.At + e.Count);
            if (e.Op == 'i') {
                std::vector<std::string> texts;
                for (int k = 0; k < e.Count; ++k) texts.push_back("n" + std::to_string(added++));
                s.InsertLines(e.At, std::vector<std::string_view>(texts.begin(), texts.end()));
                model.insert(model.begin() + e.At, texts.begin(), texts.end());
            } else if (e.Op == 'd') {
                s.DeleteLines(e.At, e.Count);
                model.erase(model.begin() + e.At, model.begin() + e.At + e.Count);
            } else {
                const std::string more(100, 'x');
                s.Splice(e.At, s.Length(e.At), 0, more);
                model[size_t(e.At)] += more;
            }
            ASSERT_EQ(s.CheckInvariants(), "");
            ASSERT_EQ(s.Count(), int(model.size()));
            for (int i = std::max(0, e.At - 3); i < std::min(s.Count(), e.At + 4); ++i)
                EXPECT_EQ(std::string(s.Text(i), size_t(s.Length(i))), model[size_t(i)]) << i;
            std::string all;
            for (const std::string& m : model) all += (all.empty() ? "" : "|") + m;
            EXPECT_EQ(Joined(s), all);
        }
    }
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

// Blocks of the default size hold offsets past 65536 (a line grown inside a
// block, a line longer than a block): random splices, insertions and
// deletions with texts up to 100 KB keep every line's text, and 70,000
// distinct parse results (more than two bytes can number) stay apart.
TEST(KXLineStore, LargeOffsetsAndManyDistinctResultsStayRight) {
    TKXLineStore s;
    std::vector<std::string> model;
    for (int i = 0; i < 4000; ++i) model.push_back("line " + std::to_string(i) + " of text");
    for (const std::string& m : model) {
        s.LoadAppend(m.data(), m.size());
        s.LoadEndLine();
    }
    s.LoadAppend("", 0);
    s.LoadFinish();
    model.push_back("");
    std::mt19937 rng(3);
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
    auto text = [&] {
        return std::string(pick(3) == 0 ? 1 + pick(100000) : pick(50), 'a' + char(pick(26)));
    };
    for (int step = 0; step < 300; ++step) {
        const size_t i = pick(model.size());
        switch (pick(3)) {
        case 0: {
            const size_t x = pick(model[i].size() + 1), del = pick(model[i].size() - x + 1);
            const std::string ins = text();
            s.Splice(int(i), int(x), int(del), ins);
            model[i].replace(x, del, ins);
            break;
        }
        case 1: {
            std::vector<std::string> t{text(), text()};
            s.InsertLines(int(i), {t[0], t[1]});
            model.insert(model.begin() + long(i), t.begin(), t.end());
            break;
        }
        default: {
            const size_t n = std::min(model.size() - 1 - std::min(i, model.size() - 1), pick(40));
            if (n == 0 || i + n >= model.size()) break;
            s.DeleteLines(int(i), int(n));
            model.erase(model.begin() + long(i), model.begin() + long(i + n));
        }
        }
        ASSERT_EQ(s.CheckInvariants(), "") << "step " << step;
        ASSERT_EQ(s.Count(), int(model.size()));
        for (size_t k = 0; k < model.size(); k += 1 + pick(7))
            ASSERT_EQ(std::string_view(s.Text(int(k)), size_t(s.Length(int(k)))), model[k])
                << "line " << k;
    }
    const int n = std::min(s.Count(), 70000);
    std::vector<std::string> many(size_t(70000 - n) + 1, "x");
    s.InsertLines(s.Count(), std::vector<std::string_view>(many.begin(), many.end()));
    for (int k = 0; k < 70000; ++k)
        s.SetParse(k, kx::TKXParseResult{kx::TKXStateRange{k, 1}, k % 7});
    for (int k = 0; k < 70000; k += 13) {
        ASSERT_EQ(s.Parse(k).EndState.State, k);
        ASSERT_EQ(s.Parse(k).Level, k % 7);
    }
    // Every flag a parser sets survives the store's one-byte form.
    for (uint16_t f :
         {uint16_t(kx::lfReadOnly | kx::lfFoldStart), uint16_t(kx::lfErrorAtEol | kx::lfHasTab),
          uint16_t(kx::lfDirty | kx::lfFoldEnd | kx::lfStringEol | kx::lfErrorLine)}) {
        s.SetFlags(5, f);
        EXPECT_EQ(s.Flags(5), f);
        EXPECT_EQ(s.Record(5).Flags, f);
    }
    EXPECT_EQ(s.CheckInvariants(), "");
}

} // namespace
