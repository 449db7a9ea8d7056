// The HTML highlighter: THtmlParser.
//
// The scanner is generated from HtmlParser.kxl. Tag names, end tags,
// attribute names, unquoted attribute values and character references are
// checked against the word lists of HTML 4.01 below; a name inside a tag that
// no list holds falls back to the invalid format. Tags, comments and quoted
// values go on over line ends; there are no folds. Range bits follow the
// parts of a tag.
#pragma once

#include "highlighters/MarkupParser.h"

#include <string_view>

namespace kx {

// Indices of the formats THtmlParser appends (unit variables, as the format
// sets of all HTML parsers are alike); set by InitFormats.
extern uint8_t HTML_SPECIALCHAR_FORMAT; // "HTML Special Character"
extern uint8_t HTML_TAG_FORMAT;         // "HTML Tag"
extern uint8_t HTML_ATTRIBUTE_FORMAT;   // "HTML Attribut"
extern uint8_t HTML_VALUE_FORMAT;       // "HTML Value"

// The HTML 4.01 word lists. Each is true when Text has exactly the length of
// an entry and equals it; all but isSpecialChar ignore case.
bool isHtmlBeginTag(std::string_view Text);        // 91 element names
bool isHtmlEndTag(std::string_view Text);          // "/" and a non-empty element's name (78)
bool isHtmlAttribute(std::string_view Text);       // 115 attribute names
bool isHtmlSingleAttribute(std::string_view Text); // 4 attributes without value
bool isHtmlValue(std::string_view Text);           // 54 unquoted values
// The 252 character entity names (Text without the ampersand and the
// semicolon), case-sensitive.
bool isSpecialChar(std::string_view Text);

class THtmlParser : public TKXMarkupParser {
    VCL_DECLARE_CLASS(THtmlParser, TKXParser)
public:
    // Range bits.
    enum : uint32_t {
        rbInTag = 0x01,     // inside a tag
        rbInValue = 0x02,   // inside a quoted value
        rbTagName = 0x04,   // the tag name has been seen
        rbAttribute = 0x08, // an attribute name has been seen
        rbEquals = 0x10,    // an equals sign followed that attribute
    };

    explicit THtmlParser(vcl::TComponent* AOwner = nullptr);
    void InitFormats() override;
    void ParseLine(TKXLineRec* Prev, TKXLineRec* Line) override;
    int yylex() override; // generated from HtmlParser.kxl
    // The same scanner over the whole line (generated; ParseLine runs it).
    void yylexline();

protected:
    // The token text from the token start to the scan position.
    std::string_view Token() const {
        return {Line()->Text + FTokenStart, size_t(FPos - FTokenStart)};
    }
    // The rule action of a name inside a tag; its format goes to FNameFormat.
    void NameInTag();
    uint8_t FNameFormat = 0;
};

// Registers the HTML parser ("html|htm|shtml"); a second call does nothing.
void RegisterHtmlParser();
void UnregisterHtmlParser();

} // namespace kx
