// The re-parse after an edit: only as far as the views show, the rest in idle
// slices or when a line is read; whatever is read equals a fresh parse.
#include "TextDocFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace kx;
using namespace kxtest;
using vcl::TPoint;

namespace {

// A view that shows document lines First..Last and records its hints.
class WindowView : public RecordingView, public IKXLinesShown {
public:
    int First = 0, Last = 9;
    bool LinesShown(int& F, int& L) override {
        F = First;
        L = Last;
        return true;
    }
    // The union of the uhReparsed ranges received.
    int ReparsedFirst = -1, ReparsedLast = -1;
    void DoUpdateView(dv::TView* s, dv::TUpdateContext* c, uint32_t flags) override {
        RecordingView::DoUpdateView(s, c, flags);
        if (flags & uhReparsed) {
            const Hint& h = Hints.back();
            ReparsedFirst =
                ReparsedFirst < 0 ? h.FirstValidated : std::min(ReparsedFirst, h.FirstValidated);
            ReparsedLast = std::max(ReparsedLast, h.LastValidated);
        }
    }
};

std::string Lines(int n, const char* line) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += '\n';
        s += line;
    }
    return s;
}

// Line i of d as a fresh parse of d's text gives it: state, level, flags, formats.
struct Fresh {
    ToyParser Parser;
    DocPtr Doc;
    explicit Fresh(TKXTextDocument& d) : Doc(DocFrom(TextOf(d))) { Doc->SetParser(&Parser); }
};

void ExpectLineAsFresh(TKXTextDocument& d, Fresh& f, int i) {
    SCOPED_TRACE("line " + std::to_string(i));
    ASSERT_EQ(d.GetCookies(i), f.Doc->GetCookies(i));
    ASSERT_EQ(d.GetLevel(i), f.Doc->GetLevel(i));
    ASSERT_EQ(d.GetFlag(i), f.Doc->GetFlag(i));
    const int n = d.GetLength(i);
    if (n) {
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(d.GetpFormat(i)), size_t(n)),
                  std::string(reinterpret_cast<const char*>(f.Doc->GetpFormat(i)), size_t(n)));
    }
}

void RunIdle(TKXTextDocument& d) {
    for (int guard = 0; d.ParseWorkLeft(); ++guard) {
        ASSERT_LT(guard, 100000) << "idle work never ends";
        d.ParseSlice(0);
    }
}

} // namespace

TEST(KXTextDocReparse, AnOpenCommentAtTheTopParsesOnlyTheWindowThenTheRestInSlices) {
    ToyParser parser;
    const int n = 5000;
    DocPtr d = DocFrom(Lines(n, "int a; { x }"));
    d->SetParser(&parser);
    for (int i = 0; i < n; ++i) d->GetpFormat(i); // everything parsed once
    WindowView v;
    d->AddView(&v);
    parser.Calls = 0;
    TPoint p(0, 0);
    d->InsertText(nullptr, {}, false, urTyping, "/*", p);
    const Hint h = v.Hints.back(); // a copy: later hints grow the vector
    EXPECT_EQ(h.Flags & uhSingleLine, 0u);
    EXPECT_EQ(h.FirstValidated, 1);
    // The window (lines 0..9) and a margin, in steps of a few hundred lines:
    // nowhere near the whole document.
    EXPECT_GE(h.LastValidated, 9);
    EXPECT_LT(parser.Calls, 600);
    EXPECT_TRUE(d->ParseWorkLeft());
    // The rows shown are right at once; a line far below is right when read.
    Fresh fresh(*d);
    for (int i = 0; i <= 10; ++i) ExpectLineAsFresh(*d, fresh, i);
    ExpectLineAsFresh(*d, fresh, 3000);
    // Idle slices do the rest and report every line they re-parsed.
    RunIdle(*d);
    EXPECT_FALSE(d->ParseWorkLeft());
    EXPECT_LE(v.ReparsedFirst, h.LastValidated + 1);
    EXPECT_EQ(v.ReparsedLast, n - 1);
    for (int i : {0, 1, 2999, 3000, 3001, n - 1}) ExpectLineAsFresh(*d, fresh, i);
    // Closing the comment: the window again, then the slices turn it all back.
    p = TPoint(2, 0);
    d->InsertText(nullptr, {}, false, urTyping, "*/", p);
    RunIdle(*d);
    Fresh closed(*d);
    for (int i = 0; i < n; i += 97) ExpectLineAsFresh(*d, closed, i);
    EXPECT_EQ(d->GetCookies(n - 1), (TKXStateRange{0, 0}.Cookies()));
    d->RemoveView(&v);
}

TEST(KXTextDocReparse, UndoOfALargeDeletionParsesOnlyWhatIsShown) {
    ToyParser parser;
    const int n = 4000;
    DocPtr d = DocFrom("/*\n" + Lines(n, "{ a */ b") + "\nend");
    d->SetParser(&parser);
    for (int i = 0; i < d->Count(); ++i) d->GetpFormat(i);
    WindowView v;
    d->AddView(&v);
    TKXTextRange r{{0, 1}, {0, n}}; // every "{ a */ b" line but the last
    d->DeleteText(nullptr, {}, true, urDelete, r);
    RunIdle(*d);
    parser.Calls = 0;
    TPoint s, e;
    ASSERT_TRUE(d->Undo(s, e));
    EXPECT_LT(parser.Calls, 600);
    EXPECT_TRUE(d->ParseWorkLeft());
    Fresh fresh(*d);
    for (int i = 0; i <= 10; ++i) ExpectLineAsFresh(*d, fresh, i);
    RunIdle(*d);
    for (int i = 0; i < d->Count(); i += 131) ExpectLineAsFresh(*d, fresh, i);
    ExpectLineAsFresh(*d, fresh, d->Count() - 1);
    d->RemoveView(&v);
}

