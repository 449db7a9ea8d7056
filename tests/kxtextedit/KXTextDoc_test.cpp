#include "TextDocFixture.h"
#include "kxtextedit/KXLineStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace kx;
using namespace kxtest;
using vcl::TPoint;

namespace {

std::vector<std::string> LinesOf(TKXTextDocument& d) {
    std::vector<std::string> v;
    for (int i = 0; i < d.Count(); ++i) v.emplace_back(d.GetLine(i));
    return v;
}

TEST(KXTextDoc, NewDocumentHasOneEmptyLine) {
    DocPtr d = NewDoc();
    EXPECT_EQ(d->Count(), 1);
    EXPECT_EQ(d->GetLength(0), 0);
    EXPECT_EQ(d->GetFlag(0) & lfDirty, 0); // read through GetFlag: parsed
    EXPECT_FALSE(d->Modified());
}

struct LoadCase {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Lines;
    TKXCRLFStyle Style;
    std::string SavedBytes; // with SaveSpaces off
};

TEST(KXTextDoc, LoadSplitsLinesDetectsStyleAndSavesBack) {
    const std::string big(70000, 'z');
    const std::vector<LoadCase> cases = {
        {"lf with final break", "a\nb\n", {"a", "b", ""}, crlfUnix, "a\nb\n"},
        {"crlf", "a\r\nb", {"a", "b"}, crlfDos, "a\r\nb"},
        {"lf first, crlf later", "a\nb\r\nc", {"a", "b", "c"}, crlfUnix, "a\nb\nc"},
        {"crlf first, lf later", "a\r\nb\nc", {"a", "b", "c"}, crlfDos, "a\r\nb\r\nc"},
        {"lone cr", "a\rb\rc", {"a", "b", "c"}, crlfMac, "a\nb\nc"},
        {"no line end", "abc", {"abc"}, crlfDos, "abc"},
        {"trailing blanks dropped on save", "x  \t\ny", {"x  \t", "y"}, crlfUnix, "x\ny"},
        {"nul is a character",
         std::string("a\0b\n", 4),
         {std::string("a\0b", 3), ""},
         crlfUnix,
         std::string("a\0b\n", 4)},
        {"line longer than a read block", big + "\nw", {big, "w"}, crlfUnix, big + "\nw"},
        {"crlf across a read block",
         std::string(65355, 'q') + "\r\nr",
         {std::string(65355, 'q'), "r"},
         crlfDos,
         std::string(65355, 'q') + "\r\nr"},
        {"lone cr at a read block end",
         std::string(65355, 'q') + "\rr",
         {std::string(65355, 'q'), "r"},
         crlfMac,
         std::string(65355, 'q') + "\nr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        DocPtr d = DocFrom(c.Bytes, 256);
        EXPECT_EQ(LinesOf(*d), c.Lines);
        EXPECT_EQ(d->CRLFStyle(), c.Style);
        EXPECT_EQ(d->CheckInvariants(), "");
        EXPECT_FALSE(d->Modified());
        EXPECT_EQ(Saved(*d), c.SavedBytes);
        d->SetSaveSpaces(true);
        if (c.Style != crlfMac && std::string(c.Name).find("later") == std::string::npos) {
            EXPECT_EQ(Saved(*d), c.Bytes);
        }
    }
}

TEST(KXTextDoc, FixedStyleIgnoresTheFile) {
    DocPtr d = NewDoc();
    d->SetDefaultCRLFStyle(crlfdUnix);
    d->SetNewDocCRLFStyle(crlfUnix);
    Load(*d, "a\r\nb");
    EXPECT_EQ(d->CRLFStyle(), crlfUnix);
    EXPECT_EQ(Saved(*d), "a\nb");
}

TEST(KXTextDoc, InsertSplitsAtEveryKindOfBreak) {
    DocPtr d = DocFrom("XY");
    RecordingView v;
    d->AddView(&v);
    TPoint p(1, 0);
    ASSERT_TRUE(d->InsertText(nullptr, {}, false, urPaste, "abc\rdef", p));
    EXPECT_EQ(LinesOf(*d), (std::vector<std::string>{"Xabc", "defY"}));
    EXPECT_EQ(p, TPoint(3, 1));
    ASSERT_FALSE(v.Hints.empty());
    const Hint& h = v.Hints.back();
    EXPECT_EQ(h.Flags & 0xFFF, uint32_t(uhInsertLines));
    EXPECT_EQ(h.LineCount, 1);
    EXPECT_EQ(h.Insert.StartPos, TPoint(1, 0));
    EXPECT_EQ(h.Insert.EndPos, TPoint(3, 1));

    p = TPoint(0, 1);
    d->InsertText(nullptr, {}, false, urPaste, "1\r\n2\n3", p);
    EXPECT_EQ(LinesOf(*d), (std::vector<std::string>{"Xabc", "1", "2", "3defY"}));
    EXPECT_EQ(p, TPoint(1, 3));
    EXPECT_TRUE(d->Modified());
    d->RemoveView(&v);
}

TEST(KXTextDoc, DeleteAcrossLinesKeepsTheLastLinesRecord) {
    DocPtr d = DocFrom("ab\ncd\nef");
    d->ToggleBookmark(1, 5);
    d->ToggleBookmark(2, 7);
    d->SetBreakpoints(2, 1);
    RecordingView v;
    d->AddView(&v);
    TKXTextRange r{TPoint(2, 0), TPoint(1, 2)};
    ASSERT_TRUE(d->DeleteText(nullptr, {}, false, urDelete, r));
    EXPECT_EQ(LinesOf(*d), (std::vector<std::string>{"abf"}));
    EXPECT_EQ(r.End, TPoint(2, 0));
    EXPECT_EQ(v.Hints.back().Flags & 0xFFF, uint32_t(uhDeleteLines));
    EXPECT_EQ(v.Hints.back().LineCount, 2);
    EXPECT_EQ(d->GetBookmarks(0), 7); // line 2's marks survive in the merged line
    EXPECT_EQ(d->GetBreakpoints(0), 1);
    EXPECT_EQ(d->FindBookmark(5), -1); // the freed line's mark is gone
    d->RemoveView(&v);
}

TEST(KXTextDoc, DeleteClampsAndHandlesSingleLines) {
    DocPtr d = DocFrom("hello\nworld");
    RecordingView v;
    d->AddView(&v);
    TKXTextRange r{TPoint(99, 0), TPoint(2, 99)}; // X clamped, Y past the end -> end of text
    d->DeleteText(nullptr, {}, false, urDelete, r);
    EXPECT_EQ(TextOf(*d), "hello");
    r = {TPoint(1, 0), TPoint(3, 0)};
    d->DeleteText(nullptr, {}, false, urDelete, r);
    EXPECT_EQ(TextOf(*d), "hlo");
    EXPECT_EQ(v.Hints.back().Flags & ~uint32_t(uhSingleLine),
              uint32_t(uhLinesDeleted | uhTextEdit));
    size_t before = v.Hints.size();
    r = {TPoint(1, 0), TPoint(1, 0)}; // nothing to delete: no hint
    EXPECT_TRUE(d->DeleteText(nullptr, {}, false, urDelete, r));
    EXPECT_EQ(v.Hints.size(), before);
    d->RemoveView(&v);
}

TEST(KXTextDoc, RecalcPointMovesPositionsAroundChanges) {
    TKXInsertContext ins;
    ins.StartPos = TPoint(2, 1);
    ins.EndPos = TPoint(3, 3);
    TKXDeleteContext del;
    del.StartPos = TPoint(2, 1);
    del.EndPos = TPoint(4, 3);
    struct Row {
        const TKXTextUpdateContext* Ctx;
        TPoint In, Out;
    };
    const Row rows[] = {
        {&ins, {5, 0}, {5, 0}}, // above
        {&ins, {2, 1}, {2, 1}}, // exactly at the insertion point: stays in front
        {&ins, {1, 1}, {1, 1}}, {&ins, {4, 1}, {5, 3}}, // behind it on the same line
        {&ins, {0, 2}, {0, 4}},                         // a later line
        {&del, {7, 0}, {7, 0}}, {&del, {3, 1}, {2, 1}}, // inside, first line
        {&del, {0, 2}, {2, 1}},                         // inside, middle line
        {&del, {3, 3}, {2, 1}},                         // inside, last line
        {&del, {4, 3}, {2, 1}},                         // at the end
        {&del, {6, 3}, {4, 1}},                         // behind the end
        {&del, {1, 5}, {1, 3}},                         // a later line
        {&del, {1, 1}, {1, 1}},                         // before the start on its line
    };
    for (const Row& r : rows) {
        TPoint p = r.In;
        r.Ctx->RecalcPoint(p);
        EXPECT_EQ(p, r.Out) << (r.Ctx == &ins ? "insert " : "delete ") << r.In.X << "," << r.In.Y;
    }
}

TEST(KXTextDoc, BadIndexesRaiseTheirMessages) {
    DocPtr d = DocFrom("ab\ncd");
    auto message = [](auto&& f) -> std::string {
        try {
            f();
        } catch (const EKXTextDocumentException& e) {
            return e.Message();
        }
        return "no exception";
    };
    EXPECT_EQ(message([&] { d->GetLength(2); }),
              "Der Index der Liste überschreitet das Maximum (2)");
    EXPECT_EQ(message([&] { d->GetpLine(-1); }),
              "Der Index der Liste überschreitet das Maximum (-1)");
    EXPECT_EQ(message([&] {
                  TPoint p(-1, 0);
                  d->InsertText(nullptr, {}, false, 0, "x", p);
              }),
              "Der Index des Charakters überschreitet das Maximum (-1)");
    EXPECT_EQ(message([&] {
                  TPoint p(0, 3);
                  d->InsertText(nullptr, {}, false, 0, "x", p);
              }),
              "Der Index der Liste überschreitet das Maximum (3)");
    EXPECT_EQ(message([&] { d->SetCapacity(1); }),
              "Die Kapazität des Text-Dokuments ist erschöpft (1)");
    EXPECT_EQ(message([&] { d->SetCapacity(TKXTextDocument::kMaxCapacity + 1); }),
              "Die Kapazität des Text-Dokuments ist erschöpft (134217728)");
    EXPECT_EQ(message([&] { d->InsertLine("x", 0); }),
              "Der Index der Liste überschreitet das Maximum (0)");
    EXPECT_EQ(TextOf(*d), "ab\ncd");
}

TEST(KXTextDoc, InsertAtEndAndIntoAnEmptyDocument) {
    DocPtr d = DocFrom("a");
    TPoint p(7, 1); // Y = count: X becomes 0, the text forms new lines
    d->InsertText(nullptr, {}, false, 0, "b\nc", p);
    EXPECT_EQ(LinesOf(*d), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(p, TPoint(1, 2));
    d->Clear();
    EXPECT_EQ(d->Count(), 0);
    p = TPoint(0, 0);
    d->InsertText(nullptr, {}, false, 0, "x", p);
    EXPECT_EQ(LinesOf(*d), (std::vector<std::string>{"x"}));
    EXPECT_EQ(d->AddLine("\ny"), 2);
    EXPECT_EQ(LinesOf(*d), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(d->GetUndoName(0), "Zeile einfügen");
}

TEST(KXTextDoc, ReadOnlyRefusesEdits) {
    DocPtr d = DocFrom("abc");
    d->SetReadOnly(true);
    TPoint p(0, 0);
    EXPECT_FALSE(d->InsertText(nullptr, {}, true, 0, "x", p));
    TKXTextRange r{TPoint(0, 0), TPoint(1, 0)};
    EXPECT_FALSE(d->DeleteText(nullptr, {}, true, 0, r));
    EXPECT_EQ(TextOf(*d), "abc");
    EXPECT_FALSE(d->CanUndo());
}

TEST(KXTextDoc, GetTextUsesLineEndsAndTrimsAllButTheLastLine) {
    DocPtr d = DocFrom("ab  \r\ncd \r\nef ");
    std::string s;
    d->GetText(TPoint(1, 0), TPoint(3, 2), s, false);
    EXPECT_EQ(s, "b  \ncd \nef ");
    d->GetText(TPoint(1, 0), TPoint(3, 2), s, true);
    EXPECT_EQ(s, "b\r\ncd\r\nef ");
    EXPECT_EQ(d->GetTextLen(TPoint(1, 0), TPoint(3, 2), true), int64_t(s.size()));
    d->SetSaveSpaces(true);
    d->GetText(TPoint(1, 0), TPoint(3, 2), s, true);
    EXPECT_EQ(s, "b  \r\ncd \r\nef ");
    EXPECT_EQ(d->GetTextLen(), int64_t(std::string("ab  \r\ncd \r\nef ").size()));
    d->GetText(TPoint(1, 1), TPoint(1, 1), s, false);
    EXPECT_EQ(s, "");
}

TEST(KXTextDoc, TypingThatKeepsTheEndStateTouchesOneLine) {
    ToyParser parser;
    DocPtr d = DocFrom("int a;\nint b;\nint c;\nint d;");
    d->SetParser(&parser);
    for (int i = 0; i < d->Count(); ++i) d->GetpFormat(i);
    RecordingView v;
    d->AddView(&v);
    parser.Calls = 0;
    TPoint p(3, 1);
    d->InsertText(nullptr, {}, false, urTyping, "x", p);
    ASSERT_EQ(v.Hints.size(), 1u);
    EXPECT_EQ(v.Hints[0].Flags & 0xFFF, uint32_t(uhInsertInLine));
    EXPECT_EQ(v.Hints[0].FirstValidated, -1);
    EXPECT_EQ(parser.Calls, 1);

    // A comment opener changes the end state: the lines below are parsed again
    // until one comes out unchanged, and the hint is no longer single-line.
    p = TPoint(0, 1);
    d->InsertText(nullptr, {}, false, urTyping, "/*", p);
    const Hint& h = v.Hints.back();
    EXPECT_EQ(h.Flags & uhSingleLine, 0u);
    EXPECT_EQ(h.FirstValidated, 2);
    EXPECT_EQ(h.LastValidated, 3);
    EXPECT_EQ(d->GetpFormat(3)[0], 1); // now inside the comment
    p = TPoint(6, 2);
    d->InsertText(nullptr, {}, false, urTyping, "*/", p);
    EXPECT_EQ(v.Hints.back().FirstValidated, 3);
    EXPECT_EQ(v.Hints.back().LastValidated, 3); // line 3 returns to its old state: stop
    EXPECT_EQ(d->GetpFormat(3)[0], 0);
    d->RemoveView(&v);
}

TEST(KXTextDoc, ParsingIsLazyAndRunsFromTheFirstDirtyLine) {
    ToyParser parser;
    DocPtr d = DocFrom("/*\na\nb\n*/\nc");
    d->SetParser(&parser);
    EXPECT_EQ(parser.Calls, 0);
    EXPECT_EQ(d->GetpFormat(2)[0], 1); // lines 0..2 parsed in order
    EXPECT_EQ(parser.Calls, 3);
    EXPECT_EQ(d->GetFlag(1) & lfDirty, 0);
    EXPECT_EQ(d->GetFlag(4) & lfDirty, 0);
    EXPECT_EQ(d->GetCookies(1), (TKXStateRange{1, 0}.Cookies()));
    EXPECT_EQ(d->GetCookies(3), (TKXStateRange{0, 0}.Cookies()));
}

// Folds by indentation, as a language does that learns from the line after
// where a region starts: the level is the count of leading blanks, and the
// previous line's record gets lfFoldStart (deeper) or lfFoldEnd (shallower).
class IndentParser final : public kx::TKXParser {
public:
    void ParseLine(kx::TKXLineRec* Prev, kx::TKXLineRec* Line) override {
        int n = 0;
        while (n < Line->Length && Line->Text[n] == ' ') ++n;
        if (Line->Length) std::memset(Line->Formats, 0, size_t(Line->Length));
        Line->Flags = 0;
        Line->Level = n;
        Line->EndState = {0, 0};
        if (Prev) Prev->Flags &= uint16_t(~(kx::lfFoldStart | kx::lfFoldEnd));
        if (Prev && Prev->Level < n) Prev->Flags |= kx::lfFoldStart;
        if (Prev && Prev->Level > n) Prev->Flags |= kx::lfFoldEnd;
    }
};

TEST(KXTextDoc, FlagsAParserSetsOnThePreviousLineAreKept) {
    IndentParser parser;
    // Small blocks: the previous line is also found across a block boundary.
    DocPtr d = DocFrom("def f:\n  a\n  b\nx\n  y\n", 8);
    d->SetParser(&parser);
    // Reading a line's flags parses the line after it, which decides them.
    EXPECT_EQ(d->GetFlag(0), kx::lfFoldStart);
    EXPECT_EQ(d->GetFlag(1), 0);
    EXPECT_EQ(d->GetFlag(2), kx::lfFoldEnd);
    EXPECT_EQ(d->GetFlag(3), kx::lfFoldStart);
    // Unindenting a body line takes the fold of its predecessor away.
    kx::TKXTextRange r{{0, 4}, {2, 4}};
    d->DeleteText(nullptr, {}, false, urDelete, r);
    EXPECT_EQ(d->GetFlag(3), 0);
    r = {{0, 1}, {2, 1}};
    d->DeleteText(nullptr, {}, false, urDelete, r);
    EXPECT_EQ(d->GetFlag(0), 0);
    EXPECT_EQ(d->GetFlag(1), kx::lfFoldStart);
}

TEST(KXTextDoc, ViewsTakeTheLineBeforeAgainWhenItsFlagsChanged) {
    IndentParser parser;
    DocPtr d = DocFrom("if x:\n  a\n  b\nc\n");
    d->SetParser(&parser);
    for (int i = 0; i < d->Count(); ++i) d->GetFlag(i);
    RecordingView v;
    d->AddView(&v);
    // Unindenting line 1 takes the fold start of line 0 away.
    kx::TKXTextRange r{{0, 1}, {2, 1}};
    d->DeleteText(nullptr, {}, false, urDelete, r);
    ASSERT_FALSE(v.Hints.empty());
    EXPECT_EQ(v.Hints.back().FirstValidated, 0);
    EXPECT_GE(v.Hints.back().LastValidated, 1);
    EXPECT_EQ(v.Hints.back().Flags & uhSingleLine, 0u);
    // Typing that leaves the levels alone keeps the hint to its line.
    TPoint p(1, 3);
    d->InsertText(nullptr, {}, false, urTyping, "x", p);
    EXPECT_EQ(v.Hints.back().FirstValidated, -1);
    EXPECT_NE(v.Hints.back().Flags & uhSingleLine, 0u);
    d->RemoveView(&v);
}

TEST(KXTextDoc, BookmarksMoveAndToggle) {
    DocPtr d = DocFrom(std::string(20, '\n'));
    RecordingView v;
    d->AddView(&v);
    d->ToggleBookmark(4, 3);
    d->ToggleBookmark(10, 3);
    auto ctx = [&] { return v.Hints.back().Flags; };
    EXPECT_EQ(ctx(), uhBookmark);
    EXPECT_EQ(d->GetBookmarks(4), 0);
    EXPECT_EQ(d->GetBookmarks(10), 3);
    EXPECT_EQ(d->FindBookmark(3), 10);
    d->ToggleBookmark(10, 3);
    EXPECT_EQ(d->FindBookmark(3), -1);
    d->ToggleBreakPoint(2);
    EXPECT_EQ(d->GetBreakpoints(2), 1);
    size_t n = v.Hints.size();
    d->SetBreakpoints(2, 1); // no change, no hint
    EXPECT_EQ(v.Hints.size(), n);
    d->ToggleBreakPoint(2);
    EXPECT_EQ(d->GetBreakpoints(2), 0);
    d->RemoveView(&v);
}

class BookmarkContextView : public dv::TView {
public:
    std::vector<std::pair<int, int>> Seen;
    void DoUpdateView(dv::TView*, dv::TUpdateContext* c, uint32_t) override {
        if (auto* b = dynamic_cast<TKXUpdateBookmarkContext*>(c))
            Seen.emplace_back(b->Line, b->OtherLine);
    }
};

TEST(KXTextDoc, BookmarkContextNamesBothLines) {
    DocPtr d = DocFrom(std::string(12, '\n'));
    BookmarkContextView v;
    d->AddView(&v);
    d->ToggleBookmark(4, 3);
    d->ToggleBookmark(10, 3);
    d->ToggleBookmark(10, 3);
    EXPECT_EQ(v.Seen, (std::vector<std::pair<int, int>>{{4, -1}, {10, 4}, {10, -1}}));
    d->RemoveView(&v);
}

TEST(KXTextDoc, FoldQueriesFollowLevels) {
    ToyParser parser;
    //            0      1   2      3    4  5
    DocPtr d = DocFrom("f() {\n a;\n if {\n b;\n }\n}\nx");
    d->SetParser(&parser);
    EXPECT_TRUE(d->GetFlag(0) & lfFoldStart);
    EXPECT_EQ(d->GetLastChild(0, -1), 4);
    EXPECT_EQ(d->GetLastChild(2, -1), 3);
    EXPECT_EQ(d->GetFoldParent(3, -1), 2);
    EXPECT_EQ(d->GetFoldParent(1, -1), 0);
    EXPECT_EQ(d->GetFoldParent(0, -1), -1);
}

TEST(KXTextDoc, AppendlineMarksDirty) {
    ToyParser parser;
    DocPtr d = DocFrom("ab");
    d->SetParser(&parser);
    d->GetpFormat(0);
    d->Appendline(0, "/*", -1);
    EXPECT_EQ(TextOf(*d), "ab/*");
    EXPECT_EQ(d->GetCookies(0), (TKXStateRange{1, 0}.Cookies()));
    d->Appendline(5, "x", -1); // beyond the count: nothing
    EXPECT_EQ(d->Count(), 1);
}

TEST(KXTextDoc, ReparseAllAfterTheParserChanges) {
    ToyParser parser;
    DocPtr d = DocFrom("/*\nx");
    d->SetParser(&parser);
    EXPECT_EQ(d->GetpFormat(1)[0], 1);
    RecordingView v;
    d->AddView(&v);
    d->DeleteParser(); // no parser registered: plain text
    EXPECT_EQ(v.Hints.back().Flags, uhReparseAll);
    EXPECT_EQ(d->GetpFormat(1)[0], 0);
    d->RemoveView(&v);
}

// Edits that split, merge and remove blocks, with lines read around each
// edit as a view repaints them: text, formats, flags, state and level must
// then equal a freshly loaded document's. The fresh one is read from its last
// line, so one dirty run goes back over every block.
TEST(KXTextDoc, EditsAcrossBlocksParseAsAFreshDocument) {
    std::string original;
    for (int i = 0; i < 120; ++i)
        original += i % 11 == 0   ? "/* note\n"
                    : i % 11 == 5 ? "end */\n"
                    : i % 7 == 0  ? "f() {\n"
                    : i % 7 == 3  ? "}\n"
                                  : "x = " + std::to_string(i) + ";\n";
    const std::string longLine(300, 'y'); // more than a block
    // As long as a line whose characters share one format can be kept in that one format.
    const std::string fullLine = std::string(kx::TKXLineStore::kMaxFill, 'z') + "\n";
    struct TStep {
        TPoint At; // where text goes in, or where the deleted range starts
        const char* Insert;
        TPoint DeleteEnd;
    };
    const std::vector<std::vector<TStep>> cases = {
        {{{3, 20}, "a\n{\n/*\nb\n*/\nc\nd\ne\nf\n", {}}},   // a block splits
        {{{0, 10}, nullptr, {0, 60}}},                      // blocks go, neighbours merge
        {{{0, 30}, "/*", {}}, {{0, 29}, nullptr, {0, 31}}}, // comment reaches far, then gone
        {{{2, 40}, longLine.c_str(), {}}, {{0, 39}, nullptr, {1, 41}}},
        {{{0, 1}, nullptr, {0, 119}}, {{0, 0}, "{\n/*\n*/\n}\n", {}}}, // nearly all, then new lines
        {{{0, 100}, "}\n}\n", {}}, {{0, 5}, nullptr, {0, 95}}, {{0, 6}, "{", {}}},
        // One format for the whole line, then one character too long for it,
        // back, and all of it inside a comment.
        {{{0, 50}, fullLine.c_str(), {}},
         {{0, 50}, "z", {}},
         {{0, 50}, nullptr, {2, 50}},
         {{0, 50}, "/*", {}}},
    };
    ToyParser parser;
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        DocPtr d = DocFrom(original, 64);
        d->SetParser(&parser);
        for (int i = 0; i < d->Count(); ++i) d->GetpFormat(i);
        auto readAround = [&](int y) {
            for (int i = std::max(0, y - 2); i < std::min(d->Count(), y + 3); ++i) d->GetpFormat(i);
        };
        for (const TStep& s : cases[c]) {
            readAround(s.At.Y);
            TPoint p = s.At;
            if (s.Insert) {
                d->InsertText(nullptr, {}, false, urTyping, s.Insert, p);
            } else {
                TKXTextRange r{s.At, s.DeleteEnd};
                d->DeleteText(nullptr, {}, false, urDelete, r);
            }
            ASSERT_EQ(d->CheckInvariants(), "");
            readAround(s.At.Y);
        }
        DocPtr fresh = DocFrom(Saved(*d), 64);
        fresh->SetParser(&parser);
        parser.Calls = 0;
        fresh->GetpFormat(fresh->Count() - 1);
        EXPECT_EQ(parser.Calls, fresh->Count());
        ASSERT_EQ(LinesOf(*d), LinesOf(*fresh));
        for (int i = 0; i < d->Count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(d->GetCookies(i), fresh->GetCookies(i));
            EXPECT_EQ(d->GetLevel(i), fresh->GetLevel(i));
            EXPECT_EQ(d->GetFlag(i), fresh->GetFlag(i));
            const size_t n = size_t(d->GetLength(i));
            if (n > 0) {
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(d->GetpFormat(i)), n),
                          std::string(reinterpret_cast<const char*>(fresh->GetpFormat(i)), n));
            }
        }
    }
}

// Random edits against a plain string, with tiny blocks so the store splits
// and merges; undo-all must restore the original, redo-all the final text, and
// points moved through the contexts must follow the text.
TEST(KXTextDoc, RandomEditsUndoRedoAndPositions) {
    std::mt19937 rng(1234);
    const std::string original = "int main() {\n  return 0;\n}\n\nstatic int x;\r\nfoo";
    DocPtr d = DocFrom(original, 64);
    ToyParser parser;
    d->SetParser(&parser);
    std::string model = TextOf(*d);
    const std::string start = model;
    RecordingView v;
    d->AddView(&v);

    auto offsetOf = [&](TPoint p) {
        size_t off = 0;
        for (int y = 0; y < p.Y; ++y) off += size_t(d->GetLength(y)) + 1;
        return off + size_t(p.X);
    };
    auto pointOf = [&](size_t off) {
        TPoint p(0, 0);
        for (size_t i = 0; i < off; ++i) {
            if (model[i] == '\n') {
                ++p.Y;
                p.X = 0;
            } else {
                ++p.X;
            }
        }
        return p;
    };
    const char* pieces[] = {"a", "xyz", "\n", "\r\n",       "\r", "{",
                            "}", "/*",  "*/", "ab\ncd\nef", "\t "};
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(step);
        // Track two points: their offsets in the model must follow the edit.
        std::uniform_int_distribution<size_t> anyOff(0, model.size());
        size_t trackOff[2] = {anyOff(rng), anyOff(rng)};
        v.Points = {pointOf(trackOff[0]), pointOf(trackOff[1])};
        bool grouped = rng() % 3 == 0;
        if (grouped) d->BeginUndoGroup(urTyping, rng() % 2 == 0);
        if (rng() % 2 == 0 || model.size() < 4) {
            size_t off = anyOff(rng);
            std::string text = pieces[rng() % std::size(pieces)];
            TPoint p = pointOf(off);
            d->InsertText(&v, {p, p}, true, urTyping, text.c_str(), p);
            std::string norm;
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '\r') {
                    norm += '\n';
                    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                } else {
                    norm += text[i];
                }
            }
            model.insert(off, norm);
            for (size_t& t : trackOff)
                if (t > off) t += norm.size();
            ASSERT_EQ(offsetOf(p), off + norm.size());
        } else {
            size_t a = anyOff(rng) % model.size(), b = std::min(model.size(), a + rng() % 12);
            TKXTextRange r{pointOf(a), pointOf(b)};
            d->DeleteText(&v, r, true, urDelete, r);
            model.erase(a, b - a);
            for (size_t& t : trackOff) {
                if (t >= b)
                    t -= b - a;
                else if (t > a)
                    t = a;
            }
        }
        if (grouped) d->FlushUndoGroup(&v);
        ASSERT_EQ(d->CheckInvariants(), "");
        ASSERT_EQ(TextOf(*d), model);
        for (int k = 0; k < 2; ++k)
            ASSERT_EQ(offsetOf(v.Points[size_t(k)]), trackOff[k]) << "point " << k;
        if (step % 97 == 0) {
            for (int i = 0; i < d->Count(); ++i) d->GetpFormat(i);
        }
    }
    const std::string final = model;
    TPoint s, e;
    while (d->Undo(s, e)) ASSERT_EQ(d->CheckInvariants(), "");
    EXPECT_EQ(TextOf(*d), start);
    EXPECT_FALSE(d->Modified());
    while (d->Redo(s, e)) ASSERT_EQ(d->CheckInvariants(), "");
    EXPECT_EQ(TextOf(*d), final);
    EXPECT_TRUE(d->Modified());
    // Parsing incrementally gave the same results as a fresh parse would.
    DocPtr fresh = DocFrom(Saved(*d));
    fresh->SetParser(&parser);
    fresh->SetSaveSpaces(true);
    d->SetSaveSpaces(true);
    ASSERT_EQ(fresh->Count(), d->Count());
    for (int i = 0; i < d->Count(); ++i) {
        ASSERT_EQ(d->GetCookies(i), fresh->GetCookies(i)) << i;
        ASSERT_EQ(d->GetLevel(i), fresh->GetLevel(i)) << i;
        ASSERT_EQ(d->GetFlag(i), fresh->GetFlag(i)) << i;
    }
    d->RemoveView(&v);
}

} // namespace

