// The C# highlighter: tokens by keyword class, character literal counting,
// errors, the preprocessor chain, region folds and shading, its formats and
// registration, the golden sample and the incremental run.
#include "LangCases.h"
#include "LangGolden.h"
#include "highlighters/csharpparser.h"

namespace {

using kx::TCSharpParser;
using kxtest::TLangCase;
constexpr uint16_t kErr = kx::lfErrorLine;
// Independent of kErr: #if without its condition sets just this flag, because no character is
// wrong, while an open string sets both.
constexpr uint16_t kErrEol = kx::lfErrorAtEol;

// Letters: see BaseLetters; p preprocessor, a attribute, o operator,
// m modifier, d type, r access, u namespace, l literal word, v conversion,
// e escape.
kxtest::TLetters CSharpLetters(const TCSharpParser& P) {
    // Keywords are split into classes with a letter each, so a row shows which class a word fell
    // into: public is m, string is d and this is r, and k is left for words such as return.
    return kxtest::BaseLetters(P, {{P.PREPROC_FORMAT, 'p'},
                                   {P.ATTRIBUTE_FORMAT, 'a'},
                                   {P.OPERATOR_FORMAT, 'o'},
                                   {P.MODIFIER_FORMAT, 'm'},
                                   {P.TYPE_FORMAT, 'd'},
                                   {P.ACCESS_FORMAT, 'r'},
                                   {P.NAMESPACE_FORMAT, 'u'},
                                   {P.LITERAL_FORMAT, 'l'},
                                   {P.CONVERSION_FORMAT, 'v'},
                                   {P.ESCAPE_FORMAT, 'e'}});
}

class CSharpCases : public testing::TestWithParam<TLangCase> {};

// Each row gets a new parser, so an open comment or region from one row cannot reach the next.
TEST_P(CSharpCases, FormatsStateAndFlags) {
    TCSharpParser p;
    kxtest::CheckCase(p, CSharpLetters(p), GetParam());
}

// A character literal holds one character or one escape. 'ab' is sSSs with both characters marked,
// while '\n\t' is seeEEs, where the first escape stands and the second is marked. In a verbatim
// string the backslash is plain text and a doubled quote is the escape: b"" " gives seews, and an
// open one ends in state 12. A directive that lacks its operand is flagged at the line end, and
// the next line is code again. Text after a complete directive is an error, but a #warning message
// is plain text, so its braces are t and not symbols.
const TLangCase kCases[] = {
    // Keyword classes; brackets and parentheses are operators.
    {"Declaration",
     {"public static void Main(string[] args)"},
     {"mmmmmmwmmmmmmwddddwiiiioddddddoowiiiio"}},
    {"AccessAndLiterals", {"return this == null;"}, {"kkkkkkwrrrrwoowlllly"}},
    {"Namespace", {"using System;"}, {"uuuuuwiiiiiiy"}},
    {"Attribute", {"[Obsolete]"}, {"oaaaaaaaao"}},
    {"OperatorWords", {"x is int; typeof(T)"}, {"iwoowdddywoooooooio"}},
    {"Conversion", {"implicit operator"}, {"vvvvvvvvwvvvvvvvv"}},
    {"ParameterModifiers", {"ref out params"}, {"mmmwmmmwmmmmmm"}},
    {"KeywordPrefixIsIdentifier", {"classes ifx"}, {"iiiiiiiwiii"}},
    {"AtIdentifier", {"@class x"}, {"iiiiiiwi"}},
    {"UnicodeEscapeInIdentifier", {"\\u0041bc \\U00000041"}, {"iiiiiiiiwiiiiiiiiii"}},
    {"Numbers", {"0x1FUL 12L 1.5e3f .5m 1e10"}, {"nnnnnnwnnnwnnnnnnwnnnwnnnn"}},
    {"NumberThenDot", {"1."}, {"no"}},
    {"FormFeedIsBlank", {"\fint"}, {"wddd"}},
    {"CrInsideLineEndsNothing", {"a\rb"}, {"iwi"}},
    {"Backtick", {"x`"}, {"iX"}, 2, 0, 0, kErr},
    // Character literals: one character or one escape.
    {"CharLiterals", {"'a' '\\n'"}, {"ssswsees"}},
    {"CharLiteralTooLong", {"'ab'"}, {"sSSs"}, 2, 0, 0, kErr},
    {"CharLiteralTwoEscapes", {"'\\n\\t'"}, {"seeEEs"}, 2, 0, 0, kErr},
    {"CharLiteralOpenAtLineEnd", {"'a"}, {"ss"}, 2, 0, 0, kErr | kErrEol},
    // Strings.
    {"StringEscapes", {"\"a\\n\\x41\\u00e9\\U0001F600\"\"\""}, {"sseeeeeeeeeeeeeeeeeeeeeeees"}},
    {"BrokenEscapes", {"\"\\q\\x\\u12\\x41\""}, {"sXXXXXXXXeeees"}, 2, 0, 0, kErr},
    {"StringOpenAtLineEnd", {"\"ab"}, {"sss"}, 2, 0, 0, kErr | kErrEol},
    {"StringThenCode", {"\"ab", "x"}, {"sss", "i"}},
    {"VerbatimContinues", {"@\"a", "b\"\" \""}, {"sss", "seews"}},
    {"VerbatimOpen", {"@\"c:\\dir\\"}, {"sssssssss"}, 12},
    {"VerbatimBackslashes", {"@\"c:\\dir\\\""}, {"ssssssssss"}},
    // Comments.
    {"LineComment", {"x // a {"}, {"iwccwcwc"}},
    {"BlockComment", {"/* a {", "*/ b"}, {"ccwcwc", "ccwi"}},
    {"BlockCommentOpen", {"/** x", ""}, {"cccwc", ""}, 6},
    // The preprocessor chain.
    {"IfCondition", {"#if DEBUG && !TRACE"}, {"pppwiiiiiwyywyiiiii"}},
    {"IfParenthesised", {"#elif (A || B) == false"}, {"pppppwyiwyywiywyywiiiii"}},
    {"IfLineEnd", {"#if"}, {"ppp"}, 2, 0, 0, kErrEol},
    {"LineDirective", {"#line 200 \"a.cs\""}, {"pppppwnnnwssssss"}},
    {"LineDefault", {"#line default"}, {"pppppwkkkkkkk"}},
    {"LineWithoutNumber", {"#line"}, {"ppppp"}, 2, 0, 0, kErrEol},
    {"LineFileOpen", {"#line 7 \"a"}, {"pppppwnwss"}, 2, 0, 0, kErrEol},
    // A #line with a number only, or a #define without its symbol, ends at
    // the line end: the next line is code again.
    {"LineNumberOnlyThenCode", {"#line 200", "int x;"}, {"pppppwnnn", "dddwiy"}},
    {"DefineWithoutSymbol", {"#define"}, {"ppppppp"}, 2, 0, 0, kErrEol},
    {"DefineWithoutSymbolThenCode", {"#define", "int x;"}, {"ppppppp", "dddwiy"}},
    {"DefineSymbol", {"#undef DEBUG // on"}, {"ppppppwiiiiiwccwcc"}},
    {"CompleteDirectiveTakesNoText", {"#endif x"}, {"ppppppwX"}, 2, 0, 0, kErr},
    {"UnknownDirective", {"#pragma"}, {"pXXXXXX"}, 2, 0, 0, kErr},
    {"Message", {"#warning fix {this}"}, {"ppppppppwtttwtttttt"}},
};

// GoogleTest rejects duplicate names within one instantiation, so a new row needs a Name of its
// own.
INSTANTIATE_TEST_SUITE_P(Table, CSharpCases, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });
// The shared brace rows go through the same checks as the table; within one suite each
// instantiation needs its own prefix.
INSTANTIATE_TEST_SUITE_P(Folds, CSharpCases, testing::ValuesIn(kxtest::BraceFoldCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// Folding and shading are tracked apart. Each #region adds a level and each #endregion takes one
// off, so nesting is counted. The shading is a single range value without depth: 2 while it is on,
// 0 after any #endregion. That is why "int b;" is still at level 1 but no longer read-only.
TEST(CSharpParser, RegionFoldsAndShadesItsLines) {
    TCSharpParser p;
    const auto lines =
        kxtest::ParseLines(p, {"int a;", "#region Helpers", "  #region Inner", "void f() {}",
                               "#endregion", "int b;", "#endregion", "int c;"});
    const uint16_t ro = kx::lfReadOnly;
    // Flags belong to the whole line and the range to its end. A #region line is therefore already
    // read-only, and the first #endregion line still is, though its range is 0 by then.
    const struct {
        uint16_t Flags;
        int Level;
        uint32_t Range;
    } expected[] = {{0, 0, 0},
                    {uint16_t(ro | kx::lfFoldStart), 1, 2},
                    {uint16_t(ro | kx::lfFoldStart), 2, 2},
                    {ro, 2, 2},
                    {uint16_t(ro | kx::lfFoldEnd), 1, 0}, // the first #endregion ends the shading
                    {0, 1, 0},
                    {kx::lfFoldEnd, 0, 0},
                    {0, 0, 0}};
    // Must hold before the loop, which indexes both arrays with the same i.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i) + ": " + lines[i].Text);
        EXPECT_EQ(lines[i].Rec.Flags, expected[i].Flags);
        EXPECT_EQ(lines[i].Rec.Level, expected[i].Level);
        EXPECT_EQ(uint32_t(lines[i].Rec.EndState.Range), expected[i].Range);
        // Region lines end in the initial state too, so an open region lives in range and level
        // alone.
        EXPECT_EQ(lines[i].Rec.EndState.State, 2);
    }
}

TEST(CSharpParser, FormatsAndNames) {
    TCSharpParser p;
    EXPECT_EQ(p.LanguageName(), "<Language Name>");
    EXPECT_EQ(p.InitialState(), 2);
    ASSERT_EQ(p.FormatCollection()->Count(), 44);
    // The rows stand in index order, from 34 up. The loop compares each constant with 34 + i, so a
    // format added in the middle shifts all rows after it.
    const struct {
        uint8_t Index;
        const char* Name;
        vcl::TColor FG;
        bool Bold;
    } formats[] = {{p.ATTRIBUTE_FORMAT, "Attribute", vcl::clGray, true},
                   {p.PREPROC_FORMAT, "Preprozessor", vcl::clGreen, false},
                   {p.OPERATOR_FORMAT, "Operator", vcl::clFuchsia, false},
                   {p.MODIFIER_FORMAT, "Modifizierer", vcl::clNavy, true},
                   {p.TYPE_FORMAT, "Typ", vcl::clNavy, true},
                   {p.ACCESS_FORMAT, "Access", vcl::clNavy, true},
                   {p.NAMESPACE_FORMAT, "Namensraum", vcl::clNavy, true},
                   {p.LITERAL_FORMAT, "Literal Keywords", vcl::clNavy, true},
                   {p.CONVERSION_FORMAT, "Conversion Keywords", vcl::clNavy, true},
                   {p.ESCAPE_FORMAT, "Escape Sequence", vcl::clTeal, false}};
    // The ten rows cover indexes 34 to 43, the last of the 44 formats.
    for (size_t i = 0; i < std::size(formats); ++i) {
        SCOPED_TRACE(formats[i].Name);
        EXPECT_EQ(formats[i].Index, 34 + i);
        const kx::TKXFormat* f = p.FormatCollection()->GetFormat(formats[i].Index);
        EXPECT_EQ(f->Name(), formats[i].Name);
        EXPECT_EQ(f->FGColor(), formats[i].FG);
        EXPECT_EQ(f->FontStyle().Contains(vcl::fsBold), formats[i].Bold);
        EXPECT_FALSE(f->FontStyle().Contains(vcl::fsItalic));
    }
}

TEST(CSharpParser, InPlaceInputEqualsVirtualInput) {
    TCSharpParser inPlace;
    kxtest::TVirtualInput<TCSharpParser> virt;
    // The last list holds directives, some with an operand, because random characters would hardly
    // ever spell one and the preprocessor states would stay untested. The alphabet has \f and \r
    // since both count as blanks within a line.
    kxtest::CheckInPlaceEqualsVirtual(
        inPlace, virt, "ab_@09xuUe.+-<>=&|/*\\'\" \t\f\r{}()[];:!?~^%,`#\x80\xff",
        {"int", "class", "region", "endregion", "if", "line", "define", "default", "\\u0041", "@\"",
         "\"\"", "'ab'"},
        815, {"#if ", "#line 1 ", "#define ", "#region ", "#endregion"});
}

TEST(CSharpParser, Registration) {
    // One name has its extension in capitals, so the match must not depend on case.
    kxtest::CheckRegistration(TCSharpParser::StaticClass(), "Program.CS", "b.cs",
                              kx::UnregisterCSharpParser, kx::RegisterCSharpParser);
}

TEST(CSharpParserGolden, SampleFile) {
    TCSharpParser p;
    kxtest::CheckGolden(p, "sample.cs");
}

TEST(CSharpParserGolden, IncrementalParseEqualsFreshParse) {
    TCSharpParser p;
    // The region pieces bring their own line break, so the text after the insertion point moves to
    // a new line and stays code. They change level and range of the lines below while the state
    // stays the same, so an incremental run that compared states alone would stop too early.
    kxtest::CheckGoldenIncremental(p, "sample.cs",
                                   {"/*", "*/", "\"", "@\"", "'", "{", "}", "\\", "\n", "//", "x",
                                    " ", "#region a\n", "#endregion\n", "#if ", "#line "},
                                   {3, 1999}, 2);
}

TEST(CSharpParserRealFiles, EveryFileGetsAFormatOnEveryCharacter) {
    TCSharpParser p;
    const kxtest::TRealFiles seen = kxtest::CheckRealFiles(p, "/usr/lib/node_modules", {"cs"}, 30);
    // Few systems have C# files there, so finding none is a skip and not a failure.
    if (seen.Files == 0) GTEST_SKIP() << "no C# files under /usr/lib/node_modules";
    RecordProperty("files", seen.Files);
}

} // namespace
