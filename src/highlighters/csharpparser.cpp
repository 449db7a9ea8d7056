#include "highlighters/csharpparser.h"

#include "highlighters/Highlighters.h"

namespace kx {

VCL_IMPLEMENT_CLASS(TCSharpParser, TKXParser)

TCSharpParser::TCSharpParser(vcl::TComponent* AOwner) : TKXInPlaceParser(AOwner) {
    // The language's own name was never filled in; kept as it is, the
    // registry describes the language as "C#".
    SetLanguageName("<Language Name>");
    FInitialState = 2;
    // The base constructor built the default set only (no virtual dispatch
    // while it runs); build it again with this language's formats.
    ReInitFormats();
}

void TCSharpParser::InitFormats() {
    TKXParser::InitFormats();
    const vcl::TFontStyles bold{vcl::fsBold};
    ATTRIBUTE_FORMAT = AddFormat("Attribute", vcl::clGray, bold);
    PREPROC_FORMAT = AddFormat("Preprozessor", vcl::clGreen);
    OPERATOR_FORMAT = AddFormat("Operator", vcl::clFuchsia);
    MODIFIER_FORMAT = AddFormat("Modifizierer", vcl::clNavy, bold);
    TYPE_FORMAT = AddFormat("Typ", vcl::clNavy, bold);
    ACCESS_FORMAT = AddFormat("Access", vcl::clNavy, bold);
    NAMESPACE_FORMAT = AddFormat("Namensraum", vcl::clNavy, bold);
    LITERAL_FORMAT = AddFormat("Literal Keywords", vcl::clNavy, bold);
    CONVERSION_FORMAT = AddFormat("Conversion Keywords", vcl::clNavy, bold);
    ESCAPE_FORMAT = AddFormat("Escape Sequence", vcl::clTeal);
}

void TCSharpParser::ParseLine(TKXLineRec* Prev, TKXLineRec* Line) {
    ParseLineWith(Prev, Line, [this] { yylexline(); });
    ClearInput(); // the line's text is only valid during the call
    if (HasRange(rbRegionStart)) {
        RemoveRange(rbRegionStart);
        AddRange(rbInRegion);
    }
    if (HasRange(rbInRegion)) Line->Flags |= lfReadOnly;
    if (HasRange(rbRegionEnd)) RemoveRange(rbInRegion | rbRegionEnd);
    Line->EndState = TKXStateRange::FromCookies(GetyyStateRange());
}

void RegisterCSharpParser() {
    RegisterParserOnce("cs", "C#", TCSharpParser::StaticClass());
}

void UnregisterCSharpParser() {
    UnregisterParser(TCSharpParser::StaticClass());
}

} // namespace kx
