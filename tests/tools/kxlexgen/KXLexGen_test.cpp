// The runtime's matching discipline on the scanner generated from Tiny.kxl,
// and the generator's tables and error messages.
#include "LexGen.h"
#include "LexGen_p.h"
#include "TinyLexer.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using TToken = TTinyLexer::TToken;
using Tokens = std::vector<TToken>;

// Every discipline test runs on the five input paths of the driver: the
// virtual line input with the class index, the same read in place, the
// automaton as generated code (in place), the transition search without the
// index, and the generated line scan (in place), which runs plain rules itself.
enum TMode { mdIndex, mdInPlace, mdDirect, mdSearch, mdLine };

class KXLexerDiscipline : public testing::TestWithParam<TMode> {
protected:
    void SetUp() override {
        if (GetParam() == mdSearch)
            FLexer = std::make_unique<TTinyLexerSearch>();
        else if (GetParam() == mdDirect)
            FLexer = std::make_unique<TTinyLexerDirect>();
        else if (GetParam() == mdLine)
            FLexer = std::make_unique<TTinyLexerLine>();
        else
            FLexer = std::make_unique<TTinyLexer>();
        FLexer->InPlace = GetParam() != mdIndex && GetParam() != mdSearch;
    }
    std::unique_ptr<TTinyLexer> FLexer;
};

TEST_P(KXLexerDiscipline, LongestMatchAndTieToLowerRule) {
    TTinyLexer& lx = *FLexer;
    // "if" ties between rule 1 and the identifier rule: the lower one wins;
    // "iffy" is longer than any keyword match: the identifier wins.
    EXPECT_EQ(lx.ScanLine("if iffy"),
              (Tokens{{0, 2, tkKeyword}, {2, 1, tkBlank}, {3, 4, tkIdent}, {7, 0, tkLineEnd}}));
}

TEST_P(KXLexerDiscipline, RejectFallsBackToNextRuleAtSameLength) {
    TTinyLexer& lx = *FLexer;
    lx.RejectKeywords = true;
    EXPECT_EQ(lx.ScanLine("if"), (Tokens{{0, 2, tkIdent}, {2, 0, tkLineEnd}}));
}

TEST_P(KXLexerDiscipline, RejectFallsBackToShorterMatch) {
    TTinyLexer& lx = *FLexer;
    EXPECT_EQ(lx.ScanLine("ABC"), (Tokens{{0, 3, tkABC}, {3, 0, tkLineEnd}}));
    lx.RejectABC = true;
    // AB at length 2; C is matched by no rule and skipped by the default action.
    EXPECT_EQ(lx.ScanLine("ABC"), (Tokens{{0, 2, tkAB}, {3, 0, tkLineEnd}}));
    EXPECT_EQ(lx.Skipped, "C");
}

TEST_P(KXLexerDiscipline, RejectedRuleIsNotOfferedAgainAtShorterLength) {
    TTinyLexer& lx = *FLexer;
    // X+ rejects; its shorter marks are used up, so each X is skipped by the
    // default action and the rule runs once per remaining run: 3 times, not 6.
    EXPECT_EQ(lx.ScanLine("XXX"), (Tokens{{3, 0, tkLineEnd}}));
    EXPECT_EQ(lx.XRejects, 3);
    EXPECT_EQ(lx.Skipped, "XXX");
}

TEST_P(KXLexerDiscipline, RejectAfterTheActionReadOnRestoresTheToken) {
    TTinyLexer& lx = *FLexer;
    // ~[a-z]* reads the rest of the line, then rejects: its shorter marks are
    // used up, so the ~ is skipped and the letters scan as an identifier.
    EXPECT_EQ(lx.ScanLine("~abc+"), (Tokens{{1, 3, tkIdent}, {4, 1, tkPlus}, {5, 0, tkLineEnd}}));
    EXPECT_EQ(lx.Skipped, "~");
}

TEST_P(KXLexerDiscipline, LineStartTwin) {
    TTinyLexer& lx = *FLexer;
    EXPECT_EQ(lx.ScanLine("##"),
              (Tokens{{0, 1, tkHashAtStart}, {1, 1, tkHash}, {2, 0, tkLineEnd}}));
    // A blank before it: no longer at the line start.
    EXPECT_EQ(lx.ScanLine(" #"), (Tokens{{0, 1, tkBlank}, {1, 1, tkHash}, {2, 0, tkLineEnd}}));
    // The next line starts at a line start; a character no rule takes in the
    // middle of it is scanned in the middle, after the tokens before it.
    EXPECT_EQ(lx.ScanNext("%b%"),
              (Tokens{{0, 1, tkPercentAtStart}, {1, 1, tkIdent}, {3, 0, tkLineEnd}}));
    EXPECT_EQ(lx.Skipped, "%");
}

