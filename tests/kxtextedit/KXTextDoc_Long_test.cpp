// Long lines scanned in steps: a part asked for is parsed only that far, the
// rest in idle slices; edits re-scan from the point before them. Whatever is
// read equals a parse of the line in one go.
#include "TextDocFixture.h"
#include "highlighters/CppParser.h"

#include <gtest/gtest.h>

#include <random>

using namespace kx;
using namespace kxtest;
using vcl::TPoint;

namespace {

// Small limits, so that a line of a few kilobytes takes many steps.
constexpr int kLong = 2048;
constexpr int kStep = 256;

// C-like text without line breaks: comments and strings that run across
// steps, braces, a line-comment-free mix of tokens.
std::string LongCText(size_t bytes, uint64_t seed) {
    static const char* const kPieces[] = {
        "int ",  "x = 12; ", "if (a < b) { ", "} ",      "/* a comment that is long */ ",
        "\"str\\\"ing\" ", "'c' ", "return 0x1F; ", "\t", "while (n--) { s += \"{\"; } ",
        "a->b ", "/*",   "*/ ",      "static const char* p; "};
    std::mt19937_64 rng(seed);
    std::string s;
    while (s.size() < bytes) s += kPieces[rng() % std::size(kPieces)];
    return s;
}

struct LongDoc {
    TKXCppParser Parser;
    DocPtr Doc;
    explicit LongDoc(const std::string& text) : Doc(DocFrom(text)) {
        Doc->SetParser(&Parser);
        Doc->SetLongLineLimits(kLong, kStep);
    }
};

std::string Fmt(const uint8_t* f, int n) {
    return n > 0 ? std::string(reinterpret_cast<const char*>(f), size_t(n)) : std::string();
}

// The same text parsed line by line in one go, by the same parser.
struct Fresh {
    DocPtr Doc;
    explicit Fresh(TKXTextDocument& d) : Doc(DocFrom(TextOf(d))) {
        Doc->SetParser(d.GetParser());
    }
};

void ExpectAsFresh(TKXTextDocument& d) {
    Fresh f(d);
    ASSERT_EQ(d.Count(), f.Doc->Count());
    for (int i = 0; i < d.Count(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        ASSERT_EQ(d.GetCookies(i), f.Doc->GetCookies(i));
        ASSERT_EQ(d.GetLevel(i), f.Doc->GetLevel(i));
        ASSERT_EQ(d.GetFlag(i), f.Doc->GetFlag(i));
        ASSERT_EQ(Fmt(d.GetpFormat(i), d.GetLength(i)), Fmt(f.Doc->GetpFormat(i), d.GetLength(i)));
    }
}

// The formats of line i before End equal a parse in one go.
void ExpectPartAsFresh(TKXTextDocument& d, int i, int End) {
    Fresh f(d);
    End = std::min(End, d.GetLength(i));
    const uint8_t* part = d.GetpFormatPart(i, End);
    ASSERT_EQ(Fmt(part, End), Fmt(f.Doc->GetpFormat(i), End)) << "line " << i << " to " << End;
}

void RunIdle(TKXTextDocument& d) {
    for (int guard = 0; d.ParseWorkLeft(); ++guard) {
        ASSERT_LT(guard, 100000) << "idle work never ends";
        d.ParseSlice(0);
    }
}

} // namespace

TEST(KXTextDocLong, APartIsParsedOnlyThatFarAndTheIdleScanFinishesTheLine) {
    // The C and C++ parsers and the plain parser scan in steps.
    for (int plain = 0; plain < 2; ++plain) {
        SCOPED_TRACE(plain ? "plain parser" : "C++ parser");
        LongDoc ld(LongCText(40000, 1));
        TKXParser plainParser;
        if (plain) ld.Doc->SetParser(&plainParser);
        TKXTextDocument& d = *ld.Doc;
        for (int end : {1, 300, 5000, 4999, 17000}) {
            ExpectPartAsFresh(d, 0, end);
            EXPECT_TRUE(d.LinePending(0)) << "scanned to the end for a part up to " << end;
        }
        // What a view may read of a pending line without finishing it.
        EXPECT_EQ(d.GetFlagPart(0), lfDirty | lfHasTab);
        int slices = 0;
        for (; d.ParseWorkLeft(); ++slices) d.ParseSlice(0);
        EXPECT_GT(slices, 1) << "the rest in steps, not in one go";
        EXPECT_FALSE(d.LinePending(0));
        ExpectAsFresh(d);
    }
}

TEST(KXTextDocLong, ReadingFlagsLevelOrStateFinishesThePendingScan) {
    LongDoc ld(LongCText(30000, 2) + "\nint after;\n{");
    TKXTextDocument& d = *ld.Doc;
    d.GetpFormatPart(0, 100);
    ASSERT_TRUE(d.LinePending(0));
    Fresh f(d);
    EXPECT_EQ(d.GetLevel(0), f.Doc->GetLevel(0));
    EXPECT_FALSE(d.LinePending(0));
    // The line below follows from its end.
    EXPECT_EQ(Fmt(d.GetpFormat(1), d.GetLength(1)), Fmt(f.Doc->GetpFormat(1), d.GetLength(1)));
    ExpectAsFresh(d);
}

TEST(KXTextDocLong, EditsIdleSlicesAndUndoKeepEveryReadAsFresh) {
    // A long line between short ones; edits anywhere, read in parts, in
    // idle slices and in full, undone and redone. The second line hovers
    // around the length from which lines are scanned in steps.
    static const char* const kInserts[] = {"/*", "*/", "\"", "x", "{", "}", "\t", "'", "  ",
                                           "int ", "\\", "/* a longer piece of text */ "};
    for (size_t bytes : {20000, kLong - 40}) {
        SCOPED_TRACE("line of " + std::to_string(bytes));
        LongDoc ld("int a; /* x\n" + LongCText(bytes, 3) + "\n} int b;\nchar c;");
        TKXTextDocument& d = *ld.Doc;
        const bool hover = bytes < size_t(kLong);
        std::mt19937_64 rng(11);
        for (int step = 0; step < 120; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int line = rng() % 5 == 0 ? int(rng() % d.Count()) : 1;
            const int len = d.GetLength(line);
            const int x = len ? int(rng() % uint64_t(len)) : 0;
            switch (rng() % 4) {
            case 0:
            case 1: {
                TPoint p(x, line);
                d.InsertText(nullptr, {}, true, urTyping, kInserts[rng() % std::size(kInserts)], p);
                break;
            }
            case 2: {
                const int n = 1 + int(rng() % (hover ? 60 : 3));
                TKXTextRange r{{x, line}, {std::min(len, x + n), line}};
                d.DeleteText(nullptr, {}, true, urDelete, r);
                break;
            }
            default: {
                TKXTextRange r;
                if (rng() % 2)
                    d.Undo(r);
                else
                    d.Redo(r);
                break;
            }
            }
            switch (rng() % 4) {
            case 0:
                ExpectPartAsFresh(d, 1, int(rng() % uint64_t(d.GetLength(1) + 1)));
                break;
            case 1:
                d.ParseSlice(0);
                break;
            case 2:
                ExpectPartAsFresh(d, 1, std::max(0, x - 10) + 200);
                break;
            default:
                break;
            }
            if (step % 30 == 29) {
                RunIdle(d);
                ExpectAsFresh(d);
            }
            if (HasFailure()) return;
        }
        ExpectAsFresh(d);
    }
}

TEST(KXTextDocLong, TypingThatLeavesTheScanAloneStaysOneRowAndAnOpenCommentWaitsForIdle) {
    LongDoc ld(LongCText(30000, 4) + " x\nint below;");
    TKXTextDocument& d = *ld.Doc;
    d.GetpFormat(1); // everything parsed once
    RecordingView v;
    d.AddView(&v);
    // A letter inside an identifier: the scan meets its old state a step on.
    std::string text(d.GetLine(0));
    const int x = int(text.find("int ", 15000)) + 1;
    TPoint p(x, 0);
    d.InsertText(nullptr, {}, false, urTyping, "n", p);
    EXPECT_NE(v.Hints.back().Flags & uhSingleLine, 0u);
    EXPECT_FALSE(d.LinePending(0));
    EXPECT_FALSE(d.ParseWorkLeft());
    ExpectAsFresh(d);

    // A comment opener in code without comments: the rest of the line
    // changes, and with no line below it is left to idle time.
    std::string code;
    while (code.size() < 30000) code += "int x = 1; { y(); } ";
    DocPtr one = DocFrom(code);
    one->SetParser(&ld.Parser);
    one->SetLongLineLimits(kLong, kStep);
    one->GetpFormat(0);
    RecordingView w;
    one->AddView(&w);
    TPoint q(2000, 0);
    one->InsertText(nullptr, {}, false, urTyping, "/*", q);
    EXPECT_EQ(w.Hints.back().Flags & uhSingleLine, 0u);
    EXPECT_TRUE(one->LinePending(0));
    ExpectPartAsFresh(*one, 0, 2600);
    w.Hints.clear();
    RunIdle(*one);
    bool told = false;
    for (const Hint& h : w.Hints)
        told = told || ((h.Flags & uhReparsed) && h.FirstValidated <= 0 && h.LastValidated >= 0);
    EXPECT_TRUE(told) << "the end of the scan is told to the views";
    ExpectAsFresh(*one);
    one->RemoveView(&w);
    d.RemoveView(&v);
}

namespace {
// A view that shows document lines First..Last.
class ShownView : public RecordingView, public IKXLinesShown {
public:
    int First = 0, Last = 1;
    bool LinesShown(int& F, int& L) override {
        F = First;
        L = Last;
        return true;
    }
};
} // namespace

TEST(KXTextDocLong, AnEditAboveALongLineLeavesItToTheRowsThatShowItAndToIdleSlices) {
    LongDoc ld("int a;\nint b;\nint c;\n" + LongCText(30000, 6) + "\nint d;\nint e;");
    TKXTextDocument& d = *ld.Doc;
    d.GetpFormat(d.Count() - 1); // everything parsed once
    ShownView v;
    d.AddView(&v);
    // An open comment at the top changes the state every line below starts in.
    TPoint p(0, 0);
    d.InsertText(nullptr, {}, false, urTyping, "/*", p);
    EXPECT_TRUE(d.LinePending(3)) << "the long line was scanned whole for the hint";
    ExpectPartAsFresh(d, 3, 500);
    EXPECT_TRUE(d.LinePending(3));
    int slices = 0;
    for (; d.ParseWorkLeft(); ++slices) {
        ASSERT_LT(slices, 100000);
        d.ParseSlice(0);
    }
    EXPECT_GT(slices, 2) << "the long line in several slices";
    ExpectAsFresh(d);
    d.RemoveView(&v);
}