// Loading in one pass over LF text: lines shorter and longer than a block,
// read buffers that end inside a line and right after an LF, a last line
// without an end, and CR LF ends after LF ones; every line comes out whole.
TEST(KXTextDoc, LoadingTakesLinesAcrossBlocksAndReadBuffers) {
    std::mt19937 rng(11);
    std::string text, joined;
    std::vector<std::string> lines;
    for (size_t total = 0; total < 3 * TKXTextDocument::kReadBlock;) {
        const size_t len = rng() % 7 == 0 ? 300 + rng() % 5000 : rng() % 40;
        lines.push_back(std::string(len, char('a' + lines.size() % 26)));
        total += len + 1;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        // The first ends of the last part are CR LF.
        if (i + 1 < lines.size()) text += i > lines.size() - 20 ? "\r\n" : "\n";
        joined += lines[i];
        if (i + 1 < lines.size()) joined += '\n';
    }
    for (uint32_t block : {64u, 1024u, 64u * 1024}) {
        DocPtr d = DocFrom(text, block);
        EXPECT_EQ(d->CheckInvariants(), "");
        ASSERT_EQ(d->Count(), int(lines.size()));
        EXPECT_EQ(TextOf(*d), joined);
        EXPECT_EQ(d->CRLFStyle(), crlfUnix);
    }
    DocPtr d = DocFrom(std::string(TKXTextDocument::kReadBlock - 1, 'x') + "\n\nab", 64);
    EXPECT_EQ(TextOf(*d), std::string(TKXTextDocument::kReadBlock - 1, 'x') + "\n\nab");
}

// Whether the text is plain ASCII is known from the load and follows the
// edits (the views decide UTF-8 display by it without a walk over the lines).
TEST(KXTextDoc, TextIsAsciiFollowsLoadAndEdits) {
    struct Case {
        const char* what;
        std::string loaded;
        const char* typed;
        bool ascii;
    } cases[] = {
        {"plain", "int a;\nb\n", "", true},
        {"UTF-8 in the file", "gr\xC3\xBC\xC3\x9F" "e\n", "", false},
        {"a byte above 0x7F in the file", "a\x80" "b", "", false},
        {"typed after the load", "int a;\n", "\xC3\xBC", false},
        {"typed, plain", "int a;\n", "x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocPtr d = DocFrom(c.loaded);
        TPoint p(0, 0);
        d->InsertText(nullptr, {p, p}, false, urTyping, c.typed, p);
        EXPECT_EQ(d->TextIsAscii(), c.ascii);
    }
    // Deleting the last such character makes the text plain again.
    DocPtr d = DocFrom("a\xC3\xBC");
    TKXTextRange r{{1, 0}, {3, 0}};
    d->DeleteText(nullptr, r, false, urDelete, r);
    EXPECT_TRUE(d->TextIsAscii());
}
