#include "highlighters/PascalParser.h"

#include "highlighters/Highlighters.h"

namespace kx {

VCL_IMPLEMENT_CLASS(TKXPascalParser, TKXParser)

uint8_t PASCAL_ASSEMBLER_FORMAT = 34;

TKXPascalParser::TKXPascalParser(vcl::TComponent* AOwner) : TKXInPlaceParser(AOwner) {
    SetLanguageName("Object Pascal");
    FInitialState = 2;
    // The base constructor built the default set only (no virtual dispatch
    // while it runs); build it again with this language's format.
    ReInitFormats();
}

void TKXPascalParser::InitFormats() {
    TKXParser::InitFormats();
    PASCAL_ASSEMBLER_FORMAT = AddFormat("Assembler", vcl::clGreen);
}

void TKXPascalParser::ParseLine(TKXLineRec* Prev, TKXLineRec* Line) {
    ParseLineWith(Prev, Line, [this] { yylexline(); });
    ClearInput(); // the line's text is only valid during the call
}

void TKXPascalParser::FoldUndo() {
    TKXLineRec* l = Line();
    l->Flags &= uint16_t(~lfFoldStart);
    if (l->Level > 0) --l->Level;
}

// class, object, interface, dispinterface: a body opens in a type section,
// not in a parameter list and not inside another body.
void TKXPascalParser::ClassBody() {
    if ((FRange & rbTypeSection) && !(FRange & (rbParameters | rbClassBody))) {
        AddRange(rbClassBody);
        FoldOpen();
    }
}

// of: "class of T" opens no body.
void TKXPascalParser::NoClassBody() {
    if ((FRange & rbClassBody) && (Line()->Flags & lfFoldStart)) {
        RemoveRange(rbClassBody);
        FoldUndo();
    }
}

// private, protected, public, published: the first one of a class body
// adds a level; each starts a region.
void TKXPascalParser::Visibility() {
    if (!(FRange & rbClassBody)) return;
    TKXLineRec* l = Line();
    l->Flags |= lfFoldStart;
    if (!(FRange & rbVisibility)) {
        AddRange(rbVisibility);
        ++l->Level;
    }
}

void TKXPascalParser::Semicolon() {
    if (InHeading() && !(FRange & rbParameters)) RemoveRange(rbFunction | rbProcedure);
    // "TFoo = class;" is a forward declaration: no body.
    if ((FRange & rbClassBody) && (Line()->Flags & lfFoldStart)) {
        RemoveRange(rbClassBody);
        FoldUndo();
    }
    RemoveRange(rbProperty | rbExports | rbRaise);
}

// end: closes the block, and with a class body its visibility level too.
void TKXPascalParser::EndKeyword() {
    RemoveRange(rbRecord | rbClassBody);
    if (FRange & rbVisibility) {
        RemoveRange(rbVisibility);
        --Line()->Level;
    }
    FoldClose();
    if (Line()->Level < 0) Line()->Level = 0;
}

void TKXPascalParser::QuotedString() {
    const TKXLineRec* l = Line();
    const char* const text = l->Text;
    const int n = l->Length;
    int p = FPos;
    while (p < n && text[p] != '\'') ++p;
    if (p < n) {
        FPos = p + 1;
        FStringFormat = STRING_FORMAT;
    } else {
        FPos = n;
        Line()->Flags |= lfStringEol;
        FStringFormat = STRINGEOL_FORMAT;
    }
}

void RegisterPascalParser() {
    RegisterParserOnce("PAS|PP|DPR|INC", "Object Pascal", TKXPascalParser::StaticClass());
}

void UnregisterPascalParser() {
    UnregisterParser(TKXPascalParser::StaticClass());
}

} // namespace kx
