// The highlighter of the GUI description files of an external GUI test tool
// (extension tfg): TTfgmGuiParser.
//
// The scanner is generated from TfgmGuiParser.kxl: keywords in any case,
// identifiers, numbers (as in C), commas, semicolons and braces, strings
// with their escapes (a broken escape keeps the escape format with the error
// mark; a string open at the line end marks the line with lfErrorLine and
// lfErrorAtEol), comments from # to the line end, and fold levels on curly
// braces. A character no rule names gets the invalid format with the error
// mark and marks the line with lfErrorLine. No range bits.
#pragma once

#include "highlighters/ScanMoves.h"

namespace kx {

class TTfgmGuiParser : public TKXInPlaceParser {
    VCL_DECLARE_CLASS(TTfgmGuiParser, TKXParser)
public:
    explicit TTfgmGuiParser(vcl::TComponent* AOwner = nullptr);
    void Init() override { TKXInPlaceParser::Init(); }
    void InitFormats() override;
    void ParseLine(TKXLineRec* Prev, TKXLineRec* Line) override;
    int yylex() override; // generated from TfgmGuiParser.kxl
    // The same scanner over the whole line (generated; ParseLine runs it).
    void yylexline();

    // Index of the format this language appends.
    uint8_t FORMAT_ESCAPE = 0; // "Escape Sequence"
};

// Registers the parser of the GUI description files ("tfg"); a second call
// does nothing.
void RegisterTfgmGuiParser();
void UnregisterTfgmGuiParser();

} // namespace kx
