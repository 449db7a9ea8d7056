// The C/C++ highlighter: tokens, start states, range bits and fold levels
// line by line, and its registration.
#include "CppParserTestUtil.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

namespace {

using kx::TKXCppParser;
using kxtest::Letters;
using kxtest::ParseLines;
using kxtest::TVirtualInputCppParser;

// Letters: w blank, i identifier, k keyword, n number, s string, y symbol,
// x invalid, c comment, e escape, P preprocessor, ? no format.
struct TCase {
    const char* Name;
    std::vector<std::string> Lines;
    std::vector<std::string> Expected;
    int EndState = 2; // of the last line
    uint32_t EndRange = 0;
    int Level = 0;
    uint16_t Flags = 0;
    bool C = false; // TKXCParser instead of TKXCppParser
};

class CppCases : public testing::TestWithParam<TCase> {};

TEST_P(CppCases, FormatsStateRangeLevelAndFlags) {
    const TCase& c = GetParam();
    std::unique_ptr<TKXCppParser> p(c.C ? new kx::TKXCParser : new TKXCppParser);
    const auto lines = ParseLines(*p, c.Lines);
    ASSERT_EQ(lines.size(), c.Expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i) + ": " + lines[i].Text);
        EXPECT_EQ(Letters(*p, lines[i]), c.Expected[i]);
    }
    const kx::TKXLineRec& last = lines.back().Rec;
    EXPECT_EQ(last.EndState.State, c.EndState);
    EXPECT_EQ(uint32_t(last.EndState.Range), c.EndRange);
    EXPECT_EQ(last.Level, c.Level);
    EXPECT_EQ(last.Flags, c.Flags);
}

