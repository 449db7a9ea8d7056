// The Java highlighter: TKXJavaParser.
//
// The scanner is generated from JavaParser.kxl: keywords, identifiers (with
// $), numbers, operators, character and string literals with their escapes
// (both end at the line end), line and block comments (block comments span
// lines), and fold levels on curly braces. No range bits.
#pragma once

#include "highlighters/ScanMoves.h"

namespace kx {

// Index of the format "Java Escape-Sequenz" (a unit variable, as the format
// sets of all Java parsers are alike); set by InitFormats.
extern uint8_t JAVA_ESCAPE_FORMAT;

class TKXJavaParser : public TKXInPlaceParser {
    VCL_DECLARE_CLASS(TKXJavaParser, TKXParser)
public:
    explicit TKXJavaParser(vcl::TComponent* AOwner = nullptr);
    void InitFormats() override;
    void ParseLine(TKXLineRec* Prev, TKXLineRec* Line) override;
    int yylex() override; // generated from JavaParser.kxl
    // The same scanner over the whole line (generated; ParseLine runs it).
    void yylexline();
};

// Registers the Java parser ("java"); a second call does nothing.
void RegisterJavaParser();
void UnregisterJavaParser();

} // namespace kx
