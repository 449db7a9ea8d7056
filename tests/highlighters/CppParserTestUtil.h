// Parses lines through a parser the way the document does and shows the
// result compactly: one letter per character for its format.
#pragma once

#include "highlighters/CppParser.h"

#include <string>
#include <vector>

namespace kxtest {

struct TParsedLine {
    std::string Text;
    std::vector<uint8_t> Formats;
    kx::TKXLineRec Rec;
};

// Parses Lines in order, each from its predecessor's end state-range.
// Format bytes start as 0xFF, so an unformatted character shows up.
inline std::vector<TParsedLine> ParseLines(kx::TKXParser& P,
                                           const std::vector<std::string>& Lines) {
    std::vector<TParsedLine> out(Lines.size());
    for (size_t i = 0; i < Lines.size(); ++i) {
        TParsedLine& l = out[i];
        l.Text = Lines[i];
        l.Formats.assign(l.Text.size(), 0xFF);
        l.Rec.Text = l.Text.data();
        l.Rec.Length = int32_t(l.Text.size());
        l.Rec.Formats = l.Formats.empty() ? nullptr : l.Formats.data();
        P.ParseLine(i ? &out[i - 1].Rec : nullptr, &l.Rec);
    }
    return out;
}

// A parser reading through the virtual line input instead of in place:
// every token goes through the driver, none through the line scan.
template <typename TParser> class TVirtualInput : public TParser {
public:
    void Init() override {
        TParser::Init();
        this->ClearInput();
    }
};
using TVirtualInputCppParser = TVirtualInput<kx::TKXCppParser>;
using TVirtualInputCParser = TVirtualInput<kx::TKXCParser>;

// Letters for the formats a C/C++ line uses; '?' for an unformatted byte.
inline char FormatLetter(const kx::TKXCppParser& P, uint8_t b) {
    if (b == 0xFF) return '?';
    if (b == P.WHITESPACE_FORMAT) return 'w';
    if (b == P.IDENTIFIER_FORMAT) return 'i';
    if (b == P.KEYWORD_FORMAT) return 'k';
    if (b == P.NUMBER_FORMAT) return 'n';
    if (b == P.STRING_FORMAT) return 's';
    if (b == P.SYMBOL_FORMAT) return 'y';
    if (b == P.INVALID_FORMAT) return 'x';
    if (b == P.COMMENT_FORMAT) return 'c';
    if (b == P.C_ESCAPE) return 'e';
    if (b == P.C_PREPROC) return 'P';
    return '!';
}

inline std::string Letters(const kx::TKXCppParser& P, const TParsedLine& L) {
    std::string s;
    for (uint8_t b : L.Formats) s.push_back(FormatLetter(P, b));
    return s;
}

} // namespace kxtest
