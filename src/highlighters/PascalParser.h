// The Object Pascal highlighter: TKXPascalParser.
//
// The scanner is generated from PascalParser.kxl; keywords are matched
// without regard to case. Range bits follow the declaration context, so that
// the directives of property declarations, exports clauses and raise
// statements are keywords only there, and fold regions come from the block
// structure: begin/end, case, try, repeat/until, record, class and interface
// bodies with their visibility sections, asm blocks and the initialization
// part. Inside an asm block only identifiers (in the assembler format), its
// end, strings and comments are recognized.
#pragma once

#include "highlighters/ScanMoves.h"

namespace kx {

// Index of the format "Assembler" (a unit variable, as the format sets of all
// Pascal parsers are alike); set by InitFormats.
extern uint8_t PASCAL_ASSEMBLER_FORMAT;

class TKXPascalParser : public TKXInPlaceParser {
    VCL_DECLARE_CLASS(TKXPascalParser, TKXParser)
public:
    // Range bits.
    enum : uint32_t {
        rbProperty = 0x001,    // inside a property declaration (up to its semicolon)
        rbAsm = 0x002,         // inside an asm block
        rbExports = 0x004,     // after exports or external (up to the semicolon)
        rbRaise = 0x008,       // after raise (up to the semicolon)
        rbRecord = 0x010,      // inside a record declaration
        rbClassBody = 0x020,   // a class, object, interface or dispinterface body was opened
        rbTypeSection = 0x040, // inside a type section
        rbFunction = 0x080,    // inside a function heading
        rbProcedure = 0x100,   // inside a procedure, constructor or destructor heading
        rbParameters = 0x200,  // inside the parameter list of a routine heading
        rbVisibility = 0x400,  // a visibility section is open in the current class body
    };

    explicit TKXPascalParser(vcl::TComponent* AOwner = nullptr);
    void InitFormats() override;
    void ParseLine(TKXLineRec* Prev, TKXLineRec* Line) override;
    int yylex() override; // generated from PascalParser.kxl
    // The same scanner over the whole line (generated; ParseLine runs it).
    void yylexline();

protected:
    // Fold operations on the line being parsed: open (a region starts, one
    // level deeper), mark (a region starts at the same level, as except),
    // undo (an opening on this line is taken back) and close (a region ends,
    // or one opened on this line closes again). Levels stay at 0 or above.
    void FoldOpen() { scan::FoldOpen(*Line()); }
    void FoldMark() { Line()->Flags |= lfFoldStart; }
    void FoldUndo();
    void FoldClose() { scan::FoldClose(*Line()); }

    bool InHeading() const { return FRange & (rbFunction | rbProcedure); }
    // The rule actions with side effects (see the rule file).
    void ClassBody();
    void NoClassBody();
    void Visibility();
    void Semicolon();
    void EndKeyword();
    void IdentifierBits() {
        if (InHeading() && !(FRange & (rbParameters | rbClassBody))) RemoveRange(rbTypeSection);
    }
    // case opens a region, except the variant part of a record.
    void CaseKeyword() {
        if (!(FRange & rbRecord)) FoldOpen();
    }
    // const and var end a type section, except in a heading or property.
    void ConstVar() {
        if (!(FRange & (rbFunction | rbProcedure | rbProperty))) RemoveRange(rbTypeSection);
    }
    void TypeKeyword() {
        if (!InHeading()) AddRange(rbTypeSection);
    }
    void ParenOpen() {
        if (InHeading()) AddRange(rbParameters);
    }
    void ParenClose() {
        if (InHeading() && (FRange & rbParameters)) RemoveRange(rbParameters);
    }
    void Colon() {
        if ((FRange & rbFunction) && !(FRange & rbParameters)) RemoveRange(rbFunction);
    }
    // Start state after a comment: back into the asm block or to code.
    int AfterComment() const { return (FRange & rbAsm) ? 10 : 2; }
    // Reads a quoted string on from its opening quote up to its closing one
    // or the line end; FStringFormat tells which (and lfStringEol is set
    // when the line end came first).
    void QuotedString();
    uint8_t FStringFormat = 0;
};

// Registers the Pascal parser ("PAS|PP|DPR|INC"); a second call does nothing.
void RegisterPascalParser();
void UnregisterPascalParser();

} // namespace kx