TEST_P(KXLexerDiscipline, ActionMovesTheScanPositionOn) {
    TTinyLexer& lx = *FLexer;
    EXPECT_EQ(lx.ScanLine("a===b="), (Tokens{{0, 1, tkIdent},
                                             {1, 3, tkEquals},
                                             {4, 1, tkIdent},
                                             {5, 1, tkEquals},
                                             {6, 0, tkLineEnd}}));
}

TEST_P(KXLexerDiscipline, DefaultActionSkipsUnmatchedCharacters) {
    TTinyLexer& lx = *FLexer;
    EXPECT_EQ(lx.ScanLine("@a"), (Tokens{{1, 1, tkIdent}, {2, 0, tkLineEnd}}));
    EXPECT_EQ(lx.Skipped, "@");
}

TEST_P(KXLexerDiscipline, NulInsideTheLineIsNoEndOfInput) {
    TTinyLexer& lx = *FLexer;
    // Delivered as 0x01, which no rule names: skipped, and the scan goes on.
    EXPECT_EQ(lx.ScanLine(std::string("a\0b", 3)),
              (Tokens{{0, 1, tkIdent}, {2, 1, tkIdent}, {3, 0, tkLineEnd}}));
    EXPECT_EQ(lx.Skipped, "\x01");
}

TEST_P(KXLexerDiscipline, EmptyLineSeesOnlyTheLineEnd) {
    TTinyLexer& lx = *FLexer;
    EXPECT_EQ(lx.ScanLine(""), (Tokens{{0, 0, tkLineEnd}}));
    EXPECT_EQ(lx.GetyyStateRange(), uint64_t(1) << 32);
}

TEST_P(KXLexerDiscipline, StartStatesAndRangeBitsReachTheLineEnd) {
    TTinyLexer& lx = *FLexer;
    EXPECT_EQ(lx.ScanLine("\"a b\"+"), (Tokens{{0, 1, tkQuote},
                                               {1, 3, tkStrBody},
                                               {4, 1, tkQuote},
                                               {5, 1, tkPlus},
                                               {6, 0, tkLineEnd}}));
    // + set bit 4, the line end bit 1.
    EXPECT_EQ(lx.GetyyStateRange(), uint64_t(4 | 1) << 32);
    lx.ScanLine("+-");
    EXPECT_EQ(lx.Range(), 1u);
    // The line starts inside a string (state 2) carried from the previous line.
    EXPECT_EQ(lx.ScanLine("x\" y", 2), (Tokens{{0, 1, tkStrBody},
                                               {1, 1, tkQuote},
                                               {2, 1, tkBlank},
                                               {3, 1, tkIdent},
                                               {4, 0, tkLineEnd}}));
}

TEST_P(KXLexerDiscipline, UnmatchedLineEndResetsTheScanner) {
    TTinyLexer& lx = *FLexer;
    // In STR no rule takes the line end: the default action skips it, the end
    // of input then resets to start state 0 and range 0 and yylex returns 0.
    const Tokens t = lx.ScanLine("\"abc", uint64_t(8) << 32);
    EXPECT_EQ(t.back().Value, 0);
    EXPECT_EQ(lx.GetyyStateRange(), 0u);
}

TEST_P(KXLexerDiscipline, ActionsReadCharactersThemselves) {
    TTinyLexer& lx = *FLexer;
    EXPECT_EQ(lx.ScanLine("a//b c"),
              (Tokens{{0, 1, tkIdent}, {1, 5, tkComment}, {6, 0, tkLineEnd}}));
}

TEST_P(KXLexerDiscipline, TokenLongerThanTheMatchStackIsCutNotLost) {
    TTinyLexer& lx = *FLexer;
    const std::string id(5000, 'a');
    const Tokens t = lx.ScanLine(id + "+");
    // Every character belongs to a token; the run is cut where the stack is full.
    int covered = 0;
    for (const TToken& k : t) {
        EXPECT_EQ(k.Start, covered);
        covered += k.Length;
    }
    EXPECT_EQ(covered, 5001);
    EXPECT_EQ(t[0], (TToken{0, kx::TKXLexer::yymaxmatch, tkIdent}));
    EXPECT_EQ(t[t.size() - 2].Value, tkPlus);
    EXPECT_EQ(lx.GetyyStateRange(), uint64_t(4 | 1) << 32);
}

