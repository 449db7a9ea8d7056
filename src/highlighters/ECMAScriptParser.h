// The ECMAScript highlighter: TEcmaScriptParser.
//
// The scanner is generated from ECMAScriptParser.kxl: keywords and future
// reserved words, identifiers (with Unicode escapes), numbers, operators,
// regular-expression literals, single- and double-quoted strings with their
// escapes (a broken escape keeps the escape format with the error mark; a
// string open at the line end marks the line with lfErrorLine and
// lfErrorAtEol), line and block comments (block comments span lines), and
// fold levels on curly braces. No range bits.
#pragma once

#include "highlighters/ScanMoves.h"

namespace kx {

class TEcmaScriptParser : public TKXInPlaceParser {
    VCL_DECLARE_CLASS(TEcmaScriptParser, TKXParser)
public:
    explicit TEcmaScriptParser(vcl::TComponent* AOwner = nullptr);
    void Init() override { TKXInPlaceParser::Init(); }
    void InitFormats() override;
    void ParseLine(TKXLineRec* Prev, TKXLineRec* Line) override;
    int yylex() override; // generated from ECMAScriptParser.kxl
    // The same scanner over the whole line (generated; ParseLine runs it).
    void yylexline();

    // Indices of the formats this language appends.
    uint8_t ESCAPE_FORMAT = 0;             // "Escape Sequence"
    uint8_t REGULAR_EXPRESSION_FORMAT = 0; // "Regulärer Ausdruck"
};

// Registers the ECMAScript parser ("js"); a second call does nothing.
void RegisterEcmaScriptParser();
void UnregisterEcmaScriptParser();

} // namespace kx
