#include "kxtextedit/KXLineStore.h"

#include <gtest/gtest.h>

#include <cctype>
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

namespace {

// One block past 64 KB, as a load of the default size leaves it once edits
// grew it: line breaks, joins and typed characters in front of the 65536
// boundary move the lines next to it across and back, and the block keeps
// every line where it was (the offsets move in place, not rebuilt).
TEST(KXLineStore, LinesMovingAcrossThe64KBoundaryKeepTheirText) {
    TKXLineStore s;
    std::vector<std::string> model;
    for (int i = 0; i < 4300; ++i) model.push_back("l" + std::to_string(i) + "-abcdefghij");
    s.InsertLines(0, std::vector<std::string_view>(model.begin(), model.end()));
    ASSERT_EQ(s.BlockCount(), 1);
    std::mt19937 rng(11);
    for (int step = 0; step < 400; ++step) {
        // Mostly just in front of the first line at or above 65536, some far before it.
        int boundary = 0;
        for (size_t at = 0; at < 65536; ++boundary) at += model[size_t(boundary)].size() + 1;
        const int i = step % 4 ? boundary - 1 - int(rng() % 20) : int(rng() % 3000);
        const size_t len = model[size_t(i)].size();
        switch (rng() % 4) {
        case 0: { // a line break
            const size_t x = rng() % (len + 1);
            const std::string tail = model[size_t(i)].substr(x);
            s.Splice(i, int(x), int(len - x), {});
            s.InsertLines(i + 1, {tail});
            model[size_t(i)].resize(x);
            model.insert(model.begin() + i + 1, tail);
            break;
        }
        case 1: { // a join with the next line
            const std::string next = model[size_t(i) + 1];
            s.DeleteLines(i + 1, 1);
            s.Splice(i, int(len), 0, next);
            model[size_t(i)] += next;
            model.erase(model.begin() + i + 1);
            break;
        }
        case 2: // typing
            s.Splice(i, int(len / 2), 0, "x");
            model[size_t(i)].insert(len / 2, "x");
            break;
        default: // a line of 70 KB, in and out again
            s.InsertLines(i, {std::string(70000, 'w')});
            ASSERT_EQ(s.CheckInvariants(), "") << "step " << step;
            s.DeleteLines(i, 1);
        }
        ASSERT_EQ(s.CheckInvariants(), "") << "step " << step;
        ASSERT_EQ(s.Count(), int(model.size()));
        for (int k = boundary - 100; k < std::min(s.Count(), boundary + 100); ++k)
            ASSERT_EQ(std::string_view(s.Text(k), size_t(s.Length(k))), model[size_t(k)])
                << "step " << step << " line " << k;
    }
    EXPECT_EQ(Joined(s).size(), [&] {
        size_t n = model.size() - 1;
        for (const std::string& m : model) n += m.size();
        return n;
    }());
}

} // namespace

