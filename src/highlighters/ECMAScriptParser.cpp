#include "highlighters/ECMAScriptParser.h"

#include "highlighters/Highlighters.h"

namespace kx {

VCL_IMPLEMENT_CLASS(TEcmaScriptParser, TKXParser)

TEcmaScriptParser::TEcmaScriptParser(vcl::TComponent* AOwner) : TKXInPlaceParser(AOwner) {
    SetLanguageName("ECMA Script");
    FInitialState = 2;
    // The base constructor built the default set only (no virtual dispatch
    // while it runs); build it again with this language's formats.
    ReInitFormats();
}

void TEcmaScriptParser::InitFormats() {
    TKXParser::InitFormats();
    ESCAPE_FORMAT = AddFormat("Escape Sequence", vcl::clTeal);
    REGULAR_EXPRESSION_FORMAT = AddFormat("Regulärer Ausdruck", vcl::clGray);
}

void TEcmaScriptParser::ParseLine(TKXLineRec* Prev, TKXLineRec* Line) {
    ParseLineWith(Prev, Line, [this] { yylexline(); });
    ClearInput(); // the line's text is only valid during the call
}

void RegisterEcmaScriptParser() {
    RegisterParserOnce("js", "ECMA Script", TEcmaScriptParser::StaticClass());
}

void UnregisterEcmaScriptParser() {
    UnregisterParser(TEcmaScriptParser::StaticClass());
}

} // namespace kx
