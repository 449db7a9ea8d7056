// The highlighter of the GUI description files: tokens, error marks, start
// states and fold levels line by line, its formats and registration, the
// golden sample and the incremental run.
#include "LangCases.h"
#include "LangGolden.h"
#include "highlighters/TfgmGuiParser.h"

namespace {

using kx::TTfgmGuiParser;
using kxtest::TLangCase;
constexpr uint16_t kErr = kx::lfErrorLine;

// Letters: see BaseLetters; e escape.
kxtest::TLetters TfgmLetters(const TTfgmGuiParser& P) {
    // A capital letter in a row is the same format with the error mark, so E is a broken escape
    // and X an invalid character.
    return kxtest::BaseLetters(P, {{P.FORMAT_ESCAPE, 'e'}});
}

class TfgmCases : public testing::TestWithParam<TLangCase> {};

// The parser is new for each row, and its own FORMAT_ESCAPE supplies the letter table.
TEST_P(TfgmCases, FormatsStateAndFlags) {
    TTfgmGuiParser p;
    kxtest::CheckCase(p, TfgmLetters(p), GetParam());
}

// Octal escapes take three digits, with \0 as the short form: \012 is eeee, but \01 is EEE and \1
// is EE, and one broken escape is enough to flag the line. A string open at the line end sets
// lfErrorAtEol too, yet the next line starts as code again. An exponent joins a number without a
// fraction, so 1e3 is nnn, while 1.5e3 splits into nnnii.
const TLangCase kCases[] = {
    {"KeywordsInAnyCase", {"CAPTION Caption caption id"}, {"kkkkkkkwkkkkkkkwkkkkkkkwkk"}},
    {"AllKeywords",
     {"container index location nativeclass parent priortext reference userid"},
     {"kkkkkkkkkwkkkkkwkkkkkkkkwkkkkkkkkkkkwkkkkkkwkkkkkkkkkwkkkkkkkkkwkkkkkk"}},
    {"KeywordPrefixIsIdentifier", {"ids Parents _x1"}, {"iiiwiiiiiiiwiii"}},
    {"Symbols", {"a, b; {c}"}, {"iywiywyiy"}},
    {"Numbers", {"12 017 0x1Fu 3.5 .5 1e3 1.e 10L"}, {"nnwnnnwnnnnnwnnnwnnwnnnwnnnwnnn"}},
    {"FractionThenExponent", {"1.5e3"}, {"nnnii"}},
    {"ZeroNineIsTwoNumbers", {"09"}, {"nn"}},
    {"Comment", {"id # a {comment}", "x"}, {"kkwcwcwccccccccc", "i"}},
    {"Escapes", {"\"\\n\\0\\012\\101\\x4f\\?\""}, {"seeeeeeeeeeeeeeeeees"}},
    {"BrokenEscapes", {"\"\\01 \\1 \\x4 \\q\""}, {"sEEEwEEwEEEwEEs"}, 2, 0, 0, kErr},
    {"StringOpenAtLineEnd", {"\"abc"}, {"ssss"}, 2, 0, 0, kErr | kx::lfErrorAtEol},
    {"StringOpenThenCode", {"\"abc", "x"}, {"ssss", "i"}},
    {"StringBlanksAreWhitespace", {"\"a b\""}, {"sswss"}},
    {"AtSignIsAnError", {"id @x"}, {"kkwXi"}, 2, 0, 0, kErr},
    {"UnnamedCharacters", {"a=b.\xe9"}, {"iXiXX"}, 2, 0, 0, kErr},
    {"HighBytesInStringAndComment", {"\"\xe9\" # \xfc"}, {"ssswcwc"}},
    {"BracesInStringAndComment", {"\"{\" # }"}, {"ssswcwc"}},
};

INSTANTIATE_TEST_SUITE_P(Table, TfgmCases, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });
// The brace rows are shared with other languages and have the same row type, so they run through
// the same fixture. The prefix must differ from Table because the suite is the same.
INSTANTIATE_TEST_SUITE_P(Folds, TfgmCases, testing::ValuesIn(kxtest::BraceFoldCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TfgmGuiParser, FormatsAndNames) {
    TTfgmGuiParser p;
    EXPECT_EQ(p.LanguageName(), "TFGM Gui Datei");
    EXPECT_EQ(p.InitialState(), 2);
    // The lookup of format 34 below depends on this count, so a mismatch ends the test.
    ASSERT_EQ(p.FormatCollection()->Count(), 35);
    EXPECT_EQ(p.FORMAT_ESCAPE, 34);
    const kx::TKXFormat* esc = p.FormatCollection()->GetFormat(34);
    EXPECT_EQ(esc->Name(), "Escape Sequence");
    EXPECT_EQ(esc->FGColor(), vcl::clTeal);
}

TEST(TfgmGuiParser, InPlaceInputEqualsVirtualInput) {
    TTfgmGuiParser inPlace;
    kxtest::TVirtualInput<TTfgmGuiParser> virt;
    // The fragments include the broken escapes \01 and \x4, so error marks have to agree between
    // the two ways of input as well.
    kxtest::CheckInPlaceEqualsVirtual(inPlace, virt, "ab_09xXe.+-=@#\\'\" \t{}(),;\x80\xff",
                                      {"Caption", "USERID", "0x1F", "\\01", "\\x4", "1.e"}, 31337);
}

TEST(TfgmGuiParser, Registration) {
    // Upper and lower case of the extension must lead to the same parser.
    kxtest::CheckRegistration(TTfgmGuiParser::StaticClass(), "Login.TFG", "main.tfg",
                              kx::UnregisterTfgmGuiParser, kx::RegisterTfgmGuiParser);
}

TEST(TfgmGuiParserGolden, SampleFile) {
    TTfgmGuiParser p;
    kxtest::CheckGolden(p, "sample.tfg");
}

// A quote or a # changes the rest of its line and a brace the level of the lines after it; @ adds
// an error that a fresh parse must show in the same place.
TEST(TfgmGuiParserGolden, IncrementalParseEqualsFreshParse) {
    TTfgmGuiParser p;
    kxtest::CheckGoldenIncremental(p, "sample.tfg",
                                   {"#", "\"", "{", "}", "\\", "\n", "x", " ", "@", "\\0"}, {9, 48},
                                   2, 0, 10);
}

} // namespace
