// The Python highlighter: TKXPythonParser.
//
// The scanner is generated from PythonParser.kxl: keywords (as only within an
// import statement), numbers, operators, comments and eight kinds of string
// literal (single, double, triple-single and triple-double quotes, each plain
// or raw); triple-quoted strings span lines, and a backslash before the line
// end keeps any string or comment open on the next line.
//
// Folds come from indentation: a line's Level is the width of its leading
// blanks (a TAB counts 1), and the previous line's record gets lfFoldStart
// when its level is lower, lfFoldEnd when it is higher. The previous line's
// fold flags are decided anew by every parse of its successor, so an edit
// that changes the indentation leaves no stale fold behind.
#pragma once

#include "highlighters/ScanMoves.h"

namespace kx {

class TKXPythonParser : public TKXInPlaceParser {
    VCL_DECLARE_CLASS(TKXPythonParser, TKXParser)
public:
    // Range bit: an import statement is in progress on this line (makes as a
    // keyword).
    enum : uint32_t { rbImport = 0x01 };

    explicit TKXPythonParser(vcl::TComponent* AOwner = nullptr);
    void InitFormats() override;
    void ParseLine(TKXLineRec* Prev, TKXLineRec* Line) override;
    int yylex() override; // generated from PythonParser.kxl
    // The same scanner over the whole line (generated; ParseLine runs it).
    void yylexline();

    // Index of the format "Escape-Sequenz".
    uint8_t FEscapeFormat = 0;

protected:
    // Level of the line from its indentation, fold flags of the previous
    // line from the two levels; runs before the line's first token.
    void IndentStep();
};

// Registers the Python parser ("PY|PYW"); a second call does nothing.
void RegisterPythonParser();
void UnregisterPythonParser();

} // namespace kx
