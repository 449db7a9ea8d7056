// Helpers the rule actions of the C-family highlighters share: reading on
// within the line ("swallowing" a run of characters into the current token)
// and the fold rule of curly braces, with the base class that offers them to
// the generated scanners. They read the line in place and allocate nothing.
#pragma once

#include "kxtextedit/KXParsers.h"

#include <cstdint>
#include <cstring>

namespace kx::scan {

// The position of the first character at or after Pos (within the Length
// characters of Text) that is not a space or a TAB.
inline int SkipBlanks(const char* Text, int Length, int Pos) {
    // Indentation comes in runs of spaces: eight at a time first.
    constexpr uint64_t spaces = 0x2020202020202020u;
    for (uint64_t w; Pos + 8 <= Length && (std::memcpy(&w, Text + Pos, 8), w == spaces);) Pos += 8;
    while (Pos < Length && (Text[Pos] == ' ' || Text[Pos] == '\t')) ++Pos;
    return Pos;
}

// The position of the first character at or after Pos for which Stop is
// true, or Length (the line end stops every run).
template <typename StopFn>
inline int SkipUntil(const char* Text, int Length, int Pos, StopFn Stop) {
    while (Pos < Length && !Stop(Text[Pos])) ++Pos;
    return Pos;
}

// An opening curly brace: a fold starts on the line, one level deeper.
inline void FoldOpen(TKXLineRec& Line) {
    Line.Flags |= lfFoldStart;
    ++Line.Level;
}

// A closing one: it cancels a fold opened on the same line, else a fold ends
// here; one level up, not below 0.
inline void FoldClose(TKXLineRec& Line) {
    if (Line.Flags & lfFoldStart)
        Line.Flags &= uint16_t(~lfFoldStart);
    else
        Line.Flags |= lfFoldEnd;
    if (Line.Level > 0) --Line.Level;
}

} // namespace kx::scan

namespace kx {

// The base of a highlighter whose generated scanner reads the line in place
// (a NUL byte arriving as 0x01, as get_char hands it on) and whose rule
// actions use the moves below (listed in the rule file's %moves). A C++
// helper only: the language classes name TKXParser as their parent class.
class TKXInPlaceParser : public TKXParser {
public:
    using TKXParser::TKXParser;
    void Init() override {
        TKXParser::Init();
        if (const TKXLineRec* l = Line())
            SetInput(l->Text, l->Length, '\x01');
        else
            ClearInput();
    }

protected:
    // Appends a format of the normal-text kind; returns its index.
    uint8_t AddFormat(const char* Name, vcl::TColor FG, vcl::TFontStyles Style = {}) {
        auto* f = new TKXDefNormalTextFormat(nullptr);
        f->SetCollection(FormatCollection());
        f->SetName(Name);
        f->SetFontStyle(Style);
        f->SetFGColor(FG);
        return uint8_t(f->Index());
    }
    // Reads on over spaces and TABs.
    void SwallowBlanks() { FPos = scan::SkipBlanks(Line()->Text, Line()->Length, FPos); }
    // Reads on up to (not including) the line end or the first character for
    // which Stop is true.
    template <typename StopFn> void SwallowUntil(StopFn Stop) {
        FPos = scan::SkipUntil(Line()->Text, Line()->Length, FPos, Stop);
    }
    void OpenBrace() { scan::FoldOpen(*Line()); }
    void CloseBrace() { scan::FoldClose(*Line()); }
};

} // namespace kx
