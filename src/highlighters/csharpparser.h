// The C# highlighter: TCSharpParser.
//
// The scanner is generated from csharpparser.kxl. It colours keywords by
// class (modifiers, types, access, namespaces, literals, conversions,
// operator words, attributes), follows preprocessor directives through a
// chain of start states that ends at the line end, counts the characters of
// a character literal, marks characters no rule names and broken escapes as
// errors (format byte with the error mark, line flag lfErrorLine), folds on
// curly braces and on #region / #endregion, and shades every line from a
// #region line to the next #endregion line (lfReadOnly).
#pragma once

#include "highlighters/ScanMoves.h"

namespace kx {

class TCSharpParser : public TKXInPlaceParser {
    VCL_DECLARE_CLASS(TCSharpParser, TKXParser)
public:
    // Range bits: written by #region and #endregion, turned into the
    // shading by ParseLine.
    enum : uint32_t {
        rbRegionStart = 0x01, // a region starts on this line
        rbInRegion = 0x02,    // inside a region
        rbRegionEnd = 0x04,   // a region ends on this line
    };

    explicit TCSharpParser(vcl::TComponent* AOwner = nullptr);
    void InitFormats() override;
    // The inherited line parse, then the region shading: the line of a
    // #region and every line after it up to the next #endregion line (both
    // included) get lfReadOnly; nested regions do not deepen it.
    void ParseLine(TKXLineRec* Prev, TKXLineRec* Line) override;
    int yylex() override; // generated from csharpparser.kxl
    // The same scanner over the whole line (generated; ParseLine runs it).
    void yylexline();

    int CharCount() const { return FCharCount; }

    // Indices of the formats this language appends.
    uint8_t PREPROC_FORMAT = 0;    // "Preprozessor"
    uint8_t ATTRIBUTE_FORMAT = 0;  // "Attribute"
    uint8_t OPERATOR_FORMAT = 0;   // "Operator"
    uint8_t MODIFIER_FORMAT = 0;   // "Modifizierer"
    uint8_t TYPE_FORMAT = 0;       // "Typ"
    uint8_t ACCESS_FORMAT = 0;     // "Access"
    uint8_t NAMESPACE_FORMAT = 0;  // "Namensraum"
    uint8_t LITERAL_FORMAT = 0;    // "Literal Keywords"
    uint8_t CONVERSION_FORMAT = 0; // "Conversion Keywords"
    uint8_t ESCAPE_FORMAT = 0;     // "Escape Sequence"

protected:
    // The token gets Format with the error mark; the line gets lfErrorLine.
    void Error(uint8_t Format) {
        Line()->Flags |= lfErrorLine;
        Return(Format | kxfErrorBit);
    }
    // An escape in a character literal: an error unless it is the literal's
    // first character.
    void CharEscape() {
        if (FCharCount <= 0)
            Return(ESCAPE_FORMAT);
        else
            Error(ESCAPE_FORMAT);
        ++FCharCount;
    }
    // Text in a character literal: reads on up to a blank, the line end, a
    // quote or a backslash, counting every character read (the one it stops
    // at included); an error once the literal holds more than one.
    void CharText() {
        const int from = FPos;
        SwallowUntil(
            [](char c) { return c == '\t' || c == ' ' || c == '\r' || c == '\'' || c == '\\'; });
        FCharCount += FPos - from + 1;
        if (FCharCount < 2)
            Return(STRING_FORMAT);
        else
            Error(STRING_FORMAT);
    }

    int FCharCount = 0; // characters and escapes seen in the current character literal
};

// Registers the C# parser ("cs"); a second call does nothing.
void RegisterCSharpParser();
void UnregisterCSharpParser();

} // namespace kx
