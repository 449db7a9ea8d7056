#include "highlighters/XMLParser.h"

#include "highlighters/Highlighters.h"

namespace kx {

VCL_IMPLEMENT_CLASS(TXMLParser, TKXParser)

TXMLParser::TXMLParser(vcl::TComponent* AOwner) : TKXMarkupParser(AOwner) {
    SetLanguageName("XML");
    FInitialState = 2;
    // The base constructor built the default set only (no virtual dispatch
    // while it runs); build it again with this language's formats.
    ReInitFormats();
}

void TXMLParser::InitFormats() {
    TKXParser::InitFormats();
    const TMarkupFormats f = AddMarkupFormats("Special Character", "Tag", "Attribut", "Value");
    SPECIALCHAR_FORMAT = f.SpecialChar;
    TAG_FORMAT = f.Tag;
    ATTRIBUTE_FORMAT = f.Attribute;
    VALUE_FORMAT = f.Value;
}

void TXMLParser::ParseLine(TKXLineRec* Prev, TKXLineRec* Line) {
    ParseLineWith(Prev, Line, [this] { yylexline(); });
    ClearInput(); // the line's text is only valid during the call
}

void RegisterXMLParser() {
    RegisterParserOnce("xml|dtd|xsl", "XML", TXMLParser::StaticClass());
}

void UnregisterXMLParser() {
    UnregisterParser(TXMLParser::StaticClass());
}

} // namespace kx