const TCase kCases[] = {
    {"Define", {"#define X 1"}, {"PPPPPPPwiwn"}},
    {"DefineAfterBlanks", {"  \t#define X 1"}, {"wwwPPPPPPPwiwn"}, 2, 0, 0, kx::lfHasTab},
    {"HashAfterText", {"x #define"}, {"iwxiiiiii"}},
    {"IncludeAngle", {"#include <stdio.h>"}, {"PPPPPPPPwsssssssss"}},
    {"IncludeQuoted", {"#include \"x.h\""}, {"PPPPPPPPwsssss"}},
    {"IfDefined", {"#if defined(A) && defined(B)"}, {"PPPwPPPPPPPyiywyywiiiiiiiyiy"}},
    {"KeywordInIncludeIsInvalid", {"#include int"}, {"PPPPPPPPwxxx"}},
    {"KeywordInIfIsIdentifier", {"#ifdef int"}, {"PPPPPPwiii"}},
    {"DirectiveNameElsewhere", {"#define include"}, {"PPPPPPPwiiiiiii"}},
    {"ElseEndifDirectives", {"#else", "#endif"}, {"PPPPP", "PPPPPP"}},
    {"PragmaTakesIdentifiers", {"#pragma once 'a'"}, {"PPPPPPPwiiiiwsss"}},
    {"ErrorTakesStrings", {"#error \"no\""}, {"PPPPPPwssss"}},
    {"IfRejectsStrings", {"#if \"x\""}, {"PPPwxix"}},
    {"StringizeInDefine", {"#define F(a) #a##b"}, {"PPPPPPPwiyiywyiyyi"}},
    {"DefineContinues", {"#define X \\", "  y + 1"}, {"PPPPPPPwiwe", "wwiwywn"}},
    {"DefineContinuesRange", {"#define X \\"}, {"PPPPPPPwiwe"}, 2, 1 | 8},
    {"StringOpenAtLineEndKeepsRange", {"#define S \"ab"}, {"PPPPPPPwiwsss"}, 2, 1 | 8},
    {"BlockComment", {"a /* b", "c {", "d */ e"}, {"iwccwc", "cwc", "cwccwi"}},
    {"BlockCommentOpen", {"/* a", ""}, {"ccwc", ""}, 6},
    {"LineCommentContinues", {"// a \\", "b", "c"}, {"ccwcwe", "c", "i"}},
    {"LineCommentEndsAtLineEnd", {"// a"}, {"ccwc"}},
    {"ClassInC", {"class x"}, {"iiiiiwi"}, 2, 0, 0, 0, true},
    {"ClassInCpp", {"class x"}, {"kkkkkwi"}},
    {"KeywordPrefixIsIdentifier", {"iffy intx"}, {"iiiiwiiii"}},
    {"UnnamedCharacters", {"a@\xe9$"}, {"ixxx"}},
    {"NulInCodeAndString", {std::string("a\0b \"c\0d\"", 9)}, {"ixiwsssss"}},
    // 3.f is no float (a fraction needs a digit after the dot): 3, dot, f.
    {"Numbers", {"0x1Fu 017L 42ul 3.f .5 1e+5 1.e"}, {"nnnnnwnnnnwnnnnwnyiwnnwnnnnwnnn"}},
    {"FractionThenExponent", {"1.5e3"}, {"nnnii"}},
    {"NumberThenDot", {"1."}, {"ny"}},
    {"ZeroNineIsTwoNumbers", {"09 09.5"}, {"nnwnnnn"}},
    {"BadSuffix", {"1lu"}, {"nni"}},
    {"Operators", {"a->*b<<=c...d::e"}, {"iyyyiyyyiyyyiyyi"}},
    {"StringEscapes", {"\"a\\n\\q\\x4f\\101\""}, {"sseexxeeeeeeees"}},
    {"StringBlanksAreWhitespace", {"\"a b\""}, {"sswss"}},
    {"StringContinues", {"\"ab\\", "cd\""}, {"ssse", "sss"}},
    {"StringOpenAtLineEnd", {"\"ab", "x"}, {"sss", "i"}},
    {"CharLiterals", {"'a' L'\\0' L\"s\" L"}, {"ssswsseeswsssswi"}},
    {"Braces", {"{", "  {", "  }", "}"}, {"y", "wwy", "wwy", "y"}, 2, 0, 0, kx::lfFoldEnd},
    {"BraceLevel", {"{", "  {"}, {"y", "wwy"}, 2, 0, 2, kx::lfFoldStart},
    {"BracePairOnOneLine", {"{ }"}, {"ywy"}},
    {"CloseThenOpen",
     {"{", "} else {"},
     {"y", "ywkkkkwy"},
     2,
     0,
     1,
     kx::lfFoldStart | kx::lfFoldEnd},
    {"LevelNotBelowZero", {"}"}, {"y"}, 2, 0, 0, kx::lfFoldEnd},
    {"BracesInStringAndComment", {"\"{\" /* { */ // {"}, {"ssswccwcwccwccwc"}},
    {"BracesInDirective", {"#define B {"}, {"PPPPPPPwiwy"}},
    {"EmptyLine", {""}, {""}},
    // Longer than the match stack holds: cut into pieces, every one formatted.
    {"IdentifierBeyondTheMatchStack",
     {std::string(5000, 'a') + " {"},
     {std::string(5000, 'i') + "wy"},
     2,
     0,
     1,
     kx::lfFoldStart},
};