INSTANTIATE_TEST_SUITE_P(Modes, KXLexerDiscipline,
                         testing::Values(mdIndex, mdInPlace, mdDirect, mdSearch, mdLine),
                         [](const auto& info) {
                             return std::string(info.param == mdIndex     ? "Index"
                                                : info.param == mdInPlace ? "InPlace"
                                                : info.param == mdDirect  ? "Direct"
                                                : info.param == mdSearch  ? "Search"
                                                                          : "Line");
                         });

TEST(KXLexerRuntime, LimitsRaise) {
    TTinyLexer lx;
    lx.yynew();
    EXPECT_THROW(lx.yymark(kx::TKXLexer::yymaxrules + 1), kx::EKXLexerError);
    for (int i = 0; i < kx::TKXLexer::yymaxmatch; ++i) lx.yymatch(1);
    try {
        lx.yymatch(1);
        FAIL() << "no overflow";
    } catch (const kx::EKXLexerError& e) {
        EXPECT_STREQ(e.what(), "match stack overflow");
    }
}

TEST(KXLexerRuntime, StateRangeOperations) {
    TTinyLexer lx;
    lx.StartStateRange((uint64_t(0x30) << 32) | 6);
    EXPECT_EQ(lx.StartState(), 6);
    lx.AddRange(0x1);
    lx.RemoveRange(0x10);
    EXPECT_TRUE(lx.HasRange(0x21));
    EXPECT_FALSE(lx.HasRange(0x31));
    EXPECT_EQ(lx.GetyyStateRange(), (uint64_t(0x21) << 32) | 6);
    lx.yyclear();
    EXPECT_EQ(lx.GetyyStateRange(), 0u);
    EXPECT_EQ(lx.AtLineStart(), 1);
}

// --- the generator -----------------------------------------------------------

TEST(KXLexGen, EntryStatesComeFirstAndEqualSetsAreShared) {
    kxlexgen::TGenerator g(
        "%class T\n%start S\n%%\n^a Return(1);\n<S>a Return(2);\n[ab]+ Return(3);\n", "t.kxl");
    const kxlexgen::TScanner& s = g.Scanner();
    EXPECT_EQ(s.StartStates, 2);
    ASSERT_GE(s.States, 4);
    for (size_t i = 0; i + 1 < s.Sets.size(); ++i)
        for (size_t j = i + 1; j < s.Sets.size(); ++j) EXPECT_NE(s.Sets[i], s.Sets[j]);
    // The anchored rule is reachable from the odd entry of INITIAL only: the
    // state after 'a' from entry 1 accepts rule 1, from entry 0 it does not.
    auto after = [&](int entry, unsigned char c) {
        for (int t = s.TransLo[size_t(entry)]; t <= s.TransHi[size_t(entry)]; ++t)
            if (s.Sets[size_t(s.Transitions[size_t(t)].Set)][c])
                return s.Transitions[size_t(t)].Target;
        return -1;
    };
    auto accepts = [&](int state) {
        return std::vector<int>(s.Matches.begin() + s.MatchesLo[size_t(state)],
                                s.Matches.begin() + s.MatchesHi[size_t(state)] + 1);
    };
    EXPECT_EQ(accepts(after(1, 'a')), (std::vector<int>{1, 3}));
    EXPECT_EQ(accepts(after(0, 'a')), (std::vector<int>{3}));
    EXPECT_EQ(accepts(after(2, 'a')), (std::vector<int>{2, 3}));
    // NUL is never in a set.
    for (const auto& set : s.Sets) EXPECT_FALSE(set[0]);
}

