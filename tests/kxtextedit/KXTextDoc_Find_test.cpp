// The document search: plain and regular-expression matches in a range,
// forward and backward, whole words, case tables, high bytes, progress of
// repeated searches and compile errors.
#include "TextDocFixture.h"
#include "kxtextedit/KXFindOpts.h"

#include <gtest/gtest.h>
#include <regex.h>

#include <random>
#include <string>

using namespace kx;
using namespace kxtest;
using vcl::TPoint;

namespace {

// Directions and options as Find takes them. The options are single flags joined with |, and 0
// asks for a plain search that ignores case and word borders.
constexpr uint8_t kFwd = 0, kBack = 1;
constexpr uint8_t RE = foRegularExpr, MC = foMatchCase, WW = foWholeWord;

// One search and its expected outcome. Positions are {column, line}, both counted from 0. Match is
// compared only if Found is true, so rows that expect no match leave it as {}.
struct FindCase {
    const char* Name;
    std::string Text; // lines joined by LF
    TKXTextRange Range;
    std::string Search;
    uint8_t Direction;
    uint8_t Options;
    bool Found;
    TKXTextRange Match; // as Find leaves it (backward: Start is the match end)
};

// Writes Start first even if it lies behind End, so a backward match reads "(3,0)-(0,0)" and a
// swapped order fails the comparison.
std::string Show(const TKXTextRange& r) {
    // vcl::Format, not "(" + std::to_string(...): g++ 12 warns falsely (-Wrestrict) on that.
    return vcl::Format("(%d,%d)-(%d,%d)", r.Start.X, r.Start.Y, r.End.X, r.End.Y);
}

TEST(KXTextDocFind, Table) {
    const std::string lines = "int a;\n  integer x;\nint_y = 1;\nvoid f(int)";
    // One case a row.
    // clang-format off
    const std::vector<FindCase> cases = {
        // Whole words: a blank before and ";" after, not the start of a longer
        // word; "_" is no letter or digit.
        {"whole word alone", "  integer\n  int a", {{0, 0}, {5, 1}}, "int", kFwd, WW, true, {{2, 1}, {5, 1}}},
        {"whole word before underscore", "integer int_y", {{0, 0}, {13, 0}}, "int", kFwd, WW, true, {{8, 0}, {11, 0}}},
        {"whole word backward skips longer word", lines, {{0, 0}, {19, 1}}, "int", kBack, WW, true, {{3, 0}, {0, 0}}},
        {"no whole word at all", "integer pint", {{0, 0}, {12, 0}}, "int", kFwd, WW, false, {}},
        {"whole word at a forward window end", "intx", {{0, 0}, {3, 0}}, "int", kFwd, WW, true, {{0, 0}, {3, 0}}},
        {"whole word does not apply to expressions", "integer", {{0, 0}, {7, 0}}, "int", kFwd, WW | RE, true, {{0, 0}, {3, 0}}},
        // Backward from column 0 continues at the end of the previous line.
        {"backward from column 0", "abc\nxyz", {{0, 0}, {-1, 1}}, "abc", kBack, 0, true, {{3, 0}, {0, 0}}},
        {"backward from column 0 of line 0", "abc", {{0, 0}, {-1, 0}}, "abc", kBack, 0, false, {}},
        {"backward regex from column 0 of line 0", "abc", {{0, 0}, {-1, 0}}, "a", kBack, RE, false, {}},
        // Caret at column 1: the match at column 0 is inside the range.
        {"backward plain finds column 0", "abc", {{0, 0}, {0, 0}}, "a", kBack, 0, true, {{1, 0}, {0, 0}}},
        {"backward regex finds column 0", "abc", {{0, 0}, {0, 0}}, "a", kBack, RE, true, {{1, 0}, {0, 0}}},
        {"backward plain selection start", "xabc", {{1, 0}, {1, 0}}, "ab", kBack, 0, true, {{3, 0}, {1, 0}}},
        // A backward match may extend beyond the caret.
        {"backward extends beyond caret", "hello", {{0, 0}, {2, 0}}, "ello", kBack, 0, true, {{5, 0}, {1, 0}}},
        {"backward regex extends beyond caret", "hello", {{0, 0}, {2, 0}}, "l+o", kBack, RE, true, {{5, 0}, {2, 0}}},
        {"backward range end beyond the line", "ab ab", {{0, 0}, {99, 0}}, "ab", kBack, 0, true, {{5, 0}, {3, 0}}},
        {"backward window start kept", "ab ab", {{1, 0}, {4, 0}}, "ab", kBack, 0, true, {{5, 0}, {3, 0}}},
        {"backward before window start refused", "ab ab", {{1, 0}, {2, 0}}, "ab", kBack, 0, false, {}},
        // A match must begin inside the window (it may end beyond it).
        {"plain at window end refused", "abcdef", {{0, 0}, {3, 0}}, "d", kFwd, 0, false, {}},
        {"plain across window end refused", "abcdef", {{0, 0}, {3, 0}}, "cd", kFwd, 0, false, {}},
        {"regex at window end refused", "abcdef", {{0, 0}, {3, 0}}, "d", kFwd, RE, false, {}},
        {"regex across window end allowed", "abcdef", {{0, 0}, {3, 0}}, "cd", kFwd, RE, true, {{2, 0}, {4, 0}}},
        {"regex at selection end on next line refused", "ab\ncd", {{0, 0}, {0, 1}}, "c", kFwd, RE, false, {}},
        {"regex end of line found", "ab\ncd", {{0, 0}, {2, 1}}, "$", kFwd, RE, true, {{2, 0}, {2, 0}}},
        {"regex empty line found", "ab\n\ncd", {{1, 0}, {2, 2}}, "^$", kFwd, RE, true, {{0, 1}, {0, 1}}},
        // Empty matches at the start of a search are skipped once.
        {"empty regex skipped at start", "abc", {{0, 0}, {3, 0}}, "x*", kFwd, RE, true, {{1, 0}, {1, 0}}},
        {"empty regex backward skipped at start", "abc", {{0, 0}, {2, 0}}, "x*", kBack, RE, true, {{1, 0}, {1, 0}}},
        {"forward from line end goes to next line", "ab\nab", {{2, 0}, {2, 1}}, "ab", kFwd, 0, true, {{0, 1}, {2, 1}}},
        {"leading repetition is no error", "a*b", {{0, 0}, {3, 0}}, "*b", kFwd, RE, true, {{2, 0}, {3, 0}}},
        // Case: the lower-case table without foMatchCase, exact bytes with it.
        {"plain ignores case", "say HeLLo", {{0, 0}, {9, 0}}, "hello", kFwd, 0, true, {{4, 0}, {9, 0}}},
        {"plain match case", "say HeLLo hello", {{0, 0}, {15, 0}}, "hello", kFwd, MC, true, {{10, 0}, {15, 0}}},
        {"regex ignores case", "say HeLLo", {{0, 0}, {9, 0}}, "h[e]l+o", kFwd, RE, true, {{4, 0}, {9, 0}}},
        {"regex match case", "say HeLLo", {{0, 0}, {9, 0}}, "hel+o", kFwd, RE | MC, false, {}},
        // High bytes are single characters.
        {"regex dot over a high byte", "\xE4x", {{0, 0}, {2, 0}}, "^.x", kFwd, RE, true, {{0, 0}, {2, 0}}},
        {"regex high range", "a\xE4\xF6\xFC" "b", {{0, 0}, {5, 0}}, "[\xE0-\xFF]+", kFwd, RE | MC, true, {{1, 0}, {4, 0}}},
        {"regex high byte ignores case", "\xC4rger", {{0, 0}, {5, 0}}, "\xE4r", kFwd, RE, true, {{0, 0}, {2, 0}}},
        {"regex high byte match case", "\xC4rger", {{0, 0}, {5, 0}}, "\xE4r", kFwd, RE | MC, false, {}},
        {"plain high byte ignores case", "\xC4rger", {{0, 0}, {5, 0}}, "\xE4r", kFwd, 0, true, {{0, 0}, {2, 0}}},
        {"plain caron ignores case", "\x8A" "a", {{0, 0}, {2, 0}}, "\x9A" "A", kFwd, 0, true, {{0, 0}, {2, 0}}},
        {"multiplication sign has no case", "\xD7", {{0, 0}, {1, 0}}, "\xF7", kFwd, 0, false, {}},
        // Long lines go through the vector scan.
        {"long line forward", std::string(100, 'x') + "Needle" + std::string(50, 'y'), {{0, 0}, {156, 0}}, "needle", kFwd, 0, true, {{100, 0}, {106, 0}}},
        {"long line backward", "needle" + std::string(100, 'x') + "NEEDLE" + std::string(50, 'y'), {{0, 0}, {160, 0}}, "needle", kBack, 0, true, {{112, 0}, {106, 0}}},
        {"long line folds both ends", std::string(40, 'x') + "\xC4x\xD6" + std::string(60, 'x'), {{0, 0}, {103, 0}}, "\xE4X\xF6", kBack, 0, true, {{43, 0}, {40, 0}}},
        {"long line near misses", std::string(30, 'x') + "nxxdle" + std::string(30, 'x') + "needle", {{0, 0}, {72, 0}}, "needle", kFwd, MC, true, {{66, 0}, {72, 0}}},
        {"long line backward near the start", "xxab" + std::string(36, 'x'), {{0, 0}, {40, 0}}, "AB", kBack, 0, true, {{4, 0}, {2, 0}}},
        {"empty plain text finds nothing", "abc", {{0, 0}, {3, 0}}, "", kFwd, 0, false, {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        DocPtr d = DocFrom(c.Text);
        // Find writes the match into the range it is given, so each row works on a copy.
        TKXTextRange r = c.Range;
        // A wrong result ends the whole table here, because the range compared below would then
        // mean nothing.
        ASSERT_EQ(d->Find(r, c.Search, c.Direction, c.Options), c.Found);
        // No row holds a broken expression, so the message must be empty even where nothing is
        // found. This is how a caller tells "no match" from "bad pattern".
        EXPECT_EQ(d->FindError(), "");
        if (c.Found) {
            EXPECT_EQ(Show(r), Show(c.Match));
        }
    }
}

// Searches on from each match as the view does (forward from the match end,
// backward from one column before it) and collects the matches.
std::vector<std::string> FindAll(TKXTextDocument& d, const std::string& s, uint8_t dir,
                                 uint8_t opt) {
    std::vector<std::string> found;
    // The index of the last line. A backward run starts behind that line's last character, so the
    // whole document lies before the caret.
    const int last = d.Count() - 1;
    TPoint caret = dir == kFwd ? TPoint{0, 0} : TPoint{d.GetLength(last), last};
    // An empty match that the search does not get past would repeat forever. The limit of 100 lies
    // far above the 9 matches of the longest list expected below and turns such a loop into a
    // failure.
    for (int guard = 0; guard < 100; ++guard) {
        // Rebuilt on every turn, since the last Find replaced both ends by its match. One end then
        // becomes the caret and the other stays at the document's border.
        TKXTextRange r{{0, 0}, {d.GetLength(last), last}};
        if (dir == kFwd)
            r.Start = caret;
        else
            r.End = {caret.X - 1, caret.Y};
        if (!d.Find(r, s, dir, opt)) return found;
        found.push_back(Show(r));
        // End is the far side of the match in the direction of the search: its end going forward,
        // its start going backward. So one assignment serves both.
        caret = r.End;
    }
    ADD_FAILURE() << "the search does not end";
    return found;
}

TEST(KXTextDocFind, RepeatedSearchesMakeProgressAndEnd) {
    DocPtr d = DocFrom("ab\nxab\n\nab");
    struct Case {
        const char* Search;
        uint8_t Dir, Opt;
        std::vector<std::string> Matches;
    } cases[] = {
        {"ab", kFwd, 0, {"(0,0)-(2,0)", "(1,1)-(3,1)", "(0,3)-(2,3)"}},
        {"ab", kBack, 0, {"(2,3)-(0,3)", "(3,1)-(1,1)", "(2,0)-(0,0)"}},
        {"a", kBack, RE, {"(1,3)-(0,3)", "(2,1)-(1,1)", "(1,0)-(0,0)"}},
        {"^", kBack, RE, {"(0,3)-(0,3)", "(0,2)-(0,2)", "(0,1)-(0,1)", "(0,0)-(0,0)"}},
        {"x*",
         kFwd,
         RE,
         {"(1,0)-(1,0)", "(2,0)-(2,0)", "(0,1)-(1,1)", "(2,1)-(2,1)", "(3,1)-(3,1)", "(0,2)-(0,2)",
          "(0,3)-(0,3)", "(1,3)-(1,3)", "(2,3)-(2,3)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Search);
        EXPECT_EQ(FindAll(*d, c.Search, c.Dir, c.Opt), c.Matches);
    }
}

// strlrpos as the window rules say, one column at a time.
int NaiveStrlrpos(const std::string& pat, const std::string& line, int start, int count, bool mc) {
    // A positive count searches forward, and the match must lie wholly within the count columns
    // from start. Zero or a negative count searches backward from start: only the first column of
    // the match must lie between start + count and start, and the match may reach beyond start. A
    // count of 0 tries the column start alone.
    const int n = int(pat.size()), len = int(line.size());
    // Tells whether the pattern stands at column p. The bounds are tested first, so the loop reads
    // only bytes within the line, and a start outside the line is simply no match.
    auto at = [&](int p) {
        if (p < 0 || p + n > len) return false;
        for (int i = 0; i < n; ++i) {
            // The bytes index the case table, so they must be unsigned: 0xE4 in a signed char
            // would be a negative index.
            unsigned char a = pat[size_t(i)], b = line[size_t(p + i)];
            if (mc ? a != b : KXLowerCaseTable[a] != KXLowerCaseTable[b]) return false;
        }
        return true;
    };
    if (count > 0) {
        // With start 2, count 3 and a pattern of two bytes in a line of ten, p takes the values 2
        // and 3; at 4 the match would end at 6, beyond the window end 5.
        for (int p = std::max(start, 0); p + n <= std::min(start + count, len); ++p)
            if (at(p)) return p;
    } else {
        // Both borders are included: start 4 and count -2 try the columns 4, 3 and 2, and the
        // rightmost match wins.
        for (int p = std::min(start, len); p >= std::max(start + count, 0); --p)
            if (at(p)) return p;
    }
    return -1;
}

TEST(KXTextDocFind, PlainCandidatesAgreeWithAColumnByColumnSearch) {
    // The fixed seed gives every run of a build the same cases, so a failure can be repeated.
    std::mt19937 rng(7);
    // Few letters, each in both cases and one pair of them high bytes, make matches and near
    // misses frequent, and make the answers with and without case differ often.
    const char alphabet[] = {'a', 'b', 'A', 'B', '\xE4', '\xC4'};
    auto pick = [&](int len) {
        std::string s;
        for (int i = 0; i < len; ++i) s += alphabet[rng() % 6];
        return s;
    };
    for (int round = 0; round < 20000; ++round) {
        // Lengths run from 0 to 89, so empty lines and lines shorter than the pattern occur as
        // well as long ones. The pattern has one to five bytes and is never empty.
        const std::string line = pick(int(rng() % 90));
        const std::string pat = pick(1 + int(rng() % 5));
        const int len = int(line.size());
        // Start runs from -1 to len + 1 and count from -(len + 2) to len + 2, so windows that
        // begin or end outside the line are tried in both directions.
        const int start = int(rng() % (len + 3)) - 1;
        const int count = int(rng() % (len + 3)) - int(rng() % (len + 3));
        const bool mc = rng() % 2;
        ASSERT_EQ(TKXTextDocument::strlrpos(pat.c_str(), line.data(), len, start, count, mc),
                  NaiveStrlrpos(pat, line, start, count, mc))
            << "line " << line << " pat " << pat << " start " << start << " count " << count
            << " mc " << mc;
    }
}

// Replace All as an edit view runs it on the document: replace the match,
// then search on from the caret (forward: after the inserted text; backward:
// one column before the match start). With a replacement that contains the
// search text it must still end, after one replacement per original match.
std::string ReplaceAll(const std::string& text, const std::string& find, const std::string& by,
                       uint8_t dir, uint8_t opt, int& count) {
    // Each run edits a document of its own. The count is handed back through the reference and
    // starts again from 0.
    DocPtr d = DocFrom(text);
    const int last = d->Count() - 1;
    TPoint caret = dir == kFwd ? TPoint{0, 0} : TPoint{d->GetLength(last), last};
    count = 0;
    for (int guard = 0; guard < 100; ++guard) {
        // Read again on every turn, because the replacements change the text: the last line may
        // have grown since the caret was first set.
        const int l = d->Count() - 1;
        TKXTextRange r{{0, 0}, {d->GetLength(l), l}};
        if (dir == kFwd)
            r.Start = caret;
        else
            r.End = {caret.X - 1, caret.Y};
        if (!d->Find(r, find, dir, opt)) return TextOf(*d);
        // Asked before the text changes and with the range just as Find left it, so the backward
        // order, Start behind End, is covered too.
        EXPECT_TRUE(d->IsFindMatch(r, find, opt));
        // Puts the ends into text order for deleting. A backward match (5,0)-(3,0) becomes
        // (3,0)-(5,0).
        TKXTextRange del{dir == kFwd ? r.Start : r.End, dir == kFwd ? r.End : r.Start};
        // Starts as the place of the insertion and is moved behind the new text by InsertText.
        // Forward, "ab" to "xabx" at column 0 leaves it at column 4, so the next search begins
        // there and does not see the "ab" just inserted.
        TPoint at = del.Start;
        d->DeleteText(nullptr, del, false, urReplaceAll, del);
        d->InsertText(nullptr, del, false, urReplaceAll, by.c_str(), at);
        // Backward, the caret stays at the start of the replaced match and the next search begins
        // one column before it. After a replacement at column 3 the last column tried is 2, so the
        // inserted text is not found again.
        caret = dir == kFwd ? at : del.Start;
        ++count;
    }
    ADD_FAILURE() << "Replace All does not end";
    return TextOf(*d);
}

// The text holds "ab" three times, so a count of 3 shows that each was replaced once and no
// inserted one was. In the backward "^" row the caret returns to column 0 after each insertion, so
// the search leaves the line, and each of the two lines is changed once.
TEST(KXTextDocFind, ReplaceAllWithTheSearchTextInTheReplacementEnds) {
    struct Case {
        const char* Find;
        const char* By;
        uint8_t Dir, Opt;
        const char* Result;
        int Count;
    } cases[] = {
        {"ab", "xabx", kFwd, 0, "xabx xabx\nxabx", 3},
        {"ab", "xabx", kBack, 0, "xabx xabx\nxabx", 3},
        {"a", "xa", kBack, RE, "xab xab\nxab", 3},
        {"ab", "xabx", kBack, RE | MC, "xabx xabx\nxabx", 3},
        // An empty match at the caret is skipped, so from (0, 0) the first
        // line's start is not taken.
        {"^", "xab", kFwd, RE, "ab ab\nxabab", 1},
        {"^", "xab", kBack, RE, "xabab ab\nxabab", 2},
    };
    for (const auto& c : cases) {
        // Names the direction too, since the same search text occurs in several rows.
        SCOPED_TRACE(std::string(c.Find) + (c.Dir == kFwd ? " forward" : " backward"));
        int count = 0;
        EXPECT_EQ(ReplaceAll("ab ab\nab", c.Find, c.By, c.Dir, c.Opt, count), c.Result);
        EXPECT_EQ(count, c.Count);
    }
}

TEST(KXTextDocFind, CaseTablesFoldWindows1252Pairs) {
    // Every byte against every byte: a case-insensitive plain search finds d
    // for c exactly when both fold to the same byte.
    for (int c = 1; c < 256; ++c) {
        // Byte 0 is left out: strlrpos gets no length for the pattern, so a zero byte would end it
        // and leave it empty.
        const char pat[2] = {char(c), 0};
        for (int x = 1; x < 256; ++x) {
            const char line[2] = {char(x), 0};
            const bool same = KXLowerCaseTable[size_t(c)] == KXLowerCaseTable[size_t(x)];
            // The window is the single column 0, so a result of 0 means found, and the other
            // possible answer is -1.
            ASSERT_EQ(TKXTextDocument::strlrpos(pat, line, 1, 0, 1, false) == 0, same)
                << c << " " << x;
            ASSERT_EQ(TKXTextDocument::strlrpos(pat, line, 1, 0, 1, true) == 0, c == x);
        }
    }
    // The loop above takes its expectation from the table itself and would pass with wrong
    // entries, so known pairs are checked by value. The distance between upper and lower case is
    // not constant: 0x20 for 'A', 0x10 for 0x8A and 0x60 for 0x9F.
    const std::pair<int, int> pairs[] = {{'A', 'a'},   {'Z', 'z'},   {0xC0, 0xE0}, {0xDE, 0xFE},
                                         {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
    for (auto [u, l] : pairs) EXPECT_EQ(KXLowerCaseTable[size_t(u)], l) << u;
    // Bytes that must map to themselves: lower-case letters, a digit and signs without case. 0xD7
    // lies in the middle of the upper-case letters, where adding 0x20 to the whole range would
    // wrongly turn it into 0xF7.
    for (int same : {int('a'), int('0'), 0xD7, 0xDF, 0xE4, 0x80})
        EXPECT_EQ(KXLowerCaseTable[size_t(same)], same) << same;
    for (int c = 0; c < 256; ++c) EXPECT_EQ(KXIdentityCaseTable[size_t(c)], c);
}

// The message the library itself gives for a pattern, with the find syntax.
std::string LibraryMessage(const std::string& pattern) {
    // Sets a variable of the library that re_compile_pattern reads, so it must come first, and it
    // stays in force after the return. The flags decide what counts as an error:
    // RE_NO_EMPTY_RANGES, for one, makes "[b-a]" fail.
    re_set_syntax(RE_CHAR_CLASSES | RE_CONTEXT_INDEP_ANCHORS | RE_CONTEXT_INDEP_OPS |
                  RE_DOT_NEWLINE | RE_DOT_NOT_NULL | RE_INTERVALS | RE_NO_BK_BRACES |
                  RE_NO_BK_PARENS | RE_NO_BK_VBAR | RE_NO_EMPTY_RANGES |
                  RE_UNMATCHED_RIGHT_PAREN_ORD);
    // Zeroed, so that the library allocates the pattern memory itself and uses no translation
    // table. regfree releases it below.
    re_pattern_buffer b{};
    // Null means that the pattern compiled. It becomes an empty string, the same value FindError
    // has when there is no error.
    const char* err = re_compile_pattern(pattern.data(), pattern.size(), &b);
    std::string s = err ? err : "";
    regfree(&b);
    return s;
}

TEST(KXTextDocFind, CompileErrorsFindNothingAndKeepTheLibrarysText) {
    // Contains "a(", "[b-a]" and "x{2" literally, so falling back to a plain search for a bad
    // expression would find them and fail the test.
    DocPtr d = DocFrom("a(b [b-a] x{2");
    for (const char* bad : {"a(", "[b-a]", "x{2", "[[:nope:]]", "a{2,1}"}) {
        SCOPED_TRACE(bad);
        TKXTextRange r{{0, 0}, {13, 0}};
        EXPECT_FALSE(d->Find(r, bad, kFwd, RE));
        // Needed beside the comparison with the library's text, which would also hold if both were
        // empty.
        EXPECT_NE(d->FindError(), "");
        EXPECT_EQ(d->FindError(), LibraryMessage(bad));
        EXPECT_EQ(Show(r), "(0,0)-(13,0)"); // untouched
    }
    // The next search that compiles clears the message; plain text never sets one.
    TKXTextRange r{{0, 0}, {13, 0}};
    // Finds "a(" and so narrows r to (0,0)-(2,0), which is why the range is set anew before the
    // plain search below.
    EXPECT_TRUE(d->Find(r, "a\\(", kFwd, RE));
    EXPECT_EQ(d->FindError(), "");
    EXPECT_FALSE(d->Find(r, "a(", kFwd, RE));
    r = {{0, 0}, {13, 0}};
    // The same text that has just failed as an expression is valid as plain text, and the message
    // of that failure must be gone.
    EXPECT_TRUE(d->Find(r, "a(", kFwd, 0));
    EXPECT_EQ(d->FindError(), "");
}

// The steps share one document and their order matters. A compiled pattern kept by its text alone
// would answer step 2 with column 0 instead of 4, and one kept without regard to case rules would
// do so too. The "(" between two equal searches shows that a failed compile does not spoil the
// next one.
TEST(KXTextDocFind, AKeptPatternFollowsTextAndCase) {
    DocPtr d = DocFrom("ABC abc");
    struct Step {
        const char* Text;
        uint8_t Options;
        int Column; // -1: not found
    } steps[] = {{"abc", RE, 0}, {"abc", RE | MC, 4}, {"abc", RE, 0},   {"b", RE | MC, 5},
                 {"(", RE, -1},  {"b", RE | MC, 5},   {"B", RE | MC, 1}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Text);
        TKXTextRange r{{0, 0}, {7, 0}};
        // A Column of -1 stands for an expected miss, so the sign alone gives the expected result
        // of Find.
        ASSERT_EQ(d->Find(r, s.Text, kFwd, s.Options), s.Column >= 0);
        if (s.Column >= 0) {
            EXPECT_EQ(r.Start.X, s.Column);
        }
    }
}

// The range must be covered exactly: "in+tx?" from column 4 matches up to 8, so the range ending
// at 7 is refused. For whole words the range end counts as a border, so "int" in "intx" passes,
// but the character before the start is still looked at. Ranges across lines or outside the
// document give false.
TEST(KXTextDocFind, IsFindMatchTellsAMatchOfTheCurrentSearch) {
    DocPtr d = DocFrom("int intx Int\n\nfoo");
    struct Case {
        const char* Name;
        TKXTextRange Range;
        const char* Text;
        uint8_t Options;
        bool Match;
    } cases[] = {
        {"plain", {{0, 0}, {3, 0}}, "int", 0, true},
        {"backward order", {{3, 0}, {0, 0}}, "int", 0, true},
        {"case", {{9, 0}, {12, 0}}, "int", MC, false},
        {"ignoring case", {{9, 0}, {12, 0}}, "int", 0, true},
        {"other text", {{0, 0}, {3, 0}}, "inx", 0, false},
        {"longer range", {{0, 0}, {4, 0}}, "int", 0, false},
        {"whole word inside a word", {{5, 0}, {7, 0}}, "nt", WW, false},
        {"whole word ending at the range end, as Find takes it", {{4, 0}, {7, 0}}, "int", WW, true},
        {"whole word", {{4, 0}, {8, 0}}, "intx", WW, true},
        {"whole word at line start", {{0, 0}, {3, 0}}, "int", WW, true},
        {"regex", {{4, 0}, {8, 0}}, "in+tx?", RE, true},
        {"regex longer than range", {{4, 0}, {7, 0}}, "in+tx?", RE, false},
        {"regex empty", {{0, 1}, {0, 1}}, "^$", RE, true},
        {"regex empty elsewhere", {{1, 0}, {1, 0}}, "^", RE, false},
        {"across lines", {{0, 0}, {0, 1}}, "int", 0, false},
        {"beyond the line", {{1, 2}, {5, 2}}, "oo", 0, false},
        {"no document line", {{0, 7}, {3, 7}}, "int", 0, false},
        {"bad regex", {{0, 0}, {3, 0}}, "in(", RE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(d->IsFindMatch(c.Range, c.Text, c.Options), c.Match);
        // An ordinary "no" must leave no message; only the expression that does not compile sets
        // one. The row is recognised by its Name, so renaming it means changing this line too.
        EXPECT_EQ(d->FindError().empty(), std::string(c.Name) != "bad regex");
    }
    // What Find found is a match.
    TKXTextRange r{{0, 0}, {3, 2}};
    // Must succeed before the next check, because r then holds the match (7,0)-(9,0) rather than
    // the whole document.
    ASSERT_TRUE(d->Find(r, "x ", kFwd, RE));
    EXPECT_TRUE(d->IsFindMatch(r, "x ", RE));
}

TEST(KXTextDocFind, UserLocaleDoesNotChangeMatches) {
    // Under a UTF-8 locale the library would see 0xE4 as a broken sequence.
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, since a later setlocale call may overwrite the string that old points to.
    std::string saved = old ? old : "C";
    // A call that fails leaves the locale as it was, so nothing has to be restored before
    // skipping.
    if (!std::setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no UTF-8 locale";
    DocPtr d = DocFrom("x\xE4y");
    TKXTextRange r{{0, 0}, {3, 0}};
    bool found = d->Find(r, "x.y", kFwd, RE);
    // The locale belongs to the whole process, so it is put back for the tests that follow before
    // the result is checked.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(found);
    // Three bytes are three columns: the dot has taken 0xE4 as exactly one character.
    EXPECT_EQ(Show(r), "(0,0)-(3,0)");
}

} // namespace
