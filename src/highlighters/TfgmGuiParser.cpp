#include "highlighters/TfgmGuiParser.h"

#include "highlighters/Highlighters.h"

namespace kx {

VCL_IMPLEMENT_CLASS(TTfgmGuiParser, TKXParser)

TTfgmGuiParser::TTfgmGuiParser(vcl::TComponent* AOwner) : TKXInPlaceParser(AOwner) {
    SetLanguageName("TFGM Gui Datei");
    FInitialState = 2;
    // The base constructor built the default set only (no virtual dispatch
    // while it runs); build it again with this language's format.
    ReInitFormats();
}

void TTfgmGuiParser::InitFormats() {
    TKXParser::InitFormats();
    FORMAT_ESCAPE = AddFormat("Escape Sequence", vcl::clTeal);
}

void TTfgmGuiParser::ParseLine(TKXLineRec* Prev, TKXLineRec* Line) {
    ParseLineWith(Prev, Line, [this] { yylexline(); });
    ClearInput(); // the line's text is only valid during the call
}

void RegisterTfgmGuiParser() {
    RegisterParserOnce("tfg", "TFGM Gui Datei", TTfgmGuiParser::StaticClass());
}

void UnregisterTfgmGuiParser() {
    UnregisterParser(TTfgmGuiParser::StaticClass());
}

} // namespace kx
