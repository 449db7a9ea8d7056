// The Java highlighter: tokens, start states and fold levels line by line,
// its formats and registration, the golden sample, the incremental run and
// real files where the machine has them.
#include "LangCases.h"
#include "LangGolden.h"
#include "highlighters/JavaParser.h"

namespace {

using kx::TKXJavaParser;
using kxtest::TLangCase;

// Letters: see BaseLetters; e the Java escape.
kxtest::TLetters JavaLetters(const TKXJavaParser& P) {
    // One extra letter is enough: the table expects malformed escapes in the invalid format, x,
    // and not as an escape with the error mark.
    return kxtest::BaseLetters(P, {{kx::JAVA_ESCAPE_FORMAT, 'e'}});
}

class JavaCases : public testing::TestWithParam<TLangCase> {};

TEST_P(JavaCases, FormatsStateAndLevel) {
    TKXJavaParser p;
    kxtest::CheckCase(p, JavaLetters(p), GetParam());
}

const TLangCase kCases[] = {
    {"Keywords", {"public final class X"}, {"kkkkkkwkkkkkwkkkkkwi"}},
    {"KeywordPrefixIsIdentifier", {"classy iff"}, {"iiiiiiwiii"}},
    {"TrueFalseAreKeywords", {"true false null"}, {"kkkkwkkkkkwiiii"}},
    {"DollarIdentifier", {"$a_1 x$"}, {"iiiiwii"}},
    {"Numbers", {"0x1FL 017L 42l 3. .5 1e+5 2.5e3f 7D"}, {"nnnnnwnnnnwnnnwnnwnnwnnnnwnnnnnnwnn"}},
    {"OctalWithoutSuffixIsDecimalRun", {"09 0"}, {"nnwn"}},
    {"BadSuffix", {"1lu"}, {"nni"}},
    {"Operators", {"a>>>=b<<<=c->*d...e::f"}, {"iyyyyiyyyyiyyyiyyyiyyi"}},
    {"ShiftIsTwoSymbols", {"a>>>b"}, {"iyyyi"}},
    {"StringEscapes", {"\"a\\n\\q\\x4f\\101\\u00e9\\u12\""}, {"sseexxeeeeeeeeeeeeeexxsss"}},
    {"StringBlanksAreWhitespace", {"\"a b\""}, {"sswss"}},
    {"StringEndsAtLineEnd", {"\"ab\\", "x"}, {"ssss", "i"}},
    {"CharLiterals", {"'a' '\\'' '\\u0041'"}, {"ssswseeswseeeeees"}},
    {"LineComment", {"x // a {", "y"}, {"iwccwcwc", "i"}},
    {"BlockCommentSpansLines", {"a /* b", "c {", "d */ e"}, {"iwccwc", "cwc", "cwccwi"}},
    {"BlockCommentOpen", {"/** doc", ""}, {"cccwccc", ""}, 6},
    {"UnnamedCharacters", {"@Override #\xe9"}, {"xiiiiiiiiwxx"}},
    {"HighBytesInStringAndComment", {"\"\xe9\" // \xfc"}, {"ssswccwc"}},
    {"BraceLevel",
     {"class A {", "  void f() {"},
     {"kkkkkwiwy", "wwkkkkwiyywy"},
     2,
     0,
     2,
     kx::lfFoldStart},
    {"BracesInStringAndComment", {"\"{\" /* { */ // }"}, {"ssswccwcwccwccwc"}},
    {"TabsFlagged", {"\tint x;"}, {"wkkkwiy"}, 2, 0, 0, kx::lfHasTab},
};

INSTANTIATE_TEST_SUITE_P(Table, JavaCases, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });
// BraceLevel occurs in both tables. That is allowed because the prefixes Table and Folds keep the
// full test names apart; within one table a name must be unique.
INSTANTIATE_TEST_SUITE_P(Folds, JavaCases, testing::ValuesIn(kxtest::BraceFoldCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(JavaParser, FormatsAndNames) {
    TKXJavaParser p;
    EXPECT_EQ(p.LanguageName(), "Java");
    EXPECT_EQ(p.InitialState(), 2);
    // Fatal, since format 34 is dereferenced below and exists only if the collection has at least
    // 35 entries.
    ASSERT_EQ(p.FormatCollection()->Count(), 35);
    EXPECT_EQ(kx::JAVA_ESCAPE_FORMAT, 34);
    const kx::TKXFormat* esc = p.FormatCollection()->GetFormat(34);
    EXPECT_EQ(esc->Name(), "Java Escape-Sequenz");
    EXPECT_EQ(esc->FGColor(), vcl::clTeal);
    EXPECT_TRUE(esc->Options().Contains(kx::tkxfFGColor));
    EXPECT_TRUE(esc->FontStyle().Empty());
    // Initialising the formats again must rebuild them, not append a second escape format.
    p.ReInitFormats();
    EXPECT_EQ(p.FormatCollection()->Count(), 35);
}

TEST(JavaParser, InPlaceInputEqualsVirtualInput) {
    TKXJavaParser inPlace;
    kxtest::TVirtualInput<TKXJavaParser> virt;
    // The alphabet holds digits, x, L, e and the dot, so that hex numbers, suffixes and exponents
    // also arise by chance, in broken forms too.
    kxtest::CheckInPlaceEqualsVirtual(
        inPlace, virt, "ab_$09xLe.+-<>=&|/*\\'\" \t{}()[];:!?~^%,@\x80\xff",
        {"int", "class", "true", "0x1F", "\\u0041", ">>>=", "/**"}, 1414);
}

TEST(JavaParser, Registration) {
    // One name has a directory and a capital extension, the other neither; both must lead to the
    // same parser instance.
    kxtest::CheckRegistration(TKXJavaParser::StaticClass(), "src/A.JAVA", "B.java",
                              kx::UnregisterJavaParser, kx::RegisterJavaParser);
}

TEST(JavaParserGolden, SampleFile) {
    TKXJavaParser p;
    // The parser is set on the document directly, so this test does not depend on the registry.
    kxtest::CheckGolden(p, "sample.java");
}

TEST(JavaParserGolden, IncrementalParseEqualsFreshParse) {
    TKXJavaParser p;
    // Both seeds start again from the unedited sample and make 600 edits. Up to 40 lines from a
    // random place are parsed after an edit, so other lines stay out of date until a later step or
    // the final comparison asks for them.
    kxtest::CheckGoldenIncremental(
        p, "sample.java",
        {"/*", "*/", "\"", "'", "{", "}", "\\", "\n", "//", "x", " ", "\t", "/**"}, {11, 2026}, 2);
}

TEST(JavaParserRealFiles, EveryFileGetsAFormatOnEveryCharacter) {
    TKXJavaParser p;
    const kxtest::TRealFiles seen = kxtest::CheckRealFiles(p, "/usr/share", {"java"}, 10);
    // Skipping, rather than passing, shows that nothing was checked on this machine.
    if (seen.Files == 0) GTEST_SKIP() << "no .java files under /usr/share";
    RecordProperty("files", seen.Files);
}

} // namespace
