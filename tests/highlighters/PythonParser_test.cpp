// The Python highlighter: tokens and string states line by line, the
// indentation folds written into the previous line, its formats and
// registration, the golden sample, the incremental run and the standard
// library as real input.
#include "LangCases.h"
#include "LangUnitChecks.h"
#include "highlighters/PythonParser.h"

namespace {

using kx::TKXPythonParser;
using kxtest::TLangCase;

// Letters: see BaseLetters; e the escape format.
kxtest::TLetters PythonLetters(const TKXPythonParser& P) {
    // There is no letter for an open string here: 'ab without its closing quote is sss like any
    // other string, and the end state alone shows whether the string goes on.
    return kxtest::BaseLetters(P, {{P.FEscapeFormat, 'e'}});
}

class PythonCases : public testing::TestWithParam<TLangCase> {};

TEST_P(PythonCases, FormatsAndState) {
    TKXPythonParser p;
    kxtest::CheckCase(p, PythonLetters(p), GetParam());
}

// End states of the triple-quoted strings. Quote character and raw prefix each matter to the next
// line: the first decides which three quotes close the string, the second whether a backslash
// starts an escape. So '''\t gives sssee in state 8, and r"""\n gives ssssss in state 18.
constexpr int kTSQ = 8, kTDQ = 10, kRTDQ = 18;

const TLangCase kCases[] = {
    {"Keywords", {"def f(x): return not x"}, {"kkkwiyiyywkkkkkkwkkkwi"}},
    {"PrintAndExecAreKeywords", {"print exec"}, {"kkkkkwkkkk"}},
    {"KeywordPrefixIsIdentifier", {"define iff _if"}, {"iiiiiiwiiiwiii"}},
    {"AsInImport", {"import os as o"}, {"kkkkkkwiiwkkwi"}},
    {"AsInFromImport", {"from a import b as c"}, {"kkkkwiwkkkkkkwiwkkwi"}},
    {"AsElsewhereIsIdentifier", {"import os", "x = a as b"}, {"kkkkkkwii", "iwywiwiiwi"}},
    {"ImportGoesOnAfterBackslash",
     {"import a, \\", "  b as c"},
     {"kkkkkkwiywe", "wwiwkkwi"},
     2,
     0,
     2},
    {"ImportEndsWithTheComment", {"import os  # x", "a as b"}, {"kkkkkkwiiwwcwc", "iwiiwi"}},
    // 1e and 1e+ are numbers already; 0 followed by 8, 9 or e ends after the 0.
    {"Numbers",
     {"1 0 017 0x1fL 10L 3j 1.5e3j .5 1. 1e 1e+"},
     {"nwnwnnnwnnnnnwnnnwnnwnnnnnnwnnwnnwnnwnnn"}},
    {"ZeroThenEightOrE", {"08 0e5 09.5"}, {"nnwniiwnnnn"}},
    {"Operators", {"a**=b<>c`d`//e<<=f"}, {"iyyyiyyiyiyyyiyyyi"}},
    {"AtAndDollarAreInvalid", {"@x $ ?"}, {"xiwxwx"}},
    {"Comment", {"x # a {b}"}, {"iwcwcwccc"}},
    {"CommentEndsAtLineEnd", {"# a", "b"}, {"cwc", "i"}},
    {"StringEscapes", {"'a\\n\\x41\\101\\N{DASH}\\q'"}, {"sseeeeeeeeeeeeeeeeeesss"}},
    {"IncompleteEscapesAreInvalid", {"\"\\x4 \\u12 \\N{a b}\""}, {"sxxswxxsswxxsswsss"}},
    {"StringBlanksAreWhitespace", {"\"a b\""}, {"sswss"}},
    {"RawStringHasNoEscapes", {"r'\\n' R\"\\t\""}, {"ssssswsssss"}},
    {"SingleQuotedEndsAtLineEnd", {"'ab", "x"}, {"sss", "i"}},
    {"BackslashKeepsTheString", {"'ab\\", "cd'"}, {"ssse", "sss"}},
    {"TripleQuotedSpansLines",
     {"x = '''a", "b ' c", "d''' + 1"},
     {"iwywssss", "swsws", "sssswywn"}},
    {"TripleQuotedOpen", {"\"\"\"doc", ""}, {"ssssss", ""}, kTDQ},
    {"RawTripleQuotedOpen", {"r\"\"\"\\n"}, {"ssssss"}, kRTDQ},
    {"TripleSingleOpenKeepsEscapes", {"'''\\t"}, {"sssee"}, kTSQ},
    {"EmptyLine", {""}, {""}},
};

// A failing row shows up under its own name, as in Table/PythonCases.FormatsAndState/Numbers.
INSTANTIATE_TEST_SUITE_P(Table, PythonCases, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

using kxtest::TFoldCase;

class PythonFolds : public testing::TestWithParam<TFoldCase> {};

// Every line is checked, not just the last, because a line's flags are settled only when the line
// after it has been parsed.
TEST_P(PythonFolds, FlagsAndLevels) {
    TKXPythonParser p;
    kxtest::CheckFolds(p, GetParam());
}

constexpr uint16_t S = kx::lfFoldStart, E = kx::lfFoldEnd;

// The level is the line's indentation. A line gets S when the next one is deeper and E when it is
// shallower; the last line has no successor and gets neither. In Nested the indentations 0, 2, 4,
// 2, 0 give S, S, E, E and nothing. FirstLineIndented has no line before it that could take a
// flag.
const TFoldCase kFolds[] = {
    {"DefAndBody", {"def f():", "    return 1", "x = 2"}, {{S, 0}, {E, 4}, {0, 0}}},
    {"Nested",
     {"class A:", "  def f(self):", "    pass", "  y = 1", "z"},
     {{S, 0}, {S, 2}, {E, 4}, {E, 2}, {0, 0}}},
    // An empty line keeps the level above it; the fold ends on it.
    {"EmptyLineKeepsLevel", {"if x:", "    y", "", "z"}, {{S, 0}, {0, 4}, {E, 4}, {0, 0}}},
    {"TabCountsOne", {"if x:", "\ty"}, {{S, 0}, {kx::lfHasTab, 1}}},
    {"BlankLineIsIndented", {"a", "   "}, {{S, 0}, {0, 3}}},
    // Lines that start inside a string without blanks keep the level; the
    // keyword at the start of an unindented line still ends the fold.
    {"DocstringLines",
     {"def f():", "    \"\"\"Doc", "text", "    \"\"\"", "def g(): pass"},
     {{S, 0}, {0, 4}, {0, 4}, {E, 4}, {0, 0}}},
    {"FirstLineIndented", {"  a"}, {{0, 2}}},
};

INSTANTIATE_TEST_SUITE_P(Table, PythonFolds, testing::ValuesIn(kFolds),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PythonParser, FoldFlagsOfThePreviousLineAreDecidedAnew) {
    // Parsing a line again after an edit must not leave the fold flag that
    // its earlier text gave the line before.
    TKXPythonParser p;
    auto lines = kxtest::ParseLines(p, {"if x:", "    y"});
    // S comes from the second line, whose indentation of 4 is deeper than 0.
    EXPECT_EQ(lines[0].Rec.Flags, S);
    lines[1].Text = "y";
    // The record points into the string's buffer, which the assignment may have moved or
    // rewritten, so pointer and length must be renewed together before parsing again.
    lines[1].Rec.Text = lines[1].Text.data();
    lines[1].Rec.Length = 1;
    // The first argument is the record of the line before; its fold flags are rewritten here,
    // although only the second line is parsed.
    p.ParseLine(&lines[0].Rec, &lines[1].Rec);
    // Both lines now have indentation 0, so the earlier S must be gone.
    EXPECT_EQ(lines[0].Rec.Flags, 0);
    EXPECT_EQ(lines[1].Rec.Level, 0);
}

TEST(PythonParser, FormatsAndNames) {
    TKXPythonParser p;
    EXPECT_EQ(p.LanguageName(), "Python");
    EXPECT_EQ(p.InitialState(), 2);
    // Stops here on a wrong count, as the lookup of format 34 needs 35 entries.
    ASSERT_EQ(p.FormatCollection()->Count(), 35);
    EXPECT_EQ(p.FEscapeFormat, 34);
    const kx::TKXFormat* esc = p.FormatCollection()->GetFormat(34);
    EXPECT_EQ(esc->Name(), "Escape-Sequenz");
    EXPECT_EQ(esc->FGColor(), vcl::clTeal);
    EXPECT_TRUE(esc->FontStyle().Empty());
}

TEST(PythonParser, InPlaceInputEqualsVirtualInput) {
    TKXPythonParser inPlace;
    kxtest::TVirtualInput<TKXPythonParser> virt;
    // The last list holds indentation, because leading blanks decide the level and the flags of
    // the line before.
    kxtest::CheckInPlaceEqualsVirtual(
        inPlace, virt, "ab_rR09xLjJe.+-<>=&|/*\\'\"` \t{}()[];:!?~^%,#@\x80\xff",
        {"import", "as", "'''", "\"\"\"", "r'", "0x1F", "\\N{x}", "\\u00e9", "1.5e"}, 2718,
        {"    ", "\t", "  "});
}

TEST(PythonParser, Registration) {
    kxtest::CheckRegistration(TKXPythonParser::StaticClass(), "lib/x.py", "W.PYW",
                              kx::UnregisterPythonParser, kx::RegisterPythonParser);
}

TEST(PythonParserGolden, SampleFile) {
    TKXPythonParser p;
    kxtest::CheckGolden(p, "sample.py");
}

// Four blanks or a tab among the pieces can change a line's indentation, so an edit may alter the
// flags of the line above it as well as the states below.
TEST(PythonParserGolden, IncrementalParseEqualsFreshParse) {
    TKXPythonParser p;
    kxtest::CheckGoldenIncremental(
        p, "sample.py",
        {"'''", "\"\"\"", "'", "\"", "#", "\\", "\n", "    ", "\t", "x", " ", "import "}, {5, 1991},
        2, 10, 10);
}

// The standard library of the newest /usr/lib/python3.N, or empty.
std::string StandardLibrary() {
    namespace fs = std::filesystem;
    // The overloads with an error code do not throw, so an absent or unreadable /usr/lib ends in
    // an empty result and a skipped test.
    std::error_code ec;
    std::string best;
    // Starts below zero so that a minor version of 0 would still be taken.
    int bestMinor = -1;
    // Advances with increment(ec), since ++ would throw on a read error.
    for (fs::directory_iterator it("/usr/lib", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Finding the prefix at position 0 means the name starts with it; requiring os.py passes
        // over directories that hold no library.
        if (name.rfind("python3.", 0) != 0 || !fs::exists(it->path() / "os.py", ec)) continue;
        // Skips the eight characters of "python3." and compares numbers: python3.11 gives 11 and
        // beats python3.9, which would win a comparison as text.
        const int minor = std::atoi(name.c_str() + 8);
        if (minor > bestMinor) {
            bestMinor = minor;
            best = it->path().string();
        }
    }
    return best;
}

TEST(PythonParserRealFiles, StandardLibraryGetsAFormatOnEveryCharacter) {
    const std::string lib = StandardLibrary();
    if (lib.empty()) GTEST_SKIP() << "no Python standard library under /usr/lib";
    TKXPythonParser p;
    const kxtest::TRealFiles seen = kxtest::CheckRealFiles(p, lib, {"py"}, 20);
    if (seen.Files == 0) GTEST_SKIP() << "no .py files under " << lib;
    RecordProperty("files", seen.Files);
    RecordProperty("bytes", std::to_string(seen.Bytes));
}

} // namespace