// The class index must give the same target as searching the state's
// transitions, for every state and character: checked on the C++ rules.
TEST(KXLexGen, ClassIndexAgreesWithTransitions) {
    const char* src = std::getenv("KX_SOURCE_DIR");
    if (!src) src = KX_SOURCE_TREE; // run outside CTest
    const std::string file = std::string(src) + "/src/highlighters/CppParser.kxl";
    const std::string text = kxtest::ReadFileBytes(file);
    if (text.empty()) GTEST_SKIP() << "no " << file;
    kxlexgen::TGenerator g(text, file);
    const kxlexgen::TScanner& s = g.Scanner();
    EXPECT_EQ(g.Rules().Rules.size(), 154u);
    EXPECT_EQ(s.StartStates, 7);
    for (int st = 0; st < s.States; ++st)
        for (int c = 0; c < 256; ++c) {
            int target = -1;
            for (int t = s.TransLo[size_t(st)]; t <= s.TransHi[size_t(st)]; ++t)
                if (s.Sets[size_t(s.Transitions[size_t(t)].Set)][size_t(c)]) {
                    ASSERT_EQ(target, -1) << "sets of state " << st << " overlap at " << c;
                    target = s.Transitions[size_t(t)].Target;
                }
            ASSERT_EQ(s.Next[size_t(st * s.Classes + s.CharClass[size_t(c)])], target + 1)
                << "state " << st << ", character " << c;
        }
    // Marks and matches list the same rules, in ascending order.
    for (int st = 0; st < s.States; ++st) {
        ASSERT_EQ(s.MarksHi[size_t(st)] - s.MarksLo[size_t(st)],
                  s.MatchesHi[size_t(st)] - s.MatchesLo[size_t(st)]);
        for (int i = s.MatchesLo[size_t(st)]; i < s.MatchesHi[size_t(st)]; ++i)
            ASSERT_LT(s.Matches[size_t(i)], s.Matches[size_t(i + 1)]);
    }
}

TEST(KXLexGen, MinimisesEquivalentStates) {
    // (a|b)c and [ab]c give the same automaton: one state after the first character.
    kxlexgen::TGenerator g("%class T\n%%\n(ab|cb)d Return(1);\n", "t.kxl");
    EXPECT_EQ(g.Scanner().States, 2 + 3); // two entries, then after a/c, b, d
}

struct TBadCase {
    const char* Name;
    const char* Text;
    int Line, Col;
    const char* Message;
};

class KXLexGenErrors : public testing::TestWithParam<TBadCase> {};

TEST_P(KXLexGenErrors, NamesFileLineAndFault) {
    const TBadCase& c = GetParam();
    try {
        kxlexgen::TGenerator g(c.Text, "x.kxl");
        FAIL() << "accepted";
    } catch (const kxlexgen::TLexGenError& e) {
        EXPECT_EQ(e.File, "x.kxl");
        EXPECT_EQ(e.Line, c.Line);
        EXPECT_EQ(e.Col, c.Col);
        EXPECT_EQ(e.Message, c.Message);
        const std::string where = "x.kxl:" + std::to_string(c.Line) + ":";
        EXPECT_EQ(std::string(e.what()).rfind(where, 0), 0u) << e.what();
    }
}

const TBadCase kBadCases[] = {
    {"NoSeparator", "%class T\n", 2, 0, "missing %% before the rules"},
    {"NoClass", "%%\na Return(1);\n", 1, 0, "missing %class directive"},
    {"NoRules", "%class T\n%%\n", 3, 0, "no rules"},
    {"UnknownDirective", "%class T\n%option x\n%%\n", 2, 1, "unknown directive '%option'"},
    {"UnterminatedClass", "%class T\n%%\nx[a-z Return(1);\n", 3, 2, "unterminated character class"},
    {"ReversedRange", "%class T\n%%\n[z-a] Return(1);\n", 3, 2,
     "range out of order in character class"},
    {"UnterminatedString", "%class T\n%%\n\"ab Return(1);\n", 3, 1, "unterminated string"},
    {"MissingParen", "%class T\n%%\n(ab Return(1);\n", 3, 1, "missing ')'"},
    {"UnmatchedParen", "%class T\n%%\nab) Return(1);\n", 3, 3, "unmatched ')'"},
    {"NothingToRepeat", "%class T\n%%\n*a Return(1);\n", 3, 1, "nothing to repeat before '*'"},
    {"BadRepetition", "%class T\n%%\na{3,1} Return(1);\n", 3, 2,
     "bad repetition: maximum below minimum"},
    {"UndefinedName", "%class T\n%%\n{DIGIT}+ Return(1);\n", 3, 1, "undefined name 'DIGIT'"},
    {"NameTwice", "%class T\nD [0-9]\nD [a-z]\n%%\n", 3, 1, "name 'D' defined twice"},
    {"UnknownStartState", "%class T\n%start A\n%%\n<A,B>x Return(1);\n", 4, 4,
     "unknown start state 'B'"},
    {"MissingAction", "%class T\n%%\nabc\n", 3, 4, "missing action"},
    {"UnterminatedAction", "%class T\n%%\nabc { Return(1);\n", 3, 5, "unterminated action"},
    {"EmptyMatch", "%class T\n%%\na* Return(1);\n", 3, 0, "pattern matches the empty string"},
    {"OnlyNul", "%class T\n%%\n\\0 Return(1);\n", 3, 1,
     "character class matches nothing (NUL is the end of input)"},
    {"CaretInside", "%class T\n%%\na^b Return(1);\n", 3, 2,
     "'^' is only allowed at the beginning of a pattern"},
    {"Dollar", "%class T\n%%\na$ Return(1);\n", 3, 2,
     "'$' is not supported; write \\n for the line end"},
    {"BarOnLastRule", "%class T\n%%\na Return(1);\nb |\n", 4, 0,
     "'|' on the last rule: no next action"},
    {"TextAfterAction", "%class T\n%%\na { Return(1); } x\n", 3, 0,
     "unexpected text after the action"},
    {"StartTwice", "%class T\n%start A A\n%%\n", 2, 0, "start state 'A' declared twice"},
    {"LineScanTwice", "%class T\n%linescan a\n%linescan b\n%%\n", 3, 0,
     "second %linescan directive"},
    {"LineScanName", "%class T\n%linescan 1x\n%%\n", 2, 0, "bad function name after %linescan"},
    {"MovesName", "%class T\n%moves a b-c\n%%\n", 2, 0, "bad function name 'b-c' after %moves"},
    {"MovesNone", "%class T\n%moves\n%%\n", 2, 0, "missing function names after %moves"},
};

