#include "highlighters/JavaParser.h"

#include "highlighters/Highlighters.h"

namespace kx {

VCL_IMPLEMENT_CLASS(TKXJavaParser, TKXParser)

uint8_t JAVA_ESCAPE_FORMAT = 34;

TKXJavaParser::TKXJavaParser(vcl::TComponent* AOwner) : TKXInPlaceParser(AOwner) {
    SetLanguageName("Java");
    FInitialState = 2;
    // The base constructor built the default set only (no virtual dispatch
    // while it runs); build it again with this language's format.
    ReInitFormats();
}

void TKXJavaParser::InitFormats() {
    TKXParser::InitFormats();
    JAVA_ESCAPE_FORMAT = AddFormat("Java Escape-Sequenz", vcl::clTeal);
}

void TKXJavaParser::ParseLine(TKXLineRec* Prev, TKXLineRec* Line) {
    ParseLineWith(Prev, Line, [this] { yylexline(); });
    ClearInput(); // the line's text is only valid during the call
}

void RegisterJavaParser() {
    RegisterParserOnce("java", "Java", TKXJavaParser::StaticClass());
}

void UnregisterJavaParser() {
    UnregisterParser(TKXJavaParser::StaticClass());
}

} // namespace kx
