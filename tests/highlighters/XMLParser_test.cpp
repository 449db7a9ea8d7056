// The XML highlighter: tags, attributes, values, declarations, instructions
// and comments line by line, the errors in tags, its formats, braces and
// registration, the golden sample, the incremental run and the XML files
// under /usr/share as real input.
#include "LangCases.h"
#include "LangUnitChecks.h"
#include "highlighters/XMLParser.h"

namespace {

using kx::TXMLParser;
using kxtest::TLangCase;

// Letters: see BaseLetters; g tag, a attribute (X: invalid with the error mark).
kxtest::TLetters XmlLetters(const TXMLParser& P) {
    // Two of the four markup formats need no letter here: the rows show attribute values with
    // their quotes as s, and content as t, with &amp; included.
    return kxtest::BaseLetters(P, {{P.TAG_FORMAT, 'g'}, {P.ATTRIBUTE_FORMAT, 'a'}});
}

class XmlCases : public testing::TestWithParam<TLangCase> {};

TEST_P(XmlCases, FormatsStateAndRange) {
    TXMLParser p;
    kxtest::CheckCase(p, XmlLetters(p), GetParam());
}

// End states for a construct left open at the line end. As with the other languages, 2 is the
// state outside of them.
constexpr int kValue = 4, kComment = 6, kSTag = 8, kDecl = 12, kPI = 14;
constexpr uint16_t kError = kx::lfErrorLine;

// While a value or a comment is open, the range tells where it stands, so that its end leads back
// there. After <?p v="x the state is kValue with range 4, and the closing quote returns to kPI; in
// a declaration the range is 2 and the return is to kDecl. A slash in a start tag is valid
// directly before >, so <br/> has none of the errors of <a 1 / >. In Latin1Names the two accented
// letters belong to the tag name, but \xb0 is an error. A hex escape in C++ takes in every hex
// digit that follows it, so a new row must not put one there.
const TLangCase kCases[] = {
    {"Element", {"<a href=\"x y\">Text &amp; more</a>"}, {"ygwaaaaysswssyttttwtttttwttttyygy"}},
    {"EmptyElement", {"<br/>"}, {"yggyy"}},
    {"FirstNameIsTheTag", {"<a b c=\"1\"/>"}, {"ygwawaysssyy"}},
    {"Instruction", {"<?xml version=\"1.0\"?>"}, {"yygggwaaaaaaaysssssyy"}},
    {"GreaterThanInsideAnInstruction", {"<?p a > b?>"}, {"yygwawtwayy"}},
    {"Declaration", {"<!DOCTYPE note SYSTEM \"n.dtd\">"}, {"yygggggggwaaaawaaaaaawsssssssy"}},
    {"CommentInDeclaration", {"<!-- a - b -->x"}, {"yyccwcwcwcwccyt"}},
    {"CommentOpen", {"<!-- a", "b"}, {"yyccwc", "c"}, kComment, 3},
    {"TagSpansLines", {"<item", "  id=\"7\"", ">"}, {"ygggg", "wwaaysss", "y"}},
    {"TagOpen", {"<item id"}, {"yggggwaa"}, kSTag},
    {"ValueSpansLines", {"<a t=\"x", "y\" u>"}, {"ygwayss", "ssway"}},
    {"ValueOpen", {"<?p v=\"x"}, {"yygwayss"}, kValue, 4},
    {"ValueInDeclarationReturnsThere", {"<!ENTITY e \"v\" x"}, {"yyggggggwawssswa"}, kDecl, 2},
    {"ValueInInstructionReturnsThere", {"<?p v=\"1\" w"}, {"yygwayssswa"}, kPI, 4},
    {"SingleQuoteIsAnError", {"<a b='c'>"}, {"ygwayXaXy"}, 2, 0, 0, kError},
    {"DigitAndSlashInStartTagAreErrors", {"<a 1 / >"}, {"ygwXwXwy"}, 2, 0, 0, kError},
    {"SecondNameInEndTagIsAnError", {"</a b>"}, {"yygwXy"}, 2, 0, 0, kError},
    {"Latin1Names", {"<\xe9l\xe8ve n\xb0=\"1\">"}, {"ygggggwaXysssy"}, 2, 0, 0, kError},
    {"NamesWithPunctuation", {"<x:a-b.c_1 xml:lang=\"de\">"}, {"ygggggggggwaaaaaaaayssssy"}},
    {"TextKeepsBlanks", {"a  b\tc"}, {"twwtwt"}, 2, 0, 0, kx::lfHasTab},
    {"UnnamedCharactersInContent", {"1 > 2 ' \"x\""}, {"twtwtwtwttt"}},
    {"EmptyLine", {""}, {""}},
};

INSTANTIATE_TEST_SUITE_P(Table, XmlCases, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(XMLParser, FormatsNamesAndBraces) {
    TXMLParser p;
    EXPECT_EQ(p.LanguageName(), "XML");
    EXPECT_EQ(p.InitialState(), 2);
    // The names go in index order, because the helper derives index, colour and kind from the
    // position.
    kxtest::CheckMarkupFormats(p, {"Special Character", "Tag", "Attribut", "Value"});
    // A failed ASSERT in the helper leaves just the helper, so these lines still run; they read
    // the parser's constants and look up no format.
    EXPECT_EQ(p.SPECIALCHAR_FORMAT, 34);
    EXPECT_EQ(p.TAG_FORMAT, 35);
    EXPECT_EQ(p.ATTRIBUTE_FORMAT, 36);
    EXPECT_EQ(p.VALUE_FORMAT, 37);
}

TEST(XMLParser, InPlaceInputEqualsVirtualInput) {
    TXMLParser inPlace;
    kxtest::TVirtualInput<TXMLParser> virt;
    // The fragments are whole delimiters, which single random characters would seldom form.
    kxtest::CheckInPlaceEqualsVirtual(
        inPlace, virt, "ab:_-.09<>/?!=\"' \t&;\xe9\xb0\xff",
        {"<?xml", "?>", "<!--", "-->", "</", "/>", "<a b=\"", "<!DOCTYPE"}, 4242);
}

TEST(XMLParser, Registration) {
    kxtest::CheckRegistration(TXMLParser::StaticClass(), "a.xml", "B.DTD", kx::UnregisterXMLParser,
                              kx::RegisterXMLParser);
    // A path with a directory must be judged by its extension alone.
    EXPECT_EQ(kx::FindParser("c/d.xsl"), kx::FindParser("a.xml"));
}

TEST(XMLParserGolden, SampleFile) {
    TXMLParser p;
    kxtest::CheckGolden(p, "sample.xml");
}

TEST(XMLParserGolden, IncrementalParseEqualsFreshParse) {
    TXMLParser p;
    // An inserted <!-- or " can swallow the following lines and a closer can release them, so the
    // new state has to travel down as far as it makes a difference.
    kxtest::CheckGoldenIncremental(
        p, "sample.xml", {"<", ">", "\"", "<!--", "-->", "<?", "?>", "</", "'", "\n", "x", " "},
        {3, 777}, 2);
}

TEST(XMLParserRealFiles, UsrShareGetsAFormatOnEveryCharacter) {
    TXMLParser p;
    const kxtest::TRealFiles seen =
        kxtest::CheckRealFiles(p, "/usr/share", {"xml", "dtd", "xsl"}, 14);
    // Skipped rather than failed where the system has no such files.
    if (seen.Files == 0) GTEST_SKIP() << "no XML files under /usr/share";
    RecordProperty("files", seen.Files);
    RecordProperty("bytes", std::to_string(seen.Bytes));
}

} // namespace
