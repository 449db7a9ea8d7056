// The C and C++ highlighter: TKXCppParser and TKXCParser (the same scanner
// with the C++-only keywords switched off).
//
// The scanner is generated from CppParser.kxl. Besides colouring tokens it
// carries block comments, character and string literals and preprocessor
// directives (continued by a backslash at the line end) from line to line,
// and keeps the fold level on curly braces outside directives.
#pragma once

#include "kxtextedit/KXParsers.h"

namespace kx {

class TKXCppParser : public TKXParser {
    VCL_DECLARE_CLASS(TKXCppParser, TKXParser)
public:
    // Range bits: travel with the start state from line to line.
    enum : uint32_t {
        rbDirective = 0x01,     // inside a preprocessor directive
        rbDirectiveName = 0x02, // the directive name is still expected
        rbIncludeName = 0x04,   // include: a file name is expected
        rbMacroBody = 0x08,     // define: the body is highlighted as code
        rbDefined = 0x10,       // if, elif: the word defined is accepted once
        rbIdentifiers = 0x20,   // identifiers are shown as identifiers
        rbStrings = 0x40,       // line, error: string literals are accepted
        rbPragma = 0x80,        // pragma: identifiers and literals accepted
        rbAll = 0x1FF,
    };

    explicit TKXCppParser(vcl::TComponent* AOwner = nullptr);
    void Init() override;
    void InitFormats() override;
    void ParseLine(TKXLineRec* Prev, TKXLineRec* Line) override;
    bool ScansInSteps() const override;
    int yylex() override; // generated from CppParser.kxl
    // The same scanner over the whole line, each token handed to yyput
    // (generated from CppParser.kxl; ParseLine runs it).
    void yylexline();

    bool ShowCpp() const { return FShowCpp; }
    int BlankCount() const { return FBlankCount; }

    // Indices of the formats this language appends.
    uint8_t C_ESCAPE = 0;  // "C/C++ Escape-Sequenz"
    uint8_t C_PREPROC = 0; // "C/C++ Präprozessor Anweisung"

protected:
    void ScanTokens() override { yylexline(); }
    void SaveScanExtra(int32_t* Extra) const override { Extra[0] = FBlankCount; }
    void RestoreScanExtra(const int32_t* Extra) override { FBlankCount = Extra[0]; }
    // Rule actions shared by many rules.
    uint32_t DirectiveBits() const { return FRange & rbAll; }
    // Outside directives, or in a macro body.
    bool DirectiveFree() const { return DirectiveBits() == 0 || (FRange & rbMacroBody); }
    void Keyword() {
        if (DirectiveFree())
            Return(KEYWORD_FORMAT);
        else
            reject();
    }
    void DirectiveName(uint32_t Bits) {
        if (HasRange(rbDirective | rbDirectiveName)) {
            Return(C_PREPROC);
            RemoveRange(rbDirectiveName);
            AddRange(Bits);
        } else {
            reject();
        }
    }
    void OpenBrace();
    void CloseBrace();
    // Swallows the blanks after the first one, counting them all.
    void SwallowBlanks() {
        const TKXLineRec* l = Line();
        const char* const text = l->Text;
        const int n = l->Length;
        const int p0 = FPos;
        int p = p0;
        auto blank = [&] { return p < n && (text[p] == ' ' || text[p] == '\t'); };
        // Mostly one blank between two tokens; indentation comes in runs of
        // spaces: eight at a time first.
        if (blank()) {
            constexpr uint64_t spaces = 0x2020202020202020u;
            for (uint64_t w; p + 8 <= n && (std::memcpy(&w, text + p, 8), w == spaces);) p += 8;
            while (blank()) ++p;
            FPos = p;
        }
        FBlankCount += 1 + (p - p0);
    }
    // Reads on up to (not including) the line end or the first character
    // for which Stop is true. Reads the line in place.
    template <typename StopFn> void SwallowUntil(StopFn Stop) {
        const TKXLineRec* l = Line();
        const char* text = l->Text;
        int p = FPos;
        const int n = l->Length;
        while (p < n && !Stop(text[p])) ++p;
        FPos = p;
    }

    int FBlankCount = -1;
    bool FShowCpp = true;
};

class TKXCParser : public TKXCppParser {
    VCL_DECLARE_CLASS(TKXCParser, TKXCppParser)
public:
    explicit TKXCParser(vcl::TComponent* AOwner = nullptr);
    void SetShowCpp(bool Value) { FShowCpp = Value; }
};

// Registers the C and C++ parsers with the parser registry (in the registry's
// order: C++, C++ Header, C, C Header); a second call does nothing.
void RegisterCppParsers();
void UnregisterCppParsers();

} // namespace kx