namespace {

// Formats by character class: letters 1, digits 2, anything else 3, so a
// line of letters shares one format and "a1" does not.
uint8_t ClassOf(char c) {
    return uint8_t(std::isalpha(static_cast<unsigned char>(c)) ? 1
                   : std::isdigit(static_cast<unsigned char>(c)) ? 2
                                                                 : 3);
}

void ParseAll(TKXLineStore& s, int first = 0, int last = -1) {
    s.ParseLines(
        first, last < 0 ? s.Count() - 1 : last,
        [](void*, kx::TKXLineRec*, kx::TKXLineRec* Line) {
            for (int x = 0; x < Line->Length; ++x) Line->Formats[x] = ClassOf(Line->Text[x]);
            Line->Flags = 0;
            Line->EndState = {0, 0};
        },
        nullptr);
}

std::string FormatsOf(TKXLineStore& s, int i) {
    const uint8_t* f = s.Formats(i);
    std::string r;
    for (int x = 0; x < s.Length(i); ++x) r += char('0' + f[x]);
    return r;
}

std::string Expected(const std::string& text) {
    std::string r;
    for (char c : text) r += char('0' + ClassOf(c));
    return r;
}

// Lines whose characters share one format keep only that format, others
// their bytes; a line changes between the two forms when it is parsed again,
// and lines move between blocks with and without a format buffer. After each
// random edit the changed lines are parsed again, and every line reads back
// the formats of its text.
TEST(KXLineStore, SharedAndSeparateFormatsFollowEditsAcrossBlocks) {
    TKXLineStore s(48);
    const std::string letters(kx::TKXLineStore::kMaxFill, 'q');
    std::vector<std::string> model = {"abc", "a1", "", "zz", letters, letters + "q", "9", "x y"};
    for (int i = 0; i < 60; ++i) model.push_back(i % 10 ? "word" : "w" + std::to_string(i));
    s.InsertLines(0, std::vector<std::string_view>(model.begin(), model.end()));
    std::mt19937 rng(5);
    const std::vector<std::string> pieces = {"k", "7", " ", letters, "", "ab"};
    ParseAll(s);
    for (int step = 0; step < 300; ++step) {
        ASSERT_EQ(s.CheckInvariants(), "") << "step " << step;
        for (int i = 0; i < s.Count(); ++i)
            ASSERT_EQ(FormatsOf(s, i), Expected(model[size_t(i)]))
                << "step " << step << " line " << i << " '" << model[size_t(i)] << "'";
        const size_t i = rng() % model.size();
        const std::string& ins = pieces[rng() % pieces.size()];
        switch (rng() % 4) {
        case 0: { // typing or cutting inside a line (also past the shared form's length)
            const size_t x = rng() % (model[i].size() + 1);
            const size_t del = rng() % 2 ? 0 : std::min<size_t>(model[i].size() - x, 1 + rng() % 4);
            s.Splice(int(i), int(x), int(del), ins);
            model[i].replace(x, del, ins);
            ASSERT_EQ(s.CheckInvariants(), "") << "step " << step << " before the parse";
            ParseAll(s, int(i), int(i));
            break;
        }
        case 1:
            s.InsertLines(int(i), {ins, "1"});
            model.insert(model.begin() + long(i), {ins, "1"});
            ParseAll(s, int(i), int(i) + 1);
            break;
        case 2:
            if (model.size() > 4) { // at least one line stays
                const size_t n = std::min(model.size() - std::max<size_t>(i, 1), size_t(1 + rng() % 6));
                s.DeleteLines(int(i), int(n));
                model.erase(model.begin() + long(i), model.begin() + long(i + n));
            }
            break;
        default: // a line parsed without a parser: every character format 0
            s.FillFormats(int(i), 0);
            ASSERT_EQ(FormatsOf(s, int(i)), std::string(model[i].size(), '0'));
            ParseAll(s, int(i), int(i));
        }
    }
}

// A block with a format buffer takes in the lines of one without: those
// lines' shared formats are written into the buffer, which readers then take.
TEST(KXLineStore, MergingIntoABlockWithAFormatBufferKeepsSharedFormats) {
    TKXLineStore s(48);
    // Block 0: a mixed line and 44 letters (48 bytes with the NULs); then
    // blocks of punctuation, each line in one format and no buffer.
    std::vector<std::string> model = {"a1", std::string(44, 'b')};
    for (int i = 0; i < 30; ++i) model.push_back("..");
    s.InsertLines(0, std::vector<std::string_view>(model.begin(), model.end()));
    ParseAll(s);
    const int blocks = s.BlockCount();
    ASSERT_GT(blocks, 2);
    // Emptied down to its mixed line, block 0 takes in the next one.
    s.DeleteLines(1, 1);
    model.erase(model.begin() + 1);
    ASSERT_EQ(s.BlockCount(), blocks - 1);
    ASSERT_EQ(s.CheckInvariants(), "");
    for (int i = 0; i < s.Count(); ++i)
        EXPECT_EQ(FormatsOf(s, i), Expected(model[size_t(i)])) << "line " << i;
    // Typed into such a line, the buffer keeps its shared format whole.
    s.Splice(1, 1, 0, std::string(40, '.'));
    EXPECT_EQ(s.CheckInvariants(), "");
}

// What a parsed line costs besides its text and index: a block of lines that
// each share one format holds no format bytes, one line of mixed formats
// brings a byte per character back for its block only.
TEST(KXLineStore, LinesSharingOneFormatHoldNoFormatBytes) {
    TKXLineStore s;
    std::vector<std::string> lines(20000, "abcdefghijklmno");
    lines[15000] = "mixed 1";
    for (const std::string& l : lines) {
        s.LoadAppend(l.data(), l.size());
        s.LoadEndLine();
    }
    s.LoadFinish();
    ASSERT_GT(s.BlockCount(), 3);
    const size_t loaded = s.MemoryUsed();
    ParseAll(s);
    const size_t parsed = s.MemoryUsed() - loaded;
    const size_t blockBytes = 64 * 1024;
    // Two bytes of result index a line, and one block's format buffer.
    EXPECT_LE(parsed, 2 * s.Count() + blockBytes + 4096);
    EXPECT_GE(parsed, 2 * s.Count() + blockBytes / 2);
    EXPECT_EQ(FormatsOf(s, 15000), "1111132");
    EXPECT_EQ(FormatsOf(s, 100), std::string(15, '1'));
}

} // namespace