INSTANTIATE_TEST_SUITE_P(Table, CppCases, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(CppParser, FormatsAndNames) {
    TKXCppParser p;
    EXPECT_EQ(p.LanguageName(), "C/C++");
    EXPECT_EQ(p.InitialState(), 2);
    EXPECT_TRUE(p.ShowCpp());
    ASSERT_EQ(p.FormatCollection()->Count(), 36);
    EXPECT_EQ(p.C_ESCAPE, 34);
    EXPECT_EQ(p.C_PREPROC, 35);
    const kx::TKXFormat* esc = p.FormatCollection()->GetFormat(34);
    const kx::TKXFormat* pre = p.FormatCollection()->GetFormat(35);
    EXPECT_EQ(esc->Name(), "C/C++ Escape-Sequenz");
    EXPECT_EQ(pre->Name(), "C/C++ Präprozessor Anweisung");
    EXPECT_EQ(esc->FGColor(), vcl::clTeal);
    EXPECT_EQ(pre->FGColor(), vcl::clGreen);
    EXPECT_TRUE(pre->Options().Contains(kx::tkxfFGColor));
    EXPECT_TRUE(pre->FontStyle().Empty());
    // ReInitFormats comes back to the same set, language formats included.
    p.ReInitFormats();
    EXPECT_EQ(p.FormatCollection()->Count(), 36);

    kx::TKXCParser c;
    EXPECT_EQ(c.LanguageName(), "C");
    EXPECT_FALSE(c.ShowCpp());
    c.SetShowCpp(true);
    EXPECT_TRUE(c.ShowCpp());
}

TEST(CppParser, BlankCountTracksLeadingBlanks) {
    TKXCppParser p;
    ParseLines(p, {"   #"});
    EXPECT_EQ(p.BlankCount(), 2); // -1, plus one per blank
}

TEST(CppParser, InPlaceInputEqualsVirtualInput) {
    // Random lines over the characters the rules care about, NUL and high
    // bytes included, and words the rules name (kept or rejected by the
    // state: C++ words in C, keywords inside directives), with state carried
    // from line to line; some longer than the line scan runs itself (it
    // hands their first tokens to the driver). For C++ and for C.
    static const char kAlphabet[] = "ab_L09xe.+-<>=&|#/*\\'\" \t{}()[];:!?~^%,@\x80\xff";
    static const char* const kWords[] = {"int",      "class",  "if",      "else",
                                         "defined",  "define", "include", "elif",
                                         "template", "x",      "##",      "L'"};
    std::mt19937 rng(4711);
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
        std::string l;
        const int n = rng() % 60 == 0 ? 600 + int(rng() % 1200) : int(rng() % 40);
        for (int k = 0; k < n; ++k) {
            if (rng() % 6 == 0) l += kWords[rng() % std::size(kWords)];
            l.push_back(rng() % 50 == 0 ? '\0' : kAlphabet[rng() % (sizeof kAlphabet - 1)]);
        }
        if (rng() % 8 == 0) l = "#" + std::string(rng() % 2 ? "define" : "if") + " " + l;
        lines.push_back(l);
    }
    auto same = [&](TKXCppParser& inPlace, TKXCppParser& virt) {
        const auto a = ParseLines(inPlace, lines), b = ParseLines(virt, lines);
        for (size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(a[i].Formats, b[i].Formats) << "line " << i;
            ASSERT_EQ(a[i].Rec.EndState, b[i].Rec.EndState) << "line " << i;
            ASSERT_EQ(a[i].Rec.Flags, b[i].Rec.Flags) << "line " << i;
            ASSERT_EQ(a[i].Rec.Level, b[i].Rec.Level) << "line " << i;
            for (uint8_t f : a[i].Formats) ASSERT_NE(f, 0xFF) << "line " << i;
        }
    };
    {
        SCOPED_TRACE("C++");
        TKXCppParser inPlace;
        TVirtualInputCppParser virt;
        same(inPlace, virt);
    }
    {
        SCOPED_TRACE("C");
        kx::TKXCParser inPlace;
        kxtest::TVirtualInputCParser virt;
        same(inPlace, virt);
    }
}

TEST(CppParser, Registration) {
    kx::RegisterCppParsers();
    kx::RegisterCppParsers(); // the second call adds nothing
    kx::TKXParser* cpp = kx::FindParser("a.CPP");
    kx::TKXParser* cxx = kx::FindParser("dir.x/b.cxx");
    kx::TKXParser* hpp = kx::FindParser("b.hpp");
    kx::TKXParser* h = kx::FindParser("b.h");
    kx::TKXParser* c = kx::FindParser("b.c");
    ASSERT_NE(cpp, nullptr);
    EXPECT_EQ(cpp->ClassType(), TKXCppParser::StaticClass());
    EXPECT_EQ(cpp, cxx); // one entry, one shared instance
    EXPECT_NE(cpp, hpp); // two entries of the same class
    EXPECT_EQ(hpp->ClassType(), TKXCppParser::StaticClass());
    EXPECT_EQ(h->ClassType(), TKXCppParser::StaticClass());
    EXPECT_EQ(c->ClassType(), kx::TKXCParser::StaticClass());
    for (const char* ext : {"cc", "c++", "inl", "hh", "h++", "hxx"})
        EXPECT_EQ(kx::FindParser(std::string("x.") + ext)->ClassType(), TKXCppParser::StaticClass())
            << ext;
    EXPECT_EQ(kx::FindParser("x.txt")->ClassType(), kx::TKXParser::StaticClass());

    kx::UnregisterCppParsers();
    EXPECT_EQ(kx::FindParser("a.cpp")->ClassType(), kx::TKXParser::StaticClass());
    EXPECT_EQ(kx::FindParser("a.c")->ClassType(), kx::TKXParser::StaticClass());
    kx::RegisterCppParsers();
    EXPECT_EQ(kx::FindParser("a.c")->ClassType(), kx::TKXCParser::StaticClass());
}

} // namespace