INSTANTIATE_TEST_SUITE_P(Table, KXLexGenErrors, testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Which actions the line scan runs without the driver: the generator reads
// values and conditions token by token; anything that writes or moves keeps
// the rule with the driver.
TEST(KXLexGen, PlainActionsAreThoseThatOnlyRead) {
    const std::vector<std::string> moves{"SwallowBlanks", "Start"};
    struct Case {
        const char* action;
        const char* value; // "" : not plain
        const char* cond;
        bool calls;
    } cases[] = {
        {"Return(KEYWORD_FORMAT);", "KEYWORD_FORMAT", "", false},
        {"{ Return(a == b ? X : Y); }", "a == b ? X : Y", "", false},
        {"Return(a <= b && c != d);", "a <= b && c != d", "", false},
        {"Return(tkHashAtStart);", "tkHashAtStart", "", false}, // a name, not Start
        {"Return(p->Kind(0x1F));", "p->Kind(0x1F)", "", false},
        {"{ Return(++n); }", "", "", false},
        {"Return(n--);", "", "", false},
        {"Return(n = 2);", "", "", false},
        {"Return(n <<= 1);", "", "", false},
        {"Return(FPos);", "", "", false},
        {"Return(Start(CODE));", "", "", false},
        {"Return(Pick(\"x\"));", "", "", false},
        {"Return(X); reject();", "", "", false},
        {"Return(X); Return(Y);", "", "", false},
        {"SwallowBlanks(); Return(X);", "X", "", true},
        {"{ Start(CODE); Return(X); }", "X", "", true},
        {"Other(); Return(X);", "", "", false},
        {"{ if (DirectiveFree()) Return(K); else reject(); }", "K", "DirectiveFree()", false},
        {"if (n++ > 0) Return(K); else reject();", "", "", false},
        {"if (Has(a = b)) Return(K); else reject();", "", "", false},
        {"if (Has()) reject(); else Return(K);", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const kxlexgen::TPlainAction a = kxlexgen::ClassifyAction(c.action, moves);
        EXPECT_EQ(a.Value, c.value);
        EXPECT_EQ(a.Cond, c.cond);
        EXPECT_EQ(a.Calls, c.calls);
    }
}

TEST(KXLexGen, TooManyRules) {
    std::string text = "%class T\n%%\n";
    for (int i = 0; i < 513; ++i) text += "a" + std::to_string(i) + " ;\n";
    try {
        kxlexgen::TGenerator g(text, "x.kxl");
        FAIL() << "accepted";
    } catch (const kxlexgen::TLexGenError& e) {
        EXPECT_EQ(e.Line, 3 + 512);
        EXPECT_EQ(e.Message, "too many rules: at most 512");
    }
}

} // namespace
