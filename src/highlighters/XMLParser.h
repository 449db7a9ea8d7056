// The XML highlighter: TXMLParser.
//
// The scanner is generated from XMLParser.kxl. It highlights any
// well-formed-looking structure without word lists: the first name of a start
// tag, end tag, declaration (<! ... >) or processing instruction (<? ... ?>)
// as a tag, later names as attributes, double-quoted values as strings, and
// comments inside declarations. Anything else in a start or end tag (a single
// quote, a digit, a lone slash) is an error: invalid, with the error mark, and
// the line gets lfErrorLine. Tags, comments, declarations, instructions and
// quoted values go on over line ends; there are no folds.
#pragma once

#include "highlighters/MarkupParser.h"

namespace kx {

class TXMLParser : public TKXMarkupParser {
    VCL_DECLARE_CLASS(TXMLParser, TKXParser)
public:
    // Range bits.
    enum : uint32_t {
        rbName = 0x01, // the name of the construct is still expected
        rbDecl = 0x02, // inside a declaration
        rbPI = 0x04,   // inside a processing instruction
    };

    explicit TXMLParser(vcl::TComponent* AOwner = nullptr);
    void InitFormats() override;
    void ParseLine(TKXLineRec* Prev, TKXLineRec* Line) override;
    int yylex() override; // generated from XMLParser.kxl
    // The same scanner over the whole line (generated; ParseLine runs it).
    void yylexline();

    // Indices of this language's formats. No rule gives the special
    // character or the value format; they exist in the format list only.
    uint8_t SPECIALCHAR_FORMAT = 0; // "Special Character"
    uint8_t TAG_FORMAT = 0;         // "Tag"
    uint8_t ATTRIBUTE_FORMAT = 0;   // "Attribut"
    uint8_t VALUE_FORMAT = 0;       // "Value"
};

// Registers the XML parser ("xml|dtd|xsl"); a second call does nothing.
void RegisterXMLParser();
void UnregisterXMLParser();

} // namespace kx
