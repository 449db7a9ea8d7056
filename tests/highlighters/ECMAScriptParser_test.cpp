// The ECMAScript highlighter: tokens, regular-expression literals, string
// errors, start states and fold levels line by line, its formats and
// registration, the golden sample, the incremental run and real files.
#include "LangCases.h"
#include "LangGolden.h"
#include "highlighters/ECMAScriptParser.h"

namespace {

using kx::TEcmaScriptParser;
using kxtest::TLangCase;
// CheckCase compares the flags of a case's last line for equality, so an open string must set both
// bits and no others.
constexpr uint16_t kErrEol = kx::lfErrorLine | kx::lfErrorAtEol;

// Letters: see BaseLetters; e escape, r regular expression.
kxtest::TLetters EcmaLetters(const TEcmaScriptParser& P) {
    // Letters keeps the last entry that matches a format index, so an entry added here with the
    // index of a base format would replace the base letter.
    return kxtest::BaseLetters(P, {{P.ESCAPE_FORMAT, 'e'}, {P.REGULAR_EXPRESSION_FORMAT, 'r'}});
}

class EcmaCases : public testing::TestWithParam<TLangCase> {};

TEST_P(EcmaCases, FormatsStateAndFlags) {
    TEcmaScriptParser p;
    kxtest::CheckCase(p, EcmaLetters(p), GetParam());
}

// A case that stops after its expected letters still asserts the defaults for its last line: end
// state 2, range 0, level 0 and no flags. In a = b / c / d the five characters from the first
// slash to the second come out as r, so two slashes on a line read as a regular expression even
// between operands. The broken escape \x4 gives EEE, the escape format with the error mark, yet
// the line flags stay 0.
const TLangCase kCases[] = {
    {"Keywords", {"function f() { return this; }"}, {"kkkkkkkkwiyywywkkkkkkwkkkkywy"}},
    {"LiteralWords", {"null true false nullx"}, {"kkkkwkkkkwkkkkkwiiiii"}},
    {"FutureReservedWords", {"class debugger enum"}, {"kkkkkwkkkkkkkkwkkkk"}},
    {"Identifiers", {"$a _b1 \\u0041x a\\u0042"}, {"iiwiiiwiiiiiiiwiiiiiii"}},
    {"Numbers", {"0x1F 3. .5 1e+5 2.5E3 07"}, {"nnnnwnnwnnwnnnnwnnnnnwnn"}},
    {"Operators", {"a!==b>>>=c||d"}, {"iyyyiyyyyiyyi"}},
    // Regular expressions: the longer match wins over the division.
    {"RegexWithEscapedSlashes", {"r = /^https:\\/\\//gi;"}, {"iwywrrrrrrrrrrrrrrry"}},
    {"RegexStartingWithEquals", {"/=a/"}, {"rrrr"}},
    {"DivisionBetweenTwoSlashes", {"a = b / c / d"}, {"iwywiwrrrrrwi"}},
    {"SingleDivision", {"a / b"}, {"iwywi"}},
    {"DivideAssign", {"a /= 2"}, {"iwyywn"}},
    {"SlashesAcrossLinesAreDivisions", {"a / b", "c / d"}, {"iwywi", "iwywi"}},
    // Strings.
    {"Escapes", {"\"\\n\\'\\x41\\u00e9\\05\""}, {"seeeeeeeeeeeeeeeees"}},
    {"BrokenEscapes", {"'\\x4 \\0 \\1 \\u12'"}, {"sEEEwEEwEEwEEEEs"}},
    {"OtherBackslashIsText", {"'\\q'"}, {"ssss"}},
    {"QuotesOfTheOtherKind", {"'a\"b' \"a'b\""}, {"ssssswsssss"}},
    {"StringBlanksAreWhitespace", {"'a b'"}, {"sswss"}},
    {"StringOpenAtLineEnd", {"x = 'abc"}, {"iwywssss"}, 2, 0, 0, kErrEol},
    {"StringOpenThenCode", {"'abc", "x"}, {"ssss", "i"}},
    // Comments.
    {"LineComment", {"x // a { /re/", "y"}, {"iwccwcwcwcccc", "i"}},
    {"BlockCommentSpansLines", {"a /* b", "c {", "d **/ e"}, {"iwccwc", "cwc", "cwcccwi"}},
    {"BlockCommentOpen", {"/** doc", ""}, {"cccwccc", ""}, 6},
    // Characters no rule names.
    {"UnnamedCharacters", {"a@#\xe9"}, {"ixxx"}},
    {"BracesInStringAndComment", {"\"{\" /* { */ // }"}, {"ssswccwcwccwccwc"}},
};

INSTANTIATE_TEST_SUITE_P(Table, EcmaCases, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });
// The shared fold cases hold only blanks, braces and the identifier x, so the base letters are
// enough for them. In CloseThenOpen the level goes 1, 0, 1, and the last line carries both the
// start and the end flag.
INSTANTIATE_TEST_SUITE_P(Folds, EcmaCases, testing::ValuesIn(kxtest::BraceFoldCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(EcmaScriptParser, FormatsAndNames) {
    TEcmaScriptParser p;
    EXPECT_EQ(p.LanguageName(), "ECMA Script");
    EXPECT_EQ(p.InitialState(), 2);
    // The count is asserted fatally because the two highest indexes, 34 and 35, are fetched and
    // dereferenced below.
    ASSERT_EQ(p.FormatCollection()->Count(), 36);
    EXPECT_EQ(p.ESCAPE_FORMAT, 34);
    EXPECT_EQ(p.REGULAR_EXPRESSION_FORMAT, 35);
    const kx::TKXFormat* esc = p.FormatCollection()->GetFormat(34);
    const kx::TKXFormat* re = p.FormatCollection()->GetFormat(35);
    EXPECT_EQ(esc->Name(), "Escape Sequence");
    EXPECT_EQ(re->Name(), "Regulärer Ausdruck");
    EXPECT_EQ(esc->FGColor(), vcl::clTeal);
    EXPECT_EQ(re->FGColor(), vcl::clGray);
    EXPECT_TRUE(esc->FontStyle().Empty());
    EXPECT_TRUE(re->FontStyle().Empty());
}

TEST(EcmaScriptParser, InPlaceInputEqualsVirtualInput) {
    TEcmaScriptParser inPlace;
    kxtest::TVirtualInput<TEcmaScriptParser> virt;
    // Whole words are mixed in because single random characters would seldom form a keyword or an
    // escape. The last argument seeds the generator, so a failing line comes back on the next run.
    // Keep the hex escapes at the end of the alphabet: a hex digit typed after one would become
    // part of it.
    kxtest::CheckInPlaceEqualsVirtual(
        inPlace, virt, "ab_$09xue.+-<>=&|/*\\'\" \t{}()[];:!?~^%,@#\x80\xff",
        {"function", "null", "\\u0041", "/=", "/re/g", "\\x4", ">>>=", "/**", "'\\0'"}, 2718);
}

TEST(EcmaScriptParser, Registration) {
    kxtest::CheckRegistration(TEcmaScriptParser::StaticClass(), "www/app.JS", "b.js",
                              kx::UnregisterEcmaScriptParser, kx::RegisterEcmaScriptParser);
}

TEST(EcmaScriptParserGolden, SampleFile) {
    TEcmaScriptParser p;
    kxtest::CheckGolden(p, "sample.js");
}

TEST(EcmaScriptParserGolden, IncrementalParseEqualsFreshParse) {
    TEcmaScriptParser p;
    // Most pieces open or close a comment, string, escape or fold, so one insert can change how
    // the lines below it parse. The final 2 is the initial state with no range bits; at least ten
    // lines must end with another value once the edits are done, so the sample needs enough text
    // inside block comments.
    kxtest::CheckGoldenIncremental(
        p, "sample.js",
        {"/*", "*/", "\"", "'", "{", "}", "\\", "\n", "//", "/", "x", " ", "\t", "/**"}, {5, 77},
        2);
}

TEST(EcmaScriptParserRealFiles, EveryFileGetsAFormatOnEveryCharacter) {
    TEcmaScriptParser p;
    int files = 0;
    for (const char* root : {"/usr/share", "/usr/lib/node_modules"}) {
        SCOPED_TRACE(root);
        // A root that is not a directory adds 0 files, so either one may be absent.
        files += kxtest::CheckRealFiles(p, root, {"js"}, 10).Files;
        // HasFailure is asked because CheckRealFiles reports a fault as a test failure and still
        // returns its count.
        if (HasFailure()) return;
    }
    if (files == 0) GTEST_SKIP() << "no .js files under /usr/share or /usr/lib/node_modules";
    RecordProperty("files", files);
}

} // namespace
