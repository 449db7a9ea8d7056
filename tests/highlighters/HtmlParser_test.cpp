// The HTML highlighter: tags, attributes, values and character references
// against the HTML 4.01 word lists, comments and quoted values over line
// ends, its formats, braces and registration, the golden sample, the
// incremental run and the HTML files under /usr/share as real input.
#include "LangCases.h"
#include "LangUnitChecks.h"
#include "highlighters/HtmlParser.h"

namespace {

using kx::THtmlParser;
using kxtest::TLangCase;

// Letters: see BaseLetters; g tag, a attribute, v value, h special character.
kxtest::TLetters HtmlLetters(const THtmlParser& P) {
    // Here the extra indexes are constants of the language unit, not members of the parser object.
    return kxtest::BaseLetters(P, {{kx::HTML_TAG_FORMAT, 'g'},
                                   {kx::HTML_ATTRIBUTE_FORMAT, 'a'},
                                   {kx::HTML_VALUE_FORMAT, 'v'},
                                   {kx::HTML_SPECIALCHAR_FORMAT, 'h'}});
}

class HtmlCases : public testing::TestWithParam<TLangCase> {};

TEST_P(HtmlCases, FormatsStateAndRange) {
    THtmlParser p;
    kxtest::CheckCase(p, HtmlLetters(p), GetParam());
}

// End states expected when a line stops inside a tag, a quoted value or a comment. The table's
// other cases end in 2.
constexpr int kTag = 4, kValue = 6, kComment = 10;

// An unquoted value is judged as a whole word: left gets v, leftish gets x on all seven
// characters. A known value keeps its v even after an unknown attribute, as with xalign. Blanks
// inside a quoted value are s, not w. The range bits are checked on the last line only: a tag left
// open after class=x ends in state 4 with range 5, a quoted value left open after alt= in state 6
// with range 7.
const TLangCase kCases[] = {
    {"TagNamesIgnoreCase", {"<TABLE><table><Td>"}, {"ygggggyygggggyyggy"}},
    {"UnknownTagIsInvalid", {"<blink>"}, {"yxxxxxy"}},
    {"EndTags", {"</table></P>"}, {"yggggggyyggy"}},
    // br has no end tag: the slash is invalid, br is then read as the tag name.
    {"EndTagOfAnEmptyElement", {"</br>"}, {"yxggy"}},
    {"UnknownEndTag", {"</blink>"}, {"yxxxxxxy"}},
    {"CharacterReferences",
     {"&amp; &#169; &#x41; &Amp; &nosuch;"},
     {"hhhhhthhhhhhthhhhhhttttttttttttttt"}},
    {"BlanksInTextAreText", {"a b\tc"}, {"ttttt"}, 2, 0, 0, kx::lfHasTab},
    {"AttributesAndValues", {"<td nowrap width=5 align=left>"}, {"yggwaaaaaawaaaaaynwaaaaayvvvvy"}},
    {"UnknownValueIsInvalid", {"<td align=leftish>"}, {"yggwaaaaayxxxxxxxy"}},
    {"UnknownAttributeIsInvalid", {"<p xalign=left>"}, {"ygwxxxxxxyvvvvy"}},
    {"AttributeWithoutValueThenAnother",
     {"<option selected value=\"1\">"},
     {"yggggggwaaaaaaaawaaaaaysssy"}},
    {"ColourValue", {"<font color=#FF00aa>"}, {"yggggwaaaaaynnnnnnny"}},
    {"QuotedValueWithReference", {"<a href=\"x&amp;y z\">"}, {"ygwaaaaysshhhhhssssy"}},
    {"QuotedValueSpansLines", {"<img alt=\"a", "b\">x"}, {"ygggwaaayss", "ssyt"}},
    {"QuotedValueOpen", {"<img alt=\"a"}, {"ygggwaaayss"}, kValue, 1 | 2 | 4},
    {"TagSpansLines", {"<p", "  class=x"}, {"yg", "wwaaaaayx"}, kTag, 1 | 4},
    {"EqualsWithoutAttribute", {"<p =x>"}, {"ygwxxy"}},
    {"NumberWithoutAttribute", {"<p 5 \"x\">"}, {"ygwxwxxxy"}},
    {"CommentSpansLines", {"<!-- a <b>", "c -- d", "-->x"}, {"cccccccccc", "cccccc", "ccct"}},
    {"CommentOpen", {"<!--"}, {"cccc"}, kComment},
    {"ReferenceInTagIsInvalid", {"<p &amp;>"}, {"ygwxxxxxy"}},
    {"EmptyLine", {""}, {""}},
};

INSTANTIATE_TEST_SUITE_P(Table, HtmlCases, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(HtmlParser, WordLists) {
    EXPECT_TRUE(kx::isHtmlBeginTag("blockquote"));
    EXPECT_TRUE(kx::isHtmlBeginTag("H6"));
    EXPECT_FALSE(kx::isHtmlBeginTag("h7"));
    // One letter short and one letter long: neither a prefix nor an extension of a listed name may
    // match.
    EXPECT_FALSE(kx::isHtmlBeginTag("tabl"));
    EXPECT_FALSE(kx::isHtmlBeginTag("tables"));
    EXPECT_FALSE(kx::isHtmlBeginTag(""));
    // The end tag list is asked with the leading slash as part of the name; without it, textarea
    // is refused.
    EXPECT_TRUE(kx::isHtmlEndTag("/TextArea"));
    EXPECT_FALSE(kx::isHtmlEndTag("textarea"));
    // These elements have no end tag in HTML 4.01. The loop streams the name so that a failure
    // tells which one it was.
    for (const char* empty : {"/area", "/base", "/basefont", "/br", "/col", "/frame", "/hr", "/img",
                              "/input", "/isindex", "/link", "/meta", "/param"})
        EXPECT_FALSE(kx::isHtmlEndTag(empty)) << empty;
    EXPECT_TRUE(kx::isHtmlAttribute("accept-charset"));
    EXPECT_TRUE(kx::isHtmlAttribute("OnMouseOver"));
    // The table above expects nowrap in the attribute format, yet it is not in this list:
    // attributes written without a value have a list of their own, asked below with NOSHADE.
    EXPECT_FALSE(kx::isHtmlAttribute("nowrap"));
    EXPECT_TRUE(kx::isHtmlSingleAttribute("NOSHADE"));
    EXPECT_TRUE(kx::isHtmlValue("texttop"));
    EXPECT_FALSE(kx::isHtmlValue("leftish"));
    // Entity names keep their case: both forms exist for some.
    for (const char* name : {"Aacute", "aacute", "zwnj", "nbsp", "euro", "Prime", "prime", "hArr",
                             "thetasym", "there4", "frac34", "yuml", "Yuml"})
        EXPECT_TRUE(kx::isSpecialChar(name)) << name;
    // Wrong case, a prefix of nbsp, and apos, which XML defines but HTML 4.01 does not.
    for (const char* name : {"Amp", "AMP", "apos", "nbs", ""})
        EXPECT_FALSE(kx::isSpecialChar(name)) << name;
}

TEST(HtmlParser, FormatsNamesAndBraces) {
    THtmlParser p;
    EXPECT_EQ(p.LanguageName(), "HTML");
    EXPECT_EQ(p.InitialState(), 2);
    // The names stand in the order of the indexes 34 to 37 asserted below.
    kxtest::CheckMarkupFormats(
        p, {"HTML Special Character", "HTML Tag", "HTML Attribut", "HTML Value"});
    EXPECT_EQ(kx::HTML_SPECIALCHAR_FORMAT, 34);
    EXPECT_EQ(kx::HTML_TAG_FORMAT, 35);
    EXPECT_EQ(kx::HTML_ATTRIBUTE_FORMAT, 36);
    EXPECT_EQ(kx::HTML_VALUE_FORMAT, 37);
}

TEST(HtmlParser, InPlaceInputEqualsVirtualInput) {
    THtmlParser inPlace;
    kxtest::TVirtualInput<THtmlParser> virt;
    // State is carried from line to line, so a comment opener drawn at random keeps the following
    // lines in the comment until a closer turns up. The words also include a reference in the
    // wrong case, to reach the path that falls back to text.
    kxtest::CheckInPlaceEqualsVirtual(inPlace, virt, "abtdl-09#x<>/=\"& \t;!\xe9\xff",
                                      {"<table", "</td>", "<!--", "-->", "&amp;", "&#169;",
                                       "align=left", "width=5", "href=\"", "nowrap", "&Amp;"},
                                      8080);
}

TEST(HtmlParser, Registration) {
    kxtest::CheckRegistration(THtmlParser::StaticClass(), "index.html", "A.HTM",
                              kx::UnregisterHtmlParser, kx::RegisterHtmlParser);
    // Relies on the check above, which leaves HTML registered. Comparing pointers shows that one
    // parser instance answers for shtml and html alike.
    EXPECT_EQ(kx::FindParser("ssi.shtml"), kx::FindParser("a.html"));
}

TEST(HtmlParserGolden, SampleFile) {
    THtmlParser p;
    kxtest::CheckGolden(p, "sample.html");
}

TEST(HtmlParserGolden, IncrementalParseEqualsFreshParse) {
    THtmlParser p;
    // Tags, quoted values and comments can all stay open over a line end, so a single inserted
    // quote or bracket may change many lines below. Lines ending in anything but plain state 2
    // count towards the ten the run requires.
    kxtest::CheckGoldenIncremental(
        p, "sample.html", {"<", ">", "\"", "<!--", "-->", "=", "&amp;", "\n", "x", " ", "</"},
        {17, 4711}, 2);
}

TEST(HtmlParserRealFiles, UsrShareGetsAFormatOnEveryCharacter) {
    THtmlParser p;
    // Extensions are given in lower case because the file's own extension is lowered before the
    // comparison; a capital in this list would match nothing. The limit 10 equals kComment, the
    // highest end state in the table.
    const kxtest::TRealFiles seen =
        kxtest::CheckRealFiles(p, "/usr/share", {"html", "htm", "shtml"}, 10);
    if (seen.Files == 0) GTEST_SKIP() << "no HTML files under /usr/share";
    RecordProperty("files", seen.Files);
    // The byte total goes in as text, so a size_t is not narrowed to int.
    RecordProperty("bytes", std::to_string(seen.Bytes));
}

} // namespace
