// The C/C++ highlighter: tokens, start states, range bits and fold levels
// line by line, and its registration.
#include "LangCases.h"

namespace {

using kx::TKXCppParser;
using kxtest::ParseLines;
using kxtest::TLangCase;

// Letters: see BaseLetters; e escape, P preprocessor.
kxtest::TLetters CppLetters(const TKXCppParser& P) {
    // Adds the two language formats to the shared letters, so the expected strings below can name
    // them.
    return kxtest::BaseLetters(P, {{P.C_ESCAPE, 'e'}, {P.C_PREPROC, 'P'}});
}

class CppCases : public testing::TestWithParam<TLangCase> {};

TEST_P(CppCases, FormatsStateRangeLevelAndFlags) {
    // A new parser for each row, so no state is carried from one case to the next.
    TKXCppParser p;
    kxtest::CheckCase(p, CppLetters(p), GetParam());
}

// A row holds a name, the input lines, one letter per byte for each line, and then the state,
// range, level and flags expected after the last line. In CloseThenOpen the first line raises the
// level to 1; "} else {" lowers it to 0 and raises it again, so it ends at 1 with both fold flags.
// In FractionThenExponent the number stops after 1.5, which leaves e3 as an identifier: "nnnii".
// Text with a NUL inside needs the explicit length, since a plain literal would end at the first
// one.
const TLangCase kCases[] = {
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

// The row's name becomes part of the test name, so it must be unique in the table and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Table, CppCases, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(CppParser, FormatsAndNames) {
    TKXCppParser p;
    EXPECT_EQ(p.LanguageName(), "C/C++");
    EXPECT_EQ(p.InitialState(), 2);
    EXPECT_TRUE(p.ShowCpp());
    // Indexes run from 0 to 35, and the two language formats take the last places, 34 and 35. A
    // format byte in a parsed line is such an index, so a format inserted before them would shift
    // both numbers.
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
    // A rebuild that appended to the old set instead of replacing it would show up here as a
    // higher count.
    EXPECT_EQ(p.FormatCollection()->Count(), 36);

    kx::TKXCParser c;
    EXPECT_EQ(c.LanguageName(), "C");
    EXPECT_FALSE(c.ShowCpp());
    // The C parser starts with the flag off, but it can be switched on for a single instance.
    c.SetShowCpp(true);
    EXPECT_TRUE(c.ShowCpp());
}

TEST(CppParser, BlankCountTracksLeadingBlanks) {
    TKXCppParser p;
    // Counting starts at -1, so three blanks give 2, and the # behind them adds nothing.
    ParseLines(p, {"   #"});
    EXPECT_EQ(p.BlankCount(), 2); // -1, plus one per blank
}

TEST(CppParser, ClassIsAKeywordInCppOnly) {
    kx::TKXCParser c;
    // The C parser can be passed to CppLetters as well, so both results use the same letters and
    // differ only in how "class" is formatted: i here, k below.
    EXPECT_EQ(kxtest::Letters(CppLetters(c), ParseLines(c, {"class x"})[0]), "iiiiiwi");
    TKXCppParser cpp;
    EXPECT_EQ(kxtest::Letters(CppLetters(cpp), ParseLines(cpp, {"class x"})[0]), "kkkkkwi");
}

TEST(CppParser, InPlaceInputEqualsVirtualInput) {
    // Random lines over the characters the rules care about, NUL and high
    // bytes included, and words the rules name (kept or rejected by the
    // state: C++ words in C, keywords inside directives), with state carried
    // from line to line; some longer than the line scan runs itself (it
    // hands their first tokens to the driver). For C++ and for C.
    const std::string alphabet = "ab_L09xe.+-<>=&|#/*\\'\" \t{}()[];:!?~^%,@\x80\xff";
    // Random characters would rarely form a whole keyword or directive name, so these are mixed in
    // as complete words. "L'" opens a wide character literal that may stay unclosed.
    const std::vector<std::string> words = {"int",      "class",  "if",      "else",
                                            "defined",  "define", "include", "elif",
                                            "template", "x",      "##",      "L'"};
    // A directive changes the rules for the text behind it: after #if, for example, a quote is
    // invalid where it would otherwise open a string.
    const std::vector<std::string> prefixes = {"#define ", "#if "};
    TKXCppParser cpp;
    // Has the same rules as cpp, but its Init clears the input, so each token takes the path
    // through the driver. A difference between the two parsers therefore points to the line scan.
    kxtest::TVirtualInputCppParser cppVirt;
    kx::TKXCParser c;
    kxtest::TVirtualInputCParser cVirt;
    // Pointers to the common base let one loop serve both languages; the trace names the one that
    // failed.
    for (auto [inPlace, virt] :
         {std::pair<kx::TKXParser*, kx::TKXParser*>{&cpp, &cppVirt}, {&c, &cVirt}}) {
        SCOPED_TRACE(inPlace->LanguageName());
        kxtest::CheckInPlaceEqualsVirtual(*inPlace, *virt, alphabet, words, 4711, prefixes);
    }
}

TEST(CppParser, Registration) {
    // The registry is shared by the whole process, so this test works on state that other code in
    // the program can see as well.
    kx::RegisterCppParsers();
    kx::RegisterCppParsers(); // the second call adds nothing
    // The upper-case extension must find the same entry as a lower-case one.
    kx::TKXParser* cpp = kx::FindParser("a.CPP");
    // The directory has a dot of its own; the lookup has to use the last one, in front of cxx.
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
    // An unknown extension yields the plain base parser and not a null pointer, so a caller can
    // use the result directly.
    EXPECT_EQ(kx::FindParser("x.txt")->ClassType(), kx::TKXParser::StaticClass());

    // The pointers fetched above are not used beyond this point; the checks below look the parsers
    // up again.
    kx::UnregisterCppParsers();
    EXPECT_EQ(kx::FindParser("a.cpp")->ClassType(), kx::TKXParser::StaticClass());
    EXPECT_EQ(kx::FindParser("a.c")->ClassType(), kx::TKXParser::StaticClass());
    // Registering must work again after a removal, so the guard against a second call may not
    // outlast UnregisterCppParsers. The test also leaves the parsers registered when it ends.
    kx::RegisterCppParsers();
    EXPECT_EQ(kx::FindParser("a.c")->ClassType(), kx::TKXCParser::StaticClass());
}

} // namespace