// Random edits, undos, reads and single idle steps: every line read at any
// moment is what a fresh parse of the text gives; at the end, after the idle
// work, every line is.
TEST(KXTextDocReparse, IncrementalEqualsFreshAtEveryMoment) {
    static const char* kTexts[] = {"/*", "*/", "{", "}", "\n", "x", "\n/*\n", "{\n}\n", "*/\n"};
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int k) { return k <= 0 ? 0 : int(rng() % uint32_t(k)); };
        ToyParser parser;
        DocPtr d = DocFrom(Lines(300, "a { b } /* c */ d"), 64);
        d->SetParser(&parser);
        WindowView v;
        d->AddView(&v);
        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            v.First = pick(d->Count());
            v.Last = std::min(d->Count() - 1, v.First + pick(20));
            const int op = pick(6);
            if (op <= 1) {
                int y = pick(d->Count());
                TPoint p(pick(d->GetLength(y) + 1), y);
                d->InsertText(nullptr, {}, true, urTyping, kTexts[pick(int(std::size(kTexts)))], p);
            } else if (op == 2) {
                int y = pick(d->Count());
                TKXTextRange r{{pick(d->GetLength(y) + 1), y},
                               {pick(10), std::min(d->Count() - 1, y + pick(30))}};
                d->DeleteText(nullptr, {}, true, urDelete, r);
            } else if (op == 3) {
                TPoint s, e;
                d->Undo(s, e);
            } else if (op == 4) {
                d->ParseSlice(0);
            }
            Fresh fresh(*d);
            for (int i = v.First; i <= std::min(v.Last, d->Count() - 1); ++i)
                ExpectLineAsFresh(*d, fresh, i);
            ExpectLineAsFresh(*d, fresh, pick(d->Count()));
            ASSERT_FALSE(HasFatalFailure());
        }
        RunIdle(*d);
        Fresh fresh(*d);
        for (int i = 0; i < d->Count(); ++i) ExpectLineAsFresh(*d, fresh, i);
        d->RemoveView(&v);
    }
}

// A jump far into a file just opened: the screen's lines are parsed from a
// little above them, as though the text began there, and stay dirty, so
// every exact read still parses from the top; the idle slices then parse
// down to them and report them, and the screen shows the exact parse.
TEST(KXTextDocReparse, AJumpFarIntoAFreshFileParsesTheScreenProvisionally) {
    ToyParser parser;
    const int n = 3000;
    // A comment opened at the top and never closed: the exact parse shows
    // every later line as comment, the provisional one as code.
    DocPtr d = DocFrom("/*\n" + Lines(n, "int a; { x }"));
    d->SetParser(&parser);
    d->SetShownParseLines(500, 20, 30);
    WindowView v;
    d->AddView(&v);
    const int far = 2500;
    parser.Calls = 0;
    const uint8_t* shown = d->GetpFormatShown(far);
    EXPECT_EQ(shown[0], 0) << "parsed as though the text began 20 lines above";
    EXPECT_LE(parser.Calls, 20 + 30 + 1);
    ASSERT_EQ(d->Provisional().size(), 1u);
    EXPECT_EQ(d->Provisional()[0], std::make_pair(far - 20, far + 30));
    // Lines between the top and the screen were not parsed; a row of the
    // range answers without another parse.
    EXPECT_TRUE(d->FarFromParsed(1500));
    d->GetFlagShown(far + 10);
    EXPECT_LE(parser.Calls, 20 + 30 + 1);

    // An edit on the screen goes out as a change of every row from there on
    // and parses nothing above it; lines inserted above move the range.
    TPoint p(0, far);
    d->InsertText(nullptr, {}, false, urTyping, "{", p);
    EXPECT_EQ(v.Hints.back().Flags & uhSingleLine, 0u);
    EXPECT_TRUE(d->FarFromParsed(1500));
    EXPECT_EQ(d->GetpFormatShown(far)[0], 2) << "the typed brace, parsed again at once";
    p = TPoint(0, 2000);
    d->InsertText(nullptr, {}, false, urTyping, "a\nb\n", p);
    ASSERT_EQ(d->Provisional().size(), 1u);
    EXPECT_EQ(d->Provisional()[0], std::make_pair(far + 2 - 20, far + 2 + 30));

    // Idle slices reach the range, report it, and the rows read exactly.
    RunIdle(*d);
    EXPECT_TRUE(d->Provisional().empty());
    EXPECT_LE(v.ReparsedFirst, far + 2 - 20);
    EXPECT_GE(v.ReparsedLast, far + 2 + 30);
    Fresh fresh(*d);
    for (int i : {1, 1500, far + 2 - 21, far + 2 - 20, far + 2, far + 2 + 30, far + 2 + 31})
        ExpectLineAsFresh(*d, fresh, i);
    EXPECT_EQ(d->GetpFormatShown(far + 2)[1], 1) << "comment now, as the whole text says";
    d->RemoveView(&v);
}
